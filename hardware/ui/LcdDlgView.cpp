/*
 * Puts Qt dialogs over the LCD models TLCDDlg and TLCDFormatDLG. In the main dialog the user's
 * actions go to the model, and Refresh then writes the model's state back into the widgets; only
 * the port text and two check boxes are stored without that step. The flag refreshing_ stops the
 * signals raised by those writes from reaching the model as if the user had acted. The preview
 * paints from the model, and the side panel shows the editor shared with the pin dialog. The
 * format dialog is simpler: it copies the values in when built and back on OK.
 */
#include "hardware/ui/LcdDlgView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "hardware/Pin_edit.h"
#include "hardware/ui/PinEditView.h"
#include "services/ui/DlgText.h"

namespace {
// The Windows text's accelerator "&" as Qt reads it is the same; "&&" stays.
QString C(const std::string& caption) { return Q(caption); }

// Red is in the lowest byte, as in a Windows colour value: 0xFF8040 gives red 0x40, green 0x80 and
// blue 0xFF.
QColor FromBgr(uint32_t bgr) {
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}
}  // namespace

// ---- the preview ----

void TLcdPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), FromBgr(TLCDDlg::kPreviewColour));
  QFont normal("Courier New");
  // A size in pixels, not points, keeps the glyphs matched to the fixed cells below whatever the
  // screen's resolution setting.
  normal.setPixelSize(13);
  QFont bold = normal;
  bold.setBold(true);
  QFontMetrics fm(normal);
  p.setPen(Qt::black);
  for (const TLCDDlg::TPreviewChar& c : model_.Preview()) {
    // Each character gets its own cell of 8 by 16 pixels behind a margin of 4 and 2, so one at X
    // 8, Y 16 starts at 12, 18. Drawing them singly keeps the columns aligned whatever advance the
    // font has.
    QRect cell(c.X + 4, c.Y + 2, 8, 16);
    if (c.C == kLcdBlockChar) {  // the display's full block
      // The block is filled by hand, not taken from the font. The cell shrinks to 7 by 14 pixels,
      // which leaves a gap between neighbouring blocks; bold shows as full black instead of dark
      // grey.
      p.fillRect(cell.adjusted(0, 1, -1, -1), c.Bold ? QColor(0, 0, 0) : QColor(40, 40, 40));
      continue;
    }
    p.setFont(c.Bold ? bold : normal);
    p.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, Q(std::string(1, c.C)));
  }
}

// ---- the dialog ----

