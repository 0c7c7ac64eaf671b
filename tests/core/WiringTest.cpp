// Wire normalisation: merging, splitting at junctions, dots, pin connection, detaching.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "core/Wiring.h"
#include "TestBlocks.h"

namespace {

using Seg = std::tuple<int, int, int, int, int, int>;  // x1 y1 x2 y2 dotStart dotEnd

std::multiset<Seg> Wires(const TPlatine& board) {
  std::multiset<Seg> out;
  for (TBauteil* i : board.Items)
    if (auto* s = dynamic_cast<TSegment*>(i); s && !s->IsPinStub())
      out.insert({s->x1, s->y1, s->x2, s->y2, s->DotAtStart, s->DotAtEnd});
  return out;
}

struct WireCase {
  const char* name;
  std::vector<std::pair<TPoint, TPoint>> drawn;  // drawn one after the other with AddWire
  std::multiset<Seg> expected;
};

}  // namespace

TEST(Wiring, DrawnWiresNormaliseAsTheEditorPromises) {
  const WireCase cases[] = {
      {"straight line in three clicks is one wire",
       {{{20, 40}, {100, 40}}, {{100, 40}, {200, 40}}, {{200, 40}, {300, 40}}},
       {{20, 40, 300, 40, 0, 0}}},
      {"wire drawn backwards is stored ordered", {{{100, 40}, {20, 40}}}, {{20, 40, 100, 40, 0, 0}}},
      {"wire ending on the middle of a wire splits it with a dot",
       {{{0, 100}, {200, 100}}, {{100, 0}, {100, 100}}},
       {{0, 100, 100, 100, 0, 1}, {100, 100, 200, 100, 1, 0}, {100, 0, 100, 100, 0, 1}}},
      {"crossing wires stay apart without dots",
       {{{0, 100}, {200, 100}}, {{100, 0}, {100, 200}}},
       {{0, 100, 200, 100, 0, 0}, {100, 0, 100, 200, 0, 0}}},
      {"collinear wires meeting at a third wire's end keep apart with a dot",
       {{{0, 100}, {100, 100}}, {{100, 0}, {100, 100}}, {{100, 100}, {200, 100}}},
       {{0, 100, 100, 100, 0, 1}, {100, 100, 200, 100, 1, 0}, {100, 0, 100, 100, 0, 1}}},
      {"overlapping collinear wires merge", {{{0, 40}, {100, 40}}, {{60, 40}, {200, 40}}},
       {{0, 40, 200, 40, 0, 0}}},
      {"an L corner stays two wires", {{{0, 0}, {0, 100}}, {{0, 100}, {100, 100}}},
       {{0, 0, 0, 100, 0, 0}, {0, 100, 100, 100, 0, 0}}},
      {"vertical line in two clicks merges", {{{60, 200}, {60, 80}}, {{60, 80}, {60, 20}}},
       {{60, 20, 60, 200, 0, 0}}},
  };
  for (const WireCase& c : cases) {
    TPlatine board;
    for (auto& [a, b] : c.drawn) AddWire(board, a, b);
    EXPECT_EQ(Wires(board), c.expected) << c.name;
  }
}

TEST(Wiring, NormalizeAllMergesThenSplitsAReadBoard) {
  TPlatine board;
  board.AddSegment({0, 100}, {100, 100});
  board.AddSegment({100, 100}, {200, 100});  // merges
  board.AddSegment({300, 0}, {300, 200});
  board.AddSegment({200, 100}, {300, 100});  // T on the vertical: merges left, splits the vertical
  NormalizeAll(board);
  // Dots are counted before the split, as a file read keeps the dots it stored.
  std::multiset<Seg> expected{{0, 100, 300, 100, 0, 0}, {300, 0, 300, 100, 0, 0}, {300, 100, 300, 200, 0, 0}};
  EXPECT_EQ(Wires(board), expected);
}

TEST(Wiring, PinStubsConnectWhenAWireReachesThemAndLetGoOnDetach) {
  TPlatine board;
  auto* a = new TBufferBlock;
  a->X = 200;
  a->Y = 200;
  a->UpdateGeometry();
  board.AddItem(a);
  board.CreatePinStubs(*a);
  for (TBauteil* i : board.Items) i->Selected = 0;
  TPoint in{a->Inputs[0].X, a->Inputs[0].Y};
  TPoint out{a->Outputs[0].X, a->Outputs[0].Y};
  // A wire ending exactly on the input tip connects it.
  AddWire(board, {in.X - 100, in.Y}, in);
  EXPECT_EQ(a->Inputs[0].Connected, 1);
  EXPECT_EQ(a->Outputs[0].Connected, 0);
  // A wire running through the output tip is split there, which connects the pin.
  AddWire(board, {out.X - 0, out.Y - 100}, {out.X, out.Y + 100});
  EXPECT_EQ(a->Outputs[0].Connected, 1);
  EXPECT_EQ(Wires(board).size(), 3u);
  // The block about to move lets go of its wires.
  a->SetSelected(true);
  DetachSelection(board);
  EXPECT_EQ(a->Inputs[0].Connected, 0);
  EXPECT_EQ(a->Outputs[0].Connected, 0);
  // The two halves at the output tip, now without the stub, merge back into one wire.
  EXPECT_EQ(Wires(board).size(), 2u);
}

TEST(Wiring, SelectedSegmentsAreNotSplitByEachOther) {
  TPlatine board;
  TSegment* h = board.AddSegment({0, 100}, {200, 100});
  TSegment* v = board.AddSegment({100, 0}, {100, 100});
  h->Selected = v->Selected = 1;
  NormalizeSelection(board);
  EXPECT_EQ(Wires(board).size(), 2u);
  h->Selected = 0;
  NormalizeSelection(board);
  EXPECT_EQ(Wires(board).size(), 3u);
}

TEST(Wiring, SegmentsTouchAtEndsAndInsides) {
  TSegment h(0, 100, 200, 100), v(100, 0, 100, 100), far(300, 0, 300, 50), cross(100, 50, 100, 150);
  EXPECT_TRUE(SegmentsTouch(h, v));
  EXPECT_TRUE(SegmentsTouch(v, h));
  EXPECT_FALSE(SegmentsTouch(h, far));
  EXPECT_FALSE(SegmentsTouch(h, cross));  // crossing interiors do not touch
}
