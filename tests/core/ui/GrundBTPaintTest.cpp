// The standard block symbol drawn with QtCanvas: pixels at the positions and in the colours the
// drawing rules give (pin lines, pin names with overline and clock arrow, gradient body, frame,
// designator, inversion circles, live pin states and state markers, the clock wedge).
#include <gtest/gtest.h>

#include "PaintFixture.h"
#include "core/Bt_pin.h"
#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "support/StateScope.h"

namespace {

// A block with named pins of every kind: inputs "/CLR", "|CLK", "D"; outputs "/Q", "Q".
class TSampleBlock : public TGrundBT {
public:
  TSampleBlock() {
    SetInputCount(3);
    SetOutputCount(2);
    DesignatorPrefix = "TST";
    SetNumber(1);
    // MoveBy is relative, so taking off the current X and Y lands the block at (200, 100) wherever
    // it started.
    MoveBy(200 - X, 100 - Y);  // body (200, 100) - (300, 260)
  }
  std::string_view ClassName() const override { return "TSampleBlock"; }
  std::string GetTypeName() override { return "Sample"; }
  void NameInputs() override {
    // The leading "/" asks for an overline and "|" for a clock arrow. The table has three entries,
    // so InputCount must not exceed 3.
    const char* names[] = {"/CLR", "|CLK", "D"};
    for (int i = 0; i < InputCount; ++i) Inputs[(size_t)i].SetName(names[i]);
  }
  // Writes outputs 0 and 1 without a check, so the block needs at least two outputs.
  void NameOutputs() override {
    Outputs[0].SetName("/Q");
    Outputs[1].SetName("Q");
  }
};

}  // namespace

// Each test gets a fresh block, so changes to pins, mirroring or selection do not carry over.
// Sample points are mostly worked out from Body, InY and OutY, which follow the block when it is
// mirrored.
class GrundBTPaint : public PaintTest {
protected:
  TSampleBlock block;
  QImage Paint() {
    return Render(500, 320, [&](QtCanvas& c) { block.Paint(c); });
  }
  // Widths in the pin-name font (ARIAL 26 italic).
  int NameWidth(const char* text) {
    int w = 0;
    Render(1, 1, [&](QtCanvas& c) {
      c.Font.Name = "ARIAL";
      c.Font.Height = 26;
      c.Font.Style = 2;
      w = c.TextWidth(text);
    });
    return w;
  }
  int NameHeight(const char* text) {
    int h = 0;
    Render(1, 1, [&](QtCanvas& c) {
      c.Font.Name = "ARIAL";
      c.Font.Height = 26;
      c.Font.Style = 2;
      h = c.TextHeight(text);
    });
    return h;
  }
  const TRect& Body() const { return block.BodyRect; }
  int InY(int i) const { return block.Inputs[(size_t)i].Y; }
  int OutY(int i) const { return block.Outputs[(size_t)i].Y; }
};

TEST_F(GrundBTPaint, GeometryOfTheSample) {
  EXPECT_EQ(Body(), (TRect{200, 100, 300, 260}));
  // Inputs run downwards 40 units apart, so input 1 is at 180. Outputs are numbered the other way:
  // output 1 lies above output 0.
  EXPECT_EQ(InY(0), 140);
  EXPECT_EQ(InY(2), 220);
  EXPECT_EQ(OutY(1), 160);  // r = 8 / 3 = 2.67 -> 3: pitch 60, top output first
  EXPECT_EQ(OutY(0), 200);
}

TEST_F(GrundBTPaint, GradientBodyAndGrayFrame) {
  QImage img = Paint();
  EXPECT_TRUE(IsColor(img, 203, 110, RGB(250, 250, 250), 2));
  EXPECT_TRUE(IsColor(img, 297, 110, RGB(224, 224, 224), 2));
  // The middle is the mean of the two ends, (250 + 224) / 2 = 237. The row y = 110 lies above the
  // first pin and far from the designator.
  EXPECT_TRUE(IsColor(img, 250, 110, RGB(237, 237, 237), 2));
  EXPECT_TRUE(IsColor(img, 250, 100, clGray, 0)) << "top edge of the frame";
  EXPECT_TRUE(IsColor(img, 200, 120, clGray, 0)) << "left edge";
  EXPECT_TRUE(IsColor(img, 300, 120, clGray, 0)) << "right edge";
}

