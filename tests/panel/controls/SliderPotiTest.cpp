// The slider and the pot as models: value <-> position and step mappings, drag, wheel, keys and
// hotkeys, scales, settings, records and the properties dialog.
#include <gtest/gtest.h>

#include <cmath>

#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Slider.h"
#include "PromptCaptureTest.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/framework/Design.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "support/ScriptedDesktop.h"

namespace {

// Checks how the slider and the pot turn a value into a place on their travel and back, and how
// each input moves that place. The slider rounds to pixels between MinPos and MaxPos, while the
// pot counts steps and takes the greatest one not above the value. Mouse, wheel, keys, hotkeys and
// web actions all end in the same position or step, so most tests send an event and compare that
// number. Settings, records and dialogs are then held to the same limits, with refused dialog
// entries leaving the element unchanged.
constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;

// The dialog tests rely on the collected prompts: a refused entry must leave exactly one text in
// messages, which they clear before each case.
class SliderPotiTest : public PromptCaptureTest {};

// Overwrites the element's first hotkey, so a test using this cannot keep a setting of its own
// there. The release is sent as well, so that the next call is a new press.
void PressHotkeyAction(TFP_Element& e, int action) {
  THotkey& h = *e.Hotkeys[0];
  h.Action = action;
  h.Key = 'K';
  e.HotkeyDown('K', 0);
  e.HotkeyUp('K', 0);
}

// ---- slider ----

TEST_F(SliderPotiTest, ANewSliderMapsItsRangeOntoTheTrack) {
  TSlider s;
  EXPECT_EQ(s.Width(), 32);
  EXPECT_EQ(s.Height(), 160);
  EXPECT_EQ(s.MinPos(), 11);
  // The track keeps 11 pixels free at both ends: 160 - 11 = 149, which leaves 138 pixels of
  // travel.
  EXPECT_EQ(s.MaxPos(), 149);
  EXPECT_EQ(s.GetStellung(), 11);
  EXPECT_EQ(s.GetWert(), 0);
  s.SetWert(255);
  EXPECT_EQ(s.GetStellung(), 149);
  // Positions count upwards from the bottom edge, while the rectangle counts down from the top.
  // Half the knob is 5, so its top is at 6 and its centre at 11, which is 149 from the bottom.
  EXPECT_EQ(s.Height() - s.KnobRect().Top - 5, 149);
  // 127.4 / 255 * 138 + 11 = 79.9, which rounds to 80, the middle of the travel.
  s.SetWert(127.4);
  EXPECT_EQ(s.GetStellung(), 80);
  s.SetStellung(-5);
  EXPECT_EQ(s.GetStellung(), 11);
  s.SetStellung(10000);
  EXPECT_EQ(s.GetStellung(), 149);
  // Values outside the range stop at its ends.
  s.SetWert(-1000);
  EXPECT_EQ(s.GetWert(), 0);
  s.SetWert(1e6);
  EXPECT_EQ(s.GetWert(), 255);
}

TEST_F(SliderPotiTest, LogarithmicSliderCharacteristicsReadBackTheirValues) {
  TSlider s;
  s.SetMaxWert(100);
  s.ValueCharacteristic = 1;
  s.SetWert(50);
  // The value is first spread over 1 to 10, whose logarithm runs from 0 to 1: 50 / 100 * 9 + 1 =
  // 5.5. The position is then 0.740 * 138 + 11, about 113.
  EXPECT_EQ(s.GetStellung(), (int)std::lround(std::log10(5.5) * 138 + 11));
  EXPECT_EQ(s.GetWert(), 50);
  s.ValueCharacteristic = 2;
  for (int v : {0, 10, 50, 90, 100}) {
    s.SetWert(v);
    // At the steep end of a logarithmic curve one pixel covers about 1.85 values, so rounding to a
    // pixel can shift the value by almost 1.
    EXPECT_NEAR((double)s.GetWert(), v, 1.0) << v;
  }
  s.ValueCharacteristic = 1;
  // -50 / 100 * 9 + 1 is -3.5, which has no logarithm, so the value must be held at the low end
  // before the curve is applied.
  s.SetWert(-50);  // below the logarithm's domain: the low end
  EXPECT_EQ(s.GetStellung(), s.MinPos());
}

TEST_F(SliderPotiTest, SliderStepsAreValuesWhenTheTrackHasRoomElsePixels) {
  // 255 values do not fit on 138 pixels one by one, so a step is one pixel: 50 becomes 51.
  TSlider s;  // 0..255 on 138 pixels
  s.SetStellung(50);
  uint16_t key = kPageUp;
  s.KeyDown(key, 0);
  EXPECT_EQ(s.GetStellung(), 51);
  s.MouseWheel(0, -120, 0, 0);
  EXPECT_EQ(s.GetStellung(), 50);
  // With 100 values every value has a pixel of its own, and the same key now moves by one value.
  s.SetMaxWert(100);
  s.SetWert(40);
  s.KeyDown(key, 0);
  EXPECT_EQ(s.GetWert(), 41);
  key = kPageDown;
  s.KeyDown(key, 0);
  s.KeyDown(key, 0);
  EXPECT_EQ(s.GetWert(), 39);
  key = kEnd;
  s.KeyDown(key, 0);
  EXPECT_EQ(s.GetStellung(), 149);
  key = kHome;
  s.KeyDown(key, 0);
  EXPECT_EQ(s.GetStellung(), 11);
  s.PresetValue = 30;
  // The order counts: action 5 goes one up from the preset 30 that action 4 has just set, and
  // action 6 goes back down. Action 3 is the middle, (11 + 149) / 2 = 80.
  struct {
    int action;
    int position;
  } cases[] = {{2, 149},
               {1, 11},
               {3, 80},
               {4, s.ValueToPosition(30)},
               {5, s.ValueToPosition(31)},
               {6, s.ValueToPosition(30)}};
  for (auto& c : cases) {
    PressHotkeyAction(s, c.action);
    EXPECT_EQ(s.GetStellung(), c.position) << c.action;
  }
  s.HandleWebAction(110);
  EXPECT_EQ(s.GetStellung(), 80);
}

TEST_F(SliderPotiTest, DraggingTheKnobSnapsToWholeValuesAndCatchesAtTheMiddle) {
  TSlider s;
  s.SetMaxWert(10);
  TRect k = s.KnobRect();
  s.MouseDown(mbLeft, 0, k.Left + 2, k.Top + 2);
  EXPECT_TRUE(s.Dragging);
  // Ten values share 138 pixels, 13.8 each. (30 - 11) / 13.8 = 1.38, so the knob settles on 1, at
  // position 25, and does not stay under the pointer.
  s.MouseMove(0, 10, 160 - 30);  // position 30 lies between the positions of 1 and 2
  EXPECT_EQ(s.GetStellung(), s.ValueToPosition(1));
  s.MouseUp(mbLeft, 0, 10, 130);
  EXPECT_FALSE(s.Dragging);
  s.MouseMove(0, 10, 10);
  EXPECT_EQ(s.GetWert(), 1);  // no drag without the button
  // A press beside the knob drags nothing.
  s.MouseDown(mbLeft, 0, 1, 1);
  EXPECT_FALSE(s.Dragging);

  TSlider c;
  c.CentreDetent = true;
  // Without whole values the knob follows the pointer to the pixel, which lets the test expect
  // exactly 140 at the end.
  c.GanzWert = false;
  k = c.KnobRect();
  c.MouseDown(mbLeft, 0, k.Left + 1, k.Top + 1);
  c.MouseMove(0, 10, 160 - 120);  // crosses the middle at 80
  EXPECT_EQ(c.GetStellung(), 80);
  // The detent counts moves, not distance: after the move that catches the knob ten more are
  // swallowed, although the pointer is already at 140, and the next one jumps there.
  for (int i = 0; i < 10; ++i) {
    c.MouseMove(0, 10, 160 - 140);
    EXPECT_EQ(c.GetStellung(), 80) << i;
  }
  c.MouseMove(0, 10, 160 - 140);
  EXPECT_EQ(c.GetStellung(), 140);
}

TEST_F(SliderPotiTest, LyingFlatSwapsTheSizeAndKeepsTheValue) {
  TSlider s;
  s.SetWert(100);
  // Width and height are exchanged and the position is worked out again from the value. The knob
  // lies across the track with 3 pixels free at each side: 32 - 6 = 26.
  s.SetSenkrecht(false);
  EXPECT_EQ(s.Width(), 160);
  EXPECT_EQ(s.Height(), 32);
  EXPECT_EQ(s.GetWert(), 100);
  EXPECT_EQ(s.KnobRect().Width(), 10);
  EXPECT_EQ(s.KnobRect().Height(), 26);
  EXPECT_EQ(s.KnobRect().Top, 3);
  // A flat knob moves with x.
  TRect k = s.KnobRect();
  s.MouseDown(mbLeft, 0, k.Left + 1, k.Top + 1);
  s.MouseMove(0, 149, 5);
  EXPECT_EQ(s.GetWert(), 255);
  // Resizing keeps the value.
  s.SetBounds(0, 0, 300, 40);
  EXPECT_EQ(s.GetWert(), 255);
  EXPECT_EQ(s.MaxPos(), 300 - 11);
}

TEST_F(SliderPotiTest, SliderScaleTicks) {
  TSlider s;
  auto ticks = s.ScaleTicks();
  // 20 divisions need 21 ticks, as both ends get one. Every second tick is long, beginning with
  // the first.
  ASSERT_EQ(ticks.size(), 21u);
  for (int j = 0; j <= 20; ++j) EXPECT_EQ(ticks[j].Long, j % 2 == 0) << j;
  EXPECT_EQ(ticks[0].At, 149);
  EXPECT_EQ(ticks[20].At, 11);
  // Start 0 means that no tick is long; the ticks themselves remain until the characteristic is 0.
  s.ScaleStart = 0;
  for (auto& t : s.ScaleTicks()) EXPECT_FALSE(t.Long);
  s.ScaleCharacteristic = 0;
  EXPECT_TRUE(s.ScaleTicks().empty());
  s.ScaleCharacteristic = 2;
  s.ScaleStart = 1;
  ticks = s.ScaleTicks();
  EXPECT_EQ(ticks[0].At, 149);
  // The logarithmic scale uses the curve of the values: tick 10 of 20 gives 0.5 * 9 + 1 = 5.5, so
  // it lies at 149 - 0.740 * 138, about 47, and not in the middle at 80.
  EXPECT_EQ(ticks[10].At, (int)std::lround(149 + std::log10(5.5) * (11 - 149)));
}

TEST_F(SliderPotiTest, SliderSettingsAndRecords) {
  TIniFile ini("/nonexistent/never.ini");
  TSlider s;
  s.ElementName = "SR1";
  EXPECT_FALSE(s.LoadSettings(ini, "Main", true));
  s.SetWert(77);
  s.SaveSettings(ini, "Main");
  // Compared with GetWert() instead of 77, because the knob stands on whole pixels: 77 / 255 * 138
  // + 11 = 52.7 is rounded to 53.
  EXPECT_EQ(ini.ReadFloat("Main.SR1", "Value", 0), (double)s.GetWert());
  TSlider t;
  t.ElementName = "SR1";
  EXPECT_TRUE(t.LoadSettings(ini, "Main", true));
  EXPECT_EQ(t.GetWert(), 0);  // a check has no effect
  EXPECT_TRUE(t.LoadSettings(ini, "Main", false));
  EXPECT_EQ(t.GetWert(), s.GetWert());
  ini.WriteFloat("Main.SR1", "Value", 9999);
  t.LoadSettings(ini, "Main", false);
  EXPECT_EQ(t.GetWert(), 255);  // clamped

  TSlider a;
  a.SetMinWert(-50);
  a.SetMaxWert(50);
  a.PresetValue = 10;
  a.ValueCharacteristic = 1;
  a.ScaleDivisions = 7;
  a.CentreDetent = true;
  a.SetSenkrecht(false);
  // Has to come after SetSenkrecht, which exchanges width and height; the other way round the
  // slider would end up 40 x 200.
  a.SetBounds(0, 0, 200, 40);
  auto bytes = ElementRecord(a);
  TSlider b;
  ReadElement(b, bytes);
  EXPECT_EQ(ElementRecord(b), bytes);
  EXPECT_FALSE(b.Senkrecht);
  EXPECT_EQ(b.Width(), 200);
  EXPECT_EQ(b.Height(), 40);
  EXPECT_EQ(b.MinWert, -50);
  // A slider that has been read stands at its preset, not where the written one stood.
  EXPECT_EQ(b.GetWert(), 10);
  EXPECT_TRUE(b.CentreDetent);
  // An old record has none of the tagged scale fields.
  TSlider c;
  ReadElement(c, RecordOf(a, 2), 2);
  // The field was 7 in the written slider. What the old record lacks keeps the value of a new
  // slider, 20.
  EXPECT_EQ(c.ScaleDivisions, 20);
  EXPECT_FALSE(c.CentreDetent);
  EXPECT_EQ(c.MinWert, -50);
  TDSlider d;
  EXPECT_TRUE(d.BisteDigital);
  EXPECT_EQ(d.MaxWert, 255);
}

TEST_F(SliderPotiTest, SliderDialogChecksEveryNumberBeforeTakingAnyOver) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TSlider s;
  dlg.SetRange("Bereich", "-10", "10").SetText("Vorgabe", "99").SetChecked("Senkrecht", false).Ok();
  EXPECT_EQ(s.EditProperties(), mrOk);
  EXPECT_EQ(s.MinWert, -10);
  EXPECT_EQ(s.MaxWert, 10);
  // A preset outside the range is no error, unlike a bad limit: 99 is brought to 10 and the dialog
  // still succeeds.
  EXPECT_EQ(s.PresetValue, 10);  // clamped into the range
  EXPECT_FALSE(s.Senkrecht);
  EXPECT_EQ(dlg.LastShown().Caption, s.Hint());
  // The cases are a limit that is no number, one that is too large, a preset that is not whole,
  // and two equal limits. Each also ticks Senkrecht, a valid change that must not get through
  // alone.
  for (auto [lo, hi, preset] :
       {std::tuple{"x", "10", "0"}, {"0", "40000", "0"}, {"0", "10", "1.5"}, {"5", "5", "5"}}) {
    messages.clear();
    dlg.SetRange("Bereich", lo, hi).SetText("Vorgabe", preset).SetChecked("Senkrecht", true).Ok();
    EXPECT_EQ(s.EditProperties(), mrCancel) << lo << hi << preset;
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(s.MinWert, -10);
    EXPECT_EQ(s.MaxWert, 10);
    EXPECT_FALSE(s.Senkrecht);
  }
  TDSlider d;
  dlg.SetText("Vorgabe", "12").Ok();
  EXPECT_EQ(d.EditProperties(), mrOk);
  EXPECT_EQ(d.PresetValue, 12);
  // The digital slider's dialog offers no row for the range, and asking the script for a missing
  // row throws.
  EXPECT_THROW(dlg.Row("Bereich"), std::logic_error);
}

