// The counter display: wrapping at its digit count, drums repainted only where the digit
// changed, digit count changes, settings, hotkeys, record and dialog.
#include <gtest/gtest.h>

#include "DirtyProbe.h"
#include "core/RecordingCanvas.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/displays/FP_Counter.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Desktop.h"
#include "support/ScriptedDesktop.h"

namespace {

using CounterTest = DisplayTest;

TEST_F(CounterTest, WrapsAtTheDigitLimit) {
  // A new counter has four digits, so it holds 0 to 9999. A value outside goes to the opposite end
  // and is not reduced by a remainder: 12345 gives 0, not 2345, and -7 gives 9999, not 9993.
  struct Case {
    int from, to, shown;
  } cases[] = {{9999, 10000, 0}, {0, -1, 9999}, {0, 12345, 0}, {0, -7, 9999}, {5, 42, 42}};
  for (const Case& c : cases) {
    // A new counter for each case keeps one result from affecting the next.
    TCounter k;
    k.SetCZaehlerstand(c.from);
    k.SetCZaehlerstand(c.to);
    EXPECT_EQ(k.GetCZaehlerstand(), c.shown) << c.from << " -> " << c.to;
  }
  TCounter k;
  k.SetCZaehlerstand(9999);
  k.Increment();
  EXPECT_EQ(k.Ziffern().CellText(), "0000");
  k.Decrement();
  EXPECT_EQ(k.Ziffern().CellText(), "9999");
}

TEST_F(CounterTest, OnlyChangedDrumsRepaint) {
  TCounter k;
  k.SetCZaehlerstand(199);
  // Attached after the count is at 199, so the probe sees only the repaints caused by the step to
  // 200.
  DirtyProbe probe(k.Ziffern());
  k.SetCZaehlerstand(200);
  TZiffern& z = k.Ziffern();
  ASSERT_EQ(probe.Rects.size(), 3u);
  // From 0199 to 0200 the drum at index 0 keeps its digit, so the three rectangles belong to drums
  // 1 to 3, reported from left to right.
  for (int i = 1; i < 4; ++i)
    EXPECT_EQ(probe.Rects[(size_t)i - 1], (TRect{z.CellX(i), 0, z.CellX(i + 1), z.Height()}));
  EXPECT_FALSE(probe.Whole);

  // Drum edges are the rounded fractions of the width; the drums paint their digits.
  EXPECT_EQ(z.CellX(0), 0);
  EXPECT_EQ(z.CellX(4), z.Width());
  RecordingCanvas c;
  z.Paint(c);
  std::string digits;
  for (const auto& call : c.Of(RecordingCanvas::Op::Text)) digits += call->text;
  EXPECT_EQ(digits, "0200");
}

TEST_F(CounterTest, FewerDigitsKeepTheCountAndShowItsLastDigits) {
  TCounter k;
  k.SetCStellen(3);
  k.SetCZaehlerstand(123);
  k.SetCStellen(2);
  EXPECT_EQ(k.GetCZaehlerstand(), 123);
  EXPECT_EQ(k.Ziffern().CellText(), "23");
  // The stored count is still 123, so one step gives 124, which is above the two-digit limit of 99
  // and wraps to 0. Counting on from the visible 23 would have shown 24.
  k.Increment();
  EXPECT_EQ(k.Ziffern().CellText(), "00");
  // A digit count above the maximum is cut to 8.
  k.SetCStellen(20);
  EXPECT_EQ(k.GetCStellen(), 8);

  // The width follows the height and the digits.
  int w2 = (k.SetCStellen(2), k.Width());
  int w4 = (k.SetCStellen(4), k.Width());
  EXPECT_GT(w4, w2);

  // Through the dialog of an element not being designed the count ends at the new maximum.
  TCounter d;
  d.SetCStellen(3);
  d.SetCZaehlerstand(123);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // Unlike SetCStellen above, which left 123 in place, the dialog's OK brings the count down to
  // 99.
  dlg.SetSpin("Stellen", 2).Ok();
  d.EditProperties();
  EXPECT_EQ(d.GetCZaehlerstand(), 99);
}

TEST_F(CounterTest, HotkeysSettingsAndPreset) {
  TCounter k;
  k.SetCStellen(2);
  k.Ziffern().Preset = 25;
  THotkey& h = *k.Hotkeys[0];
  h.Action = 2;  // "= RST"
  k.HotkeyAction(&h);
  EXPECT_EQ(k.Ziffern().CellText(), "25");
  // A preset is taken through the same limit as any count: 25 fits two digits, 250 exceeds 99 and
  // ends at 0.
  k.Ziffern().Preset = 250;
  k.HotkeyAction(&h);
  EXPECT_EQ(k.Ziffern().CellText(), "00");
  // Action 3 counts up from 0 to 1, and action 1 then brings the count back to 0.
  h.Action = 3;
  k.HotkeyAction(&h);
  EXPECT_EQ(k.GetCZaehlerstand(), 1);
  h.Action = 1;
  k.HotkeyAction(&h);
  EXPECT_EQ(k.GetCZaehlerstand(), 0);
  EXPECT_EQ(k.Hotkeys.size(), 10u);
  EXPECT_EQ(k.HotkeyActions->at(4), "= DEC");

  TIniFile ini("/nonexistent/quandrel-counter-test.ini");
  k.ElementName = "CO1";
  k.Ziffern().Preset = 7;
  // The check reports the missing Count key, while the real load succeeds and falls back to the
  // preset.
  EXPECT_FALSE(k.LoadSettings(ini, "MAIN", true));
  EXPECT_TRUE(k.LoadSettings(ini, "MAIN", false));
  EXPECT_EQ(k.GetCZaehlerstand(), 7);  // no key: the preset
  k.SetCZaehlerstand(42);
  k.SaveSettings(ini, "MAIN");
  EXPECT_EQ(ini.ReadInteger("MAIN.CO1", "Count", -1), 42);
  k.SetCZaehlerstand(0);
  EXPECT_TRUE(k.LoadSettings(ini, "MAIN", true));
  EXPECT_EQ(k.GetCZaehlerstand(), 0);  // check only changes nothing
  k.LoadSettings(ini, "MAIN", false);
  EXPECT_EQ(k.GetCZaehlerstand(), 42);
}

TEST_F(CounterTest, RecordStartsAtThePresetAndOldFilesHaveWhiteDigits) {
  TCounter a;
  a.SetCStellen(6);
  a.Ziffern().Preset = 314;
  a.Ziffern().DigitColor = 0x00FF00;
  // The count is set apart from the preset to show that the record does not carry it: the counter
  // read back starts at 314, not 999, and still writes identical bytes.
  a.SetCZaehlerstand(999);
  auto bytes = ElementRecord(a);
  TCounter b;
  ReadElement(b, bytes);
  EXPECT_EQ(b.GetCStellen(), 6);
  EXPECT_EQ(b.GetCZaehlerstand(), 314);
  EXPECT_EQ(b.Ziffern().DigitColor, 0x00FF00);
  EXPECT_EQ(ElementRecord(b), bytes);

  auto old = RecordOf(a, 39);
  TCounter c;
  // Black beforehand, so that white can only come from reading the version 39 record.
  c.Ziffern().DigitColor = 0;
  ReadElement(c, old, 39);
  EXPECT_EQ(c.Ziffern().DigitColor, 0xFFFFFF);
}

TEST_F(CounterTest, APresetThatIsNoNumberIsRefused) {
  std::vector<std::string> errors;
  TScriptedDesktop before;
  before.OnPrompt = [&](const std::string& t, TUserPromptKind) {
    errors.push_back(t);
    return false;
  };
  TCounter k;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The digit count is valid and only the preset text is not. Both must stay at their old values,
  // 4 and 0, so a refused dialog applies nothing in part.
  dlg.SetSpin("Stellen", 2).SetText("Vorgabe", "12x").Ok();
  k.EditProperties();
  before.OnPrompt = nullptr;
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("'12x'"), std::string::npos);
  EXPECT_EQ(k.GetCStellen(), 4);
  EXPECT_EQ(k.Ziffern().Preset, 0);
}

}  // namespace