TEST_F(GrundBTPaint, FlatBodyWhenGradientsAreOff) {
  // This switch is shared by the whole program, so it goes back on right after the image is made,
  // before any check.
  RunState().GradientEnabled = false;
  QImage img = Paint();
  RunState().GradientEnabled = true;
  EXPECT_TRUE(IsColor(img, 203, 110, RGB(250, 250, 250), 0));
  // Without the gradient the right side has the same 250 as the left, and no tolerance is needed.
  EXPECT_TRUE(IsColor(img, 297, 110, RGB(250, 250, 250), 0));
}

TEST_F(GrundBTPaint, PinLinesByConnectionAndSelection) {
  block.Inputs[2].Connected = 1;
  QImage img = Paint();
  // The pin line runs from the tip at x 160 to the body at 200, so 180 is its middle.
  EXPECT_TRUE(IsColor(img, 180, InY(0), clSilver, 0)) << "open pin";
  EXPECT_TRUE(IsColor(img, 180, InY(2), clBlack, 0)) << "connected pin";
  EXPECT_TRUE(IsColor(img, 161, InY(2), clBlack, 0)) << "from the tip";
  EXPECT_TRUE(IsColor(img, 320, OutY(0), clSilver, 0));

  block.SetSelected(true);
  QImage sel = Paint();
  EXPECT_TRUE(IsColor(sel, 180, InY(2), clRed, 0)) << "selected: connected pins red";
  EXPECT_TRUE(IsColor(sel, 180, InY(0), clSilver, 0)) << "open pins stay silver";
  EXPECT_TRUE(IsColor(sel, 250, 100, clRed, 0)) << "frame red";
}

TEST_F(GrundBTPaint, PinNamesWithOverlineAndClockArrow) {
  block.Inputs[0].Connected = 1;
  block.Inputs[1].Connected = 1;
  QImage img = Paint();
  const int slash = NameWidth("/");
  // "/CLR": the overline over "CLR" lies one unit above the name's top (Y - 26).
  {
    // The whole name, slash included, is placed to end 6 units left of the body. The visible part
    // then starts one slash width further right.
    int x = Body().Left - NameWidth("/CLR") - 6 + slash;
    int w = NameWidth("CLR");
    int y = InY(0) - 26 - 1;
    // The overline runs from x + 3 to about x + w - 1; this is its middle.
    int mid = x + (3 + w - 1) / 2;
    EXPECT_TRUE(IsColor(img, mid, y, clMaroon, 0)) << "overline";
    EXPECT_TRUE(IsColor(img, x + 5, y, clMaroon, 0));
    EXPECT_TRUE(IsColor(img, mid, y - 4, kBackground, 0));
    // Glyph shapes vary with the font, so a name is proved by counting pixels of its colour, not
    // by single points.
    EXPECT_GT(CountColor(img, x, InY(0) - 26, x + w, InY(0), clMaroon), 20) << "the name";
    EXPECT_EQ(CountColor(img, x - slash - 2, InY(0) - 20, x - 1, InY(0) - 4, clMaroon), 0)
        << "the slash is not drawn";
  }
  // "|CLK": a small arrow pointing down right of the name.
  {
    int x = Body().Left - NameWidth("|CLK") - 6;
    // The arrow takes the last units of the name's space, with its shaft 3 units right of m.
    int m = x + slash + NameWidth("CLK") - 7;
    int y = InY(1) - 26;
    // The shaft starts 7 units below the top of the name. With a name height of 26, h is 10, the
    // shaft is sampled at y + 12 and the head at y + 16.
    int h = NameHeight("CLK") - 16;
    EXPECT_TRUE(IsColor(img, m + 3, y + 7 + h / 2, clMaroon, 0)) << "arrow shaft";
    EXPECT_TRUE(IsColor(img, m + 3, y + h + 6, clMaroon, 0)) << "arrow head";
    EXPECT_TRUE(IsColor(img, m + 3, y + 2, kBackground, 0)) << "above the shaft";
    // The text moves 12 units left to make room for the arrow.
    int textX = x + slash - 12;
    EXPECT_GT(CountColor(img, textX, y, textX + NameWidth("CLK"), InY(1), clMaroon), 20);
  }
  // Open pins have silver names; names right of the body start 6 units from the edge.
  EXPECT_GT(CountColor(img, Body().Right + 6, OutY(1) - 26, Body().Right + 6 + NameWidth("Q"),
                       OutY(1), clSilver),
            10);
  // The strip between body and name must be empty. It ends 3 units above the pin's row because the
  // open pin's line is silver too.
  EXPECT_EQ(
      CountColor(img, Body().Right + 1, OutY(1) - 26, Body().Right + 5, OutY(1) - 3, clSilver), 0);
}