// ---- pot ----

TEST_F(SliderPotiTest, PotLandsOnTheGreatestStepNotAboveTheValue) {
  TPoti p;
  EXPECT_EQ(p.Width(), 48);
  EXPECT_EQ(p.StepCount, 200);
  // 200 steps over 0 to 100 make 0.5 a step. 33.3 / 0.5 = 66.6 gives step 66, so the pot reads
  // 33.0; it rounds down where the slider rounds to the nearest.
  p.SetWert(33.3);
  EXPECT_EQ(p.Step, 66);
  EXPECT_DOUBLE_EQ(p.GetWert(), 33.0);
  p.SetWert(33.5);
  EXPECT_EQ(p.Step, 67);
  p.SetWert(1000);
  EXPECT_EQ(p.Step, 200);
  p.SetWert(-5);
  EXPECT_EQ(p.Step, 0);
  // A falling range.
  p.SetMinValue(10);
  p.SetMaxValue(0);
  p.SetWert(2.5);
  EXPECT_NEAR(p.GetWert(), 2.5, 0.05);
  p.SetStepCount(5000);
  EXPECT_EQ(p.StepCount, 1000);
  p.SetStepCount(3);
  EXPECT_EQ(p.StepCount, 10);
  // Equal limits are refused, and SetWert on such a pot does nothing.
  TPoti q;
  q.SetMinValue(100);
  EXPECT_EQ(q.MinValue, 0);
  // Writes the fields directly, past the setters that refuse this. With no width to the range a
  // value has no step, so SetWert has to leave the step alone.
  q.MinValue = q.MaxValue = 5;
  q.Step = 3;
  q.SetWert(1);
  EXPECT_EQ(q.Step, 3);
}

