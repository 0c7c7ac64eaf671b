// Seven-segment digits: segment geometry, when digits are composed, painting and the element.
#include <gtest/gtest.h>

#include "panel/displays/DisplayTestSupport.h"
#include "panel/displays/FP_7Segment.h"
#include "support/ScriptedPropDialog.h"

namespace {

using SevenSegmentTest = DisplayTest;

TEST_F(SevenSegmentTest, A32By64ElementGives28By60DigitsEightThick) {
  T7Segment e;
  EXPECT_EQ(e.Width(), 32);
  EXPECT_EQ(e.Height(), 64);
  EXPECT_EQ(e.Lcd().DigitWidth(), 28);
  EXPECT_EQ(e.Lcd().DigitHeight(), 60);
  EXPECT_EQ(e.Lcd().DigitLineWidth(), 8);
  // Segment g spans rows 26 to 34.
  std::vector<TPoint> g = e.Lcd().SegmentPoints(6);
  int top = 1000, bottom = -1;
  for (TPoint p : g) top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
  EXPECT_EQ(top, 26);
  EXPECT_EQ(bottom, 34);
}

TEST_F(SevenSegmentTest, SegmentsLightInTheirPlaces) {
  T7Segment e;
  TLcdDisplay& lcd = e.Lcd();
  lcd.SetLightOnColor(RGB(0, 255, 0));
  lcd.SetLightOffColor(RGB(0, 60, 0));
  lcd.SetSeg1(true);  // a
  lcd.SetSeg7(true);  // g
  const TBitmap& d = lcd.DigitBitmap(0);
  EXPECT_EQ(d.ColorAt(14, 3), RGB(0, 255, 0));   // inside a
  EXPECT_EQ(d.ColorAt(14, 30), RGB(0, 255, 0));  // inside g
  EXPECT_EQ(d.ColorAt(14, 56), RGB(0, 60, 0));   // inside d, dark
  EXPECT_EQ(d.ColorAt(14, 15), clBlack);         // the background between segments
}

TEST_F(SevenSegmentTest, ASegmentSetToItsValueIsNotComposedAgain) {
  TLcdDisplay lcd;
  int n = lcd.PrepareCount();
  lcd.SetSeg3(false);
  EXPECT_EQ(lcd.PrepareCount(), n);
  lcd.SetSeg3(true);
  EXPECT_EQ(lcd.PrepareCount(), n + 1);
}

TEST_F(SevenSegmentTest, StandardDigitsShowTheValueWithLeadingZeros) {
  TLcdDisplay lcd;  // composed with the ten standard digits first
  lcd.BisteSeg7 = false;
  lcd.PrepareDigits();
  lcd.SetBounds(0, 0, 60, 36);
  lcd.SetNumDigits(3);
  lcd.SetValue(7);
  const TBitmap& img = lcd.Compose();
  // Cells of 20: "0", "0", "7". The middle segment g is lit in no cell; segment f only in the
  // zeros.
  int y0 = (36 - 30) / 2;
  EXPECT_EQ(img.ColorAt(0 + 1, y0 + 8), RGB(0, 255, 0));    // f of the first 0
  EXPECT_EQ(img.ColorAt(40 + 1, y0 + 8), RGB(0, 128, 0));   // f of the 7 is dark
  EXPECT_EQ(img.ColorAt(40 + 18, y0 + 8), RGB(0, 255, 0));  // b of the 7
  EXPECT_TRUE(img.Transparent);
  EXPECT_EQ(img.TransparentColor, lcd.BackgroundColor());
}

TEST_F(SevenSegmentTest, BackgroundColourComposesButDoesNotRepaint) {
  TLcdDisplay lcd;
  struct Counter : TControlObserver {
    int n = 0;
    void ControlChanged(TPanelControl&, TControlChange c) override {
      n += c == TControlChange::Invalidate;
    }
  } counter;
  lcd.AddObserver(&counter);
  int prepared = lcd.PrepareCount();
  lcd.SetBackgroundColor(RGB(0, 0, 90));
  EXPECT_EQ(lcd.PrepareCount(), prepared + 1);
  EXPECT_EQ(counter.n, 0);
  EXPECT_EQ(lcd.Compose().ColorAt(0, 0), RGB(0, 0, 90));
  lcd.RemoveObserver(&counter);
}

TEST_F(SevenSegmentTest, RecordKeepsSizeAndColoursButNotSegments) {
  T7Segment a;
  a.SetBounds(0, 0, 40, 80);
  a.Lcd().SetLightOnColor(RGB(255, 0, 0));
  a.Lcd().SetLightOffColor(RGB(40, 0, 0));
  a.Lcd().SetSeg2(true);
  auto bytes = ElementRecord(a);
  T7Segment b;
  ReadElement(b, bytes);
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(b.Height(), 80);
  EXPECT_EQ(b.Lcd().LightOnColor(), RGB(255, 0, 0));
  EXPECT_FALSE(b.Lcd().Seg[1]);
  EXPECT_EQ(ElementRecord(b), bytes);
}

TEST_F(SevenSegmentTest, MinimumSizeAndDialog) {
  T7Segment e;
  e.SetBounds(0, 0, 4, 4);
  EXPECT_EQ(e.Width(), 10);
  EXPECT_EQ(e.Height(), 16);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.PickColor("Segment [H]", RGB(0, 0, 255)).Ok();
  e.EditProperties();
  EXPECT_EQ(e.Lcd().LightOnColor(), RGB(0, 0, 255));
  EXPECT_EQ(dlg.LastShown().Caption, "7-Segment-Anzeige");
}

}  // namespace
