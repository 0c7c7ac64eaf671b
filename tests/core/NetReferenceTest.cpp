// The net preparation against a plain transcription of the specified algorithm (recursive flood
// with scans of the whole board, driver search over the whole tree per pin) on random boards
// with macros two levels deep, duplicate and missing connectors and outputs joined together.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "TestBlocks.h"

namespace {

// Builds 300 random boards per hub setting, lets PrepareSimulation number and bind each one, and
// keeps its net numbers, input sources and output groups. The numbers are then zeroed and assigned
// afresh by RefNumber and RefFlood, which work on the prepared board. Both numberings must agree
// number for number, not just in grouping; after that the kept bindings are checked against them.
// Segments touch only where an end point of one equals an end point of the other.
bool ShareEnd(const TSegment* a, const TSegment* b) {
  TPoint ae[2] = {a->StartPoint(), a->EndPoint()}, be[2] = {b->StartPoint(), b->EndPoint()};
  for (TPoint p : ae)
    for (TPoint q : be)
      if (p == q) return true;
  return false;
}

void RefFlood(TPlatine& B, TSegment* q, int v) {
  // Ends the recursion: two touching segments would otherwise call each other forever.
  if (q->NetNumber == v) return;
  q->NetNumber = v;
  for (TSegment* s : B.SegmentList)
    if (s != q && ShareEnd(s, q)) RefFlood(B, s, v);
  for (MacroBlock* m : B.MacroList) {
    for (int side = 0; side < 2; ++side) {
      auto& pins = side == 0 ? m->Inputs : m->Outputs;
      for (size_t i = 0; i < pins.size(); ++i) {
        if (pins[i].Stub != q) continue;
        // Pins count through the inputs first, then the outputs: with 2 inputs, output index 0 is
        // pin 3.
        int p = side == 0 ? (int)i + 1 : m->InputCount + (int)i + 1;
        TBTPin* c = TPlatine::FindMacroPin(m->InnerBoard(), p);
        if (c && c->Inputs[0].Stub->NetNumber == 0)
          RefFlood(*m->InnerBoard(), c->Inputs[0].Stub, v);
      }
    }
  }
  if (B.OwnerMacro) {
    MacroBlock* owner = B.OwnerMacro;
    for (TBauteil* item : B.Items) {
      auto* c = dynamic_cast<TBTPin*>(item);
      // The connector whose own stub is q is skipped, so the net climbs out of the macro only
      // while another segment of this board is being flooded. A connector stub that touches
      // nothing does not carry its net outwards.
      if (!c || c->Inputs[0].Stub == q || c->Inputs[0].Stub->NetNumber != v) continue;
      int p = c->Number;
      TBauteilPin* pin = nullptr;
      // Reverses the numbering used on the way down: with 2 inputs and 1 output, 2 gives Inputs[1]
      // and 3 gives Outputs[0]; a number outside 1 to 3 leaves pin null.
      if (p >= 1 && p <= owner->InputCount) pin = &owner->Inputs[(size_t)p - 1];
      else if (p > owner->InputCount && p - owner->InputCount - 1 < owner->OutputCount)
        pin = &owner->Outputs[(size_t)(p - owner->InputCount - 1)];
      if (pin && pin->Stub->NetNumber == 0) RefFlood(*B.OuterBoard, pin->Stub, v);
    }
  }
}

// A board is numbered before its macros, and the shared counter keeps numbers unique across
// boards. Inner segments already reached from outside are nonzero and get no new number.
void RefNumber(TPlatine& B, int& counter) {
  for (TSegment* s : B.SegmentList)
    if (s->NetNumber == 0) RefFlood(B, s, ++counter);
  for (MacroBlock* m : B.MacroList) RefNumber(*m->InnerBoard(), counter);
}

// Zero means "not yet numbered"; without this reset RefNumber would skip the segments and the
// comparison would match the preparation with itself.
void ResetNets(TPlatine& B) {
  for (TSegment* s : B.SegmentList) s->NetNumber = 0;
  for (MacroBlock* m : B.MacroList) ResetNets(*m->InnerBoard());
}

void Snapshot(TPlatine& B, std::vector<int>& nets) {
  for (TSegment* s : B.SegmentList) nets.push_back(s->NetNumber);
  for (MacroBlock* m : B.MacroList) Snapshot(*m->InnerBoard(), nets);
}

struct Generator {
  std::mt19937 rng;
  int hubs = 0;  // > 0: most wires start at one of the first `hubs` points, so many meet there
  explicit Generator(unsigned seed, int hubPoints = 0) : rng(seed), hubs(hubPoints) {}
  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  std::vector<TPoint> Points(TPlatine& b) {
    std::vector<TPoint> pts;
    for (TBauteil* item : b.Items)
      if (auto* s = dynamic_cast<TSegment*>(item)) {
        pts.push_back(s->StartPoint());
        pts.push_back(s->EndPoint());
      }
    return pts;
  }

