/*
 * Edits the command sequence of the I2C master in a form built in code. ShowModal loads the
 * caller's editor into the member editor_, and all work is done on that copy. Each command button
 * sends its tag to editor_ and the list is then rebuilt from it; the loop count and the clock
 * option are collected only by Store. The caller's object is written only after OK.
 */
#include "blocks/logic/ui/I2CDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "services/Props.h"
#include "services/Translate.h"
#include "services/ui/DlgText.h"

namespace {
// The same help number must be used when help is set up and when its events are handled.
constexpr int kHelp = 18757;
struct TButton {
  const char* Name;
  const char* Caption;
  int Tag;
};
// The table order is the order of the buttons on the form. What a button does depends on its Tag,
// which goes to Command, so rows can be moved as long as each caption keeps its tag.
const TButton kButtons[] = {
    {"AddBtn", "START", 0},
    {"SpeedButton3", "SEND READ ADRESS", 1},
    {"SpeedButton4", "SEND WRITE ADRESS", 2},
    {"SpeedButton5", "SEND DATA BYTE", 3},
    {"SpeedButton2", "RECEIVE DATA BYTE", 4},
    {"SpeedButton1", "STOP", 5},
    {"SpeedButton7", "ACKNOWLEDGE", 6},
    {"SpeedButton6", "WAIT ACKNOWLEDGE", 7},
    {"SpeedButton8", "NO ACKNOWLEDGE", 8},
    {"SpeedButton11", "LOOP START", 9},
    {"SpeedButton12", "LOOP END", 10},
    {"DelBtn", "DELETE", 11},
    {"SpeedButton9", "UP", 12},
    {"SpeedButton10", "DOWN", 13},
};
}  // namespace

TI2CDlgForm::TI2CDlgForm(QWidget* parent) : QDialog(parent) {
  setObjectName("I2C_Dlg");
  setWindowTitle("I2C MASTER");
  SetupContextHelp(this, kHelp);

  gbProgramm = new QGroupBox("I2C COMMAND SEQUENCE", this);
  gbProgramm->setObjectName("gbProgramm");
  lbProgramm = new QListWidget(gbProgramm);
  lbProgramm->setObjectName("lbProgramm");
  lbProgramm->setMinimumSize(220, 260);
  LoopLabel = new QLabel("Loops:", gbProgramm);
  LoopSpin = new QSpinBox(gbProgramm);
  LoopSpin->setObjectName("LoopSpin");
  // The spin box forces values into this range: a loaded count of 0 would show as 1, and Store
  // would write back 1.
  LoopSpin->setRange(1, TBT_I2C_Master::kMaxLoops);

  auto* buttons = new QVBoxLayout;
  for (const TButton& b : kButtons) {
    auto* btn = new QPushButton(b.Caption, gbProgramm);
    btn->setObjectName(b.Name);
    // Push buttons in a dialog are auto-default by default, so Enter could trigger a focused
    // command button. Turning this off leaves Enter to OK.
    btn->setAutoDefault(false);
    buttons->addWidget(btn);
    Buttons.push_back(btn);
    const int tag = b.Tag;
    connect(btn, &QPushButton::clicked, this, [this, tag] { Click(tag); });
  }
  buttons->addStretch();

  auto* group = new QGridLayout(gbProgramm);
  group->addWidget(lbProgramm, 0, 0, 1, 2);
  group->addLayout(buttons, 0, 2, 2, 1);
  group->addWidget(LoopLabel, 1, 0);
  group->addWidget(LoopSpin, 1, 1);

  cb_CLK = new QCheckBox("Internal CLK", this);
  cb_CLK->setObjectName("cb_CLK");
  OKBtn = new QPushButton("&OK", this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  Button2 = new QPushButton(Q(ByLanguage("&Abbrechen", "&Cancel", "&Annuler")), this);
  Button2->setObjectName("Button2");
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  // Keeps editor_ in step with the list while the user moves through it; the row is -1 when
  // nothing is selected.
  connect(lbProgramm, &QListWidget::currentRowChanged, this,
          [this](int row) { editor_.Selected = row; });

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(cb_CLK);
  bottom->addStretch();
  bottom->addWidget(OKBtn);
  bottom->addWidget(Button2);
  auto* main = new QVBoxLayout(this);
  main->addWidget(gbProgramm);
  main->addLayout(bottom);
}

bool TI2CDlgForm::event(QEvent* e) {
  if (HandleContextHelp(e, kHelp)) return true;
  return QDialog::event(e);
}

void TI2CDlgForm::Load(const TI2CProgramEditor& editor) {
  // Works on a copy, so that Cancel can drop every change. Shown() runs before the controls are
  // filled, so they display the state it leaves.
  editor_ = editor;
  editor_.Shown();
  LoopSpin->setValue(editor_.LoopCount);
  cb_CLK->setChecked(editor_.InternalClock);
  Refresh();
}

void TI2CDlgForm::Store() {
  // Only these two values are fetched from controls; the commands themselves are already in
  // editor_, as each click changed it directly.
  editor_.LoopCount = LoopSpin->value();
  editor_.InternalClock = cb_CLK->isChecked();
}

void TI2CDlgForm::Click(int tag) {
  // The list's current row is taken over first, because the command works relative to the
  // selection. Refresh afterwards shows whatever row the command left selected.
  editor_.Selected = lbProgramm->currentRow();
  editor_.Command(tag);
  Refresh();
}

void TI2CDlgForm::Refresh() {
  const int selected = editor_.Selected;
  // clear() and setCurrentRow() would emit currentRowChanged, and its handler would overwrite
  // editor_.Selected, for instance with -1 once the list is empty. Signals are therefore blocked
  // during the rebuild, and the selection is read beforehand.
  lbProgramm->blockSignals(true);
  lbProgramm->clear();
  for (const std::string& line : editor_.Lines()) lbProgramm->addItem(Q(line));
  lbProgramm->setCurrentRow(selected);
  lbProgramm->blockSignals(false);
}

int TI2CDlgForm::ShowModal(TI2CProgramEditor& editor) {
  Load(editor);
  // Leaving here keeps the caller's editor exactly as it was. After OK, Store must run before the
  // copy back, or the loop count and clock option would be lost.
  if (exec() != QDialog::Accepted) return mrCancel;
  Store();
  editor = editor_;
  return mrOk;
}
