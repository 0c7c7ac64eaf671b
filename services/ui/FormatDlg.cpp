/*
 * Two dialogs edit a number format, each through a TFormatDlgModel of its own. LoadFormat fills
 * the model and FromModel pushes it into the controls; from then on the control signals write each
 * edit to the model and Refresh derives the enabled states and examples from it. StoreFormat
 * copies the model out, so the controls are never read back as a whole. While FromModel runs,
 * `updating_` keeps the signals it causes from counting as edits.
 */
#include "services/ui/FormatDlg.h"

#include <functional>
#include <initializer_list>
#include <utility>

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "services/ui/DlgText.h"

namespace {

// The range goes in before the value because setValue clamps to the range in force, and a new spin
// box has 0 to 99: a value of 120 set first would end as 99.
QSpinBox* Spin(const TDlgSpin& s, QWidget* parent) {
  auto* b = new QSpinBox(parent);
  b->setRange(s.Min, s.Max);
  b->setValue(s.Value);
  return b;
}

}  // namespace

namespace {
// Both format forms pass their notation buttons, digit spins and leading-zero box to the same
// model; changes made while the form fills itself (`updating`) are not edits.
void WireFormatControls(QDialog* dlg, TFormatDlgModel& model, const bool& updating,
                        std::initializer_list<std::pair<QRadioButton*, TFormatOption>> notations,
                        QSpinBox* vk, QSpinBox* nk, QSpinBox* stellen, QCheckBox* zero,
                        std::function<void()> refresh) {
  // The lambdas hold `model` and `updating` by reference, so both must live as long as `dlg`; here
  // they are its members. `dlg` is also the context object of the connections, which end with it.
  // `refresh` is copied into each lambda.
  for (const auto& [button, option] : notations) {
    QObject::connect(button, &QRadioButton::toggled, dlg,
                     [&model, &updating, refresh, o = option](bool on) {
                       // Choosing another notation toggles two buttons, the old one off and the
                       // new one on. Only the one going on counts, so the model gets each choice
                       // once.
                       if (!on || updating) return;
                       model.ChooseNotation(o);
                       refresh();
                     });
  }
  // The member pointer tells one handler which of the model's three digit fields it edits. Edit()
  // is reached only for user changes; values set by FromModel stop at the `updating` test and
  // leave the loaded value untouched.
  auto spin = [&](QSpinBox* b, TDlgSpin TFormatDlgModel::*field) {
    QObject::connect(b, &QSpinBox::valueChanged, dlg, [&model, &updating, refresh, field](int v) {
      if (updating) return;
      (model.*field).Edit(v);
      refresh();
    });
  };
  spin(vk, &TFormatDlgModel::VK);
  spin(nk, &TFormatDlgModel::NK);
  spin(stellen, &TFormatDlgModel::Stellen);
  QObject::connect(zero, &QCheckBox::toggled, dlg, [&model, &updating, refresh](bool on) {
    if (updating) return;
    model.SetZero(on);
    refresh();
  });
}
}  // namespace

