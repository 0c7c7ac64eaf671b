// The LED bar: which LEDs a level lights, rounding of values to percent, peak hold, dot mode,
// attack and decay, zones, orientation and the record of old and new files.
#include <gtest/gtest.h>

#include "support/ElementCanvas.h"
#include "panel/controls/FP_LEDbar.h"
#include "support/ScriptedPropDialog.h"
#include "services/RawRecord.h"

namespace {

int LitCount(const TLEDBAR& b) {
  int n = 0;
  for (int i = 1; i <= b.LEDAnzahl; ++i) n += b.LedLit(i);
  return n;
}

TEST(LEDbarTest, PercentLightsTheLedsFromTheBottom) {
  TLEDBAR b;
  b.SetLEDDecay(0);
  b.SetLEDPeakHold(false);
  struct Case {
    int percent, lit;
  } cases[] = {{100, 10}, {50, 5}, {55, 6}, {1, 1}, {10, 1}, {0, 0}, {99, 10}, {11, 2}};
  for (const Case& c : cases) {
    b.SetLEDProzent(c.percent);
    EXPECT_EQ(LitCount(b), c.lit) << c.percent;
  }
  b.SetLEDProzent(50);
  for (int i = 6; i <= 10; ++i) EXPECT_TRUE(b.LedLit(i)) << i;
}

TEST(LEDbarTest, ValuesRoundHalfToEvenAndStayInRange) {
  TLEDBAR b;
  struct Case {
    double value;
    int percent;
  } cases[] = {{33.4, 33}, {33.6, 34}, {12.5, 12}, {13.5, 14}, {-10, 0}, {150, 100}, {1e300, 100}};
  for (const Case& c : cases) {
    b.SetWert(c.value);
    EXPECT_EQ(b.GetLEDProzent(), c.percent) << c.value;
  }
  b.Bis = b.Von;  // an empty range shows the minimum
  b.SetWert(5);
  EXPECT_EQ(b.GetLEDProzent(), 0);
}

TEST(LEDbarTest, PeakHoldAndDotMode) {
  TLEDBAR b;
  b.SetLEDDecay(0);
  b.SetLEDProzent(0);
  b.SetLEDProzent(80);
  b.SetLEDProzent(20);
  // The bar (LEDs 9, 10) and the marker at the 80 % level (LED 3).
  EXPECT_EQ(LitCount(b), 3);
  EXPECT_TRUE(b.LedLit(3));
  b.SetLEDProzent(40);
  EXPECT_EQ(b.PeakIndex, 7);
  EXPECT_EQ(LitCount(b), 4);

  b.SetLEDModus(Punkt);
  b.SetLEDProzent(60);
  EXPECT_EQ(LitCount(b), 1);
  EXPECT_TRUE(b.LedLit(5));
}

TEST(LEDbarTest, AttackAtOnceDecayOneLedPerTick) {
  TLEDBAR b;
  b.SetLEDPeakHold(false);
  b.SetLEDProzent(100);
  EXPECT_EQ(LitCount(b), 10);
  b.SetLEDProzent(0);
  EXPECT_EQ(LitCount(b), 10);  // the decay timer takes it down
  int ticks = 0;
  while (LitCount(b) > 0 && ticks < 50) {
    b.DecayStep();
    ++ticks;
    EXPECT_EQ(LitCount(b), 10 - ticks);
  }
  EXPECT_EQ(ticks, 10);
  b.SetLEDAttack(-5);
  EXPECT_EQ(b.GetLEDAttack(), 0);
}

TEST(LEDbarTest, ZonesRectanglesAndPainting) {
  TLEDBAR b;
  for (int i = 7; i <= 10; ++i) EXPECT_EQ(b.Leds[(size_t)i - 1].Color, b.ZoneColor1) << i;
  for (int i = 5; i <= 6; ++i) EXPECT_EQ(b.Leds[(size_t)i - 1].Color, b.ZoneColor2) << i;
  for (int i = 3; i <= 4; ++i) EXPECT_EQ(b.Leds[(size_t)i - 1].Color, b.ZoneColor3) << i;
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(b.Leds[(size_t)i - 1].Color, b.ZoneColor4) << i;

  // 16 x 160 upright: LED 1 at the top, circles centred across.
  int fw = b.FrameWidth();
  int len = 160 - 2 * fw, c = (len - 2 * 9) / 10, o = (len - c * 10 - 2 * 9) / 2;
  EXPECT_EQ(b.LedRect(0), (TRect{(16 - c) / 2, fw + o, (c + 16) / 2, fw + o + c}));
  b.SetLEDOrientation(LBunten);
  EXPECT_EQ(b.LedRect(9).Top, fw + o);

  ElementCanvas canvas;
  b.Paint(canvas);
  EXPECT_EQ(canvas.Of("Ellipse").size(), 10u);

  b.SetLEDAnzahl(2);
  EXPECT_EQ(b.LEDAnzahl, 3);
  b.SetLEDAnzahl(99);
  EXPECT_EQ(b.LEDAnzahl, 50);
}

TEST(LEDbarTest, DialogSwapsTheSidesForAFlatBar) {
  TLEDBAR b;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex("Orientierung", 2).SetRange("Bereich", "5", "5").Ok();
  b.EditProperties();
  EXPECT_EQ(b.Width(), 160);
  EXPECT_EQ(b.Height(), 16);
  EXPECT_EQ(b.LEDOrientation, LBrechts);
  EXPECT_EQ(b.Bis, 100);  // an empty range is refused
}

TEST(LEDbarTest, RecordOfOldAndNewFiles) {
  TLEDBAR a;
  a.LedShape = 2;
  a.LedGap = 5;
  a.SetLEDAnzahl(20);
  a.SetLEDDecay(7);
  a.Von = -1;
  TMemoryStream ms;
  {
    TWriter w(ms);
    a.WriteElementData(ms, w);
  }
  TLEDBAR b;
  {
    TMemoryStream in(ms.Bytes());
    TReader r(in);
    b.ReadElementData(in, r, 44);
  }
  EXPECT_EQ(b.LedShape, 2);
  EXPECT_EQ(b.LedGap, 5);
  EXPECT_EQ(b.LEDAnzahl, 20);
  EXPECT_EQ(b.GetLEDDecay(), 7);
  EXPECT_EQ(b.Von, -1);

  // Before version 40: no gap (2 for circles, else 0) and the shape 2 was a rectangle.
  TMemoryStream old;
  {
    TWriter w(old);
    WriteRecord(a, w, 39);
  }
  TLEDBAR c;
  TMemoryStream in(old.Bytes());
  TReader r(in);
  c.ReadElementData(in, r, 39);
  EXPECT_EQ(c.LedShape, 1);
  EXPECT_EQ(c.LedGap, 0);
}

}  // namespace
