// Nets, bindings, wired outputs and the step, through real boards.
#include <gtest/gtest.h>

#include <stdexcept>

#include "TestBlocks.h"
#include "core/BT_Textlabel.h"

namespace {

struct Board : testing::Test {
  TPlatine board;
};

}  // namespace

TEST_F(Board, OutputToTwoInputs) {
  auto* src = Place(board, new TConstBlock(true), 100, 100);
  auto* p1 = Place(board, new TProbeBlock(), 600, 100);
  auto* p2 = Place(board, new TProbeBlock(), 600, 400);
  Wire(board, OutTip(*src, 0), InTip(*p1, 0));
  Wire(board, InTip(*p1, 0), InTip(*p2, 0));
  board.PrepareSimulation();
  EXPECT_EQ(p1->Inputs[0].SourcePin, &src->Outputs[0]);
  EXPECT_EQ(p2->Inputs[0].SourcePin, &src->Outputs[0]);
  ASSERT_EQ(src->Outputs[0].WiredOutputs.size(), 1u);
  EXPECT_EQ(src->Outputs[0].WiredOutputs[0], &src->Outputs[0]);
  board.SimStep();
  EXPECT_EQ(p2->Seen, std::vector<long double>{5.0L});
}

TEST_F(Board, TwoOutputsOnOneNetCombineAndBindToTheFirstInItemOrder) {
  auto* reader = Place(board, new TProbeBlock(), 900, 100);  // first item: reads before writers
  auto* a = Place(board, new TScriptBlock(1), 100, 100);
  auto* b = Place(board, new TScriptBlock(1), 100, 400);
  Wire(board, OutTip(*b, 0), OutTip(*a, 0));
  Wire(board, OutTip(*a, 0), InTip(*reader, 0));
  board.PrepareSimulation();
  // Collection order: reader, a, b: a is the first output.
  EXPECT_EQ(reader->Inputs[0].SourcePin, &a->Outputs[0]);
  std::vector<TBauteilPin*> both = {&a->Outputs[0], &b->Outputs[0]};
  EXPECT_EQ(a->Outputs[0].WiredOutputs, both);
  EXPECT_EQ(b->Outputs[0].WiredOutputs, both);

  // Wired OR: one high makes the net high; both low makes it low.
  a->Script = [](TScriptBlock& s, int) { s.SetDigitalOutput(0, true); };
  b->Script = [](TScriptBlock& s, int) { s.SetDigitalOutput(0, false); };
  board.SimStep();
  EXPECT_EQ(a->Outputs[0].Value, 5.0L);
  EXPECT_EQ(b->Outputs[0].Value, 5.0L);
  a->Script = [](TScriptBlock& s, int) { s.SetDigitalOutput(0, false); };
  board.SimStep();
  EXPECT_EQ(b->Outputs[0].Value, 0.0L);
  // Wired sum.
  a->Script = [](TScriptBlock& s, int) { s.SetAnalogOutput(0, 1.5L); };
  b->Script = [](TScriptBlock& s, int) { s.SetAnalogOutput(0, 2.0L); };
  board.SimStep();
  EXPECT_EQ(a->Outputs[0].Value, 3.5L);
  board.SimStep();
  EXPECT_EQ(reader->Seen, std::vector<long double>{3.5L});
}

TEST_F(Board, WireOfInputsOnlyAndLoneStubsReadOpen) {
  auto* p1 = Place(board, new TProbeBlock(), 600, 100);
  auto* p2 = Place(board, new TProbeBlock(2), 600, 400);
  Wire(board, InTip(*p1, 0), InTip(*p2, 0));
  board.PrepareSimulation();
  EXPECT_EQ(p1->Inputs[0].SourcePin, nullptr);
  EXPECT_EQ(p2->Inputs[1].SourcePin, nullptr);  // stub touching nothing
  EXPECT_NE(p2->Inputs[1].Stub->NetNumber, p2->Inputs[0].Stub->NetNumber);
  EXPECT_TRUE(p1->GetDigitalInput(0));
  // Without a driver a wire shows high.
  board.ShowWireStates = 1;
  board.RefreshWireStates();
  for (TSegment* s : board.SegmentList) EXPECT_EQ(s->LastHigh, 1);
}

TEST_F(Board, SegmentEndOnTheMiddleOfAnotherDoesNotConnect) {
  auto* src = Place(board, new TConstBlock(true), 100, 100);
  auto* p = Place(board, new TProbeBlock(), 600, 300);
  TPoint o = OutTip(*src, 0);
  board.AddSegment(o, {o.X + 200, o.Y});
  // A wire from the middle of the first down to the probe's input row.
  board.AddSegment({o.X + 100, o.Y}, {o.X + 100, InTip(*p, 0).Y});
  board.AddSegment({o.X + 100, InTip(*p, 0).Y}, InTip(*p, 0));
  board.PrepareSimulation();
  EXPECT_EQ(p->Inputs[0].SourcePin, nullptr);
}