TLcdDlgView::TLcdDlgView(TLCDDlg& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(Q(model.Caption()));
  auto* outer = new QHBoxLayout(this);
  auto* main = new QGridLayout;
  outer->addLayout(main, 1);

  FeldTitel = new QGroupBox(C(model.FeldTitel), this);
  auto* port = new QGridLayout(FeldTitel);
  LPT1Btn = new QRadioButton(C(model.LPT1Caption), FeldTitel);
  LPT2Btn = new QRadioButton(C(model.LPT2Caption), FeldTitel);
  AndereBtn = new QRadioButton(C(model.AndereCaption), FeldTitel);
  NoneBtn = new QRadioButton(C(model.NoneCaption), FeldTitel);
  PortEdit = new QLineEdit(FeldTitel);
  PortEdit->setMaxLength(4);
  PortEdit->setFixedWidth(50);
  port->addWidget(LPT1Btn, 0, 0);
  port->addWidget(LPT2Btn, 1, 0);
  port->addWidget(AndereBtn, 2, 0);
  port->addWidget(PortEdit, 2, 1);
  port->addWidget(NoneBtn, 3, 0);
  main->addWidget(FeldTitel, 0, 0, 2, 1);

  LcdBox = new QGroupBox(C(model.LcdCaption), this);
  auto* lcd = new QVBoxLayout(LcdBox);
  TypeCombo = new QComboBox(LcdBox);
  // The first item added to an empty combo box becomes the current one and is signalled. The
  // handlers are connected further down, so filling the boxes does not alter the model's indexes.
  for (const auto& t : model.TypeItems) TypeCombo->addItem(Q(t));
  lcd->addWidget(TypeCombo);
  main->addWidget(LcdBox, 0, 1);

  gb_Screen = new QGroupBox(C(model.ScreenGroupCaption), this);
  auto* scr = new QVBoxLayout(gb_Screen);
  cbScreen = new QComboBox(gb_Screen);
  for (const auto& t : model.ScreenItems) cbScreen->addItem(Q(t));
  scr->addWidget(cbScreen);
  main->addWidget(gb_Screen, 1, 1);

  gbDisplay = new QGroupBox(C(model.DisplayCaption), this);
  gbDisplay->setMinimumSize(360, 90);
  // This panel has no layout to place it: Refresh sets its size and position, and event centres it
  // again when the dialog changes size.
  Display = new QWidget(gbDisplay);
  PaintBox1 = new TLcdPreview(model, Display);
  main->addWidget(gbDisplay, 2, 0, 1, 2);

  gbProgramm = new QGroupBox(C(model.ProgramCaption), this);
  auto* prog = new QGridLayout(gbProgramm);
  lbInsertType = new QListWidget(gbProgramm);
  for (const auto& t : model.InsertTypeItems) lbInsertType->addItem(Q(t));
  lbInsertType->setFixedWidth(80);
  auto* moves = new QVBoxLayout;
  AddBtn = new QPushButton(">", gbProgramm);
  DelBtn = new QPushButton("<", gbProgramm);
  AddBtn->setFixedWidth(30);
  DelBtn->setFixedWidth(30);
  moves->addStretch();
  moves->addWidget(AddBtn);
  moves->addWidget(DelBtn);
  moves->addStretch();
  lbProgramm = new QListWidget(gbProgramm);
  prog->addWidget(lbInsertType, 0, 0, 6, 1);
  prog->addLayout(moves, 0, 1, 6, 1);
  prog->addWidget(lbProgramm, 0, 2, 6, 1);
  ZeileLabel = new QLabel(C(model.ZeileCaption), gbProgramm);
  seZeile = new QSpinBox(gbProgramm);
  // The range also limits what Refresh can show: a model value of 0 appears as 1, and the
  // refreshing_ flag keeps that correction from going back to the model.
  seZeile->setRange(1, 4);
  SpalteLabel = new QLabel(C(model.SpalteCaption), gbProgramm);
  seSpalte = new QSpinBox(gbProgramm);
  seSpalte->setRange(1, 40);
  ParamLabel = new QLabel(C(model.ParamCaption), gbProgramm);
  TextEdit = new QLineEdit(gbProgramm);
  TextEdit->setMaxLength(40);
  cbKanal = new QComboBox(gbProgramm);
  for (const auto& t : model.KanalItems) cbKanal->addItem(Q(t));
  FormatBtn = new QPushButton(C(model.FormatCaption), gbProgramm);
  prog->addWidget(ZeileLabel, 0, 3);
  prog->addWidget(seZeile, 0, 4);
  prog->addWidget(SpalteLabel, 1, 3);
  prog->addWidget(seSpalte, 1, 4);
  prog->addWidget(ParamLabel, 2, 3, 1, 2);
  prog->addWidget(TextEdit, 3, 3, 1, 2);
  prog->addWidget(cbKanal, 4, 3, 1, 2);
  prog->addWidget(FormatBtn, 5, 3, 1, 2);
  main->addWidget(gbProgramm, 3, 0, 1, 2);

  cb_clearOnStop = new QCheckBox(C(model.ClearOnStopCaption), this);
  cb_RuntimeEdit = new QCheckBox(C(model.RuntimeEditCaption), this);
  main->addWidget(cb_clearOnStop, 4, 0);
  main->addWidget(cb_RuntimeEdit, 4, 1);
  auto* buttons = new QHBoxLayout;
  OptionsBtn = new QPushButton(C(model.OptionsCaption), this);
  OKBtn = new QPushButton(C(model.OKCaption), this);
  Button2 = new QPushButton(C(model.CancelCaption), this);
  OKBtn->setDefault(true);
  buttons->addWidget(OptionsBtn);
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(Button2);
  main->addLayout(buttons, 5, 0, 1, 2);

  Panel1 = new QWidget(this);
  auto* pins = new QVBoxLayout(Panel1);
  pins->setContentsMargins(0, 0, 0, 0);
  // This is a view of the same TPinEdit the stand-alone pin dialog uses, so the ports last given
  // to that editor appear here, and edits made here are seen there.
  PinEdit = new TPinEditView(PinPortDlg().PinEdit, Panel1);
  pins->addWidget(PinEdit);
  Panel1->setFixedWidth(TPinEdit::kWidth + 10);
  outer->addWidget(Panel1);

  // ---- the handlers ----
  auto radio = [this](QRadioButton* b, TLCDDlg::TPortButton which) {
    // Uses clicked and not toggled: setChecked in Refresh raises only the latter, so these
    // handlers need no guard.
    connect(b, &QRadioButton::clicked, this, [this, which] {
      model_.PortButtonClick(which);
      Refresh();
    });
  };
  radio(LPT1Btn, TLCDDlg::LPT1Btn);
  radio(LPT2Btn, TLCDDlg::LPT2Btn);
  radio(AndereBtn, TLCDDlg::AndereBtn);
  radio(NoneBtn, TLCDDlg::NoneBtn);
  // textEdited comes from typing and not from setText, so no guard is needed. There is no Refresh
  // either, as it would set the text again and move the cursor while the user types.
  connect(PortEdit, &QLineEdit::textEdited, this,
          [this](const QString& t) { model_.PortEdit = FromQ(t); });
  // Wraps a handler so that it is skipped while Refresh writes to the widgets and is followed by a
  // Refresh otherwise. Without the test, setCurrentIndex inside Refresh could call
  // TypeComboChange, which would start the next Refresh from within the first. The inner lambda
  // takes whatever arguments the signal has, and f must accept the same ones. It holds copies of
  // this and f, so it stays valid after the constructor ends.
  auto guarded = [this](auto f) {
    return [this, f](auto... args) {
      if (refreshing_) return;
      f(args...);
      Refresh();
    };
  };
  connect(TypeCombo, &QComboBox::currentIndexChanged, this,
          guarded([this](int i) { model_.TypeComboChange(i); }));
  connect(cbScreen, &QComboBox::currentIndexChanged, this,
          guarded([this](int i) { model_.cbScreenChange(i); }));
  // Emptying the list also signals a row change, with -1. That happens inside Refresh, so the
  // guard drops it.
  connect(lbProgramm, &QListWidget::currentRowChanged, this,
          guarded([this](int i) { model_.lbProgrammClick(i); }));
  connect(lbInsertType, &QListWidget::currentRowChanged, this,
          guarded([this](int i) { model_.lbInsertTypeClick(i); }));
  // The first press of the double click has already moved the current row, so lbInsertTypeClick
  // has told the model the type before AddBtnClick runs.
  connect(lbInsertType, &QListWidget::itemDoubleClicked, this,
          guarded([this](QListWidgetItem*) { model_.AddBtnClick(); }));
  // The model takes line and column together, so both spin boxes call the same method with both
  // current values and ignore the one the signal brings.
  connect(seZeile, &QSpinBox::valueChanged, this,
          guarded([this](int) { model_.seZeileChange(seZeile->value(), seSpalte->value()); }));
  connect(seSpalte, &QSpinBox::valueChanged, this,
          guarded([this](int) { model_.seZeileChange(seZeile->value(), seSpalte->value()); }));
  connect(TextEdit, &QLineEdit::textEdited, this,
          guarded([this](const QString& t) { model_.TextEditChange(FromQ(t)); }));
  connect(cbKanal, &QComboBox::currentIndexChanged, this,
          guarded([this](int i) { model_.cbKanalChange(i); }));
  connect(AddBtn, &QPushButton::clicked, this, guarded([this](bool) { model_.AddBtnClick(); }));
  connect(DelBtn, &QPushButton::clicked, this, guarded([this](bool) { model_.DelBtnClick(); }));
  connect(FormatBtn, &QPushButton::clicked, this,
          guarded([this](bool) { model_.FormatBtnClick(); }));
  connect(lbProgramm, &QListWidget::itemDoubleClicked, this,
          guarded([this](QListWidgetItem*) { model_.FormatBtnClick(); }));
  // The two check boxes go without a guard: when Refresh sets them, toggled only writes back the
  // value just read from the model.
  connect(cb_clearOnStop, &QCheckBox::toggled, this, [this](bool on) { model_.ClearOnStop = on; });
  connect(cb_RuntimeEdit, &QCheckBox::toggled, this, [this](bool on) { model_.RuntimeEdit = on; });
  connect(OptionsBtn, &QPushButton::clicked, this,
          guarded([this](bool) { model_.OptionsBtnClick(); }));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  SetupContextHelp(this, model.HelpContext());
  // FormShow runs before the first Refresh, so the widgets start with the state it leaves in the
  // model.
  model_.FormShow();
  Refresh();
}

