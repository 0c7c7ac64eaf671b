// The standard block symbol and the live display dispatch of the board.
#include <gtest/gtest.h>

#include "core/RecordingCanvas.h"
#include "TestBlocks.h"

namespace {
using Op = RecordingCanvas::Op;

// Finds the first recorded line that starts at `a`, or null. A line drawn towards `a` does not
// match, so callers must pass the end where drawing begins. The result points into the canvas's
// own records; use it before the canvas is cleared or painted on again.
const RecordingCanvas::Call* LineFrom(const RecordingCanvas& c, TPoint a) {
  for (const auto& call : c.Calls)
    if (call.op == Op::Line && call.pts[0] == a) return &call;
  return nullptr;
}
}  // namespace

TEST(GrundBT, PinColoursBySelectionAndConnection) {
  struct Case {
    bool selected, connected, mono;
    TColor line, name;
  };
  // Without a connection the pin line stays silver even when the block is selected, while the name
  // turns red with the selection alone. Monochrome overrides both: the last row has the flags of
  // the row before it, yet expects black.
  const Case cases[] = {
      {false, false, false, clSilver, clSilver}, {false, true, false, clBlack, clMaroon},
      {true, false, false, clSilver, clRed},     {true, true, false, clRed, clRed},
      {true, true, true, clBlack, clBlack},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.selected << k.connected << k.mono);
    TBufferBlock b;
    b.Inputs[0].Name = "IN";
    b.Inputs[0].Connected = k.connected;
    b.Selected = k.selected;
    b.Monochrome = k.mono;
    RecordingCanvas c;
    b.Paint(c);
    const auto* line = LineFrom(c, InTip(b, 0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pen.Color, k.line);
    EXPECT_EQ(line->pen.Width, 3);
    EXPECT_EQ(line->pts[1], Point(b.Inputs[0].X + 40, b.Inputs[0].Y));
    const auto* name = c.FindText("IN");
    ASSERT_NE(name, nullptr);
    // "IN" is two letters of 13 units, so with the gap of 6 it starts 32 units left of the body.
    EXPECT_EQ(name->font.Color, k.name);
    // Left-side names end 6 units before the body.
    EXPECT_EQ(name->pts[0], Point(b.BodyRect.Left - 2 * 13 - 6, b.Inputs[0].Y - 26));
    // The designator stays grey when selected.
    const auto* des = c.FindText("BUF0");
    ASSERT_NE(des, nullptr);
    EXPECT_EQ(des->font.Color, k.mono ? clBlack : clGray);
    EXPECT_EQ(des->pts[0].Y, b.BodyRect.Bottom - 30);
  }
}

TEST(GrundBT, BodyGradientFrameAndInversionCircle) {
  TBufferBlock b;
  b.Outputs[0].Inverted = 1;
  RecordingCanvas c;
  b.Paint(c);
  auto grad = c.Of(Op::Gradient);
  ASSERT_EQ(grad.size(), 1u);
  EXPECT_EQ(grad[0]->brush.Color, RGB(250, 250, 250));
  EXPECT_EQ(grad[0]->color2, RGB(224, 224, 224));
  EXPECT_TRUE(grad[0]->horizontal);
  auto frame = c.Of(Op::Rectangle);
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0]->pen.Color, clGray);
  EXPECT_EQ(frame[0]->brush.Style, TBrushStyle::bsClear);
  auto circles = c.Of(Op::Ellipse);
  ASSERT_EQ(circles.size(), 1u);
  int y = b.Outputs[0].Y;
  EXPECT_EQ(circles[0]->pts[0], Point(b.BodyRect.Right - 10, y - 10));
  EXPECT_EQ(circles[0]->pen.Color, clRed);
  EXPECT_EQ(circles[0]->brush.Color, clWhite);

  // The switch is shared by all blocks, so it goes back on right after the paint. A failing ASSERT
  // below leaves the test at once and would otherwise keep gradients off for later tests.
  RunState().GradientEnabled = false;
  // Without this the gradient recorded by the first paint would still be found below.
  c.Clear();
  b.Paint(c);
  RunState().GradientEnabled = true;
  EXPECT_TRUE(c.Of(Op::Gradient).empty());
  auto fill = c.Of(Op::FillRect);
  ASSERT_EQ(fill.size(), 1u);
  // The plain fill takes the first of the two gradient colours.
  EXPECT_EQ(fill[0]->brush.Color, RGB(250, 250, 250));
}

TEST(GrundBT, PinNameMarks) {
  TBufferBlock left;
  left.Inputs[0].Name = "/CLR";
  RecordingCanvas c;
  left.Paint(c);
  // "/" dropped: the text starts one "/" width (13) further right and ends 6 before the body.
  const auto* clr = c.FindText("CLR");
  ASSERT_NE(clr, nullptr);
  // All four characters of "/CLR" count for the placement: 4 * 13 + 6 = 58 units left of the body,
  // then 13 back for the dropped mark, so "CLR" starts 45 units left of it.
  int x = left.BodyRect.Left - 4 * 13 - 6 + 13;
  EXPECT_EQ(clr->pts[0].X, x);
  // The dropped "/" becomes a bar one unit above the text, from 3 to 38 units after its start.
  const auto* over = LineFrom(c, Point(x + 3, clr->pts[0].Y - 1));
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->pts[1], Point(x + 3 * 13 - 1, clr->pts[0].Y - 1));
  EXPECT_EQ(over->pen.Width, 2);

  TScriptBlock right(1, 0);
  right.Outputs[0].Name = "|CLK";
  c.Clear();
  right.Paint(c);
  const auto* clk = c.FindText("CLK");
  ASSERT_NE(clk, nullptr);
  // Measured from the right body edge, the triangle covers 9 to 17 units and the text starts at
  // 18, so the mark fits in front of the name. Its middle point lies 4 units lower than the other
  // two, so it points down.
  int m = right.BodyRect.Right + 6 + 4;
  EXPECT_EQ(clk->pts[0].X, right.BodyRect.Right + 6 + 12);
  int y = clk->pts[0].Y, h = 26 - 16;
  auto tri = c.Of(Op::Polygon);
  ASSERT_EQ(tri.size(), 1u);
  EXPECT_EQ(tri[0]->pts,
            (std::vector<TPoint>{{m - 1, y + h + 5}, {m + 3, y + h + 9}, {m + 7, y + h + 5}}));
}

