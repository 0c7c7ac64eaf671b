// The hotkey and panel-activation blocks against a front-panel window model in run mode.
#include <gtest/gtest.h>

#include "blocks/panel/BT_Hotkeys.h"
#include "core/TestBlocks.h"
#include "panel/framework/FrontplModel.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/BoardRig.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {

// Checks that key presses on a running panel window reach the receive blocks, that a send block
// produces such presses from clock edges, and that an activation block switches pages and prints.
// PanelWindow routes the model's hotkey event to DispatchHotkeyBlocks and turns run mode on,
// without which a press has no effect. The activation block is never handed the window, yet acts
// on its tabs, so a PanelWindow must be alive while the board runs.
struct PanelWindow {
  TFrontplatteModel W;
  PanelWindow() {
    W.OnHotkeyBlocks = &DispatchHotkeyBlocks;
    W.SetRunMode(true);
  }
  void Press(uint16_t key, TShiftState shift) { W.KeyDown(key, shift); }
  void Release(uint16_t key, TShiftState shift) { W.KeyUp(key, shift); }
};

bool High(TIOBauteil& b) { return b.Outputs[0].Value.IsHigh(); }

}  // namespace

TEST(HotkeyReceive, HeldKeyWithExactModifiersDrivesTheOutputAndTheListFollowsTheBlocks) {
  PanelWindow p;
  // The list is shared by all receive blocks, so the test compares against its size beforehand;
  // the inner scope destroys the block before the last check.
  size_t before = HotkeyReceiveBlocks().size();
  {
    TBTHotkey_Empfangen b;
    EXPECT_EQ(HotkeyReceiveBlocks().size(), before + 1);
    b.Hotkey.Key = 'A';
    b.Hotkey.Shift = ssCtrl;
    p.Press('A', 0);
    EXPECT_FALSE(High(b)) << "A without Ctrl";
    p.Press('A', ssCtrl | ssShift);
    EXPECT_FALSE(High(b)) << "an extra modifier";
    p.Press('A', ssCtrl);
    EXPECT_TRUE(High(b));
    p.Press('A', ssCtrl);  // key repeat: still held
    EXPECT_TRUE(High(b));
    // Pressing needs the exact modifiers, but releasing goes by the key alone, or the output would
    // stay high when Ctrl is let go first.
    p.Release('A', 0);  // released without Ctrl
    EXPECT_FALSE(High(b));
    // Only while the panel runs.
    p.W.SetRunMode(false);
    p.Press('A', ssCtrl);
    EXPECT_FALSE(High(b));
  }
  EXPECT_EQ(HotkeyReceiveBlocks().size(), before);
}

TEST(HotkeySend, FallingEdgePressesRisingEdgeReleasesTheKeyOfAReceiveBlock) {
  PanelWindow p;
  BoardRig rig;
  TScriptBlock& src = rig.Add<TScriptBlock>(1);
  TBTHotkey_Senden& send = rig.Add<TBTHotkey_Senden>();
  TBTHotkey_Empfangen& recv = rig.Add<TBTHotkey_Empfangen>();
  send.Hotkey.Key = '5';
  recv.Hotkey.Key = '5';
  // One level per step: call counts from 1, so more steps than entries would read past the end.
  std::vector<int> levels{1, 0, 0, 1};
  std::vector<bool> seen;
  src.Script = [&](TScriptBlock& b, int call) {
    b.SetDigitalOutput(0, levels[(size_t)call - 1] != 0);
  };
  rig.Wire(src, 0, send, 0);
  rig.Start();
  for (size_t i = 0; i < levels.size(); ++i) {
    rig.Step();
    seen.push_back(High(recv));
  }
  rig.Stop();
  // The fall in step 2 presses the key, the steady low in step 3 holds it, and the rise in step 4
  // releases it.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(send.LastSend) << "kept after the run";
}

TEST(PanelActivation, FallingClockSendsThePanelCodeAndTheDialogSplitsThePrintBit) {
  PanelWindow p;
  p.W.NewPage();
  p.W.NewPage();
  int prints = 0;
  p.W.OnPrintNow = [&] { ++prints; };
  TBTFPActivate b;
  {
    TScriptedPropDialog dlg;
    TDefaultDlgScope use(dlg);
    dlg.SetSpin("Frontplatte #", 3).SetChecked("Drucken", true).Ok();
    EXPECT_EQ(b.EditProperties(), mrOk);
    // Panel number 3 plus the print bit 0x1000 gives 0x1003.
    EXPECT_EQ(b.PanelCode, 0x1003);
    dlg.SetSpin("Frontplatte #", 7).SetChecked("Drucken", false).Cancel();
    b.EditProperties();
    // The recorded dialog holds the values it opened with, so it shows 3 and checked although the
    // script then enters 7 and unchecked.
    const auto& shown = dlg.Shown().back();
    EXPECT_EQ(shown.Row("Frontplatte #").Number, 3);
    EXPECT_TRUE(shown.Row("Drucken").Checked);
    EXPECT_EQ(shown.HelpContext, 18580);
    EXPECT_EQ(b.PanelCode, 0x1003);
  }
  EXPECT_NE(b.GetHint().find("\r# 3"), std::string::npos);
  TBTFPActivate back;
  ReadFields(back, FieldsRecord(b));
  EXPECT_EQ(back.PanelCode, 0x1003);

  BoardRig rig;
  TScriptBlock& src = rig.Add<TScriptBlock>(1);
  TBTFPActivate& fpa = rig.Add<TBTFPActivate>();
  fpa.PanelCode = 0x1003;
  // The only fall is in step 3; the extra low in step 4 shows that a held low does not print
  // twice.
  std::vector<int> levels{0, 1, 0, 0};
  src.Script = [&](TScriptBlock& s, int call) {
    s.SetDigitalOutput(0, levels[(size_t)call - 1] != 0);
  };
  rig.Wire(src, 0, fpa, 0);
  p.W.Tabs.SetTabIndex(0);
  rig.Start();
  rig.Step(2);
  EXPECT_EQ(p.W.Tabs.TabIndex, 0) << "low from the start, then the rise: nothing yet";
  rig.Step(2);
  rig.Stop();
  // Panel numbers count from 1 and tab indexes from 0, so panel 3 is index 2.
  EXPECT_EQ(p.W.Tabs.TabIndex, 2);
  EXPECT_EQ(prints, 1);
}

TEST(PanelActivation, FrenchTypeNameTakesTheTranslatedPrintWord) {
  StateScope state;
  ProgramSettings().CurrentLanguage = 2;
  TBTFPActivate b;
  EXPECT_EQ(b.GetTypeName(), "Activation/" + Translate("Drucken") + "\rPanneau de contr.");
  // Pins the word itself, since the check above would also pass with an untranslated one.
  EXPECT_EQ(Translate("Drucken"), "Imprimer");
}