TEST_F(GrundBTPaint, MirroredNamesStandRightWithTheirMarks) {
  block.SetMirrored(true);
  // Connected pins have maroon names; open ones would be silver and fail the colour checks below.
  for (TBauteilPin& p : block.Inputs) p.Connected = 1;
  QImage img = Paint();
  const int x = Body().Right + 6;
  // Inputs run bottom-up on the right: "/CLR" lowest, "|CLK" above it.
  ASSERT_EQ(InY(0), 220);
  ASSERT_EQ(InY(1), 180);
  EXPECT_TRUE(IsColor(img, Body().Right + 20, InY(1), clBlack, 0)) << "pin line right of the body";
  // "/CLR": no shift on the right; the overline starts 3 units in.
  {
    int y = InY(0) - 26 - 1;
    EXPECT_TRUE(IsColor(img, x + 5, y, clMaroon, 0)) << "overline";
    EXPECT_TRUE(IsColor(img, x + NameWidth("CLR") - 4, y, clMaroon, 0));
    EXPECT_TRUE(IsColor(img, x + 5, y - 4, kBackground, 0));
  }
  // "|CLK": the arrow at m = X + 4, the text from X + 12.
  {
    // On this side the arrow comes before the text, so the text moves 12 units right instead of
    // left.
    int y = InY(1) - 26;
    int m = x + 4;
    int h = NameHeight("CLK") - 16;
    EXPECT_TRUE(IsColor(img, m + 3, y + 7 + h / 2, clMaroon, 0)) << "arrow shaft";
    EXPECT_TRUE(IsColor(img, m + 3, y + h + 6, clMaroon, 0)) << "arrow head";
    EXPECT_TRUE(IsColor(img, m + 3, y + 2, kBackground, 0)) << "above the shaft";
    EXPECT_TRUE(IsColor(img, m - 3, y + 7 + h / 2, kBackground, 0)) << "left of the shaft";
    EXPECT_GT(CountColor(img, x + 12, y, x + 12 + NameWidth("CLK"), InY(1), clMaroon), 20);
  }
}

TEST_F(GrundBTPaint, SelectedNamesAreRedButTheDesignatorStaysGray) {
  block.SetSelected(true);
  QImage img = Paint();
  EXPECT_GT(CountColor(img, Body().Right + 6, OutY(1) - 26, Body().Right + 40, OutY(1), clRed), 10);
  int w = NameWidth("TST1");
  // The designator is centred in the body: half of the width left over lies on each side.
  int x = Body().Left + (Body().Width() - w) / 2;
  // The band stops 3 units above the bottom edge, as the selected frame there is red and would
  // spoil the count of red pixels below.
  EXPECT_GT(CountColor(img, x, Body().Bottom - 30, x + w, Body().Bottom - 3, clGray, 10), 20);
  EXPECT_EQ(CountColor(img, x, Body().Bottom - 30, x + w, Body().Bottom - 3, clRed, 40), 0);
  EXPECT_EQ(
      CountColor(img, Body().Left + 3, Body().Bottom - 30, x - 2, Body().Bottom - 3, clGray, 40), 0)
      << "centred: nothing left of the designator";
}

