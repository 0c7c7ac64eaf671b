// The meter movement's geometry at the sizes the layouts are drawn for, its ticks and inertia,
// and the pointer instrument's value-to-angle mapping, colour styles and record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DirtyProbe.h"
#include "core/RecordingCanvas.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/displays/FP_Zeigerinstrument.h"
#include "panel/displays/Messwerk.h"

namespace {

using MeterTest = DisplayTest;
constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Gives the movement its layout before its size, in the same order as the pivot cases below. The
// caller keeps the pointer alive for as long as it uses a reference to the movement.
std::unique_ptr<tmesswerk> Movement(int w, int h, int layout) {
  auto m = std::make_unique<tmesswerk>();
  m->Layout = (uint8_t)layout;
  m->SetBounds(0, 0, w, h);
  return m;
}

TEST_F(MeterTest, ClassicArcAt160x96) {
  tmesswerk m;
  m.SetBounds(0, 0, 160, 96);
  EXPECT_EQ(m.PivotPoint(), (TPoint{80, 144}));
  EXPECT_EQ(m.ScaleRadius(), 108);
  // Angles are measured so that pi points straight up: x = pivot + r * sin(a), y = pivot + r *
  // cos(a). For 3 pi / 4 that is 80 + 76 = 156 and 144 - 76 = 68, the right end of the scale; 5 pi
  // / 4 is the left end.
  EXPECT_EQ(m.ScalePoint(108, 3 * kPi / 4), (TPoint{156, 68}));
  EXPECT_EQ(m.ScalePoint(108, 5 * kPi / 4), (TPoint{4, 68}));
  EXPECT_EQ(m.ScalePoint(108, kPi), (TPoint{80, 36}));
  TPoint up = m.TipPoint(kPi);
  EXPECT_EQ(up, (TPoint{80, 144 - 113}));  // the pointer is 113 pixels long
  // Every layout's pivot.
  struct Case {
    // In a 160 x 96 box the pivots of layouts 2 and 3 lie 80 pixels outside the left and right
    // edges, at half height. Those of 4 to 7 sit near the corners, 16 pixels in from the side and
    // 12 from the top or bottom.
    int layout;
    TPoint pivot;
  } cases[] = {{1, {80, 144}}, {2, {-80, 48}}, {3, {240, 48}}, {4, {16, 84}},
               {5, {144, 84}}, {6, {16, 12}},  {7, {144, 12}}};
  for (const Case& c : cases) {
    tmesswerk k;
    k.Layout = (uint8_t)c.layout;
    k.SetBounds(0, 0, 160, 96);
    EXPECT_EQ(k.PivotPoint(), c.pivot) << c.layout;
  }
}

TEST_F(MeterTest, MajorTicksFollowStartAndStep) {
  tmesswerk m;
  auto majors = [&] {
    std::vector<int> out;
    // The bound is inclusive, as 20 divisions have 21 ticks.
    for (int j = 0; j <= m.ScaleDivisions; ++j)
      if (m.IsMajorTick(j)) out.push_back(j);
    return out;
  };
  EXPECT_EQ(majors(), (std::vector<int>{0, 5, 10, 15, 20}));
  // The start counts from one: 3 makes tick 2 the first major one, then every fifth follows. A
  // start of 0 means no major ticks.
  m.MajorStart = 3;
  EXPECT_EQ(majors(), (std::vector<int>{2, 7, 12, 17}));
  m.MajorStart = 0;
  EXPECT_TRUE(majors().empty());

  // Linear ticks run from the lower to the upper end; no scale draws no lines at all.
  m.SetBounds(0, 0, 160, 96);
  EXPECT_NEAR((double)m.TickAngle(0), 5 * kPi / 4, 1e-12);
  EXPECT_NEAR((double)m.TickAngle(20), 3 * kPi / 4, 1e-12);
  m.ScaleMode = 1;
  // The logarithmic scale places tick j at log10(1 + 9 * j / 20) of the quarter-turn span: tick 10
  // gives log10(5.5), about 0.74 of the way instead of half.
  EXPECT_NEAR((double)m.TickAngle(10), (double)(5 * kPi / 4 - std::log10(5.5L) * kPi / 2), 1e-12);
  m.ScaleMode = 3;
  RecordingCanvas c;
  m.Paint(c);
  // Only the two pointer lines remain.
  EXPECT_EQ(c.Of(RecordingCanvas::Op::Line).size(), 2u);
  EXPECT_EQ(c.Of(RecordingCanvas::Op::Text).size(), 4u);
  // No divisions paints without failing.
  m.ScaleMode = 0;
  m.ScaleDivisions = 0;
  RecordingCanvas c2;
  m.Paint(c2);
  EXPECT_FALSE(c2.Of(RecordingCanvas::Op::Line).empty());
}

TEST_F(MeterTest, PointerMovesRepaintOnlyItsAreas) {
  auto owner = Movement(160, 96, 0);
  tmesswerk& m = *owner;
  m.Inertia = 0;
  // The first move happens before the probe is attached, so its repaint areas are not recorded.
  // The probe is declared after the owner and thus destroyed first, while the movement it
  // unregisters from still exists.
  m.DrawPointer(m.TipPoint(kPi));
  DirtyProbe probe(m);
  m.DrawPointer(m.TipPoint(kPi));
  EXPECT_TRUE(probe.Rects.empty());  // the same tip again: nothing
  m.DrawPointer(m.TipPoint(1.1L * kPi));
  EXPECT_EQ(probe.Rects.size(), 2u);  // the old pointer's area and the new one's
  EXPECT_FALSE(probe.Whole);
}

TEST_F(MeterTest, InertiaGlidesAndZeroInertiaDoesNothing) {
  auto owner = Movement(160, 96, 0);
  tmesswerk& m = *owner;
  m.Inertia = 0;
  m.TargetAngle = (double)kPi;
  m.InertiaStep();
  // With zero inertia a step leaves the pointer at rest at the lower end, although the target has
  // moved.
  EXPECT_EQ(m.CurrentAngle, (double)(5 * kPi / 4));
  // The distance starts at pi / 4 = 0.785, which is in the far range, so the first step multiplies
  // it by 1 - 5 / 120 = 0.958.
  m.Inertia = 20;
  double before = std::fabs(m.TargetAngle - m.CurrentAngle);
  m.InertiaStep();
  double after = std::fabs(m.TargetAngle - m.CurrentAngle);
  EXPECT_LT(after, before);
  // Far from the target (|D| >= 0.6): 5/(6T) of the distance per tick; near it 5/(3T).
  EXPECT_NEAR(after, before * (1 - 5.0 / (6 * 20)), 1e-9);
  while (std::fabs(m.TargetAngle - m.CurrentAngle) >= 0.6) m.InertiaStep();
  // Measured after the loop has brought the distance below 0.6, where the factor becomes 1 - 5 /
  // 60 = 0.917. Since a step removes a fixed share, the distance shrinks towards zero without
  // overshooting.
  double close = std::fabs(m.TargetAngle - m.CurrentAngle);
  m.InertiaStep();
  EXPECT_NEAR(std::fabs(m.TargetAngle - m.CurrentAngle), close * (1 - 5.0 / (3 * 20)), 1e-9);
  for (int i = 0; i < 400; ++i) m.InertiaStep();
  EXPECT_NEAR(m.CurrentAngle, m.TargetAngle, 1e-6);
}

TEST_F(MeterTest, ValuesBecomeAnglesWithinTheRange) {
  TMeter e;
  e.SetMTraegheit(0);
  tmesswerk& m = e.Movement();
  // The fraction of the way from left to right is taken off 5 pi / 4. Limits may run backwards: 75
  // on a scale from 100 to 0 is a quarter of the way. Characteristic 1 is logarithmic from the
  // left, 10 giving log10(1 + 9 * 0.1) = log10(1.9); characteristic 2 mirrors this from the right.
  struct Case {
    double links, rechts;
    int characteristic;
    double value, shown, angle;
  } cases[] = {
      {0, 100, 0, 50, 50, (double)kPi},
      {0, 100, 0, -5, 0, (double)(5 * kPi / 4)},
      {0, 100, 0, 250, 100, (double)(3 * kPi / 4)},
      {0, 100, 1, 10, 10, (double)(5 * kPi / 4 - std::log10(1.9L) * kPi / 2)},
      {0, 100, 2, 90, 90, (double)(3 * kPi / 4 + std::log10(1.9L) * kPi / 2)},
      {100, 0, 0, 100, 100, (double)(5 * kPi / 4)},
      {100, 0, 0, 0, 0, (double)(3 * kPi / 4)},
      {100, 0, 0, 75, 75, (double)(3 * kPi / 4 + 0.75L * kPi / 2)},
  };
  for (const Case& c : cases) {
    // The limits are written straight to the fields and take effect with the SetMWert that
    // follows.
    e.MLinks = c.links;
    e.MRechts = c.rechts;
    e.Characteristic = (uint8_t)c.characteristic;
    e.SetMWert(c.value);
    // The value read back is the clipped one: -5 reads as 0 and 250 as 100.
    EXPECT_EQ(e.GetMWert(), c.shown) << c.value;
    EXPECT_NEAR(m.TargetAngle, c.angle, 1e-12) << c.value;
  }
  // Equal limits are refused; a range narrower than 1e-6 leaves the pointer.
  e.MLinks = 0;
  e.MRechts = 100;
  e.SetMRechts(0);
  EXPECT_EQ(e.MRechts, 100);
  // Puts the pointer at the middle first, so the last check can tell an unmoved pointer from one
  // sent to the right end, where 80 would be clipped.
  e.SetMWert(50);
  e.MRechts = 1e-7;
  e.SetMWert(80);
  EXPECT_NEAR(m.TargetAngle, (double)kPi, 1e-12);
}

TEST_F(MeterTest, ColourStylesAspectAndRecord) {
  TMeter e;
  e.SetFarbStil(schwarz);
  EXPECT_EQ(e.Movement().FaceColor, clBlack);
  EXPECT_EQ(e.Movement().InkColor, 0xFFFFFF);
  EXPECT_EQ(e.Movement().PointerColor, 0x808000);
  // Black is 0, so combining the pointer colour with the face by XOR leaves it unchanged.
  EXPECT_EQ(e.Movement().XorColor(), 0x808000);
  // The default layout keeps the 160 : 96 proportion; layout 2 reports a negative ratio and layout
  // 5 is square.
  EXPECT_NEAR((double)e.AspectRatio(), 5.0 / 3, 1e-12);
  e.Movement().Layout = 2;
  EXPECT_LT(e.AspectRatio(), 0);
  e.Movement().Layout = 5;
  EXPECT_EQ(e.AspectRatio(), 1);
  e.SetBounds(0, 0, 96, 96);

  // Five characters more than the caption that comes back from the record, which is cut to 20.
  e.SetCaption(std::string(25, 'C'));
  e.SetMLinks(-10);
  e.SetMEinheit("V");
  e.Movement().ScaleMode = 2;
  auto bytes = ElementRecord(e);
  TMeter b;
  ReadElement(b, bytes);
  EXPECT_EQ(b.GetCaption(), std::string(20, 'C'));
  EXPECT_EQ(b.MLinks, -10);
  EXPECT_EQ(b.MEinheit, "V");
  EXPECT_EQ(b.Movement().Layout, 5);
  EXPECT_EQ(b.Movement().ScaleMode, 2);
  EXPECT_EQ(b.FarbStil, schwarz);
  EXPECT_EQ(b.Width(), b.Height());  // layout 5 is square
  EXPECT_EQ(ElementRecord(b), bytes);
  // The text at the lower end follows from the limit that was read, without a call of SetMLinks on
  // the copy.
  EXPECT_EQ(b.Movement().MinText.Text, "-10");
  EXPECT_EQ(TMeter::LimitText(1e20), "1E20");
}

}  // namespace