TEST_F(SliderPotiTest, PotCharacteristicsFollowTheirCurves) {
  TPoti p;
  p.SetCharacteristic(1);
  p.Step = 100;
  // Step is a plain field, so the value follows only after this call. SetCharacteristic needs no
  // such call, as the next reading shows.
  p.StepChanged();
  EXPECT_NEAR(p.GetWert(), (std::sqrt(10.0) - 1) / 9 * 100, 1e-9);
  p.SetCharacteristic(2);
  // Characteristic 2 is the first curve turned round: at half travel the first gives about 24.0
  // and this one 100 - 24.0 = 76.0. Both end at 100.
  EXPECT_NEAR(p.GetWert(), 100 - (std::sqrt(10.0) - 1) / 9 * 100, 1e-9);
  p.Step = 200;
  p.StepChanged();
  EXPECT_NEAR(p.GetWert(), 100, 1e-9);
  TDPoti d;
  EXPECT_EQ(d.StepCount, 255);
  d.SetWert(200);
  EXPECT_EQ(d.GetWert(), 200);
}

TEST_F(SliderPotiTest, PotDragWheelKeysHotkeysAndWeb) {
  TPoti p;
  p.MouseDown(mbLeft, 0, 20, 20);
  ASSERT_TRUE(p.Dragging());
  // A drag adds the way to the right and the way up, one step per pixel: 10 right and 10 down give
  // 10 - 10 = 0.
  p.MouseMove(0, 30, 30);  // right and down cancel out
  EXPECT_EQ(p.Step, 0);
  p.MouseMove(0, 40, 20);  // 10 right and 10 up
  EXPECT_EQ(p.Step, 20);
  p.MouseUp(mbLeft, 0, 40, 20);
  p.MouseMove(0, 90, 0);
  EXPECT_EQ(p.Step, 20);
  p.MouseWheel(0, 120, 0, 0);
  EXPECT_EQ(p.Step, 21);
  uint16_t key = kEnd;
  p.KeyDown(key, 0);
  EXPECT_EQ(p.Step, 200);
  key = kPageUp;
  p.KeyDown(key, 0);
  EXPECT_EQ(p.Step, 200);
  key = kHome;
  p.KeyDown(key, 0);
  key = kPageDown;
  p.KeyDown(key, 0);
  EXPECT_EQ(p.Step, 0);
  p.PresetValue = 25;
  // Actions 5 and 6 step up and down from the middle, so they must follow action 3. The preset 25
  // lies at step 25 / 0.5 = 50.
  struct {
    int action, step;
  } cases[] = {{2, 200}, {1, 0}, {3, 100}, {5, 101}, {6, 100}, {4, 50}};
  for (auto& c : cases) {
    PressHotkeyAction(p, c.action);
    EXPECT_EQ(p.Step, c.step) << c.action;
  }
  p.HandleWebAction(105);
  EXPECT_EQ(p.Step, 100);

  TPoti c;
  c.CentreDetent = true;
  c.MouseDown(mbLeft, 0, 0, 0);
  c.MouseMove(0, 150, 0);  // would pass 100
  EXPECT_EQ(c.Step, 100);
  // The pot's detent swallows fifteen moves after the one that caught it, but the pointer's place
  // is still noted each time. The drag therefore goes on from 174: 184 - 174 = 10 steps, with no
  // jump to where the pointer is.
  for (int i = 0; i < 15; ++i) {
    c.MouseMove(0, 160 + i, 0);
    EXPECT_EQ(c.Step, 100) << i;
  }
  c.MouseMove(0, 184, 0);  // 10 on from the last point held
  EXPECT_EQ(c.Step, 110);
}

