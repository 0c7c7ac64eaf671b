#include "hardware/ui/DLG_Hardware.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <stdexcept>

#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }
}  // namespace

THardware_Dlg::THardware_Dlg(QWidget* parent) : QDialog(parent) {
  setObjectName("Hardware_Dlg");
  setWindowTitle("Hardware");
  setWindowFlag(Qt::WindowContextHelpButtonHint, !StandaloneMode);
  NewGrid = new QTreeWidget(this);
  NewGrid->setObjectName("NewGrid");
  NewGrid->setRootIsDecorated(false);
  NewGrid->setAlternatingRowColors(true);
  NewGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  NewGrid->setColumnCount(4);
  OK_Btn = new QPushButton("&OK", this);
  OK_Btn->setObjectName("OK_Btn");
  OK_Btn->setDefault(true);
  CancelBtn = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
  CancelBtn->setObjectName("CancelBtn");
  ChangeBtn = new QPushButton(Q(ByLanguage("&\xC4ndern...", "&Modify...", "&Modifier...")), this);
  ChangeBtn->setObjectName("ChangeBtn");
  ChangeBtn->setEnabled(false);
  auto* column = new QVBoxLayout(this);
  column->addWidget(NewGrid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ChangeBtn);
  buttons->addStretch();
  buttons->addWidget(OK_Btn);
  buttons->addWidget(CancelBtn);
  column->addLayout(buttons);
  resize(581, 291);
  connect(OK_Btn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(ChangeBtn, &QPushButton::clicked, this, &THardware_Dlg::GridDblClick);
  connect(NewGrid, &QTreeWidget::itemDoubleClicked, this, [this] { GridDblClick(); });
  connect(NewGrid, &QTreeWidget::itemSelectionChanged, this, &THardware_Dlg::UpdateChangeButton);
}

void THardware_Dlg::LoadFromIni(const std::string& nativeFile) {
  Model.LoadFromIni(nativeFile);
  RefreshList();
}

void THardware_Dlg::RefreshList() {
  std::vector<int> keep = SelectedRows();
  NewGrid->clear();
  QStringList titles;
  for (const std::string& t : THardwareConnections::Titles()) titles << Q(t);
  NewGrid->setHeaderLabels(titles);
  const int widths[] = {90, 230, 70, 200};
  for (int i = 0; i < 4; ++i) NewGrid->setColumnWidth(i, widths[i]);
  for (const THardwareRow& row : Model.Rows)
    new QTreeWidgetItem(NewGrid, {Q(row.Section), Q(row.Name), Q(row.Type), Q(Model.ShownValue(row))});
  for (int i : keep)
    if (i < NewGrid->topLevelItemCount()) NewGrid->topLevelItem(i)->setSelected(true);
  NewGrid->setEnabled(Model.ListEnabled);
  UpdateChangeButton();
}

std::vector<int> THardware_Dlg::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < NewGrid->topLevelItemCount(); ++i)
    if (NewGrid->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

void THardware_Dlg::UpdateChangeButton() {
  ChangeBtn->setEnabled(Model.CanChange(SelectedRows(), EditRow));
}

void THardware_Dlg::GridDblClick() {
  if (!ChangeBtn->isEnabled()) return;
  try {
    if (Model.Change(SelectedRows()) == mrOk) RefreshList();
  } catch (const std::exception& e) {
    // The dialog stays open.
    QMessageBox::critical(this, windowTitle(), Q(e.what()));
  }
}

bool THardware_Dlg::event(QEvent* event) {
  if (event->type() == QEvent::EnterWhatsThisMode) {
    QWhatsThis::leaveWhatsThisMode();
    ShowHelpTopic(5600);
    return true;
  }
  return QDialog::event(event);
}