// Builds the controls from the model's initial state, connects them and ends with FromModel, so
// the dialog is consistent even before LoadFormat is called. FromModel needs all the controls to
// exist and must stay last.
TFormatDlg::TFormatDlg(QWidget* parent) : QDialog(parent) {
  TFormatDlgTexts t = FormatDlgTexts();
  setWindowTitle(Q(t.Caption));
  SetupContextHelp(this, kFormatDlgHelpContext);

  formatGroup_ = new QGroupBox(Q(t.FormatGroup), this);
  FixedBtn = new QRadioButton(Q(t.FixedBtn), formatGroup_);
  FloatBtn = new QRadioButton(Q(t.FloatBtn), formatGroup_);
  HexBtn = new QRadioButton(Q(t.HexBtn), formatGroup_);
  BinBtn = new QRadioButton(Q(t.BinBtn), formatGroup_);
  ExpBtn = new QRadioButton(Q(t.ExpBtn), formatGroup_);
  UnformBtn = new QRadioButton(Q(t.UnformBtn), formatGroup_);
  VK = Spin(model_.VK, formatGroup_);
  NK = Spin(model_.NK, formatGroup_);
  fStellen = Spin(model_.Stellen, formatGroup_);
  vkLabel_ = new QLabel(Q(t.VKLabel), formatGroup_);
  nkLabel_ = new QLabel(Q(t.NKLabel), formatGroup_);
  stellenLabel_ = new QLabel(Q(t.StellenLabel), formatGroup_);
  Zero = new QCheckBox(Q(t.Zero), formatGroup_);
  cbPlus = new QCheckBox(Q(t.Plus), this);

  auto* g = new QGridLayout(formatGroup_);
  g->addWidget(FixedBtn, 0, 0);
  g->addWidget(vkLabel_, 0, 1);
  g->addWidget(VK, 0, 2);
  g->addWidget(nkLabel_, 0, 3);
  g->addWidget(NK, 0, 4);
  g->addWidget(Zero, 1, 1, 1, 4);
  g->addWidget(FloatBtn, 2, 0);
  g->addWidget(stellenLabel_, 2, 1);
  g->addWidget(fStellen, 2, 2);
  g->addWidget(ExpBtn, 3, 0);
  g->addWidget(HexBtn, 4, 0);
  g->addWidget(BinBtn, 5, 0);
  g->addWidget(UnformBtn, 6, 0, 1, 5);

  examplesGroup_ = new QGroupBox(Q(t.ExamplesGroup), this);
  von = new QLabel(Q(t.MinLabel), examplesGroup_);
  bis = new QLabel(Q(t.MaxLabel), examplesGroup_);
  auto* ex = new QVBoxLayout(examplesGroup_);
  ex->addWidget(von);
  ex->addWidget(bis);

  frameGroup_ = new QGroupBox(Q(t.FrameGroup), this);
  prefixLabel_ = new QLabel(Q(t.PrefixLabel), frameGroup_);
  suffixLabel_ = new QLabel(Q(t.SuffixLabel), frameGroup_);
  PrefixEdit = new QLineEdit(frameGroup_);
  SuffixEdit = new QLineEdit(frameGroup_);
  auto* fr = new QGridLayout(frameGroup_);
  fr->addWidget(prefixLabel_, 0, 0);
  fr->addWidget(PrefixEdit, 0, 1);
  fr->addWidget(suffixLabel_, 1, 0);
  fr->addWidget(SuffixEdit, 1, 1);

  Button1 = new QPushButton(Q(t.OK), this);
  Button2 = new QPushButton(Q(t.Cancel), this);
  Button1->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);

  auto* main = new QVBoxLayout(this);
  main->addWidget(formatGroup_);
  main->addWidget(cbPlus);
  main->addWidget(examplesGroup_);
  main->addWidget(frameGroup_);
  main->addLayout(buttons);

  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  WireFormatControls(this, model_, updating_,
                     {{FixedBtn, TFormatOption::Fixed},
                      {FloatBtn, TFormatOption::Float},
                      {HexBtn, TFormatOption::Hexadecimal},
                      {BinBtn, TFormatOption::Binary},
                      {ExpBtn, TFormatOption::Expo},
                      {UnformBtn, TFormatOption::Unformatted}},
                     VK, NK, fStellen, Zero, [this] { Refresh(); });
  // clicked comes from the user's clicks and not from setChecked, so this handler needs no
  // `updating_` test, unlike the toggled handlers in WireFormatControls.
  connect(cbPlus, &QCheckBox::clicked, this, [this](bool on) {
    model_.SetPlus(on);
    Refresh();
  });
  // Only what the user types replaces the texts, so untouched ones stay byte for byte.
  connect(PrefixEdit, &QLineEdit::textEdited, this, [this](const QString& s) {
    model_.Prefix = FromQ(s);
    Refresh();
  });
  connect(SuffixEdit, &QLineEdit::textEdited, this, [this](const QString& s) {
    model_.Suffix = FromQ(s);
    Refresh();
  });
  FromModel();
}

