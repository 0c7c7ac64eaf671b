/*
 * Lets the user view and change the bytes of a THexEditorModel in a table, with controls for view,
 * size, fill, load and save. Cell texts and edits pass through THexGridModel to the editor model,
 * which holds the data; the commands call that model directly. When its contents change as a
 * whole, it calls OnReset, and the dialog reloads the grid, sets the widths again and scrolls.
 * Bytes, size and view change in the model at once and are not undone by Cancel, while the file
 * name, automatic loading and the run-time option are copied only on OK. The dialog keeps a
 * reference, so the model must outlive it.
 */
#include "blocks/logic/ui/HexEditor.h"

#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "services/Globals.h"
#include "services/Translate.h"
#include "services/ui/DlgText.h"

// ---- grid model ----

THexGridModel::THexGridModel(THexEditorModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model) {}

int THexGridModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent, which is a cell, must report 0.
  return parent.isValid() ? 0 : model_.RowCount();
}

int THexGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : THexEditorModel::kColumns;
}

QVariant THexGridModel::data(const QModelIndex& index, int role) const {
  // The edit role returns the same text as the display role, so a cell's editor opens with what
  // the cell shows. Other roles get an empty value, which leaves fonts, colours and alignment to
  // the view.
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return QVariant();
  return Q(model_.CellText(index.row(), index.column()));
}

QVariant THexGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return QVariant();
  return Q(model_.HeaderText(section));
}

Qt::ItemFlags THexGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Column 0 holds the address: it is drawn as enabled but can be neither selected nor edited.
  if (index.column() == 0) return Qt::ItemIsEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool THexGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid()) return false;
  std::string shown, caption, message;
  // The editor model decides whether the text is valid. On refusal the dialog hears of it through
  // OnInvalid; on success only this cell is announced as changed, and the view fetches its text
  // again through data().
  if (!model_.SetCell(index.row(), index.column(), FromQ(value.toString()), shown, caption,
                      message)) {
    if (OnInvalid) OnInvalid(index, caption, message);
    return false;
  }
  emit dataChanged(index, index);
  return true;
}

void THexGridModel::Reload() {
  // Nothing stands between the two calls because the editor model has already changed. The reset
  // makes the view discard its indexes, selection and open editors and ask for the row count
  // again.
  beginResetModel();
  endResetModel();
}

// ---- dialog ----

namespace {
const char* T(const char* de, const char* en, const char* fr) { return ByLanguage(de, en, fr); }
}  // namespace