TLcdDlgView::~TLcdDlgView() = default;

void TLcdDlgView::Refresh() {
  // Set before the first widget is written and cleared as the last step. A return in between would
  // leave the guarded handlers switched off.
  refreshing_ = true;
  // PortButton is used as the index, so the order here must follow the numeric values of
  // TPortButton.
  QRadioButton* radios[] = {LPT1Btn, LPT2Btn, AndereBtn, NoneBtn};
  radios[model_.PortButton]->setChecked(true);
  PortEdit->setText(Q(model_.PortEdit));
  PortEdit->setEnabled(model_.PortEditEnabled);
  TypeCombo->setCurrentIndex(model_.TypeIndex);
  cbScreen->setCurrentIndex(model_.ScreenIndex);
  lbInsertType->setCurrentRow(model_.InsertTypeIndex);
  // With an unchanged count the texts are replaced in place, which keeps the items themselves.
  // Otherwise the list is emptied and filled anew: going from three entries to four clears it and
  // adds all four.
  if (lbProgramm->count() != (int)model_.ProgramItems.size()) lbProgramm->clear();
  for (int i = 0; i < (int)model_.ProgramItems.size(); ++i) {
    if (i < lbProgramm->count()) lbProgramm->item(i)->setText(Q(model_.ProgramItems[(size_t)i]));
    else lbProgramm->addItem(Q(model_.ProgramItems[(size_t)i]));
  }
  // Set after the filling, because the row must exist and clearing the list has dropped the
  // current one.
  lbProgramm->setCurrentRow(model_.ProgramIndex);
  seZeile->setValue(model_.Zeile);
  seSpalte->setValue(model_.Spalte);
  // setText puts the cursor at the end. Skipping it for an equal text lets the user type in the
  // middle of a word, since each keystroke leads back here.
  if (TextEdit->text() != Q(model_.TextEdit)) TextEdit->setText(Q(model_.TextEdit));
  cbKanal->setVisible(model_.KanalVisible);
  cbKanal->setCurrentIndex(model_.KanalIndex);
  FormatBtn->setEnabled(model_.FormatEnabled);
  AddBtn->setEnabled(model_.AddEnabled);
  cb_clearOnStop->setChecked(model_.ClearOnStop);
  cb_RuntimeEdit->setVisible(model_.RuntimeEditVisible);
  cb_RuntimeEdit->setChecked(model_.RuntimeEdit);
  Panel1->setVisible(model_.Expanded != 0);
  PinEdit->Refresh();
  // The display panel is as large as the display and sits in the middle of its group.
  Display->resize(model_.DisplayWidth, model_.DisplayHeight);
  PaintBox1->resize(model_.DisplayWidth, model_.DisplayHeight);
  // The group needs room for its frame and title: a display of 400 by 60 asks for at least 420 by
  // 90, a narrow one keeps the width of 360.
  gbDisplay->setMinimumSize(std::max(360, model_.DisplayWidth + 20), model_.DisplayHeight + 30);
  // With a group of exactly 420 by 90, that display lands at 10, 21; the extra 6 moves it down,
  // clear of the title.
  Display->move((gbDisplay->width() - model_.DisplayWidth) / 2,
                (gbDisplay->height() - model_.DisplayHeight) / 2 + 6);
  PaintBox1->update();
  // Lets the window shrink or grow after Panel1 was hidden or shown. If its size changes, event
  // places the display again.
  adjustSize();
  refreshing_ = false;
}

