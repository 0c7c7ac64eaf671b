/*
 * Ties the pin editor's widgets to a TPinEdit model in both directions. Signals from the port
 * list, grid and button go to the model's handlers, and the model calls OnChanged, which rebuilds
 * every widget through Refresh. The flag refreshing_ breaks the loop this would make, since
 * filling the widgets fires the same signals as a user's input. The dialog puts one such view
 * above its buttons, and RunPinPortDlg runs it and turns the outcome into mrOk or mrCancel.
 */
#include "hardware/ui/PinEditView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "hardware/Io_ports.h"
#include "services/Props.h"
#include "services/ui/DlgText.h"

TPinEditView::TPinEditView(TPinEdit& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName("PinEdit");
  resize(TPinEdit::kWidth, TPinEdit::kHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);

  PortListBox = new QListWidget(this);
  PortListBox->setObjectName("PortListBox");
  PortListBox->setFixedHeight(65);
  layout->addWidget(PortListBox);

  Grid = new QTableWidget(this);
  Grid->setObjectName("Grid");
  Grid->setColumnCount(2);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(16);
  Grid->setColumnWidth(0, 60);
  Grid->setColumnWidth(1, 150);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(Grid, 1);

  PinBox = new QGroupBox(this);
  PinBox->setObjectName("PinBox");
  PinBox->setFixedHeight(65);
  auto* box = new QVBoxLayout(PinBox);
  ConfigureButton = new QPushButton(PinBox);
  ConfigureButton->setObjectName("ConfigureButton");
  ConfigureButton->setFixedSize(120, 25);
  box->addWidget(ConfigureButton, 0, Qt::AlignHCenter);
  RangeLabel = new QLabel(PinBox);
  RangeLabel->setObjectName("RangeLabel");
  RangeLabel->setAlignment(Qt::AlignCenter);
  RangeLabel->setStyleSheet("color: #808080");
  box->addWidget(RangeLabel);
  layout->addWidget(PinBox);

  connect(PortListBox, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!refreshing_ && row >= 0) model_.SelectPort(row);
  });
  // Only column 1, the description, is taken. Model row 0 holds the headings, so grid row 0 is
  // edited as model row 1.
  connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
    if (refreshing_ || column != 1) return;
    model_.EditDescription(row + 1, FromQ(Grid->item(row, column)->text()));
  });
  // Moving between the two columns of one row selects nothing anew. Row -1, which comes when the
  // current cell is cleared, is no selection and is dropped.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
    if (!refreshing_ && row >= 0 && row != oldRow) model_.SelectRow(row + 1);
  });
  connect(ConfigureButton, &QPushButton::clicked, this, [this] { model_.ConfigureBtnClick(); });

  // Hooked up once all widgets exist, because Refresh touches each of them. OnChanged holds one
  // callback, so a second view on the same model would take the updates away from the first.
  model_.OnChanged = [this] { Refresh(); };
  Refresh();
}

// The callback captures this view, and the model is only referenced and may live on; left in
// place, it would call into a destroyed widget.
TPinEditView::~TPinEditView() { model_.OnChanged = nullptr; }

void TPinEditView::Refresh() {
  // A change reported by the model while the widgets are being filled must not start a second
  // rebuild inside the first.
  if (refreshing_) return;
  refreshing_ = true;
  PortListBox->clear();
  for (const std::string& name : model_.PortListItems) PortListBox->addItem(Q(name));
  PortListBox->setCurrentRow(model_.PortListIndex);

  const auto& cells = model_.Cells;
  Grid->setHorizontalHeaderLabels({Q(cells[0][0]), Q(cells[0][1])});
  // Cells must hold at least the heading row. With 1 heading and 8 channels it has 9 rows, and the
  // grid gets 8.
  Grid->setRowCount((int)cells.size() - 1);
  for (size_t r = 1; r < cells.size(); ++r) {
    auto* shortName = new QTableWidgetItem(Q(cells[r][0]));
    shortName->setFlags(shortName->flags() & ~Qt::ItemIsEditable);
    // The grid owns its items and deletes the one it replaces, so creating new ones at each
    // refresh leaks nothing.
    Grid->setItem((int)r - 1, 0, shortName);
    Grid->setItem((int)r - 1, 1, new QTableWidgetItem(Q(cells[r][1])));
  }
  Grid->setEnabled(model_.GridEnabled);
  // GridRow counts from 1 like the rows of Cells; a value below 1 leaves the current cell as the
  // grid has it.
  if (model_.GridRow >= 1) Grid->setCurrentCell(model_.GridRow - 1, 1);

  PinBox->setVisible(model_.PinBoxVisible);
  PinBox->setTitle(Q(model_.PinBoxCaption));
  ConfigureButton->setText(Q(model_.ConfigureCaption));
  ConfigureButton->setEnabled(model_.ConfigureEnabled);
  RangeLabel->setText(Q(model_.RangeLabel));
  refreshing_ = false;
}

TPinPortDlgView::TPinPortDlgView(TPinPortDlg& model, QWidget* parent) : QDialog(parent) {
  setObjectName("PinPortDlg");
  setWindowTitle(Q(model.Caption));
  resize(TPinPortDlg::kClientWidth, TPinPortDlg::kClientHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 0);
  PinEdit = new TPinEditView(model.PinEdit, this);
  layout->addWidget(PinEdit, 1);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(0, 8, 0, 8);
  CancelBtn = new QPushButton(Q(model.CancelCaption), this);
  CancelBtn->setObjectName("CancelBtn");
  OKBtn = new QPushButton(Q(model.OKCaption), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  bar->addStretch(1);
  bar->addWidget(CancelBtn);
  bar->addWidget(OKBtn);
  layout->addLayout(bar);
  // Clearing the current cell has to come before accept: the committed text passes through
  // cellChanged to EditDescription while the dialog is still running.
  connect(OKBtn, &QPushButton::clicked, this, [this] {
    // An edit still open in the grid goes into the model first.
    PinEdit->Grid->setCurrentCell(-1, -1);
    accept();
  });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Edits reach the model as they are made, so the result only tells which way the dialog was
// closed. The view is destroyed on return, which also unhooks it from the model.
int RunPinPortDlg(TPinPortDlg& model) {
  TPinPortDlgView dlg(model, QApplication::activeWindow());
  return dlg.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
