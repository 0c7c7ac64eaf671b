// Project files and the simulation driver.
//
//   BM_SaveProject/N     writing the project of the N-gate benchmark netlist (N two-input gates,
//                        N/10 flip-flops, wires) to a file; items = blocks
//   BM_OpenProject/N     reading it back into an emptied project; items = blocks
//   BM_FastModeSteps/N   the simulation driver in fast mode (17-step slices from a zero-delay
//                        timer, back to the event loop after each); items = steps, so items/s is
//                        the step rate the program shows. N = 0 is an empty project.
#include <filesystem>

#include "app/HeadlessProject.h"
#include "bench/FastModeBench.h"
#include "core/Schaltung.h"
#include "tests/blocks/logic/GateNetlist.h"

namespace {

using fastbench::TempFolder;

int BlockCount(const TPlatine& board) {
  int n = 0;
  for (TBauteil* i : board.Items) n += dynamic_cast<TIOBauteil*>(i) != nullptr;
  return n;
}

void BM_SaveProject(benchmark::State& state) {
  HeadlessProject p;
  netlist::Build(p.Board, netlist::Generate((int)state.range(0)));
  std::string file = TempFolder() + "/save.prj";
  for (auto _ : state)
    if (!p.Save(file)) state.SkipWithError(p.Error.c_str());
  state.SetItemsProcessed(state.iterations() * BlockCount(p.Board));
  state.counters["bytes"] = (double)std::filesystem::file_size(file);
}
BENCHMARK(BM_SaveProject)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenProject(benchmark::State& state) {
  std::string file = TempFolder() + "/open.prj";
  int blocks = 0;
  {
    HeadlessProject p;
    netlist::Build(p.Board, netlist::Generate((int)state.range(0)));
    blocks = BlockCount(p.Board);
    p.Save(file);
  }
  HeadlessProject p;
  for (auto _ : state) {
    state.PauseTiming();
    p.Session.NewProject();
    state.ResumeTiming();
    if (!p.Open(file)) state.SkipWithError(p.Error.c_str());
  }
  if (BlockCount(p.Board) != blocks) state.SkipWithError("blocks lost on the way");
  state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(BM_OpenProject)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FastModeSteps(benchmark::State& state) {
  TempFolder();
  TPlatine board;
  if (state.range(0) > 0) netlist::Build(board, netlist::Generate((int)state.range(0)));
  fastbench::RunFastModeSteps(state, board);
  state.counters["shown_rate"] = StepRate;
}
BENCHMARK(BM_FastModeSteps)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return fastbench::Main(argc, argv); }
