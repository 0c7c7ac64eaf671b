// Speed of logic blocks in the simulation step.
//
//   BM_GatesAndCounters   10,000 blocks: 1,000 4-bit counters on one clock, each feeding a row
//                         of nine gates; items = block evaluations.
//   BM_FamilyBlocks       10,000 blocks drawn in turn from the registers, shift registers,
//                         multiplexers, demultiplexers, bus driver, address decoder, adders,
//                         comparators, decoders, memories, jumps, test points and stop blocks,
//                         fed by 8-bit counters on one clock; items = block evaluations.
//   BM_NetlistStep/N      the gate-level benchmark netlist (N two-input gates, N/10 master-slave
//                         D flip-flops, one clock); items = gate evaluations (N per step).
//   BM_NetlistStepAll/N   the same with every gate evaluated in every step (no gates left out
//                         while the flip-flops hold: the step before that was built)
//   BM_ChangingSources/N/S  N gates behind N/8 level bytes that all change in every step (toggling
//                         blocks through inverters), S = 1 with unchanged gates left out, 0 without:
//                         what the check costs where it never saves; items = gate evaluations
//   BM_NetlistStepSmallCache/N  the netlist step with the code in the pieces of a core with a
//                         512 KiB second-level cache (1 MiB each)
//   BM_NetlistEmit/N      emitting the machine code of that prepared board; items = gates
//   BM_NetlistPrepare/N   preparing that board for a run; items = gates
//
//   bench_logic --steps N [all]  only N steps of the 10,000-gate netlist (for profilers); with
//                           "all" every gate evaluated in every step
//   bench_logic --memory N  resident memory of the N-gate netlist board: built, prepared, and the
//                           peak while preparing (run once per N, a fresh process each); and the
//                           bytes allocated and not freed (built, prepared)
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/logic/LogicClasses.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "bench/ChainBlocks.h"
#include "core/NativeStep.h"
#include "tests/blocks/logic/GateNetlist.h"