  void Fill(TPlatine& b, int depth, int maxPin) {
    int blocks = Uniform(3, 8);
    for (int i = 0; i < blocks; ++i) {
      int x = 60 + 20 * Uniform(0, 40), y = 40 + 40 * Uniform(0, 20);
      int kind = Uniform(0, 9);
      // On the main board maxPin is 0, so kinds 6 to 9 all become macros; at depth 2 kinds 8 and 9
      // place nothing, which ends the recursion.
      if (kind < 6) {
        Place(b, new TScriptBlock(Uniform(0, 3), Uniform(0, 3)), x, y);
      } else if (kind < 8 && maxPin > 0) {
        PlaceConnector(b, Uniform(0, maxPin + 1), x, y);  // 0 and maxPin + 1 stand for nothing
      } else if (depth < 2) {
        auto* m = PlaceMacro(b, Uniform(1, 3), Uniform(1, 3), x, y);
        Fill(m->Inner(), depth + 1, m->InputCount + m->OutputCount);
      }
    }
    // Macros get connectors for most of their pins, some twice.
    int wires = hubs > 0 ? Uniform(10, 40) : Uniform(4, 14);
    for (int i = 0; i < wires; ++i) {
      // Collected anew for each wire, so later wires can attach to the ends of earlier ones.
      std::vector<TPoint> pts = Points(b);
      if (pts.size() < 2) break;
      TPoint a = pts[(size_t)Uniform(0, (int)pts.size() - 1)];
      if (hubs > 0 && Uniform(0, 3) > 0)
        a = pts[(size_t)Uniform(0, std::min(hubs, (int)pts.size()) - 1)];
      TPoint c = pts[(size_t)Uniform(0, (int)pts.size() - 1)];
      // One wire in five runs level for up to 100 units either way and may end at a free point or
      // where it began.
      if (Uniform(0, 4) == 0) c = TPoint{a.X + 20 * Uniform(-5, 5), a.Y};
      Wire(b, a, c);
    }
  }
};

}  // namespace

class NetReference : public ::testing::TestWithParam<int> {};

// Plain random wiring, and wiring where many segments meet at a few points.
TEST_P(NetReference, RandomBoardsBindLikeTheSpecifiedAlgorithm) {
  int checkedInputs = 0, crossings = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Generator g(seed, GetParam());
    TPlatine main;
    g.Fill(main, 0, 0);
    main.PrepareSimulation();
    std::vector<int> fast;
    Snapshot(main, fast);
    std::vector<TIOBauteil*> blocks;
    main.CollectBlocks(blocks);
    std::map<TBauteilPin*, TBauteilPin*> bound;
    std::map<TBauteilPin*, std::vector<TBauteilPin*>> wired;
    for (TIOBauteil* b : blocks) {
      for (auto& in : b->Inputs) bound[&in] = in.SourcePin;
      for (auto& out : b->Outputs) wired[&out] = out.WiredOutputs;
    }

    ResetNets(main);
    int counter = 0;
    RefNumber(main, counter);
    std::vector<int> ref;
    Snapshot(main, ref);
    // Stops the test on a mismatch, since the checks below look pins up by these numbers.
    ASSERT_EQ(fast, ref);
    for (TIOBauteil* b : blocks) {
      for (auto& in : b->Inputs) {
        // Bound to an output on another board: the net crossed a macro border.
        if (in.SourcePin && in.SourcePin->Stub->Board != in.Stub->Board) ++crossings;
        EXPECT_EQ(bound[&in], main.FindNetDriver(in.Stub->NetNumber));
        ++checkedInputs;
      }
      // The expected group includes the output itself and follows block order, which the vector
      // comparison also checks.
      for (auto& out : b->Outputs) {
        std::vector<TBauteilPin*> expect;
        for (TIOBauteil* o : blocks)
          for (auto& s : o->Outputs)
            if (s.Stub->NetNumber == out.Stub->NetNumber) expect.push_back(&s);
        EXPECT_EQ(wired[&out], expect);
      }
    }
  }
  // Totals over all seeds, so the test cannot pass on boards with hardly any inputs or border
  // crossings.
  EXPECT_GT(checkedInputs, 1000);
  EXPECT_GT(crossings, 50);
}

// With 2, three wires in four start at an end of the board's first segment.
INSTANTIATE_TEST_SUITE_P(Wiring, NetReference, ::testing::Values(0, 2));
