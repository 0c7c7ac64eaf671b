// The plastic lamp control: angles, box sizes, resizing rules, the face outline, bevel light and
// shadow, the lit and dark faces and the glow.
#include <gtest/gtest.h>

#include "panel/displays/IAgaloLED.h"

namespace {

// The box is the face plus the margin on both sides: 22 + 2 * 2 = 26 and 12 + 2 * 2 = 16. The
// outer points start at the top left and go around, so index 2 is the opposite corner, and its
// coordinates equal the box size, one past the last pixel.
TEST(IAgaloLED, DefaultsGiveA22By12FaceInASunkenBevel) {
  TIAgaloLED led;
  // The box fits the face and its margin.
  EXPECT_EQ(led.Width(), 26);
  EXPECT_EQ(led.Height(), 16);
  EXPECT_EQ(led.FrameMargin(), 2);
  ASSERT_EQ(led.OuterPoints().size(), 4u);
  EXPECT_EQ(led.OuterPoints()[0], (TPoint{0, 0}));
  EXPECT_EQ(led.OuterPoints()[2], (TPoint{26, 16}));
  EXPECT_EQ(led.FacePoints()[0], (TPoint{2, 2}));
}

TEST(IAgaloLED, AnglesAreBroughtIntoRange) {
  // Angles are tenths of a degree, kept above -1800 and up to and including 1800 by adding or
  // taking off full turns of 3600: 3700 becomes 100, 5400 becomes 1800. Half a turn has one stored
  // form, so -1800 turns into 1800 while -1799 stays.
  struct {
    int in, stored;
  } cases[] = {{3700, 100},    {-1800, 1800}, {1800, 1800},
               {-1799, -1799}, {5400, 1800},  {-3700, -100}};
  for (auto c : cases) {
    TIAgaloLED led;
    led.SetAngle(c.in);
    EXPECT_EQ(led.Angle(), c.stored) << c.in;
  }
}

TEST(IAgaloLED, At45DegreesTheBoxIsSquareAndOtherSizesSnapBack) {
  TIAgaloLED led;  // 22 x 12 face, margin 2
  // The margin turns with the face: (26 + 16) * 0.7071 = 29.7, hence 30 both ways.
  led.SetAngle(450);
  EXPECT_EQ(led.Width(), 30);
  EXPECT_EQ(led.Height(), 30);
  // At a slanted angle a requested box size does not reach the face; the box returns to the size
  // that face and angle give.
  led.SetBounds(0, 0, 50, 40);
  EXPECT_EQ(led.Width(), 30);
  EXPECT_EQ(led.Height(), 30);
  EXPECT_EQ(led.LedWidth(), 22);
}

TEST(IAgaloLED, At90DegreesAResizeTurnsIntoTheFaceSize) {
  TIAgaloLED led;
  led.SetAngle(900);
  // A quarter turn swaps the axes: the box height gives the face width, 20 - 4 = 16, and the box
  // width gives the face height, 40 - 4 = 36.
  led.SetBounds(0, 0, 40, 20);
  EXPECT_EQ(led.LedWidth(), 16);
  EXPECT_EQ(led.LedHeight(), 36);
  EXPECT_EQ(led.Width(), 40);
  EXPECT_EQ(led.Height(), 20);
}

TEST(IAgaloLED, WithoutBevelsAndGapTheOutlineIsTheFace) {
  // The cast in the loop needs the shape values to stay consecutive from ialcRect to
  // ialcTrapezium. The gap is 0 by default, so dropping the outer border is enough to bring the
  // margin to 0.
  for (int cls = ialcRect; cls <= ialcTrapezium; ++cls) {
    TIAgaloLED led;
    led.SetLedClass((TIALedClass)cls);
    led.SetOuterBorderStyle(iablsNone);
    EXPECT_EQ(led.FrameMargin(), 0);
    EXPECT_EQ(led.OuterPoints(), led.FacePoints()) << cls;
  }
}

TEST(IAgaloLED, ShapesHaveTheirPointCounts) {
  // With n = 22 the round face has 2n = 44 points and the half circle 2n + 2 = 46; the
  // straight-edged shapes have one point per corner.
  struct {
    TIALedClass cls;
    size_t points;
  } cases[] = {{ialcRect, 4},        {ialcRound, 44},   {ialcRomb, 4},
               {ialcHalfCircle, 46}, {ialcTriangle, 3}, {ialcTrapezium, 4}};
  for (auto c : cases) {
    TIAgaloLED led;  // 22 x 12: n = 22
    led.SetLedClass(c.cls);
    EXPECT_EQ(led.FacePoints().size(), c.points) << (int)c.cls;
  }
}

TEST(IAgaloLED, EdgeDirectionsGiveLightTopLeftAndDarkBottomRightWhenRaised) {
  // Clockwise on the screen: top, right, bottom, left edges.
  TPoint tl{0, 0}, tr{10, 0}, br{10, 10}, bl{0, 10};
  // The point order matters, because the direction from a to b tells on which side of the face the
  // edge lies. The style goes into the direction too, which is how sunken edges swap light and
  // shadow.
  auto dark = [](TPoint a, TPoint b, TIABorderLedStyle s) {
    return TIAgaloLED::IsShadowAngle(TIAgaloLED::EdgeDirection(a, b, s));
  };
  EXPECT_FALSE(dark(tl, tr, iablsUp));
  EXPECT_TRUE(dark(tr, br, iablsUp));
  EXPECT_TRUE(dark(br, bl, iablsUp));
  EXPECT_FALSE(dark(bl, tl, iablsUp));
  // Sunken: the reverse.
  EXPECT_TRUE(dark(tl, tr, iablsDown));
  EXPECT_FALSE(dark(br, bl, iablsDown));
}

// Light and shadow are taken from the edges as they lie on the screen, so a turned lamp is still
// lit from the top left.
TEST(IAgaloLED, RaisedBevelIsLightOnTopAndLeft) {
  TIAgaloLED led;
  led.SetOuterBorderStyle(iablsUp);
  led.SetBorderColor(RGB(128, 128, 128));
  const TBitmap& img = led.OffImage();
  TColor light = LightenColor32(RGB(128, 128, 128)), dark = DarkenColor32(RGB(128, 128, 128));
  // The samples lie in the outermost row or column of the 26 x 16 box, near the middle of an edge
  // and away from the corners where light and dark meet.
  EXPECT_EQ(img.ColorAt(12, 0), light);  // top edge
  EXPECT_EQ(img.ColorAt(12, 15), dark);  // bottom edge
  EXPECT_EQ(img.ColorAt(0, 8), light);   // left edge
  EXPECT_EQ(img.ColorAt(25, 8), dark);   // right edge
  // Half a turn keeps the box at 26 x 16, so the same sample points still hit the top and bottom
  // edges. The image is fetched again after the change.
  led.SetAngle(1800);
  EXPECT_EQ(led.OffImage().ColorAt(12, 0), light);
  EXPECT_EQ(led.OffImage().ColorAt(12, 15), dark);
  led.SetAngle(0);
  led.SetOuterBorderStyle(iablsDown);
  EXPECT_EQ(led.OffImage().ColorAt(12, 0), dark);
  EXPECT_EQ(led.OffImage().ColorAt(12, 15), light);
}

TEST(IAgaloLED, DarkFaceHasAtMostHalfTheRedOfTheLitFace) {
  TIAgaloLED led;
  // Without a bevel the scan over the whole box meets face pixels and no border colours.
  led.SetOuterBorderStyle(iablsNone);
  int maxOn = 0, maxOff = 0;
  for (int y = 0; y < led.Height(); ++y)
    for (int x = 0; x < led.Width(); ++x) {
      maxOn = std::max(maxOn, GetRValue(led.OnImage().ColorAt(x, y)));
      maxOff = std::max(maxOff, GetRValue(led.OffImage().ColorAt(x, y)));
      // The extra 1 allows for rounding: a lit red of 255 may go with a dark red of 128.
      EXPECT_LE(GetRValue(led.OffImage().ColorAt(x, y)) * 2,
                GetRValue(led.OnImage().ColorAt(x, y)) + 1);
      EXPECT_EQ(GetGValue(led.OnImage().ColorAt(x, y)), 0);
    }
  // Two all-black images would satisfy the comparison per pixel, so the lit face must also reach a
  // bright red.
  EXPECT_GT(maxOn, 200);
  EXPECT_LE(maxOff, 128);
}

TEST(IAgaloLED, OutOfRangeValuesAreIgnoredAndEqualValuesRenderNothing) {
  TIAgaloLED led;
  // The count is taken before the rejected values, so the later comparison covers them as well as
  // the equal ones.
  int renders = led.RenderCount();
  led.SetGaloIntensity(0);
  led.SetGaloIntensity(11);
  led.SetGaloSize(50);
  led.SetLedPlasticDepth(0);
  led.SetLedPlasticDepth(11);
  led.SetGap(-1);
  // Rejected values are dropped, not moved to the nearest limit: after 0 and 11 the intensity is
  // still its default 5.
  EXPECT_EQ(led.GaloIntensity(), 5);
  EXPECT_EQ(led.GaloSize(), 10);
  EXPECT_EQ(led.LedPlasticDepth(), 5);
  EXPECT_EQ(led.Gap(), 0);
  led.SetLedPlasticColor(led.LedPlasticColor());
  led.SetLedClass(led.LedClass());
  EXPECT_EQ(led.RenderCount(), renders);
  led.SetLedPlasticColor(RGB(0, 0, 255));
  EXPECT_EQ(led.RenderCount(), renders + 1);
}

TEST(IAgaloLED, GapRingTakesItsColour) {
  TIAgaloLED led;
  led.SetOuterBorderStyle(iablsNone);
  led.SetGap(3);
  led.SetGapColor(RGB(0, 0, 200));
  // The gap alone makes the margin here: 22 + 2 * 3 = 28 and 12 + 2 * 3 = 18. Column 1 is
  // therefore inside the ring, while (14, 9) is the middle of the face.
  EXPECT_EQ(led.FrameMargin(), 3);
  EXPECT_EQ(led.Width(), 28);
  EXPECT_EQ(led.Height(), 18);
  EXPECT_EQ(led.OffImage().ColorAt(1, 8), RGB(0, 0, 200));
  EXPECT_NE(led.OffImage().ColorAt(14, 9), RGB(0, 0, 200));
}

TEST(IAgaloLED, GlowIsAHaloOfTheFaceColourOnlyWhileLitAndSwitchingItOffAsksForAnErase) {
  TIAgaloLED led;
  TBitmap area(44, 34, clBlack);
  led.SetGaloON(true);
  led.ApplyGlow(area);
  EXPECT_EQ(area.ColorAt(22, 17), clBlack);  // dark LED: no glow
  // The glow needs both switches. GaloON was already set when the first call left the area black,
  // so lighting the LED is what makes the difference.
  led.StoreLedOn(true);
  led.ApplyGlow(area);
  EXPECT_GT(GetRValue(area.ColorAt(22, 17)), 100);
  EXPECT_EQ(GetGValue(area.ColorAt(22, 17)), 0);
  EXPECT_EQ(area.ColorAt(0, 0), clBlack);  // the corner is outside the halo
  // Checked before the switch-off, so that the pending erase below can come from SetGaloON(false)
  // alone.
  EXPECT_FALSE(led.GlowErasePending());
  led.SetGaloON(false);
  EXPECT_TRUE(led.GlowErasePending());
}

}  // namespace
