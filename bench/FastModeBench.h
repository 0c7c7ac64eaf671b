#pragma once
// What the benchmarks that run a whole project share: a host that shows nothing, a private
// temporary folder, the fast-mode step loop and main().
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/ClassRegistration.h"
#include "app/SimulationDriver.h"
#include "core/Schaltung.h"
#include "services/Globals.h"

namespace fastbench {

class IdleHost : public SimulationHost {
public:
  void BeforeStart() override {}
  void SetStatus(const std::string&) override {}
  void SetBusyCursor(bool) override {}
  void EnterRunMode() override {}
  void RepaintBoard() override {}
  bool PanelAutoSave() const override { return false; }
  void LoadPanelSettings(const std::string&) override {}
  void SavePanelSettings(const std::string&) override {}
  void ApplyPresets() override {}
  void RunModeEntered() override {}
  void LeaveRunMode() override {}
  void RunModeLeft() override {}
  void UpdatePinHint() override {}
  bool ModalDialogRunning() const override { return false; }
  void ReportError(const std::string&) override {}
};

// Made on first use; the program folder points into it so nothing lands beside the binary.
inline std::string TempFolder() {
  static std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qd_bench_XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    std::string d = mkdtemp(buf.data());
    ProgramSettings().ProgramDir = d + "/";
    return d;
  }();
  return dir;
}

// Runs `board` through the simulation driver in fast mode, 1700 steps per iteration; items =
// steps. The rate display resets the counter once a second; a smaller value means it did.
inline void RunFastModeSteps(benchmark::State& state, TPlatine& board) {
  IdleHost host;
  SimulationDriver driver(board, host);
  driver.ProjectFile = TempFolder() + "/steps.prj";
  driver.StartSimulation();
  long long steps = 0;
  int last = board.StepCounter;
  const int perIteration = 17 * 100;
  for (auto _ : state) {
    long long goal = steps + perIteration;
    while (steps < goal) {
      QCoreApplication::processEvents();
      int now = board.StepCounter;
      steps += now >= last ? now - last : now;
      last = now;
    }
  }
  driver.StopSimulation();
  state.SetItemsProcessed(steps);
}

inline int Main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  RegisterAllClasses();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(TempFolder());
  return 0;
}

}  // namespace fastbench