void TFormatDlg::LoadFormat(const TFormat& f) {
  model_.LoadFormat(f);
  FromModel();
}

void TFormatDlg::StoreFormat(TFormat& f) const { model_.StoreFormat(f); }

// Copies the whole model into the controls under `updating_`, then refreshes once at the end.
// Without the flag each setValue or setChecked would be taken as an edit, and the examples would
// be worked out from a half-filled form.
void TFormatDlg::FromModel() {
  updating_ = true;
  auto o = model_.Notation();
  QRadioButton* chosen = nullptr;
  // The model may have no notation at all; `chosen` then stays null and the branch below clears
  // every button.
  if (o) switch (*o) {
      case TFormatOption::Fixed: chosen = FixedBtn; break;
      case TFormatOption::Float: chosen = FloatBtn; break;
      case TFormatOption::Hexadecimal: chosen = HexBtn; break;
      case TFormatOption::Binary: chosen = BinBtn; break;
      case TFormatOption::Expo: chosen = ExpBtn; break;
      case TFormatOption::Unformatted: chosen = UnformBtn; break;
      default: break;
    }
  if (chosen) {
    chosen->setChecked(true);
  } else {
    for (QRadioButton* b : {FixedBtn, FloatBtn, HexBtn, BinBtn, ExpBtn, UnformBtn}) {
      // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
      // for the moment of clearing and put back afterwards.
      b->setAutoExclusive(false);
      b->setChecked(false);
      b->setAutoExclusive(true);
    }
  }
  VK->setValue(model_.VK.Value);
  NK->setValue(model_.NK.Value);
  fStellen->setValue(model_.Stellen.Value);
  Zero->setChecked(model_.Zero);
  cbPlus->setChecked(model_.Plus);
  PrefixEdit->setText(Q(model_.Prefix));
  SuffixEdit->setText(Q(model_.Suffix));
  updating_ = false;
  Refresh();
}

// Brings everything that depends on the model up to date without changing the model. With no
// notation chosen there is no example to show, and the two labels fall back to their plain
// captions.
void TFormatDlg::Refresh() {
  Zero->setEnabled(model_.ZeroEnabled());
  VK->setEnabled(model_.DigitsEnabled());
  NK->setEnabled(model_.DigitsEnabled());
  fStellen->setEnabled(model_.StellenEnabled());
  cbPlus->setEnabled(model_.PlusEnabled());
  if (model_.Notation()) {
    von->setText(Q(model_.MinExample()));
    bis->setText(Q(model_.MaxExample()));
  } else {
    TFormatDlgTexts t = FormatDlgTexts();
    von->setText(Q(t.MinLabel));
    bis->setText(Q(t.MaxLabel));
  }
}

// Fills the controls again at each showing, so a dialog that is kept and reopened starts from what
// the model holds.
void TFormatDlg::showEvent(QShowEvent* e) {
  FromModel();
  QDialog::showEvent(e);
}

// Help requests are taken first; all other events go on to QDialog, which needs them for its
// normal work.
bool TFormatDlg::event(QEvent* e) {
  if (HandleContextHelp(e, kFormatDlgHelpContext)) return true;
  return QDialog::event(e);
}

// `f` is written in one place only, after OK, so every other way of closing leaves it untouched.
// The caption set here replaces the one the constructor gave the window.
bool EditFormat(TFormat& f, const std::string& caption, QWidget* parent) {
  TFormatDlg dlg(parent);
  dlg.setWindowTitle(Q(caption));
  dlg.LoadFormat(f);
  if (dlg.exec() != QDialog::Accepted) return false;
  dlg.StoreFormat(f);
  return true;
}

