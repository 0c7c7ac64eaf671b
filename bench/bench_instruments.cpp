// The oscilloscope and the logic analyser on a fast-mode project.
//
//   BM_FastModeInstruments/N/I   the simulation driver in fast mode on the N-gate benchmark
//                                netlist; I = 1 adds an oscilloscope (free-running, 1 ms/div, both
//                                channels on gate outputs) and a logic analyser (loop trigger,
//                                every step, eight gate outputs), I = 0 is the same project
//                                without them. items = steps, so items/s is the step rate; compare
//                                the two rows of one N.
#include <filesystem>
#include <memory>

#include "blocks/panel/BT_Logikanalyser.h"
#include "blocks/panel/BT_Oszillograph.h"
#include "bench/FastModeBench.h"
#include "core/Schaltung.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/Oszillograph.h"
#include "tests/blocks/logic/GateNetlist.h"

namespace {

using fastbench::TempFolder;

// A wire from an output tip to an input tip; both pins are then connected, as the editor marks
// them.
void Wire(TPlatine& board, TBauteilPin& from, TBauteilPin& to) {
  board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
  from.Connected = 1;
  to.Connected = 1;
}

void BM_FastModeInstruments(benchmark::State& state) {
  TempFolder();
  TPlatine board;
  netlist::Board net = netlist::Build(board, netlist::Generate((int)state.range(0)));
  std::unique_ptr<TFP_Scope> scopeElement;
  std::unique_ptr<TFP_Analyser> analyserElement;
  TBT_Scope* scope = nullptr;
  TBT_Analyser* analyser = nullptr;
  if (state.range(1) && net.gates.size() < 10) state.SkipWithError("the netlist has too few gates");
  if (state.range(1) && net.gates.size() >= 10) {
    scope = new TBT_Scope;
    analyser = new TBT_Analyser;
    int y = 100;
    for (TIOBauteil* b : {static_cast<TIOBauteil*>(scope), static_cast<TIOBauteil*>(analyser)}) {
      b->MoveBy(-4000 - b->X, y - b->Y);
      y += 800;
      board.AddItem(b);
      board.CreatePinStubs(*b);
    }
    scopeElement = std::make_unique<TFP_Scope>();
    analyserElement = std::make_unique<TFP_Analyser>();
    scope->SetElement(scopeElement.get());
    analyser->SetElement(analyserElement.get());
    scope->ScopeForm()->SetTriggerIndex(0);
    scope->ScopeForm()->CB_TimeBase.ItemIndex = 0;
    analyser->AnalyserForm()->SetTriggerIndex(1);
    Wire(board, net.gates[0]->Outputs[0], scope->Inputs[0]);
    Wire(board, net.gates[1]->Outputs[0], scope->Inputs[1]);
    for (int i = 0; i < 8; ++i)
      Wire(board, net.gates[(size_t)(2 + i)]->Outputs[0], analyser->Inputs[(size_t)i]);
  }
  fastbench::RunFastModeSteps(state, board);
  if (scope) {
    state.counters["scope_channels"] =
        scope->ScopeForm()->ChannelAOn + scope->ScopeForm()->ChannelBOn;
    scope->SetElement(nullptr);
    analyser->SetElement(nullptr);
  }
}
BENCHMARK(BM_FastModeInstruments)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return fastbench::Main(argc, argv); }