TEST_F(GrundBTPaint, MonochromeDrawsBlack) {
  block.Monochrome = 1;
  QImage img = Paint();
  // This pin is open and would be silver in colour mode.
  EXPECT_TRUE(IsColor(img, 180, InY(0), clBlack, 0));
  int w = NameWidth("TST1");
  int x = Body().Left + (Body().Width() - w) / 2;
  EXPECT_GT(CountColor(img, x, Body().Bottom - 30, x + w, Body().Bottom - 3, clBlack, 10), 20);
}

TEST_F(GrundBTPaint, InversionCirclesOnTheBodyEdge) {
  block.Inputs[2].Inverted = 1;
  block.Outputs[1].Inverted = 1;
  QImage img = Paint();
  // The pin line passes through this point, so white here shows that the circle is painted after
  // the line.
  EXPECT_TRUE(IsColor(img, Body().Left - 4, InY(2), clWhite, 0)) << "white inside, over the pin";
  EXPECT_TRUE(IsColor(img, Body().Left - 10, InY(2), clRed, 0)) << "red ring, radius 10";
  EXPECT_TRUE(IsColor(img, Body().Left, InY(2) - 10, clRed, 0));
  // The circle is centred on the body edge, reaching 10 units to the left but 9 to the right.
  EXPECT_TRUE(IsColor(img, Body().Right + 9, OutY(1), clRed, 0))
      << "the box leaves out its right edge";
  EXPECT_TRUE(IsColor(img, Body().Right + 4, OutY(1), clWhite, 0));
  // The same offset on a pin without a circle, where the line shows through.
  EXPECT_TRUE(IsColor(img, Body().Left - 4, InY(0), clSilver, 0)) << "uninverted pin";
}

TEST_F(GrundBTPaint, LivePinStates) {
  RunningScope run(true);
  block.ShowPinStates = 1;
  // The value is set directly; no simulation step is needed to show a level.
  block.Outputs[1].Value = 5.0L;
  QImage img = Paint();
  EXPECT_TRUE(IsColor(img, 180, InY(0), clRed, 0)) << "an open input reads high";
  EXPECT_TRUE(IsColor(img, 320, OutY(1), clRed, 0)) << "high output";
  EXPECT_TRUE(IsColor(img, 320, OutY(0), clBlack, 0)) << "low output";
}

TEST_F(GrundBTPaint, MacroConnectorInputAlwaysShowsLow) {
  RunningScope run(true);
  TBTPin pin;
  pin.MoveBy(200 - pin.X, 100 - pin.Y);
  pin.ShowPinStates = 1;
  QImage img = Render(500, 320, [&](QtCanvas& c) { pin.Paint(c); });
  // The point lies on the pin line, 20 units left of the body.
  EXPECT_TRUE(IsColor(img, pin.BodyRect.Left - 20, pin.Inputs[0].Y, clBlack, 0))
      << "an open input of any other block shows high";
}

TEST_F(GrundBTPaint, StateMarkersPointInTheSignalDirection) {
  block.ShowStateMarkers = 1;
  block.Outputs[1].Value = 5.0L;
  {
    // The block ends this scope before the stopped one below begins.
    RunningScope run(true);
    QImage img = Paint();
    const int e = Body().Left;
    EXPECT_TRUE(IsColor(img, e - 3, InY(0), clLime, 0)) << "high input: lime";
    EXPECT_TRUE(IsColor(img, e + 4, InY(0), clLime, 0));
    // The marker is a triangle centred on the body edge, 5 units to each side. At 5 units above
    // the pin it is filled at the wide end and empty at the apex.
    EXPECT_TRUE(IsColor(img, e - 5, InY(0) - 5, clLime, 8)) << "wide end on the left";
    EXPECT_FALSE(IsColor(img, e + 5, InY(0) - 5, clLime, 8)) << "apex on the right";
    EXPECT_TRUE(IsColor(img, Body().Right + 3, OutY(1), clLime, 0));
    EXPECT_TRUE(IsColor(img, Body().Right + 3, OutY(0), clSilver, 0)) << "low output: silver";
  }
  {
    RunningScope stopped(false);
    QImage img = Paint();
    EXPECT_TRUE(IsColor(img, Body().Left - 3, InY(0), clSilver, 0)) << "not running: all low";
    // Output 1 still holds 5.0 here, so the silver comes from the stopped simulation and not from
    // the value.
    EXPECT_TRUE(IsColor(img, Body().Right + 3, OutY(1), clSilver, 0));
  }
}

