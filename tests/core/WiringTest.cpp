// Wire normalisation: merging, splitting at junctions, dots, pin connection, detaching.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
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
      {"wire drawn backwards is stored ordered",
       {{{100, 40}, {20, 40}}},
       {{20, 40, 100, 40, 0, 0}}},
      {"wire ending on the middle of a wire splits it with a dot",
       {{{0, 100}, {200, 100}}, {{100, 0}, {100, 100}}},
       {{0, 100, 100, 100, 0, 1}, {100, 100, 200, 100, 1, 0}, {100, 0, 100, 100, 0, 1}}},
      {"crossing wires stay apart without dots",
       {{{0, 100}, {200, 100}}, {{100, 0}, {100, 200}}},
       {{0, 100, 200, 100, 0, 0}, {100, 0, 100, 200, 0, 0}}},
      {"collinear wires meeting at a third wire's end keep apart with a dot",
       {{{0, 100}, {100, 100}}, {{100, 0}, {100, 100}}, {{100, 100}, {200, 100}}},
       {{0, 100, 100, 100, 0, 1}, {100, 100, 200, 100, 1, 0}, {100, 0, 100, 100, 0, 1}}},
      {"overlapping collinear wires merge",
       {{{0, 40}, {100, 40}}, {{60, 40}, {200, 40}}},
       {{0, 40, 200, 40, 0, 0}}},
      {"an L corner stays two wires",
       {{{0, 0}, {0, 100}}, {{0, 100}, {100, 100}}},
       {{0, 0, 0, 100, 0, 0}, {0, 100, 100, 100, 0, 0}}},
      {"vertical line in two clicks merges",
       {{{60, 200}, {60, 80}}, {{60, 80}, {60, 20}}},
       {{60, 20, 60, 200, 0, 0}}},
  };
  for (const WireCase& c : cases) {
    TPlatine board;
    for (auto& [a, b] : c.drawn) AddWire(board, a, b);
    EXPECT_EQ(Wires(board), c.expected) << c.name;
  }
}

TEST(Wiring, NormalizeAllMergesThenSplitsAReadBoardWithinItsNets) {
  TPlatine board;
  board.AddSegment({0, 100}, {100, 100});
  board.AddSegment({100, 100}, {200, 100});  // merges
  board.AddSegment({300, 0}, {300, 200});
  board.AddSegment({200, 100}, {300, 100});  // T on the vertical of another net: stays apart
  board.AddSegment({500, 0}, {500, 200});
  board.AddSegment({400, 100}, {500, 100});  // T on a vertical of its own net: splits it
  board.AddSegment({400, 100}, {400, 0});
  board.AddSegment({400, 0}, {500, 0});
  board.AddSegment({600, 40}, {700, 40});  // overlapping wires of two nets stay apart
  board.AddSegment({650, 40}, {750, 40});
  board.AddSegment({0, 300}, {200, 500});  // slanted wires are neither merged nor split
  board.AddSegment({200, 500}, {400, 700});
  board.AddSegment({100, 300}, {300, 300});
  EXPECT_TRUE(NormalizeAll(board));
  // Dots are counted before the split, as a file read keeps the dots it stored.
  std::multiset<Seg> expected{
      {0, 100, 300, 100, 0, 0},   {300, 0, 300, 200, 0, 0},   {500, 0, 500, 100, 0, 0},
      {500, 100, 500, 200, 0, 0}, {400, 100, 500, 100, 0, 0}, {400, 0, 400, 100, 0, 0},
      {400, 0, 500, 0, 0, 0},     {600, 40, 700, 40, 0, 0},   {650, 40, 750, 40, 0, 0},
      {0, 300, 200, 500, 0, 0},   {200, 500, 400, 700, 0, 0}, {100, 300, 300, 300, 0, 0}};
  EXPECT_EQ(Wires(board), expected);
}

namespace {
// Each pin named by its block and place, mapped to the first pin of its net as the net builder
// numbers them.
std::map<std::string, std::string> NetsOfPins(TPlatine& board) {
  board.PrepareSimulation();
  std::map<int, std::string> first;
  std::map<std::string, std::string> out;
  int n = 0;
  for (TBauteil* item : board.Items) {
    auto* b = dynamic_cast<TIOBauteil*>(item);
    if (!b) continue;
    ++n;
    for (int io = 0; io < 2; ++io) {
      TPinList& pins = io ? b->Outputs : b->Inputs;
      for (size_t i = 0; i < pins.size(); ++i) {
        std::string id = std::to_string(n) + (io ? "o" : "i") + std::to_string(i);
        out[id] = first.emplace(pins[i].Stub->NetNumber, id).first->second;
      }
    }
  }
  return out;
}
}  // namespace

TEST(Wiring, TidyingAReadBoardNeverJoinsOrCutsNets) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto below = [&](int n) { return (int)(rng() % (uint32_t)n); };
    TPlatine board;
    std::vector<TIOBauteil*> blocks;
    for (int r = 0; r < 5; ++r)
      for (int c = 0; c < 5; ++c)
        blocks.push_back(Place(board, new TScriptBlock(2, 2), 100 + c * 200, 100 + r * 200));
    auto anyTip = [&] {
      TIOBauteil& b = *blocks[(size_t)below((int)blocks.size())];
      return below(2) ? OutTip(b, below(2)) : InTip(b, below(2));
    };
    auto gridPoint = [&] { return TPoint{below(60) * 20, below(60) * 20}; };
    for (int k = 0; k < 40; ++k) {
      switch (below(6)) {
        case 0:  // slanted, tip to tip
        case 1: board.AddSegment(anyTip(), anyTip()); break;
        case 2: {  // a long straight wire from a tip, crossing others
          TPoint a = anyTip();
          TPoint b = below(2) ? TPoint{a.X + (below(40) - 20) * 20, a.Y}
                              : TPoint{a.X, a.Y + (below(40) - 20) * 20};
          board.AddSegment(a, b);
          break;
        }
        case 3: {  // straight pieces in a row, some overlapping, some meeting end to end
          TPoint a = gridPoint();
          for (int i = 0; i < 4; ++i) {
            TPoint b{a.X + (1 + below(5)) * 20, a.Y};
            board.AddSegment(a, b);
            a = below(2) ? b : TPoint{b.X - 40, b.Y};
          }
          break;
        }
        case 4: {  // an orthogonal wire from a tip ending on some wire's middle or anywhere
          TPoint a = anyTip();
          TPoint b = gridPoint();
          Wire(board, a, b);
          break;
        }
        default: {  // a zero-length wire or a slanted one between grid points
          TPoint a = gridPoint();
          board.AddSegment(a, below(2) ? a : gridPoint());
        }
      }
    }
    for (TBauteil* item : board.Items) item->SetSelected(false);
    std::map<std::string, std::string> before = NetsOfPins(board);
    NormalizeAll(board);
    EXPECT_EQ(NetsOfPins(board), before) << "seed " << seed;
    // Tidy once, tidy for good: a second run moves no wire.
    auto geometry = [&] {
      std::multiset<std::tuple<int, int, int, int>> g;
      for (const Seg& w : Wires(board))
        g.insert({std::get<0>(w), std::get<1>(w), std::get<2>(w), std::get<3>(w)});
      return g;
    };
    auto tidy = geometry();
    NormalizeAll(board);
    EXPECT_EQ(geometry(), tidy) << "seed " << seed;
  }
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
