// The "I2C MASTER" form: captions, the list built from the program with the first line
// selected, the command buttons working on the selection, and OK/Cancel.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "blocks/logic/ui/I2CDlg.h"
#include "services/Props.h"
#include "services/Translate.h"
#include "support/QtApp.h"

namespace {

// The form is driven in two ways: Load fills it and clicks act at once, while ShowModal blocks, so
// its clicks are queued beforehand. Buttons are reached by object name through Button, which gives
// null for an unknown name, or through f.Buttons with the step constant as index. ListLines reads
// the list back with its leading blanks, so the indentation is compared too.
QPushButton* Button(TI2CDlgForm& f, const char* name) { return f.findChild<QPushButton*>(name); }

std::vector<std::string> ListLines(TI2CDlgForm& f) {
  std::vector<std::string> out;
  for (int i = 0; i < f.lbProgramm->count(); ++i)
    out.push_back(f.lbProgramm->item(i)->text().toStdString());
  return out;
}

TEST(I2CDialog, CaptionsAndButtonsWorkOnTheSelectedLine) {
  TestApp();
  // Set before the form is created, whose captions are compared in this language, and put back to
  // 0 at the end.
  ProgramSettings().CurrentLanguage = 1;
  TI2CDlgForm f;
  EXPECT_EQ(f.windowTitle(), "I2C MASTER");
  EXPECT_EQ(f.Button2->text(), "&Cancel");
  EXPECT_EQ(f.cb_CLK->text(), "Internal CLK");
  EXPECT_EQ(f.LoopSpin->maximum(), 100000);
  ASSERT_EQ(f.Buttons.size(), 14u);
  EXPECT_EQ(Button(f, "SpeedButton3")->text(), "SEND READ ADRESS");

  TI2CProgramEditor e;
  e.Steps = {i2cStart, i2cStop};
  e.LoopCount = 5;
  f.Load(e);
  EXPECT_EQ(ListLines(f), (std::vector<std::string>{"START", "STOP"}));
  EXPECT_EQ(f.lbProgramm->currentRow(), 0);
  EXPECT_EQ(f.LoopSpin->value(), 5);
  f.lbProgramm->setCurrentRow(1);
  Button(f, "SpeedButton4")->click();  // before STOP
  Button(f, "SpeedButton6")->click();
  EXPECT_EQ(ListLines(f), (std::vector<std::string>{"START", "  SEND WRITE ADDRESS",
                                                    "  WAIT ACKNOWLEDGE", "STOP"}));
  // The two new steps went in above STOP, which moved from row 1 to row 3 and took the selection
  // along.
  EXPECT_EQ(f.lbProgramm->currentRow(), 3);
  Button(f, "SpeedButton9")->click();  // up
  EXPECT_EQ(f.lbProgramm->currentRow(), 2);
  // The button before moved the step itself, not just the selection: STOP went to row 2 and is
  // deleted there. Had only the selection moved, WAIT ACKNOWLEDGE would be gone instead.
  Button(f, "DelBtn")->click();
  EXPECT_EQ(ListLines(f),
            (std::vector<std::string>{"START", "  SEND WRITE ADDRESS", "  WAIT ACKNOWLEDGE"}));
  ProgramSettings().CurrentLanguage = 0;
}

TEST(I2CDialog, OkHandsBackTheProgramCancelLeavesIt) {
  TestApp();
  TI2CDlgForm f;
  TI2CProgramEditor e;
  e.Steps = {i2cStart};
  e.InternalClock = true;
  // The zero-delay timer fires once ShowModal runs its event loop, so it has to be set before that
  // call.
  QTimer::singleShot(0, &f, [&] {
    f.Buttons[i2cStop]->click();
    f.cb_CLK->setChecked(false);
    f.LoopSpin->setValue(12);
    f.Button2->click();
  });
  EXPECT_EQ(f.ShowModal(e), mrCancel);
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{i2cStart}));
  EXPECT_TRUE(e.InternalClock);
  QTimer::singleShot(0, &f, [&] {
    // Without a selected line the new step goes to the end. The form is reused, and the single
    // STOP in the result shows that the one added before Cancel is gone.
    f.lbProgramm->setCurrentRow(-1);
    f.Buttons[i2cStop]->click();
    f.cb_CLK->setChecked(false);
    f.LoopSpin->setValue(12);
    f.OKBtn->click();
  });
  EXPECT_EQ(f.ShowModal(e), mrOk);
  EXPECT_EQ(e.Steps, (std::vector<int32_t>{i2cStart, i2cStop}));
  EXPECT_FALSE(e.InternalClock);
  EXPECT_EQ(e.LoopCount, 12);
}

}  // namespace