namespace {

constexpr int kCounters = 1000;
constexpr int kGatesPerCounter = 9;

void Wire(TPlatine& board, TBauteilPin& from, TBauteilPin& to) {
  board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
  from.Connected = to.Connected = 1;
}

// Blocks in evaluation order: the clock, then per counter the counter and its gates.
int BuildGatesAndCounters(TPlatine& board) {
  int placed = 0;
  auto place = [&](TIOBauteil* b) {
    b->MoveBy(100 + (placed % 100) * 220 - b->X, 100 + (placed / 100) * 280 - b->Y);
    ++placed;
    board.AddItem(b);
    board.CreatePinStubs(*b);
    return b;
  };
  auto* clock = static_cast<TBTInverter*>(place(new TBTInverter));
  Wire(board, clock->Outputs[0], clock->Inputs[0]);
  for (int c = 0; c < kCounters; ++c) {
    auto* counter = static_cast<TBTCNT4*>(place(new TBTCNT4));
    Wire(board, clock->Outputs[0], counter->Inputs[0]);
    TBauteilPin* prev = &counter->Outputs[4];  // Q0
    for (int g = 0; g < kGatesPerCounter; ++g) {
      TIOBauteil* gate;
      switch (g % 4) {
        case 0: gate = new TBTExor; break;
        case 1: gate = new TBTNand; break;
        case 2: gate = new TBTAnd; break;
        default: gate = new TBTOr; break;
      }
      place(gate);
      Wire(board, *prev, gate->Inputs[0]);
      Wire(board, counter->Outputs[(size_t)(1 + g % 4)], gate->Inputs[1]);
      prev = &gate->Outputs[0];
    }
  }
  return placed;
}

void BM_GatesAndCounters(benchmark::State& state) {
  TPlatine board;
  int blocks = BuildGatesAndCounters(board);
  board.PrepareSimulation();
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_GatesAndCounters)->Unit(benchmark::kMicrosecond);

// The classes of the further families, in the order they are placed.
constexpr const char* kFamilyClasses[] = {
    "TBTREG2_T",      "TBTREG4_T",  "TBTREG8_T", "TBTREG16_T", "TBTREG2",       "TBTREG4",
    "TBTREG8",        "TBTREG16",   "TBTSREG",   "TBTSREG8",   "TBTSREG16",     "TBTSREGL",
    "TBTSREGL8",      "TBTSREGL16", "TBTMUX2",   "TBTMUX4",    "TBTMUX8",       "TBTMUX16",
    "TBTDMUX2",       "TBTDMUX4",   "TBTDMUX8",  "TBTDMUX16",  "TBTBustreiber", "TBTAdressdekoder",
    "TBTADD2",        "TBTADD4",    "TBTADD8",   "TBTVGL4",    "TBTVGL8",       "TBTBCDDekoder",
    "TBTSeg7Decoder", "TBTROM",     "TBTRAM",    "TBTJump",    "TBTJumpTarget", "TBTTestpunkt",
    "TBTStop"};
constexpr int kFamilyBlocks = 10000;

int BuildFamilyBoard(TPlatine& board) {
  TCircuitClassRegistry registry;
  RegisterLogicClasses(registry);
  int placed = 0;
  auto place = [&](TIOBauteil* b) {
    b->MoveBy(100 + (placed % 100) * 400 - b->X, 100 + (placed / 100) * 900 - b->Y);
    ++placed;
    board.AddItem(b);
    board.CreatePinStubs(*b);
    return b;
  };
  auto* clock = static_cast<TBTInverter*>(place(new TBTInverter));
  Wire(board, clock->Outputs[0], clock->Inputs[0]);
  TBTCNT8* counter = nullptr;
  const int n = (int)std::size(kFamilyClasses);
  for (int k = 0; placed < kFamilyBlocks; ++k) {
    if (k % n == 0) {
      counter = static_cast<TBTCNT8*>(place(new TBTCNT8));
      Wire(board, clock->Outputs[0], counter->Inputs[0]);
    }
    auto* b = static_cast<TIOBauteil*>(registry.Create(kFamilyClasses[k % n]).release());
    if (b->IsJumpBlock() || b->ClassName() == std::string_view("TBTJumpTarget"))
      b->SetLabel("J" + std::to_string(k / n));
    place(b);
    // Inputs from the counter's Q outputs, so every block sees changing levels.
    for (int i = 0; i < b->InputCount; ++i)
      Wire(board, counter->Outputs[(size_t)(1 + (i + k) % 8)], b->Inputs[(size_t)i]);
  }
  return placed;
}

void BM_FamilyBlocks(benchmark::State& state) {
  TPlatine board;
  int blocks = BuildFamilyBoard(board);
  board.PrepareSimulation();
  RunState().SimRunning = true;
  for (auto _ : state) board.SimStep();
  RunState().SimRunning = false;
  board.StopSimulation();
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["blocks"] = blocks;
}
BENCHMARK(BM_FamilyBlocks)->Unit(benchmark::kMicrosecond);

void BM_NetlistStep(benchmark::State& state) {
  netlist::Netlist net = netlist::Generate((int)state.range(0));
  TPlatine board;
  netlist::Build(board, net);
  board.PrepareSimulation();
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * net.n);
  state.counters["gates"] = net.n;
  state.counters["flip_flops"] = net.r;
}
BENCHMARK(BM_NetlistStep)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_NetlistStepAll(benchmark::State& state) {
  TNativeStep::LeaveOutUnchanged = false;
  netlist::Netlist net = netlist::Generate((int)state.range(0));
  TPlatine board;
  netlist::Build(board, net);
  board.PrepareSimulation();
  TNativeStep::LeaveOutUnchanged = true;
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * net.n);
}
BENCHMARK(BM_NetlistStepAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_NetlistStepSmallCache(benchmark::State& state) {
  netlist::Netlist net = netlist::Generate((int)state.range(0));
  TPlatine board;
  netlist::Build(board, net);
  TNativeStep::PieceBytesOverride = 1024 * 1024;
  board.PrepareSimulation();
  TNativeStep::PieceBytesOverride = 0;
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * net.n);
  state.counters["pieces"] = (double)board.NativeCode().Runs().size();
}
BENCHMARK(BM_NetlistStepSmallCache)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Toggling blocks, an inverter behind each (its level byte a source of the gates), then the
// gates in levels, each reading the level before it and a source or an earlier gate.
void BM_ChangingSources(benchmark::State& state) {
  const int n = (int)state.range(0), sources = n / 8;
  TNativeStep::LeaveOutUnchanged = state.range(1) != 0;
  TPlatine board;
  int placed = 0;
  auto place = [&](TIOBauteil* b) {
    b->MoveBy(100 + (placed % 200) * 220 - b->X, 100 + (placed / 200) * 280 - b->Y);
    ++placed;
    board.AddItem(b);
    board.CreatePinStubs(*b);
    return b;
  };
  std::vector<TBauteilPin*> outs;
  std::vector<TIOBauteil*> heads;
  for (int k = 0; k < sources; ++k) heads.push_back(place(new TToggleHead));
  for (int k = 0; k < sources; ++k) {
    TIOBauteil* inv = place(new TBTInverter);
    Wire(board, heads[(size_t)k]->Outputs[0], inv->Inputs[0]);
    outs.push_back(&inv->Outputs[0]);
  }
  uint32_t seed = 12345;
  auto rnd = [&](size_t m) {
    seed = seed * 1664525u + 1013904223u;
    return (size_t)(seed >> 8) % m;
  };
  for (int g = 0; g < n; ++g) {
    TIOBauteil* gate;
    switch (g % 4) {
      case 0: gate = new TBTExor; break;
      case 1: gate = new TBTNand; break;
      case 2: gate = new TBTAnd; break;
      default: gate = new TBTOr; break;
    }
    place(gate);
    const size_t recent = outs.size() > 64 ? outs.size() - 64 : 0;
    Wire(board, *outs[recent + rnd(outs.size() - recent)], gate->Inputs[0]);
    Wire(board, *outs[rnd(outs.size())], gate->Inputs[1]);
    outs.push_back(&gate->Outputs[0]);
  }
  board.PrepareSimulation();
  TNativeStep::LeaveOutUnchanged = true;
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["left_out_gates"] = (double)board.NativeCode().CheckedGates();
}
BENCHMARK(BM_ChangingSources)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMicrosecond);