TEST_F(SliderPotiTest, PotPutsThePointerBackWhereTheDragBegan) {
  {
    // Lives only inside this block; once it is gone, the second pot below has no desktop that
    // moves the pointer.
    TScriptedDesktop desk;
    TScreenPoint at{300, 200};
    std::vector<TScreenPoint> moves;
    desk.OnPointerPosition = [&] { return at; };
    desk.OnMovePointer = [&](TScreenPoint p) { moves.push_back(p); };
    TPoti p;
    p.MouseDown(mbLeft, 0, 5, 5);
    // The pointer's place on the screen changes during the drag, so that the place noted at the
    // press can be told from the present one.
    at = {340, 180};
    p.MouseMove(0, 45, 0);
    p.MouseUp(mbLeft, 0, 45, 0);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].X, 300);
    EXPECT_EQ(moves[0].Y, 200);
  }
  // Without a desktop that can move the pointer the drag still works.
  TPoti q;
  q.MouseDown(mbLeft, 0, 0, 0);
  q.MouseMove(0, 7, 0);
  q.MouseUp(mbLeft, 0, 7, 0);
  EXPECT_EQ(q.Step, 7);
}

TEST_F(SliderPotiTest, PotMarkerAndScale) {
  TPoti p;
  TPoint m0 = p.MarkerCentre();
  // Step 0 stands at -4 radians, 46 / 5 = 9.2 from the centre 24. That gives x = 18 and y = 31,
  // the lower left, as y grows downwards.
  EXPECT_EQ(m0.X, (int)std::lround(std::cos(-4.0) * 46 / 5.0 + 24));
  EXPECT_EQ(m0.Y, (int)std::lround(std::sin(-4.0) * 46 / 5.0 + 24));
  p.Step = 100;
  EXPECT_EQ(p.MarkerCentre().X, 24);
  EXPECT_LT(p.MarkerCentre().Y, 24);
  EXPECT_EQ(p.MarkerRadius(), 3);
  // The extra first tick, then 11 ticks, all long with start 1 and spacing 1.
  auto ticks = p.ScaleTicks();
  ASSERT_EQ(ticks.size(), 12u);
  for (auto& t : ticks) EXPECT_TRUE(t.Long);
  p.ScaleSpacing = 2;
  ticks = p.ScaleTicks();
  // Index 0 is the extra tick, so the scale itself begins at index 1. With spacing 2 the ticks 1
  // and 3 are long and 2 is short.
  EXPECT_TRUE(ticks[1].Long);
  EXPECT_FALSE(ticks[2].Long);
  EXPECT_TRUE(ticks[3].Long);
  p.ScaleCharacteristic = 0;
  EXPECT_TRUE(p.ScaleTicks().empty());
}