// Inversion circles come after the body and the state markers after the circles.
TEST_F(GrundBTPaint, MarkersOverInversionCirclesOverTheBody) {
  RunningScope run(true);
  block.ShowStateMarkers = 1;
  block.Inputs[0].Inverted = 1;
  QImage img = Paint();
  const int e = Body().Left, y = InY(0);
  // The point is inside the circle, as 3 x 3 + 6 x 6 = 45 is less than 10 x 10, but above the
  // marker. White there means that the circle covers the body.
  EXPECT_TRUE(IsColor(img, e + 3, y - 6, clWhite, 0)) << "circle over the gradient";
  EXPECT_TRUE(IsColor(img, e - 3, y, clLime, 0)) << "marker over the circle";
  EXPECT_TRUE(IsColor(img, e + 2, y, clLime, 0));
}

TEST_F(GrundBTPaint, MirroredMarkersPointLeft) {
  RunningScope run(true);
  block.SetMirrored(true);
  block.ShowStateMarkers = 1;
  QImage img = Paint();
  // Inputs now stand on the right, input 0 at the bottom.
  const int e = Body().Right;
  const int y = InY(0);
  EXPECT_EQ(y, 220);
  // Signals enter from the right here, so the triangle is turned round: wide end at e + 5, apex at
  // e - 5.
  EXPECT_TRUE(IsColor(img, e + 3, y, clLime, 0));
  EXPECT_TRUE(IsColor(img, e + 5, y - 5, clLime, 8)) << "wide end on the right";
  EXPECT_FALSE(IsColor(img, e - 5, y - 5, clLime, 8)) << "apex on the left";
}

TEST_F(GrundBTPaint, ClockWedgeAtTheClockInput) {
  QImage img = Render(500, 320, [&](QtCanvas& c) {
    block.Paint(c);
    // Drawn after Paint, or the body would cover it. Index 1 is the "|CLK" input.
    block.PaintClockMark(c, 1);
  });
  const int e = Body().Left, y = InY(1);
  // The sides start 10 units above and below the pin on the body edge and meet 20 units inside, so
  // halfway, at e + 10, they are 5 units from the pin's row.
  EXPECT_TRUE(IsColor(img, e + 10, y - 5, clBlack, 0));
  EXPECT_TRUE(IsColor(img, e + 10, y + 5, clBlack, 0));
  EXPECT_TRUE(IsColor(img, e + 19, y, clBlack, 0)) << "tip 20 units inside";
  EXPECT_FALSE(IsColor(img, e + 10, y, clBlack, 40)) << "open wedge";
}

TEST(GrundBT, ScaleColorRoundsHalfToEvenAndLimits) {
  // 128 x 2.5 = 320 is limited to 255.
  EXPECT_EQ(ScaleColor(RGB(128, 128, 128), 2.5), RGB(255, 255, 255));
  EXPECT_EQ(ScaleColor(RGB(48, 32, 16), 0.5), RGB(24, 16, 8));
  // The halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and 0.5 gives 0.
  EXPECT_EQ(ScaleColor(RGB(5, 7, 1), 0.5), RGB(2, 4, 0));
  // Red is the lowest byte, so this colour is RGB(250, 250, 255): 227.5 rounds to 228 and 232.05
  // to 232.
  EXPECT_EQ(ScaleColor(0xFFFAFA, 0.91), RGB(228, 228, 232));
}

TEST(GrundBT, BodyBrushFromThePalette) {
  TSampleBlock b;
  // This gray differs from the 250 that Paint shows for a flat body, so the two expected values
  // are not interchangeable.
  EXPECT_EQ(b.CreateBodyBrush().Color, RGB(230, 230, 230));
  EXPECT_EQ(b.CreateBodyBrush().Style, TBrushStyle::bsSolid);
}
