// What the display elements cost the simulation in fast mode.
//
//   BM_Displays/0   a board whose one ramp drives 200 numeric displays, no panel on the screen
//   BM_Displays/1   the same board with its 200 display views shown (offscreen platform)
//                   items = simulation steps; one iteration = one fast-mode slice of 17 steps
//                   followed by one turn of the event loop (where the views paint)
//
//   bench_displays --check   runs both for two seconds each and prints the two step rates and
//                            the share of the rate the displays take; exits 1 when the panel
//                            costs more than half of the rate
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "blocks/panel/BT_NumDisplay.h"
#include "core/GrundBT.h"
#include "panel/displays/FP_NumDisplay.h"
#include "panel/displays/ui/DisplayViews.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "tests/support/BoardRig.h"
#include "services/ui/EventDispatcher.h"

namespace {

constexpr int kDisplays = 200;
constexpr int kStepsPerSlice = 17;

// A value that changes in every step, so every display has a new last digit every step.
class TRamp : public TGrundBT {
public:
  TRamp() { SetOutputCount(1); }
  Extended Value = 0;
  void Calculate() override {
    Value += 0.01L;
    if (Value > 999) Value = 0;
    SetAnalogOutput(0, Value);
  }
};

class DisplayBoard : public BoardRig {
public:
  explicit DisplayBoard(bool shown) {
    auto& ramp = Add<TRamp>();
    for (int i = 0; i < kDisplays; ++i) {
      auto& block = Add<TBTNumDisplay>();
      auto e = std::make_unique<TNumDisplay>();
      e->SetBounds((i % 10) * 164, (i / 10) * 36, 160, 32);
      block.SetElement(e.get());
      e->Block = &block;
      Wire(ramp, 0, block, 0);
      elements_.push_back(std::move(e));
    }
    if (shown) {
      host_ = std::make_unique<QWidget>();
      host_->resize(1640, 720);
      for (auto& e : elements_) CreateControlView(*e, host_.get());
      host_->show();
      QApplication::processEvents();
    }
    Start();
  }
  ~DisplayBoard() {
    Stop();
    host_.reset();
    for (auto& e : elements_) e->Block = nullptr;
    for (TBauteil* item : Board.Items)
      if (auto* b = dynamic_cast<TIOBauteil*>(item)) b->SetElement(nullptr);
  }
  // One fast-mode slice and the event-loop turn after it.
  void Slice() {
    for (int i = 0; i < kStepsPerSlice; ++i) Board.SimStep();
    QApplication::processEvents();
  }

private:
  std::vector<std::unique_ptr<TNumDisplay>> elements_;
  std::unique_ptr<QWidget> host_;
};

void BM_Displays(benchmark::State& state) {
  DisplayBoard board(state.range(0) != 0);
  for (auto _ : state) board.Slice();
  state.SetItemsProcessed(state.iterations() * kStepsPerSlice);
}
BENCHMARK(BM_Displays)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

double MeasureStepRate(bool shown, double seconds) {
  DisplayBoard board(shown);
  using clock = std::chrono::steady_clock;
  auto t0 = clock::now();
  long steps = 0;
  while (std::chrono::duration<double>(clock::now() - t0).count() < seconds) {
    board.Slice();
    steps += kStepsPerSlice;
  }
  return steps / std::chrono::duration<double>(clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  std::unique_ptr<QApplication> app(MakeApplication(argc, argv));
  RegisterDisplayViews();
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) {
    double none = MeasureStepRate(false, 2.0), shown = MeasureStepRate(true, 2.0);
    double share = 1.0 - shown / none;
    std::printf(
        "200 displays, fast mode: %.0f steps/s without panel, %.0f steps/s with the panel "
        "shown; the displays take %.1f %% of the rate\n",
        none, shown, share * 100);
    return share <= 0.5 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