TEST_F(Board, NetNumbersAreUniqueAndFollowItemOrder) {
  auto* a = Place(board, new TConstBlock(true), 100, 100);
  auto* p = Place(board, new TProbeBlock(), 600, 100);
  Wire(board, OutTip(*a, 0), InTip(*p, 0));
  board.PrepareSimulation();
  // Items: a's stub, p's stub, the wire. a's stub is numbered first and floods the wire and p.
  EXPECT_EQ(a->Outputs[0].Stub->NetNumber, 1);
  EXPECT_EQ(p->Inputs[0].Stub->NetNumber, 1);
  EXPECT_EQ(board.LastSegment->NetNumber, 1);
  EXPECT_EQ(board.LastSegment->DriverPin, &a->Outputs[0]);
  EXPECT_EQ(board.FindNetDriver(1), &a->Outputs[0]);
  EXPECT_EQ(board.FindNetDriver(2), nullptr);
}

TEST_F(Board, StepOrderDecidesFeedback) {
  // A ring of two buffers and a constant: values travel one block per position in item order.
  auto* k = Place(board, new TConstBlock(true), 100, 100);
  auto* b1 = Place(board, new TBufferBlock(), 400, 100);
  auto* b2 = Place(board, new TBufferBlock(), 700, 100);
  Wire(board, OutTip(*k, 0), InTip(*b1, 0));
  Wire(board, OutTip(*b1, 0), InTip(*b2, 0));
  board.PrepareSimulation();
  board.SimStep();
  // Same step: later blocks see what earlier ones wrote.
  EXPECT_EQ(b2->Outputs[0].Value, 5.0L);

  // Reversed order: every block sees the value of the one before it from the previous step.
  TPlatine rev;
  auto* r2 = Place(rev, new TBufferBlock(), 700, 100);
  auto* r1 = Place(rev, new TBufferBlock(), 400, 100);
  auto* rk = Place(rev, new TConstBlock(true), 100, 100);
  Wire(rev, OutTip(*rk, 0), InTip(*r1, 0));
  Wire(rev, OutTip(*r1, 0), InTip(*r2, 0));
  rev.PrepareSimulation();
  rev.SimStep();
  EXPECT_EQ(r1->Outputs[0].Value, 0.0L);
  rev.SimStep();
  EXPECT_EQ(r1->Outputs[0].Value, 5.0L);
  EXPECT_EQ(r2->Outputs[0].Value, 0.0L);
  rev.SimStep();
  EXPECT_EQ(r2->Outputs[0].Value, 5.0L);
}

TEST_F(Board, StartStopSkipAndCounter) {
  auto* a = Place(board, new TScriptBlock(1), 100, 100);
  auto* b = Place(board, new TScriptBlock(1), 100, 400);
  b->SkipCalculate = 1;
  board.PrepareSimulation();
  EXPECT_EQ(a->Prepares, 1);
  EXPECT_EQ(a->Starts, 1);
  board.SimStep();
  board.SimStep();
  EXPECT_EQ(a->Calls, 2);
  EXPECT_EQ(b->Calls, 0);
  EXPECT_EQ(board.StepCounter, 2);
  board.StopSimulation();
  EXPECT_EQ(a->Stops, 1);
}

TEST_F(Board, StepsNestAndEditsDuringAStepAreRefused) {
  auto* waiter = Place(board, new TScriptBlock(1), 100, 100);
  auto* counter = Place(board, new TScriptBlock(1), 100, 400);
  int depthSeen = 0;
  waiter->Script = [&](TScriptBlock& s, int call) {
    // A busy-waiting device runs the root step from inside its Calculate.
    if (call == 1) {
      s.Board->RootBoard->SimStep();
      depthSeen = s.Board->StepDepth();
      EXPECT_THROW(s.Board->DeleteItem(counter), std::logic_error);
      EXPECT_THROW(s.Board->PrepareSimulation(), std::logic_error);
    }
  };
  board.PrepareSimulation();
  board.SimStep();
  EXPECT_EQ(depthSeen, 1);
  EXPECT_EQ(waiter->Calls, 2);
  EXPECT_EQ(counter->Calls, 2);  // inner step and the rest of the outer one
  EXPECT_EQ(board.StepCounter, 2);
  EXPECT_EQ(board.StepDepth(), 0);
  EXPECT_EQ(board.IndexOf(counter) >= 0, true);
}

TEST_F(Board, EditsMakeThePreparationStale) {
  auto* src = Place(board, new TScriptBlock(1), 100, 100);
  auto* p = Place(board, new TProbeBlock(), 600, 100);
  Wire(board, OutTip(*src, 0), InTip(*p, 0));
  board.PrepareSimulation();
  ASSERT_TRUE(board.IsPrepared());
  src->SetOutputCount(2);  // old output pins are gone
  EXPECT_FALSE(board.IsPrepared());
  EXPECT_EQ(p->Inputs[0].SourcePin, nullptr);
  board.SimStep();  // nothing runs, nothing reads freed pins
  EXPECT_EQ(p->Seen.size(), 0u);
  board.PrepareSimulation();
  board.DeleteItem(src);
  EXPECT_FALSE(board.IsPrepared());
  EXPECT_EQ(p->Inputs[0].SourcePin, nullptr);
  // Deleting a block removes its stubs too.
  int stubs = 0;
  for (TBauteil* item : board.Items)
    if (auto* s = dynamic_cast<TSegment*>(item); s && s->IsPinStub()) ++stubs;
  EXPECT_EQ(stubs, 1);
}