// Emitting the machine code of the prepared netlist board; items = gates.
void BM_NetlistEmit(benchmark::State& state) {
  netlist::Netlist net = netlist::Generate((int)state.range(0));
  TPlatine board;
  netlist::Build(board, net);
  board.PrepareSimulation();
  for (auto _ : state) benchmark::DoNotOptimize(board.BuildNativeCode());
  state.SetItemsProcessed(state.iterations() * net.n);
  state.counters["code_bytes"] = (double)board.NativeCode().CodeBytes();
}
BENCHMARK(BM_NetlistEmit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Preparing the netlist board (nets, bindings, evaluation lists, block starts).
void BM_NetlistPrepare(benchmark::State& state) {
  netlist::Netlist net = netlist::Generate((int)state.range(0));
  TPlatine board;
  netlist::Build(board, net);
  for (auto _ : state) board.PrepareSimulation();
  state.SetItemsProcessed(state.iterations() * net.n);
}
BENCHMARK(BM_NetlistPrepare)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// Resident set size now and at its peak, in bytes.
long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}
// Bytes the allocator has handed out and not taken back (what RSS holds besides freed memory the
// allocator keeps for reuse).
long AllocatedBytes() {
  struct mallinfo2 m = mallinfo2();
  return (long)(m.uordblks + m.hblkhd);
}
long PeakResidentBytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss * 1024L;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) {
    const int n = std::atoi(argv[2]);
    netlist::Netlist net = netlist::Generate(n);
    const long base = ResidentBytes(), basePeak = PeakResidentBytes(), baseAlloc = AllocatedBytes();
    TPlatine board;
    netlist::Build(board, net);
    const long built = ResidentBytes(), builtAlloc = AllocatedBytes();
    board.PrepareSimulation();
    board.SimStep();
    const long prepared = ResidentBytes(), peak = PeakResidentBytes(),
               preparedAlloc = AllocatedBytes();
    std::printf(
        "gates %d built %ld prepared %ld peak %ld (bytes above the netlist; peak from %ld); "
        "allocated: built %ld prepared %ld\n",
        n, built - base, prepared - base, peak - base, basePeak - base, builtAlloc - baseAlloc,
        preparedAlloc - baseAlloc);
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--steps") == 0) {
    int steps = std::atoi(argv[2]);
    TNativeStep::LeaveOutUnchanged = argc == 3 || std::strcmp(argv[3], "all") != 0;
    netlist::Netlist net = netlist::Generate(10000);
    TPlatine board;
    netlist::Build(board, net);
    board.PrepareSimulation();
    for (int i = 0; i < steps; ++i) board.SimStep();
    std::cout << steps << " steps of " << net.n << " gates\n";
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
