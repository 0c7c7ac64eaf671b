// Wire normalisation of big boards.
//
//   BM_NormalizeAll/N        NormalizeAll of a board of N wire segments as a file holds them
//                            unmerged: rows drawn in short collinear pieces (which merge) and
//                            columns ending on the rows (which split them); items = segments
//   BM_ReadAndNormalize/N    reading the same board's circuit stream and normalising it, as
//                            opening a project does; items = segments
#include <benchmark/benchmark.h>

#include "core/CircuitStream.h"
#include "core/ClassRegistry.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Wiring.h"

namespace {

// Rows of 20-unit pieces, every tenth piece end also the top of a short column.
void Fill(TPlatine& board, int segments) {
  int perRow = 100;
  int rows = std::max(1, segments / (perRow + perRow / 10));
  int made = 0;
  for (int r = 0; r < rows && made < segments; ++r) {
    int y = 100 + r * 80;
    for (int i = 0; i < perRow && made < segments; ++i, ++made)
      board.AddSegment({100 + i * 40, y}, {140 + i * 40, y});
    for (int i = 5; i < perRow && made < segments; i += 10, ++made)
      board.AddSegment({120 + i * 40, y}, {120 + i * 40, y + 40});
  }
  while (made < segments) {
    board.AddSegment({100, 19000 - made % 100 * 20}, {140, 19000 - made % 100 * 20});
    ++made;
  }
}

void BM_NormalizeAll(benchmark::State& state) {
  int n = (int)state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    auto board = std::make_unique<TPlatine>();
    Fill(*board, n);
    state.ResumeTiming();
    NormalizeAll(*board);
    benchmark::DoNotOptimize(board->Items.size());
    state.PauseTiming();
    board.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NormalizeAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadAndNormalize(benchmark::State& state) {
  RegisterCoreClasses();
  int n = (int)state.range(0);
  TMemoryStream stream;
  {
    TPlatine board;
    Fill(board, n);
    TWriter w(stream, kClipboardBufferSize);
    board.SaveCircuit(stream, w, false);
  }
  for (auto _ : state) {
    auto board = std::make_unique<TPlatine>();
    stream.Seek(0);
    TReader r(stream, kClipboardBufferSize);
    board->LoadCircuit(stream, r, kCircuitFileVersion);
    NormalizeAll(*board);
    benchmark::DoNotOptimize(board->Items.size());
    state.PauseTiming();
    board.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReadAndNormalize)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
