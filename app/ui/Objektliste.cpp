/*
 * Shows the objects of a board as a tree and opens the properties of the one double-clicked. Fill
 * has the node tree built under root_ and then mirrors it in tree items, each carrying a plain
 * pointer to its node. The nodes belong to root_, so items may be used only as long as the nodes
 * they were made from. Blocks point back to their nodes too, and Clear cuts those links before the
 * nodes go.
 */
#include "app/ui/Objektliste.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Translate.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }

// Visits the node and its whole subtree; nodes without a block are only passed through.
void ForgetNodes(TObjectNode& node) {
  if (node.Block) node.Block->SetTreeNode(nullptr);
  for (auto& child : node.Children) ForgetNodes(*child);
}

}  // namespace

TObjektliste::TObjektliste(QWidget* parent) : QDialog(parent) {
  setObjectName("Objektliste");
  Qt::WindowFlags flags =
      Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (!ProgramSettings().StandaloneMode) flags |= Qt::WindowContextHelpButtonHint;
  setWindowFlags(flags);
  setWindowTitle(Q(ByLanguage("Konfiguration", "Configuration", "Configuration")));
  VTree = new QTreeWidget(this);
  VTree->setObjectName("VTree");
  VTree->setHeaderHidden(true);
  VTree->setIndentation(19);
  VTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Button1 = new QPushButton(Q(ByLanguage("&Schliessen", "&Close", "&Fermer")), this);
  Button1->setObjectName("Button1");
  Button1->setFixedSize(91, 25);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(VTree, 1);
  auto* panel = new QHBoxLayout;
  panel->setContentsMargins(6, 6, 10, 6);
  panel->addStretch();
  panel->addWidget(Button1);
  column->addLayout(panel);
  resize(317, 297);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(VTree, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { VTreeDblClick(item); });
}

// Without this, blocks that live longer than the dialog would keep pointers to destroyed nodes.
TObjektliste::~TObjektliste() { Clear(); }

void TObjektliste::Clear() {
  // The order matters: the walk needs the children still in place, and the items go before the
  // nodes they point to.
  ForgetNodes(root_);
  VTree->clear();
  root_.Children.clear();
}

void TObjektliste::Fill(TPlatine& board, const std::function<std::string(int page)>& pageCaption) {
  Board = &board;
  FillObjectTree(board, root_, pageCaption);
  VTree->clear();
  AddItems(root_, nullptr);
  VTree->expandAll();
  VTreeCustomDrawItems();
}

void TObjektliste::AddItems(const TObjectNode& node, QTreeWidgetItem* parent) {
  for (const auto& child : node.Children) {
    // Children of root_ become top-level items; root_ itself gets no item.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(VTree);
    item->setText(0, Q(child->Text));
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(child.get())));
    AddItems(*child, item);
  }
}

const TObjectNode* TObjektliste::NodeOf(QTreeWidgetItem* item) {
  if (!item) return nullptr;
  return static_cast<const TObjectNode*>(item->data(0, Qt::UserRole).value<void*>());
}

void TObjektliste::VTreeCustomDrawItems() {
  for (QTreeWidgetItemIterator it(VTree); *it; ++it) {
    const TObjectNode* node = NodeOf(*it);
    bool marked = node && node->RuntimeEditable() && !RunState().SimRunning;
    QFont f = VTree->font();
    f.setBold(marked);
    (*it)->setFont(0, f);
    (*it)->setForeground(0, marked ? QBrush(Qt::darkGreen) : QBrush(Qt::black));
  }
}

void TObjektliste::VTreeDblClick(QTreeWidgetItem* item) {
  if (const TObjectNode* node = NodeOf(item)) node->EditProperties();
}

bool TObjektliste::event(QEvent* event) {
  if (event->type() == QEvent::EnterWhatsThisMode) {
    // What's This mode is left at once, so the next click is not taken as a question about a
    // widget; the help topic opens instead.
    QWhatsThis::leaveWhatsThisMode();
    ShowHelpTopic(17550);
    return true;
  }
  return QDialog::event(event);
}
