// The one-digit selector: wrapping, buttons, wheel, keys, hotkeys, settings and records.
#include <gtest/gtest.h>

#include "panel/controls/FP_HexInput.h"
#include "panel/displays/DisplayTestSupport.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"

namespace {

class HexInputTest : public DisplayTest {};

TEST_F(HexInputTest, DigitsWrapAtBothEndsOfTheirRange) {
  THexInput h;
  EXPECT_EQ(h.Width(), 27);
  EXPECT_EQ(h.Height(), 41);
  // A new selector stands at 0, so one step down wraps to 15. The offset of 1 puts the click
  // inside the button, clear of its edge.
  h.MouseDown(mbLeft, 0, h.MinusRect().Left + 1, h.MinusRect().Top + 1);
  EXPECT_EQ(h.Stand, 15);
  h.MouseDown(mbLeft, 0, h.PlusRect().Left + 1, h.PlusRect().Top + 1);
  EXPECT_EQ(h.Stand, 0);
  // Decimal mode lowers the upper end from 15 to 9, so the next wheel step down from 0 gives 9.
  // End goes to the same limit.
  h.DecimalMode = true;
  h.MouseWheel(0, -120, 0, 0);
  EXPECT_EQ(h.Stand, 9);
  h.MouseWheel(0, 120, 0, 0);
  EXPECT_EQ(h.Stand, 0);
  uint16_t key = 35;  // End
  h.KeyDown(key, 0);
  EXPECT_EQ(h.Stand, 9);
  key = 36;  // Home
  h.KeyDown(key, 0);
  EXPECT_EQ(h.Stand, 0);
  // A preset above the decimal range shows its hexadecimal digit.
  h.PresetStand = 12;
  h.ApplyPreset();
  EXPECT_EQ(h.DigitOf(h.Stand), 'C');
  h.HandleWebAction(5);
  // The step goes from 12 to 11, not to 9: a value above the decimal range is counted down
  // normally and not pulled into the range.
  EXPECT_EQ(h.Stand, 11);
  h.SetStand(20);
  // SetStand does not limit its argument, so 20 is kept although no single digit shows it.
  EXPECT_EQ(h.Stand, 20);
  // Once set, ShownDigit takes precedence over the digit worked out from the value.
  h.ShownDigit = '7';
  EXPECT_EQ(h.DigitOf(20), '7');
}

TEST_F(HexInputTest, HotkeysSettingsAndRecords) {
  THexInput h;
  h.PresetStand = 3;
  // The rows build on each other and depend on their order, as the selector is not reset between
  // them: 0 steps down to 15, up to 0, jumps to the preset 3, steps up to 4 and down to 3.
  struct {
    int action, stand;
  } cases[] = {{2, 15}, {1, 0}, {3, 3}, {4, 4}, {5, 3}};
  for (auto& c : cases) {
    h.Hotkeys[0]->Action = c.action;
    h.Hotkeys[0]->Key = 'H';
    h.HotkeyDown('H', 0);
    h.HotkeyUp('H', 0);
    EXPECT_EQ(h.Stand, c.stand) << c.action;
  }
  TIniFile ini("/nonexistent/never.ini");
  h.ElementName = "HI1";
  EXPECT_FALSE(h.LoadSettings(ini, "Main", true));
  h.SaveSettings(ini, "Main");
  THexInput g;
  g.ElementName = "HI1";
  // With true as the last argument the call only reports whether settings exist and leaves Stand
  // at 0; with false it takes the stored 3 over.
  EXPECT_TRUE(g.LoadSettings(ini, "Main", true));
  EXPECT_EQ(g.Stand, 0);
  g.LoadSettings(ini, "Main", false);
  EXPECT_EQ(g.Stand, 3);

  THexInput a;
  a.PresetStand = 6;
  a.DecimalMode = true;
  a.ZeichenFarbe = RGB(1, 2, 3);
  auto bytes = ElementRecord(a);
  THexInput b;
  ReadElement(b, bytes);
  // Comparing the rewritten bytes also covers fields not checked one by one, such as the digit
  // colour.
  EXPECT_EQ(ElementRecord(b), bytes);
  EXPECT_EQ(b.Stand, 6);
  EXPECT_TRUE(b.DecimalMode);
  THexInput c;
  // A version 2 record does not carry the decimal mode, so it reads as false although the source
  // has it on. The preset is still read and becomes the value.
  ReadElement(c, RecordOf(a, 2), 2);
  EXPECT_FALSE(c.DecimalMode);
  EXPECT_EQ(c.Stand, 6);

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex("Bereich", 0).SetSpin("Vorgabe", 12).Ok();
  EXPECT_EQ(a.EditProperties(), mrOk);
  EXPECT_TRUE(a.DecimalMode);
  EXPECT_EQ(a.PresetStand, 12);
}

}  // namespace

#include "support/ElementCanvas.h"

namespace {

// Returns the first text call that matches exactly, or nullptr. The pointer leads into the
// canvas's own list, so it is good only while that canvas lives and is not painted on again.
const TDrawCall* FindText(const ElementCanvas& c, const std::string& text) {
  for (const auto& call : c.Calls)
    if (call.Op == "Text" && call.Text == text) return &call;
  return nullptr;
}

TEST_F(HexInputTest, ATransparentSelectorHasFlatButtonsInTheDigitsColour) {
  THexInput h;
  ElementCanvas plain;
  h.Paint(plain);
  ASSERT_NE(FindText(plain, "+"), nullptr);
  EXPECT_EQ(FindText(plain, "+")->Font.Color, clBlack);
  EXPECT_GE(plain.Of("Rectangle").size(), 2u);
  h.SetBisteTransparent(true);
  ElementCanvas flat;
  h.Paint(flat);
  ASSERT_NE(FindText(flat, "-"), nullptr);
  EXPECT_EQ(FindText(flat, "-")->Font.Color, h.ZeichenFarbe);
  EXPECT_TRUE(flat.Of("Rectangle").empty());
}

}  // namespace