TEST_F(SliderPotiTest, PotSettingsAndRecords) {
  TIniFile ini("/nonexistent/never.ini");
  TPoti p;
  p.ElementName = "PT1";
  EXPECT_FALSE(p.LoadSettings(ini, "Main", true));
  p.SetWert(40);
  p.SaveSettings(ini, "Main");
  TPoti q;
  q.ElementName = "PT1";
  EXPECT_TRUE(q.LoadSettings(ini, "Main", true));
  EXPECT_EQ(q.Step, 0);
  q.LoadSettings(ini, "Main", false);
  // 40 at 0.5 a step is step 80. A stored value far below the range ends at step 0 instead of
  // being refused.
  EXPECT_EQ(q.Step, 80);
  ini.WriteFloat("Main.PT1", "Value", -1e9);
  q.LoadSettings(ini, "Main", false);
  EXPECT_EQ(q.Step, 0);

  TPoti a;
  a.SetMinValue(-5);
  a.SetMaxValue(5);
  a.SetStepCount(50);
  a.SetCharacteristic(2);
  a.PresetValue = 1;
  a.KnobStyle = 7;
  a.ScaleDivisions = 4;
  a.CentreDetent = true;
  a.SetBounds(0, 0, 64, 64);
  auto bytes = ElementRecord(a);
  TPoti b;
  ReadElement(b, bytes);
  EXPECT_EQ(ElementRecord(b), bytes);
  EXPECT_EQ(b.KnobStyle, 7);
  EXPECT_EQ(b.Width(), 64);
  EXPECT_EQ(b.StepCount, 50);
  // Reading puts the pot at its preset 1, and since it lands on a step not above the value it may
  // stand slightly lower, hence no test for equality.
  EXPECT_LE(b.GetWert(), 1.0);
  TPoti c;
  ReadElement(c, RecordOf(a, 2), 2);
  // Neither the 64 of the written pot nor the 48 of a new one: reading a version 2 record gives 40
  // x 40.
  EXPECT_EQ(c.Width(), 40);
  EXPECT_EQ(c.Height(), 40);
  EXPECT_EQ(c.ScaleDivisions, 10);
  EXPECT_EQ(c.StepCount, 50);
}

