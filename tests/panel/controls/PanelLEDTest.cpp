// Panel LEDs and the light bar: colours, shapes, the mouse flags, bar geometry, attack and
// decay, records and dialogs.
#include <gtest/gtest.h>

#include <functional>

#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/displays/DirtyProbe.h"
#include "panel/displays/DisplayTestSupport.h"
#include "support/ElementCanvas.h"
#include "support/ScriptedPropDialog.h"

namespace {

using PanelLEDTest = DisplayTest;

TEST_F(PanelLEDTest, ColoursByStatus) {
  TDuoLED led;
  EXPECT_EQ(led.GetLEDColor(), RGB(128, 128, 128));
  led.SetDuoLEDStatus(1);
  EXPECT_EQ(led.GetLEDColor(), RGB(0, 255, 0));
  led.SetDuoLEDStatus(2);
  EXPECT_EQ(led.GetLEDColor(), RGB(255, 0, 0));
  led.SetDuoLEDStatus(3);
  EXPECT_EQ(led.GetLEDColor(), RGB(255, 255, 0));
  led.SetDuoLEDStatus(5);
  EXPECT_EQ(led.DuoLEDStatus, 0);
  EXPECT_FALSE(led.Eingeschaltet);
  EXPECT_EQ(led.GetLEDColor(), RGB(128, 128, 128));
  led.SetDuoLEDStatus(258);  // taken as a byte: 2
  EXPECT_EQ(led.DuoLEDStatus, 2);
  TRGBLED rgb;
  rgb.SetRGBFarbe(RGB(1, 2, 3));
  EXPECT_FALSE(rgb.Eingeschaltet);
  EXPECT_EQ(rgb.GetLEDColor(), RGB(1, 2, 3));
  EXPECT_EQ(rgb.Hint(), "RGB-LED");
}

// A step changes an LED far more often than a screen shows it: the views hear of the first
// change since the face was painted, and the paint shows the state of its time.
TEST_F(PanelLEDTest, ChangesAreToldOnceUntilTheFaceIsPaintedWithTheLatestState) {
  TPLED plain;
  TDuoLED duo;
  TRGBLED rgb;
  struct Case {
    TPLED* led;
    std::function<void(int)> set;  // the i-th state of a run of changes
    std::function<TColor(int)> colour;
  } cases[] = {
      {&plain, [&](int i) { plain.SetEingeschaltet(i % 2 == 1); },
       [](int i) { return i % 2 == 1 ? RGB(0, 255, 0) : RGB(128, 128, 128); }},
      {&duo, [&](int i) { duo.SetDuoLEDStatus(1 + i % 3); },
       [](int i) {
         return (TColor[]){RGB(0, 255, 0), RGB(255, 0, 0), RGB(255, 255, 0)}[i % 3];
       }},
      {&rgb, [&](int i) { rgb.SetRGBFarbe(RGB(i, 2, 3)); }, [](int i) { return RGB(i, 2, 3); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.led->ClassName());
    DirtyProbe probe(*c.led);
    c.set(1);
    EXPECT_TRUE(probe.Whole);
    EXPECT_TRUE(c.led->FaceStale());
    probe.Clear();
    for (int i = 2; i <= 8; ++i) c.set(i);
    EXPECT_FALSE(probe.Whole) << "told again before the face was painted";
    ElementCanvas canvas;
    c.led->Paint(canvas);
    EXPECT_FALSE(c.led->FaceStale());
    ASSERT_FALSE(canvas.Calls.empty());
    EXPECT_EQ(canvas.Calls.back().Brush.Color, c.colour(8));
    // After the paint the next change is told again; the same state again is no change.
    c.set(9);
    EXPECT_TRUE(probe.Whole);
    c.led->Paint(canvas);
    probe.Clear();
    if (c.led != &duo) {
      c.set(9);
      EXPECT_FALSE(probe.Whole);
    }
  }
}

TEST_F(PanelLEDTest, ShapesAndGlowingText) {
  struct {
    int shape;
    const char* op;
    std::vector<TPoint> pts;
  } cases[] = {{0, "Ellipse", {}},
               {1, "Rectangle", {}},
               {2, "Polygon", {{0, 19}, {10, 0}, {20, 19}}},
               {3, "Polygon", {{0, 0}, {10, 20}, {20, 0}}},
               {4, "Polygon", {{19, 0}, {0, 10}, {19, 20}}},
               {5, "Polygon", {{0, 0}, {20, 10}, {0, 20}}}};
  for (const auto& k : cases) {
    ElementCanvas c;
    DrawLEDShape(c, TRect{0, 0, 20, 20}, k.shape, TFont{}, "");
    ASSERT_EQ(c.Calls.size(), 1u) << k.shape;
    EXPECT_EQ(c.Calls[0].Op, k.op);
    if (!k.pts.empty()) {
      EXPECT_EQ(c.Calls[0].Pts, k.pts);
    }
  }
  ElementCanvas c;
  c.Brush.Color = RGB(0, 255, 0);
  DrawLEDShape(c, TRect{0, 0, 40, 20}, 6, TFont{}, "ON");
  ASSERT_EQ(c.Calls.size(), 1u);
  EXPECT_EQ(c.Calls[0].Op, "Text");
  EXPECT_EQ(c.Calls[0].Font.Color, RGB(0, 255, 0));
  EXPECT_EQ(c.Calls[0].R.Left, (40 - 12) / 2);
}

TEST_F(PanelLEDTest, MouseFlagsFollowButtonsAndPointer) {
  TPLED led;
  led.MouseMove(0, 5, 5);
  EXPECT_TRUE(led.MouseOver);
  EXPECT_TRUE(led.MouseCaptured());
  led.MouseDown(mbLeft, 0, 5, 5);
  EXPECT_TRUE(led.LeftButtonDown);
  led.MouseMove(0, 50, 5);
  EXPECT_FALSE(led.MouseOver);
  EXPECT_TRUE(led.MouseCaptured());  // a button is held
  led.MouseUp(mbLeft, 0, 50, 5);
  EXPECT_FALSE(led.LeftButtonDown);
  led.MouseMove(0, 50, 5);
  EXPECT_FALSE(led.MouseCaptured());
  led.MouseDown(mbRight, 0, 1, 1);
  EXPECT_TRUE(led.RightButtonDown);
}

TEST_F(PanelLEDTest, RecordsAndOldRecordsSizedByShape) {
  TPLED a;
  a.LEDShape = 3;
  a.LEDText = "Hi";
  a.LEDColor2 = RGB(9, 9, 9);
  a.Font.Style = 5;
  auto bytes = ElementRecord(a);
  TPLED b;
  ReadElement(b, bytes);
  EXPECT_EQ(ElementRecord(b), bytes);
  EXPECT_EQ(b.LEDText, "Hi");
  EXPECT_EQ(b.Font.Style, 5);
  // A version 30 record of shape 2 and size 20: a 20 x 10 rectangle.
  TPLED c;
  c.LEDShape = 2;
  auto old = RecordOf(c, 30);
  // The old size field (2 bytes after colour, panel colour and shape) holds 20.
  size_t at = old.size() - 8 - 2;
  old[at] = 20;
  old[at + 1] = 0;
  TPLED d;
  ReadElement(d, old, 30);
  EXPECT_EQ(d.LEDShape, 1);
  EXPECT_EQ(d.Width(), 20);
  EXPECT_EQ(d.Height(), 10);
  EXPECT_EQ(d.AspectRatio(), 0);
}

TEST_F(PanelLEDTest, DuoLedDialogHasThreeColours) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TDuoLED led;
  dlg.PickColor("Farbe [LED1 + LED2]", RGB(1, 1, 1)).SetIndex("Stil", 6).Ok();
  led.EditProperties();
  EXPECT_EQ(led.LEDColor3, RGB(1, 1, 1));
  EXPECT_EQ(led.LEDShape, 6);
  EXPECT_EQ(dlg.LastShown().HelpContext, 18010);
}

// ---- light bar ----

TEST_F(PanelLEDTest, LightBarGeometry) {
  TLeuchtbalken bar;
  EXPECT_EQ(bar.Width(), 16);
  EXPECT_EQ(bar.Height(), 160);
  EXPECT_EQ(bar.BarLength(), 158);
  EXPECT_EQ(bar.LevelToPixel(50), 80);
  EXPECT_EQ(bar.LevelToPixel(0), 159);
  EXPECT_EQ(bar.LevelToPixel(100), 1);
  bar.SetBounds(0, 0, 16, 163);
  EXPECT_EQ(bar.Height(), 161);
  bar.SetLEDOrientation(LBrechts);
  bar.SetBounds(0, 0, 163, 16);
  EXPECT_EQ(bar.Width(), 161);
}

TEST_F(PanelLEDTest, LightBarRangeIsHeld) {
  TLeuchtbalken bar;
  bar.Von = 0;
  bar.Bis = 10;
  bar.SetWert(-3);
  EXPECT_EQ(bar.LEDProzent, 0);
  bar.SetWert(12);
  EXPECT_EQ(bar.LEDProzent, 100);
  bar.SetWert(2.5);
  EXPECT_EQ(bar.LEDProzent, 25);
  bar.Bis = 0;  // an empty range
  bar.SetWert(1);
  EXPECT_EQ(bar.LEDProzent, 100);
  bar.SetWert(-1);
  EXPECT_EQ(bar.LEDProzent, 0);
}

TEST_F(PanelLEDTest, DecayFallsByATenthPerTickAndAttackZeroRisesAtOnce) {
  TLeuchtbalken bar;  // attack 0, decay 50
  bar.SetWert(100);
  EXPECT_EQ(bar.Level, 1);
  bar.SetWert(0);
  EXPECT_EQ(bar.Level, 1);
  EXPECT_EQ(bar.TargetLevel, 159);
  bar.DecayTick();
  EXPECT_EQ(bar.Level, 1 + 15);
  bar.DecayTick();
  EXPECT_EQ(bar.Level, 16 + 14);
  bar.AttackTick();  // nothing to rise to
  EXPECT_EQ(bar.Level, 30);
  for (int i = 0; i < 200; ++i) bar.DecayTick();
  EXPECT_EQ(bar.Level, 159);
  bar.SetWert(100);
  EXPECT_EQ(bar.Level, 1);
}

TEST_F(PanelLEDTest, LightBarPaintsBandsAndSegments) {
  TLeuchtbalken bar;
  bar.SetWert(90);
  ElementCanvas c;
  bar.Paint(c);
  auto fills = c.Of("FillRect");
  fills.erase(fills.begin());  // the element's own background
  ASSERT_GE(fills.size(), 5u);
  EXPECT_EQ(fills[0].Brush.Color, bar.BarColor4);
  EXPECT_EQ(fills[3].Brush.Color, bar.BarColor1);
  EXPECT_EQ(fills[4].Brush.Color, RGB(128, 128, 128));
  EXPECT_EQ(c.Of("Line").size(), 158u / 4 + 1);
}

TEST_F(PanelLEDTest, LightBarRecordAndDialog) {
  TLeuchtbalken a;
  a.SetLEDAttack(7);
  a.Threshold2 = 55;
  a.LEDModus = Punkt;
  auto bytes = ElementRecord(a);
  TLeuchtbalken b;
  ReadElement(b, bytes);
  EXPECT_EQ(ElementRecord(b), bytes);
  EXPECT_EQ(b.GetLEDAttack(), 7);
  EXPECT_EQ(b.GetLEDDecay(), 50);

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetRange("Bereich", "5", "5").SetIndex("Orientierung", 2).Ok();
  b.EditProperties();
  EXPECT_EQ(b.Von, 0);  // an upper limit that does not exceed the lower one is ignored
  EXPECT_EQ(b.Bis, 100);
  EXPECT_EQ(b.LEDOrientation, LBrechts);
  EXPECT_EQ(b.Width(), 161);  // flat now: width and height exchanged
  EXPECT_EQ(b.Height(), 16);
  EXPECT_EQ(b.GetLEDDecay(), 50);  // the spin was not touched
  dlg.SetRange("Bereich", "-1", "1").Ok();
  b.EditProperties();
  EXPECT_EQ(b.Von, -1);
  EXPECT_EQ(b.Bis, 1);
}

}  // namespace