// Builds the form, fills it from the model and only then connects the controls. The widgets belong
// to the dialog through their parents, so none is deleted by hand.
THexEditor::THexEditor(THexEditorModel& model, QWidget* parent)
    : QDialog(parent), model_(model), grid_(new THexGridModel(model, this)) {
  setObjectName("HexEditor");
  // A caption given by the block replaces the standard title.
  setWindowTitle(Q(model.Caption.empty()
                       ? T("Speicher RAM/ROM", "Memory RAM/ROM", "M\xE9moire RAM/ROM")
                       : model.Caption));
  SetupContextHelp(this, model.HelpContext);

  HexGrid = new QTableView(this);
  HexGrid->setObjectName("HexGrid");
  HexGrid->setModel(grid_);
  HexGrid->verticalHeader()->hide();
  // Rows have one fixed height, so the view need not measure them, however many there are.
  HexGrid->verticalHeader()->setDefaultSectionSize(16);
  HexGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  HexGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Columns of 43 and 26 pixels, wider where the dialog's font needs more for an address, a
  // value or a header ("bit 7" of the binary view).
  const int margin =
      2 * (HexGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, HexGrid) + 1) + 2;
  const QFontMetrics cells(HexGrid->font()), heads(HexGrid->horizontalHeader()->font());
  int addressWidth = 43;
  // The sample texts stand for the widest addresses; the column never gets narrower than 43
  // pixels.
  for (const char* t : {"$0000", "$FFFF", "$8888", "65535"})
    addressWidth = std::max(addressWidth, cells.horizontalAdvance(t) + margin);
  int dataWidth = 26;
  // Data columns must fit both cell texts and headers, which may use different fonts, so the wider
  // of the two counts.
  for (const char* t : {"00", "88", "255", "bit 7", "+7"})
    dataWidth = std::max(
        {dataWidth, cells.horizontalAdvance(t) + margin, heads.horizontalAdvance(t) + margin});
  // A refilled grid gets its sections anew: the widths are set again after every reset.
  auto sizeColumns = [this, addressWidth, dataWidth] {
    // The lambda holds the widths by value, because OnReset keeps a copy of it that is used long
    // after the constructor's locals are gone.
    HexGrid->setColumnWidth(0, addressWidth);
    for (int c = 1; c < THexEditorModel::kColumns; ++c) HexGrid->setColumnWidth(c, dataWidth);
  };
  sizeColumns();
  // Double click is left out of the edit triggers, since in the binary view it toggles a bit.
  HexGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
  // Wide enough for the address and all eight data columns: with the smallest widths 43 + 8 * 26 +
  // 24 = 275 pixels, by 256 in height.
  HexGrid->setMinimumSize(addressWidth + 8 * dataWidth + 24, 16 * 16);
  connect(HexGrid, &QTableView::doubleClicked, this, &THexEditor::CellDoubleClicked);
  grid_->OnInvalid = [this](const QModelIndex& index, const std::string& caption,
                            const std::string& text) {
    // The warning after the editor closed, then the cell is edited again; until then the
    // dialog does not close.
    invalidPending_ = true;
    // OnInvalid is called from within setData, while the cell's editor is still handing over its
    // text, so the warning waits for the next pass of the event loop. With the dialog as context,
    // the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, index, caption, text] {
      invalidPending_ = false;
      if (Tell) Tell(caption, text, true);
      // The refused cell becomes current before it is opened again, so the user goes on where the
      // input was wrong.
      HexGrid->setCurrentIndex(index);
      HexGrid->edit(index);
    });
  };

  viewGroup_ = new QGroupBox(Q(T("Darstellung", "Display", "Affichage")), this);
  RB_Hex = new QRadioButton(Q(T("&Hex", "Hex", "Hex")), viewGroup_);
  RB_Bin = new QRadioButton(Q(T("&Bin\xE4r", "Binary", "Binaire")), viewGroup_);
  // The French text is split after the escape, as the following "c" would otherwise be read as
  // another hex digit of it.
  RB_Dez = new QRadioButton(Q(T("&Dezimal", "Decimal",
                                "D\xE9"
                                "cimal")),
                            viewGroup_);
  RB_Hex->setObjectName("RB_Hex");
  RB_Bin->setObjectName("RB_Bin");
  RB_Dez->setObjectName("RB_Dez");
  auto* viewLayout = new QVBoxLayout(viewGroup_);
  viewLayout->addWidget(RB_Hex);
  viewLayout->addWidget(RB_Bin);
  viewLayout->addWidget(RB_Dez);
  L_Bin = new QLabel(Q(T("(Doppelklick invertiert die Bits)", "Invert bits with double click!",
                         "Inverser octets avec double click !")),
                     this);
  L_Bin->setObjectName("L_Bin");
  L_Bin->setWordWrap(true);

  label1_ = new QLabel(
      Q(T("Speichergr\xF6sse [Byte] :", "Memory size [bytes] :", "Taille m\xE9moire [octets] :")),
      this);
  cb_Groesse = new QComboBox(this);
  cb_Groesse->setObjectName("cb_Groesse");
  for (const std::string& s : THexEditorModel::SizeItems()) cb_Groesse->addItem(Q(s));
  label2_ = new QLabel(Q(T("F\xFCllbyte (dez):", "Fill byte [Dec]", "Remplir octet")), this);
  SE_Fill = new QSpinBox(this);
  SE_Fill->setObjectName("SE_Fill");
  // The range matches one byte, so the cast in Fill loses nothing.
  SE_Fill->setRange(0, 255);
  Button5 = new QPushButton(Q(T("&F\xFCllen... ", "&Fill...", "&Remplir...")), this);
  Button3 = new QPushButton(Q(T("&Laden...", "&Load...", "&Charger...")), this);
  Button4 = new QPushButton(Q(T("&Speichern...", "&Save...", "&Sauver...")), this);
  Button5->setObjectName("Button5");
  Button3->setObjectName("Button3");
  Button4->setObjectName("Button4");

  fileGroup_ = new QGroupBox(Q(T("Datei", "File", "Fichier")), this);
  CB_AutoLoad =
      new QCheckBox(Q(T("Datei bei Si&mulationsbeginn einlesen:", "Load file &on project start",
                        "Charger fichier &au d\xE9marrage du projet")),
                    fileGroup_);
  CB_AutoLoad->setObjectName("CB_AutoLoad");
  E_Datei = new QLineEdit(fileGroup_);
  E_Datei->setObjectName("E_Datei");
  auto* fileLayout = new QVBoxLayout(fileGroup_);
  fileLayout->addWidget(CB_AutoLoad);
  fileLayout->addWidget(E_Datei);

  cb_RuntimeEdit = new QCheckBox(Q(Translate("Zur Laufzeit einstellbar")), this);
  cb_RuntimeEdit->setObjectName("cb_RuntimeEdit");
  Button1 = new QPushButton(Q("&OK"), this);
  Button2 = new QPushButton(Q(T("&Abbrechen", "&Cancel", "&Annuler")), this);
  Button1->setObjectName("Button1");
  Button2->setObjectName("Button2");
  Button1->setDefault(true);

  auto* side = new QVBoxLayout;
  side->addWidget(viewGroup_);
  side->addWidget(L_Bin);
  side->addWidget(label1_);
  side->addWidget(cb_Groesse);
  side->addWidget(label2_);
  auto* fillRow = new QHBoxLayout;
  fillRow->addWidget(SE_Fill);
  fillRow->addWidget(Button5);
  side->addLayout(fillRow);
  side->addWidget(Button3);
  side->addWidget(Button4);
  side->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(HexGrid, 1);
  top->addLayout(side);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cb_RuntimeEdit);
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top, 1);
  all->addWidget(fileGroup_);
  all->addLayout(buttons);

  // The block's values.
  cb_Groesse->setCurrentIndex(model.SizeIndex());
  // Without FullEdit the size is shown but locked, and the run-time check is hidden. The hidden
  // check still holds the model's value, so OK writes it back unchanged.
  cb_Groesse->setEnabled(model.FullEdit);
  cb_RuntimeEdit->setChecked(model.RuntimeEdit);
  cb_RuntimeEdit->setVisible(model.FullEdit);
  CB_AutoLoad->setChecked(model.AutoLoad);
  E_Datei->setText(Q(model.FileName));
  switch (model.ViewMode()) {
    case THexEditorModel::Binary: RB_Bin->setChecked(true); break;
    case THexEditorModel::Decimal: RB_Dez->setChecked(true); break;
    default: RB_Hex->setChecked(true); break;
  }
  L_Bin->setVisible(model.ViewMode() == THexEditorModel::Binary);

  // The order matters: the grid must know its new row count before widths are set and before
  // ScrollToTop looks for a row. The lambda captures the dialog, so done() removes it from the
  // model.
  model.OnReset = [this, sizeColumns] {
    grid_->Reload();
    sizeColumns();
    L_Bin->setVisible(model_.ViewMode() == THexEditorModel::Binary);
    ScrollToTop();
  };

  // Choosing another view makes two buttons emit toggled, one going off and one going on; reacting
  // only to "on" gives a single switch.
  connect(RB_Hex, &QRadioButton::toggled, this, [this](bool on) {
    if (on) ChooseView(THexEditorModel::Hex);
  });
  connect(RB_Bin, &QRadioButton::toggled, this, [this](bool on) {
    if (on) ChooseView(THexEditorModel::Binary);
  });
  connect(RB_Dez, &QRadioButton::toggled, this, [this](bool on) {
    if (on) ChooseView(THexEditorModel::Decimal);
  });
  // The new size goes to the model at once, not when OK is pressed.
  connect(cb_Groesse, qOverload<int>(&QComboBox::currentIndexChanged), this,
          [this](int k) { model_.SetSizeIndex(k); });
  connect(Button5, &QPushButton::clicked, this, &THexEditor::Fill);
  connect(Button3, &QPushButton::clicked, this, &THexEditor::Load);
  connect(Button4, &QPushButton::clicked, this, &THexEditor::Save);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  // These three functions are defaults that can be replaced after construction. The name in
  // E_Datei is only the proposal for the file dialog; the chosen name is not written back to it.
  AskFileName = [this](bool save) {
    // Rewrites a "description|pattern" filter for Qt: "Text|*.txt" becomes "Text (*.txt)". This
    // fits a filter with a single pair.
    const QString filter = Q(THexEditorModel::FileFilter()).replace('|', " (").append(')');
    QString name = save ? QFileDialog::getSaveFileName(this, QString(), E_Datei->text(), filter)
                        : QFileDialog::getOpenFileName(this, QString(), E_Datei->text(), filter);
    return FromQ(name);
  };
  AskOkCancel = [this](const std::string& caption, const std::string& text) {
    return QMessageBox::question(this, Q(caption), Q(text),
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
  };
  Tell = [this](const std::string& caption, const std::string& text, bool warning) {
    if (warning) QMessageBox::warning(this, Q(caption), Q(text));
    else QMessageBox::information(this, Q(caption), Q(text));
  };
  ScrollToTop();
}

