/*
 * Builds the correction table's dialog in code and binds it to a model that holds all the data and
 * decides which buttons are usable. User input goes from the widgets to the model; the model
 * answers through OnChanged, upon which Refresh copies its rows, texts and button states back into
 * the widgets. RunCorrectionTableDialog ties the two together for one modal run and takes the
 * callback away again before the view dies.
 */
#include "blocks/analog/ui/KorrekturtabelleDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "services/Props.h"
#include "services/ui/DlgText.h"

namespace {
constexpr int kHelpContext = 18410;
}

TKorrekturtabelleView::TKorrekturtabelleView(TKorrekturtabelleDlg& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  const TKorrekturtabelleDlg::TTexts t = TKorrekturtabelleDlg::Texts();
  setObjectName("Korrekturtabelle");
  setWindowTitle(Q(model.Caption));
  SetupContextHelp(this, kHelpContext);

  Grid = new QTableWidget(0, 2, this);
  Grid->setObjectName("Grid");
  Grid->setHorizontalHeaderLabels({Q(t.Input), Q(t.Output)});
  Grid->setColumnWidth(0, 79);
  Grid->setColumnWidth(1, 83);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // The grid is for display and selection only; points change through the two edits and the
  // buttons, so each change passes through the model.
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();

  auto* note = new QLabel(Q(t.Note), this);
  note->setObjectName("Label3");
  note->setWordWrap(true);

  auto* group = new QGroupBox(Q(t.Group), this);
  group->setObjectName("GroupBox1");
  E_Edit = new QLineEdit(group);
  E_Edit->setObjectName("E_Edit");
  A_Edit = new QLineEdit(group);
  A_Edit->setObjectName("A_Edit");
  AddBtn = new QPushButton(Q(t.Add), group);
  AddBtn->setObjectName("AddBtn");
  ChangeBtn = new QPushButton(Q(t.Change), group);
  ChangeBtn->setObjectName("ChangeBtn");
  DeleteBtn = new QPushButton(Q(t.Delete), group);
  DeleteBtn->setObjectName("DeleteBtn");
  DeleteAllBtn = new QPushButton(Q(t.Clear), group);
  DeleteAllBtn->setObjectName("DeleteAllBtn");
  auto* g = new QGridLayout(group);
  g->addWidget(new QLabel(Q(t.Input), group), 0, 0);
  g->addWidget(E_Edit, 0, 1);
  g->addWidget(new QLabel(Q(t.Output), group), 1, 0);
  g->addWidget(A_Edit, 1, 1);
  g->addWidget(AddBtn, 2, 0, 1, 2);
  g->addWidget(ChangeBtn, 3, 0, 1, 2);
  g->addWidget(DeleteBtn, 4, 0, 1, 2);
  g->addWidget(DeleteAllBtn, 5, 0, 1, 2);

  cb_RuntimeEdit = new QCheckBox(Q(t.Runtime), this);
  cb_RuntimeEdit->setObjectName("cb_RuntimeEdit");
  // Set before the toggled signal is connected, so showing the initial state does not write back
  // to the model.
  cb_RuntimeEdit->setChecked(model.RuntimeEdit);
  cb_RuntimeEdit->setVisible(model.RuntimeEditVisible);
  OKBtn = new QPushButton("&OK", this);
  OKBtn->setObjectName("OKBtn");
  // Enter in one of the edits therefore closes the dialog with OK instead of adding a point.
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(Q(t.Cancel), this);
  CancelBtn->setObjectName("CancelBtn");

  auto* right = new QVBoxLayout;
  right->addWidget(group);
  right->addWidget(note);
  right->addWidget(cb_RuntimeEdit);
  right->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  right->addLayout(buttons);
  auto* top = new QHBoxLayout(this);
  top->addWidget(Grid);
  top->addLayout(right);

  // The grid counts rows from 0 and the model from 1: a click on the top row arrives as
  // ClickRow(1).
  connect(Grid, &QTableWidget::cellClicked, this, [this](int row, int) {
    if (!refreshing_) model_.ClickRow(row + 1);
  });
  // textEdited fires for typing but not for setText, so texts written by Refresh do not come back
  // to the model as input; textChanged would create that loop.
  connect(E_Edit, &QLineEdit::textEdited, this,
          [this](const QString& s) { model_.SetInputText(FromQ(s)); });
  connect(A_Edit, &QLineEdit::textEdited, this,
          [this](const QString& s) { model_.SetOutputText(FromQ(s)); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { model_.Add(); });
  connect(ChangeBtn, &QPushButton::clicked, this, [this] { model_.Change(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { model_.Delete(); });
  connect(DeleteAllBtn, &QPushButton::clicked, this, [this] { model_.DeleteAll(); });
  // Written straight into the model at the moment of the click, not on OK.
  connect(cb_RuntimeEdit, &QCheckBox::toggled, this, [this](bool b) { model_.RuntimeEdit = b; });
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The callback captures this view, so it must not outlive it. The first Refresh is called by
  // hand to fill the still empty widgets.
  model_.OnChanged = [this] { Refresh(); };
  Refresh();
  // Has to follow Refresh, since setText drops a selection; typing then replaces the input value
  // shown.
  E_Edit->selectAll();
}

void TKorrekturtabelleView::Refresh() {
  // While this is set the click handler ignores clicks, so rebuilding the grid cannot select
  // another point in the model.
  refreshing_ = true;
  const auto rows = model_.GridRows();
  // Shrinking the count deletes the surplus rows with their items; the grid also owns the items
  // set below and deletes those they replace.
  Grid->setRowCount((int)rows.size());
  for (int i = 0; i < (int)rows.size(); ++i) {
    Grid->setItem(i, 0, new QTableWidgetItem(Q(rows[(size_t)i].first)));
    Grid->setItem(i, 1, new QTableWidgetItem(Q(rows[(size_t)i].second)));
  }
  // A current row below 1 means that there is no row to select.
  if (model_.CurrentRow() >= 1) Grid->selectRow(model_.CurrentRow() - 1);
  // Setting the text moves the cursor to the end, so it is done only on a real difference;
  // otherwise typing in the middle of a value would lose its place.
  if (FromQ(E_Edit->text()) != model_.InputText()) E_Edit->setText(Q(model_.InputText()));
  if (FromQ(A_Edit->text()) != model_.OutputText()) A_Edit->setText(Q(model_.OutputText()));
  AddBtn->setEnabled(model_.AddEnabled());
  ChangeBtn->setEnabled(model_.ChangeEnabled());
  DeleteBtn->setEnabled(model_.DeleteEnabled());
  DeleteAllBtn->setEnabled(model_.DeleteAllEnabled());
  refreshing_ = false;
}

// Context help gets the event first; what it does not consume must reach QDialog, or the dialog
// would stop working.
bool TKorrekturtabelleView::event(QEvent* e) {
  if (HandleContextHelp(e, kHelpContext)) return true;
  return QDialog::event(e);
}

int RunCorrectionTableDialog(TKorrekturtabelleDlg& model) {
  TKorrekturtabelleView view(model);
  const int result = view.exec() == QDialog::Accepted ? mrOk : mrCancel;
  // The view is destroyed on return while the model lives on; without this a later change would
  // call into a dead view. Closing the window by other means than OK also counts as mrCancel.
  model.OnChanged = nullptr;
  return result;
}