// Built like TFormatDlg but with three notations and without prefix, suffix, plus sign or context
// help. The captions beside the spins are not kept in members because nothing changes them later.
TFormat_Dlg::TFormat_Dlg(QWidget* parent) : QDialog(parent) {
  TFormat_DlgTexts t = Format_DlgTexts();
  setWindowTitle(Q(t.Caption));
  auto* group = new QGroupBox(this);
  FixedBtn = new QRadioButton(Q(t.FixedBtn), group);
  FloatBtn = new QRadioButton(Q(t.FloatBtn), group);
  ExpBtn = new QRadioButton(Q(t.ExpBtn), group);
  VK = Spin(model_.VK, group);
  NK = Spin(model_.NK, group);
  fStellen = Spin(model_.Stellen, group);
  Zero = new QCheckBox(Q(t.Zero), group);
  auto* g = new QGridLayout(group);
  g->addWidget(FixedBtn, 0, 0);
  g->addWidget(new QLabel(Q(t.VKLabel), group), 0, 1);
  g->addWidget(VK, 0, 2);
  g->addWidget(new QLabel(Q(t.NKLabel), group), 0, 3);
  g->addWidget(NK, 0, 4);
  g->addWidget(Zero, 1, 1, 1, 4);
  g->addWidget(FloatBtn, 2, 0);
  g->addWidget(new QLabel(Q(t.StellenLabel), group), 2, 1);
  g->addWidget(fStellen, 2, 2);
  g->addWidget(ExpBtn, 3, 0, 1, 5);

  auto* range = new QGroupBox(Q(t.RangeGroup), this);
  von = new QLabel(range);
  bis = new QLabel(range);
  auto* r = new QVBoxLayout(range);
  r->addWidget(von);
  r->addWidget(bis);

  Button1 = new QPushButton(Q(t.OK), this);
  Button2 = new QPushButton(Q(t.Cancel), this);
  Button1->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* main = new QVBoxLayout(this);
  main->addWidget(group);
  main->addWidget(range);
  main->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

  // The same wiring as the larger dialog with a shorter list of buttons; the model and `updating_`
  // are this dialog's own.
  WireFormatControls(this, model_, updating_,
                     {{FixedBtn, TFormatOption::Fixed},
                      {FloatBtn, TFormatOption::Float},
                      {ExpBtn, TFormatOption::Expo}},
                     VK, NK, fStellen, Zero, [this] { Refresh(); });
  FromModel();
}

void TFormat_Dlg::LoadFormat(const TFormat& f) {
  model_.LoadFormat(f);
  FromModel();
}

void TFormat_Dlg::StoreFormat(TFormat& f) const { model_.StoreFormat(f); }

// Works as TFormatDlg::FromModel does. A notation this form has no button for, such as
// Hexadecimal, gives a null `chosen`, as does a model without a notation, and all three buttons
// end up unchecked.
void TFormat_Dlg::FromModel() {
  updating_ = true;
  auto o = model_.Notation();
  QRadioButton* chosen = o == TFormatOption::Fixed   ? FixedBtn
                         : o == TFormatOption::Float ? FloatBtn
                         : o == TFormatOption::Expo  ? ExpBtn
                                                     : nullptr;
  for (QRadioButton* b : {FixedBtn, FloatBtn, ExpBtn}) {
    // With exclusivity off, each button simply takes the state it is given, whichever one was
    // checked before. This covers the case of no choice without a branch of its own.
    b->setAutoExclusive(false);
    b->setChecked(b == chosen);
    b->setAutoExclusive(true);
  }
  VK->setValue(model_.VK.Value);
  NK->setValue(model_.NK.Value);
  fStellen->setValue(model_.Stellen.Value);
  Zero->setChecked(model_.Zero);
  updating_ = false;
  Refresh();
}

// Unlike in TFormatDlg, both labels are filled on every call, whether or not a notation is chosen;
// the example functions get the whole model and decide the text.
void TFormat_Dlg::Refresh() {
  Zero->setEnabled(model_.ZeroEnabled());
  VK->setEnabled(model_.DigitsEnabled());
  NK->setEnabled(model_.DigitsEnabled());
  fStellen->setEnabled(model_.StellenEnabled());
  von->setText(Q(Format_DlgMinExample(model_)));
  bis->setText(Q(Format_DlgMaxExample(model_)));
}