int THexEditor::FirstVisibleRow() const {
  // rowAt gives -1 when no row lies at the top edge, as in an empty grid; row 0 is used then.
  const int row = HexGrid->rowAt(0);
  return row < 0 ? 0 : row;
}

void THexEditor::ScrollToTop() {
  const int row = model_.TopRow();
  // A row outside the grid is ignored and the scroll position stays as it is.
  if (row >= 0 && row < grid_->rowCount())
    HexGrid->scrollTo(grid_->index(row, 0), QAbstractItemView::PositionAtTop);
}

void THexEditor::ChooseView(THexEditorModel::View v) {
  // Choosing the current view again would only cause a needless reset and scroll.
  if (v == model_.ViewMode()) return;
  // The first visible row is read while the grid still shows the old view; the model needs it to
  // find the address that should stay on top.
  model_.SetViewMode(v, FirstVisibleRow());
}

void THexEditor::CellDoubleClicked(const QModelIndex& index) {
  // Only data cells of the binary view stand for a bit; column 0 is the address.
  if (model_.ViewMode() != THexEditorModel::Binary || index.column() < 1) return;
  model_.ToggleBit(index.row(), index.column());
  // ToggleBit changes the model behind the grid's back, so the view must be told to redraw the
  // cell.
  emit grid_->dataChanged(index, index);
}