bool TLcdDlgView::event(QEvent* e) {
  if (HandleContextHelp(e, model_.HelpContext())) return true;
  if (e->type() == QEvent::Resize || e->type() == QEvent::Show) {
    // The base class handles the event first and its result is returned unchanged; the move is
    // only added afterwards.
    bool r = QDialog::event(e);
    Display->move((gbDisplay->width() - model_.DisplayWidth) / 2,
                  (gbDisplay->height() - model_.DisplayHeight) / 2 + 6);
    return r;
  }
  return QDialog::event(e);
}

// Runs on OK only. Descriptions typed since the last click in the pin grid are still just cell
// texts, so they are stored into the current port before the dialog closes.
void TLcdDlgView::accept() {
  model_.PortEdit = FromQ(PortEdit->text());
  TPinEdit& pins = PinPortDlg().PinEdit;
  if (pins.PortIndex >= 0 && pins.PortIndex < (int)pins.Portliste.size())
    pins.StorePinNames(*pins.Portliste[(size_t)pins.PortIndex]);
  QDialog::accept();
}

// The handlers change the model while the dialog is open, and Cancel does not take that back; the
// caller must go by the result.
int TLcdDlgView::Run(TLCDDlg& model) {
  TLcdDlgView view(model);
  return view.exec() == QDialog::Accepted ? mrOk : mrCancel;
}

