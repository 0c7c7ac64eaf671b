// The selection frame: handles, the resize outline, moving and resizing with the mouse.
#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "support/ElementCanvas.h"

namespace {

TEST(SizerHandles, AreasFollowTheFrameSize) {
  // A frame of 40 x 30: W div 2 = 20, H div 2 = 15.
  struct Row {
    int handle;
    TRect r;
  };
  const Row rows[] = {
      {1, {0, 0, 6, 6}},     {2, {0, 12, 6, 18}},   {3, {0, 24, 6, 30}}, {4, {17, 0, 23, 6}},
      {5, {17, 24, 23, 30}}, {6, {34, 12, 40, 18}}, {7, {34, 0, 40, 6}}, {8, {34, 24, 40, 30}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TSizer::HandleRect(row.handle, 40, 30), row.r) << row.handle;
    // Both corners of the 6 x 6 square hit it.
    EXPECT_EQ(TSizer::HandleAtPoint({row.r.Left, row.r.Top}, 40, 30), row.handle);
    EXPECT_EQ(TSizer::HandleAtPoint({row.r.Right - 1, row.r.Bottom - 1}, 40, 30), row.handle);
  }
  EXPECT_EQ(TSizer::HandleAtPoint({10, 10}, 40, 30), 0);
  EXPECT_EQ(TSizer::HandleAtPoint({6, 0}, 40, 30), 0);
  // On a tiny frame the handles overlap: the highest number wins.
  EXPECT_EQ(TSizer::HandleAtPoint({3, 3}, 8, 8), 8);
}

TEST(SizerHandles, NeedsOfTheHandles) {
  // Not horizontally resizable: only the top and bottom handles remain.
  for (int h = 1; h <= 8; ++h)
    EXPECT_EQ(TSizer::HandleNeedMet(h, false, true), h == 4 || h == 5) << h;
  for (int h = 1; h <= 8; ++h)
    EXPECT_EQ(TSizer::HandleNeedMet(h, true, false), h == 2 || h == 6) << h;
  for (int h = 1; h <= 8; ++h) EXPECT_TRUE(TSizer::HandleNeedMet(h, true, true));
}

TEST(SizerHandles, SnappingTruncatesTowardZero) {
  EXPECT_EQ(TSizer::SnapToGrid({20, 31}, 16), (TPoint{16, 16}));
  EXPECT_EQ(TSizer::SnapToGrid({-20, 15}, 16), (TPoint{-16, 0}));
  EXPECT_EQ(TSizer::SnapToGrid({7, 9}, 1), (TPoint{7, 9}));
}

TSizer::TOutlineInput Drag(int handle, int dx, int dy) {
  TSizer::TOutlineInput in;
  in.Handle = handle;
  in.Press = {50, 50};
  in.Current = {50 + dx, 50 + dy};
  in.Width = 112;  // element 100 x 50
  in.Height = 62;
  in.Origin = {94, 194};  // element at (100, 200)
  return in;
}

TEST(SizerOutline, EachHandleMovesItsEdges) {
  // Without a move the outline is the element grown by 1 px.
  EXPECT_EQ(TSizer::ComputeOutline(Drag(8, 0, 0)), (TRect{99, 199, 201, 251}));
  struct Row {
    int handle;
    TRect r;
  };
  const Row rows[] = {
      {1, {109, 219, 201, 251}}, {2, {109, 199, 201, 251}}, {3, {109, 199, 201, 271}},
      {4, {99, 219, 201, 251}},  {5, {99, 199, 201, 271}},  {6, {99, 199, 211, 251}},
      {7, {99, 219, 211, 251}},  {8, {99, 199, 211, 271}},
  };
  for (const Row& row : rows)
    EXPECT_EQ(TSizer::ComputeOutline(Drag(row.handle, 10, 20)), row.r) << row.handle;
}

TEST(SizerOutline, AspectRatioMakesTheOtherSideFollow) {
  auto in = Drag(5, 0, 10);  // bottom handle: height leads
  in.Ratio = 2;
  TRect r = TSizer::ComputeOutline(in);
  EXPECT_EQ(r.Height(), 62);
  EXPECT_EQ(r.Width(), 124);  // twice the height, from the fixed left edge
  EXPECT_EQ(r.Left, 99);

  in = Drag(6, 20, 3);  // right handle: width leads, the bottom follows from the top
  in.Ratio = 2;
  in.Frame = 4;
  r = TSizer::ComputeOutline(in);
  EXPECT_EQ(r.Width(), 122);
  EXPECT_EQ(r.Height(), (122 - 4) / 2 + 4);
  EXPECT_EQ(r.Top, 199);

  // Corners: the axis with the larger movement leads; the following edge is the one the handle
  // moves, measured from the opposite edge.
  in = Drag(1, -4, -30);
  in.Ratio = 2;
  r = TSizer::ComputeOutline(in);
  EXPECT_EQ(r.Top, 169);
  EXPECT_EQ(r.Bottom, 251);
  EXPECT_EQ(r.Right, 201);
  EXPECT_EQ(r.Width(), 2 * r.Height());
  in = Drag(8, 40, 2);
  in.Ratio = 2;
  r = TSizer::ComputeOutline(in);
  EXPECT_EQ(r.Width(), 142);
  EXPECT_EQ(r.Height(), 71);
  EXPECT_EQ(r.Top, 199);
}

TEST(SizerOutline, SnappedEdgesPutTheElementOnGridLines) {
  auto in = Drag(8, 10, 20);
  in.SnapEdges = true;
  in.Grid = 16;
  TRect r = TSizer::ComputeOutline(in);
  // Right 211 -> 208 + 1, bottom 271 -> 256 + 1: the element inside ends on the lines.
  EXPECT_EQ(r, (TRect{99, 199, 209, 257}));
  in = Drag(1, 10, 20);
  in.SnapEdges = true;
  in.Grid = 16;
  r = TSizer::ComputeOutline(in);
  EXPECT_EQ(r.Left + 1, 96);
  EXPECT_EQ(r.Top + 1, 208);
  // With a ratio the following side is recomputed without the frame correction.
  in = Drag(6, 10, 0);
  in.SnapEdges = true;
  in.Grid = 16;
  in.Ratio = 4;
  in.Frame = 6;
  r = TSizer::ComputeOutline(in);
  EXPECT_EQ(r.Right, 209);
  EXPECT_EQ(r.Height(), (int)RoundHalfEven((209 - 99) / 4.0L));
}

// ---- the frame on a design, driven by the mouse ----

class SizerOnDesign : public DesignFixture {
protected:
  // Press on the frame of `e` at a point in design coordinates.
  TSizer& FrameOf(TFP_Element& e) { return *design->SizerOf(e); }
  void Press(TSizer& s, TPoint d, TShiftState shift = 0) {
    s.MouseDown(mbLeft, shift, d.X - s.Left(), d.Y - s.Top());
  }
  void MoveTo(TSizer& s, TPoint d, TShiftState shift = ssLeft) {
    s.MouseMove(shift, d.X - s.Left(), d.Y - s.Top());
  }
  void Release(TSizer& s, TPoint d, TShiftState shift = 0) {
    s.MouseUp(mbLeft, shift, d.X - s.Left(), d.Y - s.Top());
  }
};

TEST_F(SizerOnDesign, DragMovesOnTheGridUnlessCtrl) {
  auto& e = Add(100, 100, 40, 30);
  Select(e);
  TSizer& s = FrameOf(e);
  Press(s, {120, 110});
  MoveTo(s, {140, 110});
  EXPECT_EQ(Rect(e).Left, 116);
  Release(s, {140, 110});
  EXPECT_TRUE(RunState().ProjectModified);

  Press(s, {130, 110});
  MoveTo(s, {150, 110}, ssLeft | ssCtrl);
  EXPECT_EQ(Rect(e).Left, 136);
  Release(s, {150, 110});
  // The element stays the frame's child at (6, 6).
  EXPECT_EQ(e.Parent(), &s);
  EXPECT_EQ(e.Left(), 6);
}

TEST_F(SizerOnDesign, ShiftDuringTheDragLandsOnAGridLine) {
  auto& e = Add(101, 50, 40, 30);
  Select(e);
  TSizer& s = FrameOf(e);
  Press(s, {120, 60});
  MoveTo(s, {138, 60}, ssLeft | ssShift);
  // 18 -> 16, less (95 + 6) mod 16 = 5: the element lands on 112.
  EXPECT_EQ(Rect(e).Left, 112);
  Release(s, {138, 60});
}

TEST_F(SizerOnDesign, AllSelectedElementsMoveTogetherAndStayOnTheDesign) {
  auto& a = Add(10, 100, 40, 30);
  auto& b = Add(200, 100, 40, 30);
  Select(a);
  Select(b);
  TSizer& s = FrameOf(b);
  Press(s, {210, 110});
  MoveTo(s, {178, 110});  // -32: a would go to -22
  EXPECT_EQ(Rect(a).Left, 0);
  EXPECT_EQ(Rect(b).Left, 190);
  Release(s, {178, 110});
  EXPECT_FALSE(FrameOf(a).Moving);
  EXPECT_FALSE(FrameOf(b).Moving);
}

TEST_F(SizerOnDesign, ResizeByTheBottomRightHandle) {
  auto& e = Add(100, 100, 40, 30);
  Select(e);
  TSizer& s = FrameOf(e);
  // Handle 8 is the bottom-right 6 x 6 of the frame: (140..145, 130..135) on the design.
  Press(s, {143, 133});
  EXPECT_EQ(s.ResizeHandle, 8);
  MoveTo(s, {143 + 37, 133 + 20});
  EXPECT_TRUE(s.OutlineShown);
  Release(s, {143 + 37, 133 + 20});
  // The drag is snapped to 32 x 16 by the grid of 16.
  EXPECT_EQ(Rect(e), (TRect{100, 100, 172, 146}));
  EXPECT_EQ(s.Width(), e.Width() + 12);
  EXPECT_FALSE(s.OutlineShown);
  EXPECT_EQ(s.ResizeHandle, 0);
}

TEST_F(SizerOnDesign, ResizeKeepsTheAspectRatioAndHonoursCtrl) {
  auto& e = Add(100, 100, 60, 30);
  e.Ratio = 2;
  Select(e);
  TSizer& s = FrameOf(e);
  // Bottom handle (5): middle of the bottom side.
  TPoint h{s.Left() + s.Width() / 2, s.Top() + s.Height() - 3};
  Press(s, h, ssCtrl);
  EXPECT_EQ(s.ResizeHandle, 5);
  MoveTo(s, {h.X, h.Y + 10}, ssLeft | ssCtrl);
  EXPECT_EQ(s.Outline.Width(), 2 * s.Outline.Height());
  Release(s, {h.X, h.Y + 10}, ssCtrl);
  EXPECT_EQ(e.Height(), 40);
}

TEST_F(SizerOnDesign, NonSizeableFrameMovesButNeverResizes) {
  auto& a = Add(100, 100, 40, 30);
  auto& b = Add(200, 100, 40, 30);
  Select(a);
  Select(b);
  TSizer& s = FrameOf(a);
  EXPECT_FALSE(s.Sizeable());
  Press(s, {143, 133});  // on handle 8
  EXPECT_EQ(s.ResizeHandle, 0);
  EXPECT_TRUE(s.Moving);
  Release(s, {143, 133});
  EXPECT_EQ(a.Width(), 40);
}

TEST_F(SizerOnDesign, ShiftClickDeselectsWithoutMoving) {
  auto& a = Add(100, 100, 40, 30);
  auto& b = Add(200, 100, 40, 30);
  Select(a);
  Select(b);
  Press(FrameOf(a), {120, 110}, ssShift);
  EXPECT_FALSE(design->IsSelected(a));
  EXPECT_TRUE(design->IsSelected(b));
  EXPECT_EQ(a.Parent(), design.get());
  EXPECT_EQ(Rect(a), (TRect{100, 100, 140, 130}));
  EXPECT_FALSE(FrameOf(b).Moving);
  // The remaining frame can resize again.
  EXPECT_TRUE(FrameOf(b).Sizeable());
}

TEST_F(SizerOnDesign, PressOnAFrameOverAnotherElementSelectsThatOne) {
  auto& a = Add(100, 100, 40, 30);
  auto& top = Add(130, 100, 40, 30);  // overlaps a's frame, above it
  Select(a);
  Press(FrameOf(a), {135, 110});
  EXPECT_FALSE(design->IsSelected(a));
  EXPECT_TRUE(design->IsSelected(top));
}

TEST_F(SizerOnDesign, DoubleClickPressDoesNothing) {
  auto& e = Add(100, 100, 60, 30);
  e.Ratio = 3;
  Select(e);
  TSizer& s = FrameOf(e);
  s.DblClick();
  EXPECT_EQ(e.Edits, 1);
  EXPECT_EQ(e.Width(), 90);  // the ratio applied after the dialog
  EXPECT_EQ(s.Width(), 102);
  // The press that belongs to the double click neither moves nor resizes.
  s.MouseDown(mbLeft, ssDouble, 20, 10);
  EXPECT_FALSE(s.Moving);
  EXPECT_FALSE(s.DblClickGuard);
}

TEST_F(SizerOnDesign, UnusableHandlesAreGreyAndDoNotResize) {
  auto& e = Add(100, 100, 40, 30);
  e.HScalable = false;
  Select(e);
  TSizer& s = FrameOf(e);
  ElementCanvas c;
  s.Paint(c);
  auto fills = c.Of("FillRect");
  ASSERT_GE(fills.size(), 8u);
  // The eight handles come last, in order 1..8.
  for (int h = 1; h <= 8; ++h) {
    const TDrawCall& f = fills[fills.size() - 8 + (h - 1)];
    EXPECT_EQ(f.R, TSizer::HandleRect(h, s.Width(), s.Height()));
    EXPECT_EQ(f.Brush.Color, (h == 4 || h == 5) ? 0x000000 : 0x808080) << h;
  }
  Press(s, {143, 133});  // handle 8: not usable -> a move
  EXPECT_EQ(s.ResizeHandle, 0);
  Release(s, {143, 133});
  Press(s, {s.Left() + s.Width() / 2, s.Top() + s.Height() - 2});  // handle 5
  EXPECT_EQ(s.ResizeHandle, 5);
}

TEST_F(SizerOnDesign, GridLinesContinueFromTheDesign) {
  ProgramSettings().GridVisible = true;
  auto& e = Add(100, 100, 40, 30);
  Select(e);
  TSizer& s = FrameOf(e);  // at (94, 94)
  ElementCanvas c;
  s.Paint(c);
  auto lines = c.Of("Line");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].R.Left, -(94 % 16));
  EXPECT_EQ(lines[1].R.Left, 16 - 94 % 16);
  RunState().SimRunning = true;
  ElementCanvas d;
  s.Paint(d);
  EXPECT_TRUE(d.Of("Line").empty());
}

TEST_F(SizerOnDesign, ResizeOfAnElementWithSizeRulesCorrectsTheFrame) {
  // An element that only takes even widths.
  class EvenElement : public TestElement {
  public:
    void SetBounds(int l, int t, int w, int h) override { TestElement::SetBounds(l, t, w & ~1, h); }
  };
  auto& e = static_cast<EvenElement&>(design->AddElement(std::make_unique<EvenElement>()));
  e.SetBounds(100, 100, 40, 30);
  Select(e);
  TSizer& s = *design->SizerOf(e);
  Press(s, {143, 133}, ssCtrl);
  MoveTo(s, {146, 133}, ssLeft | ssCtrl);
  Release(s, {146, 133}, ssCtrl);
  EXPECT_EQ(e.Width(), 42);
  EXPECT_EQ(s.Width(), 54);
}

}  // namespace