void THexEditor::Fill() {
  // Asks first, because every shown byte is overwritten. If AskOkCancel is empty, the fill runs
  // without a question.
  if (AskOkCancel &&
      !AskOkCancel(THexEditorModel::FillQuestionCaption(), THexEditorModel::FillQuestionText()))
    return;
  model_.Fill((uint8_t)SE_Fill->value());
}

void THexEditor::Load() {
  const std::string name = AskFileName ? AskFileName(false) : std::string();
  // An empty name means the file dialog was cancelled; the memory stays as it is and no message
  // appears.
  if (name.empty()) return;
  int count = 0;
  std::string error;
  if (!model_.Load(name, count, error)) {
    if (Tell) Tell("Quandrel", error, true);
    return;
  }
  // The count comes from the model and tells the user how many bytes the file really supplied,
  // which may be fewer than the size shown.
  if (Tell) Tell("Quandrel", THexEditorModel::LoadedText(count), false);
}

void THexEditor::Save() {
  const std::string name = AskFileName ? AskFileName(true) : std::string();
  if (name.empty()) return;
  std::string error;
  // A successful save gives no message; only a failure is reported.
  if (!model_.Save(name, error) && Tell) Tell("Quandrel", error, true);
}

void THexEditor::done(int result) {
  // accept() and reject() both end here. Pressing OK can itself commit a bad cell text; the dialog
  // then stays open so that the waiting warning can appear. Cancel is not held back.
  if (result == QDialog::Accepted && invalidPending_) return;
  if (result == QDialog::Accepted) {
    model_.AutoLoad = CB_AutoLoad->isChecked();
    model_.FileName = FromQ(E_Datei->text());
    model_.RuntimeEdit = cb_RuntimeEdit->isChecked();
  }
  // The model lives on after the dialog, and a later reset would otherwise call into a destroyed
  // object. As the link is set only in the constructor, a closed dialog cannot be used for a
  // second run.
  model_.OnReset = nullptr;
  QDialog::done(result);
}

bool THexEditor::event(QEvent* e) {
  // Context help sees each event first; one that it handles does not reach QDialog.
  if (HandleContextHelp(e, model_.HelpContext)) return true;
  return QDialog::event(e);
}

int RunHexEditorDialog(THexEditorModel& model) {
  THexEditor dlg(model, QApplication::activeWindow());
  // 1 means OK and 2 means Cancel or a closed window. The model may have changed in both cases, so
  // the caller must check the result before taking over the bytes.
  return dlg.exec() == QDialog::Accepted ? 1 : 2;
}