// ---- the format dialog ----

TLcdFormatDlgView::TLcdFormatDlgView(TLCDFormatDLG& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle(Q(model.Caption));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(C(model.GroupCaption), this);
  auto* form = new QFormLayout(group);
  StellenEdit = new QSpinBox(group);
  // The range is set before the value because setValue clamps: a Stellen of 12 with a StellenMax
  // of 10 is shown as 10. A StellenMax below 1 still leaves the range 1 to 1.
  StellenEdit->setRange(1, std::max(1, model.StellenMax));
  StellenEdit->setValue(model.Stellen);
  NachkommaEdit = new QSpinBox(group);
  NachkommaEdit->setRange(1, 8);
  NachkommaEdit->setValue(model.Nachkomma);
  cbVorzeichen = new QCheckBox(C(model.VorzeichenCaption), group);
  cbVorzeichen->setChecked(model.Vorzeichen);
  cbNullen = new QCheckBox(C(model.NullenCaption), group);
  cbNullen->setChecked(model.Nullen);
  cbRechtsbuendig = new QCheckBox(C(model.RechtsCaption), group);
  cbRechtsbuendig->setChecked(model.Rechtsbuendig);
  HTextEdit = new QLineEdit(Q(model.HText), group);
  // Also cuts a longer text from the model to 40 characters.
  HTextEdit->setMaxLength(40);
  LTextEdit = new QLineEdit(Q(model.LText), group);
  LTextEdit->setMaxLength(40);
  // Enables the label together with its field, so a setting that does not apply is greyed as a
  // whole.
  auto row = [&](const std::string& caption, QWidget* w, bool enabled) {
    auto* label = new QLabel(C(caption), group);
    label->setEnabled(enabled);
    w->setEnabled(enabled);
    form->addRow(label, w);
  };
  row(model.StellenLabel, StellenEdit, model.StellenEnabled);
  row(model.NachkommaLabel, NachkommaEdit, model.NachkommaEnabled);
  cbVorzeichen->setEnabled(model.VorzeichenEnabled);
  cbNullen->setEnabled(model.NullenEnabled);
  cbRechtsbuendig->setEnabled(model.RechtsEnabled);
  form->addRow(cbVorzeichen);
  form->addRow(cbNullen);
  form->addRow(cbRechtsbuendig);
  row(model.HTextLabel, HTextEdit, model.TextsEnabled);
  row(model.LTextLabel, LTextEdit, model.TextsEnabled);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(C(model.OKCaption), this);
  auto* cancel = new QPushButton(C(model.CancelCaption), this);
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The only place where the model changes, so Cancel leaves it as it was. Disabled fields are
// written too, with the values they were given at the start after clamping and cutting.
void TLcdFormatDlgView::accept() {
  model_.Stellen = StellenEdit->value();
  model_.Nachkomma = NachkommaEdit->value();
  model_.Vorzeichen = cbVorzeichen->isChecked();
  model_.Nullen = cbNullen->isChecked();
  model_.Rechtsbuendig = cbRechtsbuendig->isChecked();
  model_.HText = FromQ(HTextEdit->text());
  model_.LText = FromQ(LTextEdit->text());
  QDialog::accept();
}

// The view lives just for this call; exec returns once the user has closed it, and on OK accept
// has filled the model by then.
int TLcdFormatDlgView::Run(TLCDFormatDLG& model) {
  TLcdFormatDlgView view(model);
  return view.exec() == QDialog::Accepted ? mrOk : mrCancel;
}
