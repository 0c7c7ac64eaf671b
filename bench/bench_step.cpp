// Speed of the simulation step and of the net preparation on a board of 10,000 blocks.
//
//   bench_step                          Google Benchmark run
//   BM_PrepareStar/N: preparing a board whose N wire segments all end at one point
//   bench_step --steps N                only N steps after preparing (for callgrind:
//     valgrind --tool=callgrind --toggle-collect='TPlatine::SimStep()' bench_step --steps 200
//     then instructions per block-step = Ir / (N * 10000))
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "bench/ChainBlocks.h"

namespace {

constexpr int kChains = 100;
constexpr int kLength = 100;
constexpr int kBlocks = kChains * kLength;

void BM_SimStep(benchmark::State& state) {
  TPlatine board;
  BuildChainBoard(board, kChains, kLength);
  board.PrepareSimulation();
  for (auto _ : state) board.SimStep();
  state.SetItemsProcessed(state.iterations() * kBlocks);  // block evaluations
  state.counters["blocks"] = kBlocks;
}
BENCHMARK(BM_SimStep)->Unit(benchmark::kMicrosecond);

void BM_PrepareSimulation(benchmark::State& state) {
  TPlatine board;
  BuildChainBoard(board, kChains, kLength);
  for (auto _ : state) board.PrepareSimulation();
  state.SetItemsProcessed(state.iterations() * kBlocks);
}
BENCHMARK(BM_PrepareSimulation)->Unit(benchmark::kMillisecond);

// Many wire segments on one point: the whole preparation.
void BM_PrepareStar(benchmark::State& state) {
  TPlatine board;
  BuildStarBoard(board, (int)state.range(0));
  for (auto _ : state) board.PrepareSimulation();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PrepareStar)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_BuildBoard(benchmark::State& state) {
  for (auto _ : state) {
    TPlatine board;
    BuildChainBoard(board, kChains, kLength);
    benchmark::DoNotOptimize(board.Items.data());
  }
}
BENCHMARK(BM_BuildBoard)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--steps") == 0) {
    int steps = std::atoi(argv[2]);
    TPlatine board;
    BuildChainBoard(board, kChains, kLength);
    board.PrepareSimulation();
    for (int i = 0; i < steps; ++i) board.SimStep();
    std::cout << steps << " steps of " << kBlocks << " blocks\n";
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
