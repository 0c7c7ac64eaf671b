// Speed of the control blocks in the simulation step, on the manual time source (1 ms per step).
//
//   BM_ControlLoops   1,000 blocks: 100 loops, each a PID (filter on), PI, PD and P controller,
//                     PT1, PT2 and DT1 elements, an integrator, a differentiator (filter on) and a
//                     signal generator as the setpoint; half of the sampled blocks on a 1 ms
//                     period, half on "Max"; items = block evaluations.
#include <benchmark/benchmark.h>

#include "blocks/analog/BT_Controllers.h"
#include "blocks/analog/BT_Generators.h"
#include "blocks/analog/BT_Transfer.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "platform/TimeSource.h"

namespace {

constexpr int kLoops = 100;

void Wire(TPlatine& board, TBauteilPin& from, TBauteilPin& to) {
  board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
  from.Connected = to.Connected = 1;
}

int BuildLoops(TPlatine& board) {
  int placed = 0;
  auto place = [&](auto* b) {
    b->MoveBy(100 + (placed % 40) * 480 - b->X, 100 + (placed / 40) * 560 - b->Y);
    ++placed;
    board.AddItem(b);
    board.CreatePinStubs(*b);
    return b;
  };
  for (int l = 0; l < kLoops; ++l) {
    const int period = l % 2 ? 1 : 0;  // 1 ms or "Max"
    auto* sg = place(new TBTFktGenerator);
    auto* pid = place(new TBT_PID_Regler);
    auto* pi = place(new TBT_PI_Regler);
    auto* pd = place(new TBT_PD_Regler);
    auto* p = place(new TBT_P_Regler);
    auto* pt1 = place(new TBTPT1);
    auto* pt2 = place(new TBTPT2);
    auto* dt1 = place(new TBTDT1);
    auto* in = place(new TBTIntegrierer);
    auto* dif = place(new TBTDifferenzierer);
    for (TSampledBlock* s :
         std::initializer_list<TSampledBlock*>{pid, pi, pd, pt1, pt2, dt1, in, dif})
      s->SetSamplePeriodIndex(period);
    pid->GetFilter().Enabled = true;
    dif->GetFilter().Enabled = true;
    // Setpoint into every controller, the plant's output back as actual value.
    for (TIOBauteil* c : std::initializer_list<TIOBauteil*>{pid, pi, pd, p}) {
      Wire(board, sg->Outputs[4], c->Inputs[0]);
      Wire(board, pt1->Outputs[0], c->Inputs[1]);
    }
    Wire(board, pid->Outputs[0], pt1->Inputs[0]);
    Wire(board, pi->Outputs[0], pt2->Inputs[0]);
    Wire(board, pd->Outputs[0], dt1->Inputs[0]);
    Wire(board, p->Outputs[0], in->Inputs[0]);
    Wire(board, pt2->Outputs[0], dif->Inputs[0]);
  }
  return placed;
}

void BM_ControlLoops(benchmark::State& state) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TPlatine board;
  int blocks = BuildLoops(board);
  board.PrepareSimulation();
  for (auto _ : state) {
    clock.AdvanceMs(1);
    board.SimStep();
  }
  state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(BM_ControlLoops);

}  // namespace

BENCHMARK_MAIN();