TEST_F(Board, DisplayTickAndLiveStateThrottle) {
  struct Observer : BoardObserver {
    bool IsVisible(const TPlatine&) const override { return true; }
    void RepaintObject(TPlatine&, TBauteil&) override { ++repaints; }
    int repaints = 0;
  } obs;
  board.Observer = &obs;
  auto* src = Place(board, new TScriptBlock(1), 100, 100);
  auto* p = Place(board, new TProbeBlock(), 600, 100);
  Wire(board, OutTip(*src, 0), InTip(*p, 0));
  src->WantsTimerTick = 1;
  src->Script = [](TScriptBlock& s, int call) { s.SetDigitalOutput(0, call % 2 == 1); };
  board.ShowWireStates = 1;
  board.PrepareSimulation();
  ASSERT_EQ(board.TickList.size(), 1u);
  // StepRate 1000: wire colours every 1000 div 57 = 17th step.
  RunState().StepRate = 1000;
  int changes = 0;
  for (int i = 1; i <= 34; ++i) {
    obs.repaints = 0;
    board.SimStep();
    if (obs.repaints) {
      ++changes;
      EXPECT_EQ(board.StepCounter % 17, 0) << i;
    }
  }
  EXPECT_EQ(changes, 2);     // steps 17 (high) and 34 (low)
  RunState().StepRate = 60;  // at 60 or below only the display tick refreshes
  obs.repaints = 0;
  board.SimStep();
  EXPECT_EQ(obs.repaints, 0);
  board.DisplayTick();
  EXPECT_GT(obs.repaints, 0);
  RunState().StepRate = 0;
  board.Observer = nullptr;
}

namespace {
class TTicker : public TScriptBlock {
public:
  int Ticks = 0;
  void TimerTick() override { ++Ticks; }
};
class TFailingStart : public TScriptBlock {
public:
  void SimStart() override { throw std::runtime_error("device missing"); }
};
}  // namespace

TEST_F(Board, AFailedPreparationLeavesNoListsBehind) {
  struct Progress : ProgressSink {
    bool open = false;
    void Show() override { open = true; }
    void Close() override { open = false; }
  } progress;
  board.Progress = &progress;
  auto* ticker = Place(board, new TTicker, 100, 100);
  ticker->WantsTimerTick = 1;
  auto* p = Place(board, new TProbeBlock(), 600, 100);
  Wire(board, OutTip(*ticker, 0), InTip(*p, 0));
  Place(board, new TFailingStart, 100, 400);
  EXPECT_THROW(board.PrepareSimulation(), std::runtime_error);
  EXPECT_FALSE(progress.open);
  EXPECT_FALSE(board.IsPrepared());
  EXPECT_TRUE(board.EvalList.empty());
  EXPECT_TRUE(board.TickList.empty());
  EXPECT_TRUE(board.SegmentList.empty());
  EXPECT_EQ(p->Inputs[0].SourcePin, nullptr);
  // An edit after the failure, then the main window's timers: nothing walks the freed block.
  board.DeleteItem(ticker);
  board.DisplayTick();
  board.SimStep();
  EXPECT_EQ(p->Seen.size(), 0u);
  board.Progress = nullptr;
}

TEST(ItemKinds, AgreeWithTheClassOfEveryItem) {
  // The board walks its items by their kind instead of dynamic_cast: the kind must tell exactly
  // what the cast would.
  TPlatine board;
  std::vector<std::unique_ptr<TBauteil>> items;
  items.emplace_back(new TBauteil);
  items.emplace_back(new TIOBauteil);
  items.emplace_back(new TGrundBT);
  items.emplace_back(new TScriptBlock(1, 1));
  items.emplace_back(new TSegment);
  items.emplace_back(new TSegment(0, 0, 20, 0));
  items.emplace_back(new TBTPin);
  items.emplace_back(new TText);
  items.emplace_back(new TTestMacro(board, 1, 1));
  board.Items.clear();  // the macro stays owned here
  for (const auto& item : items) {
    SCOPED_TRACE(std::string(item->ClassName()));
    using K = TBauteil::TItemKind;
    K kind = item->ItemKind();
    EXPECT_EQ(item->IsBlockItem(), dynamic_cast<TIOBauteil*>(item.get()) != nullptr);
    EXPECT_EQ(kind == K::Macro, dynamic_cast<MacroBlock*>(item.get()) != nullptr);
    EXPECT_EQ(kind == K::Connector, dynamic_cast<TBTPin*>(item.get()) != nullptr);
    EXPECT_EQ(kind == K::Segment, dynamic_cast<TSegment*>(item.get()) != nullptr);
  }
}
