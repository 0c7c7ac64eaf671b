// Speed of analog blocks in the simulation step.
//
//   BM_AnalogChains   11,000 blocks: 1,000 chains of a random source and ten blocks fed by it
//                     (fixed value, offset, gain, adder, multiplier, limiter, math "sin",
//                     polynomial, A/D and D/A converter); items = block evaluations.
//   BM_FormulaBlocks  1,000 formula blocks "E0*SIN(E1)+2" on one random source, which changes
//                     every fifth step (the other steps find the text unchanged); items = block
//                     evaluations.
#include <benchmark/benchmark.h>

#include "blocks/analog/BT_Arithmetic.h"
#include "blocks/analog/BT_Converters.h"
#include "blocks/analog/BT_Formel.h"
#include "blocks/analog/BT_SignalShaping.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "platform/TimeSource.h"

namespace {

void Wire(TPlatine& board, TBauteilPin& from, TBauteilPin& to) {
  board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
  from.Connected = to.Connected = 1;
}

struct Placer {
  TPlatine& board;
  int placed = 0;
  template <class T>
  T* Put(T* b) {
    b->MoveBy(100 + (placed % 60) * 300 - b->X, 100 + (placed / 60) * 400 - b->Y);
    ++placed;
    board.AddItem(b);
    board.CreatePinStubs(*b);
    return b;
  }
};

// Blocks in evaluation order; returns the number of blocks that step.
int BuildChains(TPlatine& board, int chains) {
  Placer p{board};
  int blocks = 0;
  for (int c = 0; c < chains; ++c) {
    auto* rnd = p.Put(new TBTRandom);
    rnd->RangeMax = 10;
    auto* fw = p.Put(new TBTFest);
    fw->Value = 0.5L + c;
    auto* off = p.Put(new TBTOffset);
    off->Offset = -1;
    auto* gain = p.Put(new TBTGain);
    gain->Gain = 0.25;
    auto* add = p.Put(new TBTAdd);
    auto* mul = p.Put(new TBTMul);
    auto* lim = p.Put(new TBTLimiter);
    auto* math = p.Put(new TBTMath);
    auto* poly = p.Put(new TBTPolynom);
    auto* adc = p.Put(new TBTADC);
    auto* dac = p.Put(new TBTDAC);
    Wire(board, rnd->Outputs[0], off->Inputs[0]);
    Wire(board, off->Outputs[0], gain->Inputs[0]);
    Wire(board, gain->Outputs[0], add->Inputs[0]);
    Wire(board, fw->Outputs[0], add->Inputs[1]);
    Wire(board, add->Outputs[0], mul->Inputs[0]);
    Wire(board, rnd->Outputs[0], mul->Inputs[1]);
    Wire(board, mul->Outputs[0], lim->Inputs[1]);
    Wire(board, fw->Outputs[0], lim->Inputs[2]);
    Wire(board, lim->Outputs[2], math->Inputs[0]);
    Wire(board, math->Outputs[0], poly->Inputs[0]);
    Wire(board, math->Outputs[0], poly->Inputs[2]);
    Wire(board, poly->Outputs[0], adc->Inputs[0]);
    for (int i = 0; i < 8; ++i) Wire(board, adc->Outputs[(size_t)(7 - i)], dac->Inputs[(size_t)i]);
    blocks += 11;
  }
  return blocks;
}

void BM_AnalogChains(benchmark::State& state) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TPlatine board;
  const int blocks = BuildChains(board, 1000);
  board.PrepareSimulation();
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_AnalogChains)->Unit(benchmark::kMicrosecond);

void BM_FormulaBlocks(benchmark::State& state) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TPlatine board;
  Placer p{board};
  auto* rnd = p.Put(new TBTRandom);
  rnd->RangeMax = 100;
  constexpr int kFormulas = 1000;
  for (int i = 0; i < kFormulas; ++i) {
    auto* f = p.Put(new TBTFormel);
    f->SetInputCount(2);
    board.CreatePinStubs(*f);
    f->Formula = "E0*SIN(E1)+2";
    Wire(board, rnd->Outputs[0], f->Inputs[0]);
    Wire(board, rnd->Outputs[0], f->Inputs[1]);
  }
  board.PrepareSimulation();
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * kFormulas);
}
BENCHMARK(BM_FormulaBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
