// Project files and the simulation driver.
//
//   BM_SaveProject/N     writing the project of the N-gate benchmark netlist (N two-input gates,
//                        N/10 flip-flops, wires) to a file; items = blocks
//   BM_OpenProject/N     reading it back into an emptied project; items = blocks
//   BM_TidyOpenedProject/N  the tidying of the wiring that opening a project in the program runs,
//                        on that board as read (slanted wires from output to input tips);
//                        items = blocks
//   BM_EmptyProject/N    emptying a project of N inverters with their wires, as closing, File >
//                        New and opening another project do; items = blocks
//   BM_FastModeSteps/N   the simulation driver in fast mode (slices of 17-step blocks from a zero-delay
//                        timer, back to the event loop after each); items = steps, so items/s is
//                        the step rate the program shows. N = 0 is an empty project.
#include <filesystem>

#include "app/HeadlessProject.h"
#include "bench/FastModeBench.h"
#include "blocks/logic/BT_Gates.h"
#include "core/Schaltung.h"
#include "core/Wiring.h"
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

void BM_TidyOpenedProject(benchmark::State& state) {
  std::string file = TempFolder() + "/tidy.prj";
  {
    HeadlessProject p;
    netlist::Build(p.Board, netlist::Generate((int)state.range(0)));
    p.Save(file);
  }
  HeadlessProject p;
  int blocks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    p.Session.NewProject();
    if (!p.Open(file)) state.SkipWithError(p.Error.c_str());
    blocks = BlockCount(p.Board);
    state.ResumeTiming();
    NormalizeAll(p.Board);
  }
  state.SetItemsProcessed(state.iterations() * blocks);
}
BENCHMARK(BM_TidyOpenedProject)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EmptyProject(benchmark::State& state) {
  const int n = (int)state.range(0);
  HeadlessProject p;
  for (auto _ : state) {
    state.PauseTiming();
    TBauteilPin* previous = nullptr;
    for (int i = 0; i < n; ++i) {
      auto* inv = new TBTInverter;
      inv->MoveBy(100 + i % 90 * 220 - inv->X, 100 + i / 90 * 240 - inv->Y);
      p.Board.AddItem(inv);
      p.Board.CreatePinStubs(*inv);
      if (previous)
        p.Board.AddSegment({previous->X, previous->Y}, {inv->Inputs[0].X, inv->Inputs[0].Y});
      previous = &inv->Outputs[0];
    }
    p.Board.RenumberClass(typeid(TBTInverter));
    state.ResumeTiming();
    p.Session.NewProject();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_EmptyProject)->Arg(10000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FastModeSteps(benchmark::State& state) {
  TempFolder();
  TPlatine board;
  if (state.range(0) > 0) netlist::Build(board, netlist::Generate((int)state.range(0)));
  fastbench::RunFastModeSteps(state, board);
  state.counters["shown_rate"] = RunState().StepRate;
}
BENCHMARK(BM_FastModeSteps)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return fastbench::Main(argc, argv); }
