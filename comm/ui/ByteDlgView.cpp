/*
 * Shows a TByte_Dlg model as a table of editable sequences with a preview line below it. Selecting
 * or editing a cell runs setMonitor, which stores the current row's text in the model, lets the
 * model work out the preview and shows it. OK copies the whole second column once more. The
 * model's row 0 holds the column headings, so grid row r is model row r + 1 throughout.
 */
#include "comm/ui/ByteDlgView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Cp1252.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(cp1252::ToUtf8(s)); }
std::string S(const QString& s) { return cp1252::FromUtf8(s.toStdString()); }
}  // namespace

TByteDlgView::TByteDlgView(TByte_Dlg& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(Q(model.Caption));
  auto* layout = new QVBoxLayout(this);
  HelpMemo = new QPlainTextEdit(this);
  HelpMemo->setEnabled(false);
  QString help;
  for (const auto& l : model.HelpMemo) help += Q(l) + "\n";
  HelpMemo->setPlainText(help);
  HelpMemo->setFixedHeight(90);
  layout->addWidget(HelpMemo);

  Grid = new QTableWidget(TByte_Dlg::kRows - 1, 2, this);
  Grid->setHorizontalHeaderLabels({Q(model.Grid[0][0]), Q(model.Grid[1][0])});
  Grid->verticalHeader()->setVisible(false);
  Grid->setColumnWidth(0, 50);
  Grid->setColumnWidth(1, 222);
  Grid->verticalHeader()->setDefaultSectionSize(15);
  for (int r = 1; r < TByte_Dlg::kRows; ++r) {
    auto* number = new QTableWidgetItem(Q(model.Grid[0][(size_t)r]));
    // Column 0 only names the row; without its edit flag the user can change column 1 alone.
    number->setFlags(number->flags() & ~Qt::ItemIsEditable);
    Grid->setItem(r - 1, 0, number);
    Grid->setItem(r - 1, 1, new QTableWidgetItem(Q(model.Grid[1][(size_t)r])));
  }
  layout->addWidget(Grid, 1);
  Label3 = new QLabel(Q(model.Label3), this);
  layout->addWidget(Label3);
  MonitorMemo = new QLineEdit(this);
  MonitorMemo->setEnabled(false);
  layout->addWidget(MonitorMemo);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Button1 = new QPushButton(Q(model.Button1), this);
  Button2 = new QPushButton(Q(model.Button2), this);
  Button2->setDefault(true);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
  // Connected only after the table is filled and MonitorMemo exists. A setMonitor during the fill
  // would find no current row, take row 0 and set model_.Row to 1, losing the start row read
  // below.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this] { setMonitor(); });
  connect(Grid, &QTableWidget::cellChanged, this, [this] { setMonitor(); });
  Grid->installEventFilter(this);
  Grid->viewport()->installEventFilter(this);
  // A model row of 66 selects grid row 65; max keeps a model row of 0 from giving -1.
  Grid->setCurrentCell(std::max(0, model.Row - 1), 1);
  setMonitor();
  resize(320, 480);
}

void TByteDlgView::setMonitor() {
  int r = Grid->currentRow();
  // With no current cell Qt reports row -1; the first row stands in for it, so the model's index
  // never falls onto the headings.
  if (r < 0) r = 0;
  model_.Row = r + 1;
  if (QTableWidgetItem* item = Grid->item(r, 1)) model_.Grid[1][(size_t)r + 1] = S(item->text());
  model_.setMonitor();
  MonitorMemo->setText(Q(model_.MonitorMemo));
}

// Watches the grid for keys and its viewport for mouse presses, as Qt delivers them to different
// widgets. The event is passed on, so the table still handles it.
bool TByteDlgView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonPress)
    setMonitor();
  return QDialog::eventFilter(watched, event);
}

void TByteDlgView::accept() {
  for (int r = 1; r < TByte_Dlg::kRows; ++r)
    if (QTableWidgetItem* item = Grid->item(r - 1, 1)) model_.Grid[1][(size_t)r] = S(item->text());
  QDialog::accept();
}

// After mrCancel the model can still hold texts that setMonitor stored, so the result decides
// whether they count.
int TByteDlgView::Run(TByte_Dlg& model) {
  TByteDlgView view(model);
  return view.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