TEST(GrundBT, LiveStatesAndMirroredMarkers) {
  TPlatine board;
  auto* k = Place(board, new TConstBlock(true), 100, 100);
  auto* b = Place(board, new TBufferBlock(), 400, 100);
  b->Outputs[0].Inverted = 1;
  Wire(board, OutTip(*k, 0), InTip(*b, 0));
  board.PrepareSimulation();
  // One step is enough to carry the constant's high level over the wire to the buffer's input and,
  // inverted, to its output as low.
  board.SimStep();
  RecordingCanvas c;
  RunState().SimRunning = true;
  b->PaintLiveState(c);
  auto tri = c.Of(Op::Polygon);
  ASSERT_EQ(tri.size(), 2u);
  EXPECT_EQ(tri[0]->brush.Color, clLime);    // input high
  EXPECT_EQ(tri[1]->brush.Color, clSilver);  // output low
  int e = b->BodyRect.Left, y = b->Inputs[0].Y;
  // The marker straddles the body edge, 7 units to each side, with its tip inside the body.
  EXPECT_EQ(tri[0]->pts, (std::vector<TPoint>{{e - 7, y - 7}, {e + 7, y}, {e - 7, y + 7}}));
  b->SetMirrored(true);
  c.Clear();
  b->PaintLiveState(c);
  // Edge and pin position are read again because mirroring moves the input to the right side. The
  // expected points are the earlier triangle turned by half a circle, hence their order.
  e = b->BodyRect.Right;
  y = b->Inputs[0].Y;
  // Pointing left.
  EXPECT_EQ(c.Of(Op::Polygon)[0]->pts,
            (std::vector<TPoint>{{e + 7, y + 7}, {e - 7, y}, {e + 7, y - 7}}));
  // The board has not stepped since the input was shown lime; once the simulation no longer runs,
  // the marker is silver whatever the last level was.
  RunState().SimRunning = false;
  c.Clear();
  b->PaintLiveState(c);
  EXPECT_EQ(c.Of(Op::Polygon)[0]->brush.Color, clSilver);
}

TEST(GrundBT, ScaleColorAndBodyBrush) {
  // 128 * 2.5 is 320, so each channel has to stop at 255 rather than wrap round.
  EXPECT_EQ(ScaleColor(RGB(128, 128, 128), 2.5), RGB(255, 255, 255));
  EXPECT_EQ(ScaleColor(RGB(48, 32, 16), 0.5), RGB(24, 16, 8));
  EXPECT_EQ(ScaleColor(RGB(5, 3, 1), 0.5), RGB(2, 2, 0));  // halves to even
  TBufferBlock b;
  EXPECT_EQ(b.CreateBodyBrush().Color, BoardPalette[2]);
}

TEST(GrundBT, BoardDispatchesLiveDisplayToBlocksAndMacros) {
  // Plays a visible window: the board asks it for a canvas to paint on directly, and gets one that
  // records the calls.
  struct Obs : BoardObserver {
    RecordingCanvas canvas;
    int begins = 0;
    bool IsVisible(const TPlatine&) const override { return true; }
    TCanvas* BeginDirectPaint(TPlatine&) override {
      ++begins;
      return &canvas;
    }
  } obs;
  TPlatine board;
  board.Observer = &obs;
  auto* k = Place(board, new TScriptBlock(1), 100, 100);
  k->Script = [](TScriptBlock& s, int) { s.SetDigitalOutput(0, true); };
  auto* m = PlaceMacro(board, 1, 1, 600, 100);
  Wire(board, OutTip(*k, 0), InTip(*m, 0));
  board.ShowWireStates = 1;
  board.ShowBlockStates = 1;
  board.PrepareSimulation();
  board.SimStep();
  // Painting happens here, not in SimStep, so the tick must follow the step that changed the wire.
  board.DisplayTick();
  // The wire went high: the block and the macro repaint their pin lines, then all live states.
  EXPECT_EQ(m->PinStatePaints, 1);
  EXPECT_EQ(m->PinMarkPaints, 1);
  EXPECT_FALSE(obs.canvas.Calls.empty());
  EXPECT_EQ(k->PinStatesDirty, 0);
  // The setter has to reach the items on the board and also those on the macro's inner board; the
  // second loop fails if it stops at the outer one.
  board.SetShowWireStates(false);
  for (TBauteil* item : board.Items) EXPECT_EQ(item->ShowPinStates, 0);
  for (TBauteil* item : m->Inner().Items) EXPECT_EQ(item->ShowPinStates, 0);
  board.SetShowBlockStates(true);
  EXPECT_EQ(k->ShowStateMarkers, 1);
  board.Observer = nullptr;
}