TEST_F(SliderPotiTest, PotDialogValidatesAndSkipsTheNextPress) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TPoti p;
  // The limits may be fractions with a decimal comma, which the slider's dialog does not need.
  // \xF6 is the single byte for the umlaut, so the row's name must be written in the same
  // encoding.
  dlg.SetRange("Bereich", "1,5", "20").SetText("Vorgabe", "10").SetSpin("Aufl\xF6sung", 100).Ok();
  EXPECT_EQ(p.EditProperties(), mrOk);
  EXPECT_DOUBLE_EQ(p.MinValue, 1.5);
  EXPECT_DOUBLE_EQ(p.MaxValue, 20);
  EXPECT_EQ(p.StepCount, 100);
  // The first press after the dialog is swallowed and starts no drag; the second works as usual.
  p.MouseDown(mbLeft, 0, 1, 1);
  EXPECT_FALSE(p.Dragging());
  p.MouseDown(mbLeft, 0, 1, 1);
  EXPECT_TRUE(p.Dragging());
  p.MouseUp(mbLeft, 0, 1, 1);
  // Bad limits, a number with a letter behind it, an empty preset and equal limits are each
  // refused whole. The resolution of 500 would be valid alone, but must not be taken over either.
  for (auto [lo, hi, preset] :
       {std::tuple{"abc", "1", "0"}, {"0", "1x", "0"}, {"0", "1", ""}, {"3", "3", "3"}}) {
    messages.clear();
    dlg.SetRange("Bereich", lo, hi).SetText("Vorgabe", preset).SetSpin("Aufl\xF6sung", 500).Ok();
    EXPECT_EQ(p.EditProperties(), mrCancel);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_DOUBLE_EQ(p.MinValue, 1.5);
    EXPECT_EQ(p.StepCount, 100);
  }
}

}  // namespace
