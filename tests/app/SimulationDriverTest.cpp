#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ProjectFile.h"
#include "app/SimulationDriver.h"
#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/SimulationControl.h"
#include "drivers/net/NetPools.h"
#include "support/LoopbackPeer.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "support/StateScope.h"
#include "support/LocaleScope.h"

namespace {

// Counts its steps and runs a scripted action in each; keeps a counter as retained state.
class TCountBlock : public TGrundBT {
public:
  TCountBlock() {
    SetOutputCount(1);
    DesignatorPrefix = "CNT";
  }
  std::string_view ClassName() const override { return "TCountBlock"; }
  std::string GetTypeName() override { return "Count"; }
  std::function<void(int)> Script;
  int Calls = 0, Starts = 0, Stops = 0;
  int Retained = 0;
  void Calculate() override {
    ++Calls;
    if (Script) Script(Calls);
  }
  std::function<void()> OnStart;
  void SimStart() override {
    ++Starts;
    if (OnStart) OnStart();
  }
  void SimStop() override { ++Stops; }
  void SaveState(TIniFile& ini, const std::string& base) override {
    ini.WriteInteger(StateSection(base), "Count", Calls);
  }
  void LoadState(TIniFile& ini, const std::string& base, int) override {
    Retained = ini.ReadInteger(StateSection(base), "Count", -1);
  }
};

class FakeHost : public SimulationHost {
public:
  std::vector<std::string> Log;
  std::string Status;
  bool AutoSave = false;
  bool Modal = false;
  int PinHints = 0;
  std::vector<std::string> Errors;

  void BeforeStart() override { Log.push_back("before"); }
  void SetStatus(const std::string& text) override {
    Status = text;
    Log.push_back("status " + text);
  }
  void SetBusyCursor(bool) override {}
  void EnterRunMode() override { Log.push_back("enter"); }
  void RepaintBoard() override {}
  bool PanelAutoSave() const override { return AutoSave; }
  void LoadPanelSettings(const std::string& f) override { Log.push_back("load panel " + f); }
  void SavePanelSettings(const std::string& f) override { Log.push_back("save panel " + f); }
  void ApplyPresets() override { Log.push_back("presets"); }
  void RunModeEntered() override { Log.push_back("entered"); }
  void LeaveRunMode() override { Log.push_back("leave"); }
  void RunModeLeft() override { Log.push_back("left"); }
  void UpdatePinHint() override { ++PinHints; }
  bool ModalDialogRunning() const override { return Modal; }
  void ReportError(const std::string& text) override { Errors.push_back(text); }
};

class DriverTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().ProgramDir = dir.Path() + "/";
    first = new TCountBlock;
    second = new TCountBlock;
    board.AddItem(first);
    board.AddItem(second);
    board.RenumberClass(typeid(TCountBlock));
    driver.ProjectFile = dir.File("proj.prj");
  }
  void TearDown() override {
    if (RunState().SimRunning) driver.StopSimulation();
    RunEventsUntil([] { return !RunState().SimRunning; });
  }

  TempDir dir;
  TPlatine board;
  TCountBlock* first = nullptr;
  TCountBlock* second = nullptr;
  FakeHost host;
  SimulationDriver driver{board, host};

private:
  StateScope state_;
};

}  // namespace

TEST_F(DriverTest, StartAndStopSequences) {
  driver.StartSimulation();
  EXPECT_TRUE(RunState().SimRunning);
  EXPECT_TRUE(driver.Running());
  EXPECT_EQ(board.Running, 1);
  EXPECT_EQ(first->Starts, 1);
  EXPECT_EQ(host.Log,
            (std::vector<std::string>{"before", "status Start...", "enter", "presets", "entered"}));
  EXPECT_TRUE(driver.FastTimer().isActive());
  EXPECT_FALSE(driver.SlowTimer().isActive());
  EXPECT_TRUE(driver.TickTimer().isActive());

  // A second start only repeats the backup step.
  host.Log.clear();
  driver.StartSimulation();
  EXPECT_EQ(host.Log, std::vector<std::string>{"before"});
  EXPECT_EQ(first->Starts, 1);

  ASSERT_TRUE(RunEventsUntil([&] { return first->Calls >= 100; }));
  host.Log.clear();
  driver.StopSimulation();
  EXPECT_FALSE(RunState().SimRunning);
  EXPECT_EQ(board.Running, 0);
  EXPECT_EQ(first->Stops, 1);
  EXPECT_EQ(host.Log, (std::vector<std::string>{"leave", "status ---", "presets", "left"}));
  EXPECT_FALSE(driver.FastTimer().isActive());
  EXPECT_FALSE(driver.TickTimer().isActive());
  // A stop while not running does nothing more.
  host.Log.clear();
  driver.StopSimulation();
  EXPECT_TRUE(host.Log.empty());
}

TEST_F(DriverTest, AutoSaveRestoresAndSavesThePanelSettingsInsteadOfPresets) {
  host.AutoSave = true;
  driver.StartSimulation();
  driver.StopSimulation();
  std::string f = dir.File("proj.prj");
  EXPECT_EQ(host.Log, (std::vector<std::string>{"before", "status Start...", "enter",
                                                "load panel " + f, "entered", "save panel " + f,
                                                "leave", "status ---", "left"}));
}

TEST_F(DriverTest, FastModeReturnsToTheEventLoopEverySeventeenSteps) {
  driver.StartSimulation();
  std::vector<int> seen;
  // Posted calls run between slices, never inside one.
  std::function<void()> probe = [&] {
    seen.push_back(board.StepCounter);
    if (seen.size() < 50) QMetaObject::invokeMethod(&driver, probe, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(&driver, probe, Qt::QueuedConnection);
  ASSERT_TRUE(RunEventsUntil([&] { return seen.size() >= 50; }));
  for (int n : seen) EXPECT_EQ(n % SimulationDriver::kStepsPerSlice, 0) << n;
  EXPECT_GT(seen.back(), 0);
  // Every block ran in every step.
  EXPECT_EQ(first->Calls, second->Calls);
}

// A slice runs whole blocks of 17 steps until a tenth of a millisecond of the time source has
// passed: slow steps give the loop its turn after each block, a clock that stands still after
// the most blocks a slice may take.
TEST_F(DriverTest, FastSlicesRunWholeBlocksUntilTheirTimeIsUp) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource useClock(clock);
  first->Script = [&](int) { clock.Advance(std::chrono::microseconds(20)); };
  driver.StartSimulation();
  auto sliceSteps = [&](size_t slices) {
    std::vector<int> seen, steps;
    std::function<void()> probe = [&] {
      seen.push_back(board.StepCounter);
      if (seen.size() <= slices) QMetaObject::invokeMethod(&driver, probe, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&driver, probe, Qt::QueuedConnection);
    EXPECT_TRUE(RunEventsUntil([&] { return seen.size() > slices; }));
    // A turn of the rate display starts the count again.
    for (size_t i = 1; i < seen.size(); ++i)
      if (seen[i] > seen[i - 1]) steps.push_back(seen[i] - seen[i - 1]);
    return steps;
  };
  std::vector<int> slow = sliceSteps(20);
  ASSERT_FALSE(slow.empty());
  for (int n : slow) EXPECT_EQ(n, SimulationDriver::kStepsPerSlice);
  first->Script = nullptr;
  std::vector<int> still = sliceSteps(5);
  ASSERT_FALSE(still.empty());
  for (int n : still)
    EXPECT_EQ(n, SimulationDriver::kStepsPerSlice * SimulationDriver::kMaxBlocksPerSlice);
  EXPECT_EQ(first->Calls, second->Calls);
}

TEST_F(DriverTest, NoStepsWhileAModalDialogRuns) {
  driver.StartSimulation();
  ASSERT_TRUE(RunEventsUntil([&] { return first->Calls > 0; }));
  host.Modal = true;
  int before = first->Calls;
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(first->Calls, before);
  host.Modal = false;
  ASSERT_TRUE(RunEventsUntil([&] { return first->Calls > before; }));
}

TEST_F(DriverTest, SlowModeStepsFromTheMillisecondTimerAndSwitchesBack) {
  driver.SetFastMode(false);
  driver.StartSimulation();
  EXPECT_FALSE(driver.FastTimer().isActive());
  EXPECT_TRUE(driver.SlowTimer().isActive());
  ASSERT_TRUE(RunEventsUntil([&] { return first->Calls >= 3; }));
  driver.SetFastMode(true);
  EXPECT_TRUE(driver.FastTimer().isActive());
  EXPECT_FALSE(driver.SlowTimer().isActive());
  int before = first->Calls;
  ASSERT_TRUE(RunEventsUntil([&] { return first->Calls > before + 1000; }));
  driver.SetFastMode(false);
  EXPECT_TRUE(driver.SlowTimer().isActive());
  EXPECT_FALSE(driver.FastTimer().isActive());
}

TEST_F(DriverTest, AStopFromInsideAStepRunsAfterTheStep) {
  first->Script = [&](int call) {
    if (call == 5) driver.StopSimulation();
  };
  driver.StartSimulation();
  ASSERT_TRUE(RunEventsUntil([&] { return !RunState().SimRunning; }));
  // The step that asked went to its end, and no further step ran.
  EXPECT_EQ(first->Calls, 5);
  EXPECT_EQ(second->Calls, 5);
  EXPECT_EQ(first->Stops, 1);
  EXPECT_FALSE(driver.FastTimer().isActive());
}

// What the stop block and the memories use: the driver is the simulation control while it lives.
TEST_F(DriverTest, BlocksAskForTheStopAndWarnThroughTheSimulationControl) {
  EXPECT_EQ(CurrentSimulationControl(), &driver);
  first->Script = [&](int call) {
    if (call == 2) ReportSimulationWarning("memory file missing");
    if (call == 6) RequestSimulationStop();
  };
  driver.StartSimulation();
  ASSERT_TRUE(RunEventsUntil([&] { return !RunState().SimRunning; }));
  EXPECT_EQ(first->Calls, 6);
  EXPECT_EQ(second->Calls, 6);  // the step that asked ran to its end
  ASSERT_EQ(host.Errors.size(), 1u);
  EXPECT_EQ(host.Errors[0], "memory file missing");
}

TEST_F(DriverTest, TheEndRequestRunsAfterTheStepThatAskedForIt) {
  int ends = 0, callsAtEnd = 0;
  driver.OnEndRequest = [&] {
    ++ends;
    callsAtEnd = second->Calls;
    driver.StopSimulation();
  };
  first->Script = [&](int call) {
    if (call == 4) RequestSimulationEnd();
  };
  driver.StartSimulation();
  ASSERT_TRUE(RunEventsUntil([&] { return !RunState().SimRunning; }));
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(callsAtEnd, 4);  // the asking step ran to its end, and no step after it
  // Without a handler the request is the stop itself.
  driver.OnEndRequest = nullptr;
  first->Calls = second->Calls = 0;
  first->Script = [&](int call) {
    if (call == 3) RequestSimulationEnd();
  };
  driver.StartSimulation();
  ASSERT_TRUE(RunEventsUntil([&] { return !RunState().SimRunning; }));
  EXPECT_EQ(second->Calls, 3);
}

TEST_F(DriverTest, AnErrorInAStepEndsTheRunAndIsReported) {
  first->Script = [&](int call) {
    if (call == 3) throw std::runtime_error("block failed");
  };
  driver.StartSimulation();
  ASSERT_TRUE(RunEventsUntil([&] { return !RunState().SimRunning; }));
  ASSERT_EQ(host.Errors.size(), 1u);
  EXPECT_EQ(host.Errors[0], "block failed");
  EXPECT_EQ(second->Calls, 2);
}

TEST_F(DriverTest, RateDisplayOncePerTwentyTicks) {
  LocaleScope plain{TLocaleInfo{}};
  driver.SetFastMode(false);
  driver.StartSimulation();
  // The ticks are driven by hand here; the step timer may add a step or two meanwhile.
  for (int i = 0; i < 19; ++i) driver.ServiceTick();
  EXPECT_EQ(host.Status, "Start...");
  EXPECT_EQ(host.PinHints, 19);
  board.StepCounter = 12345;
  driver.ServiceTick();
  EXPECT_EQ(host.Status, "12.3 kHz");
  EXPECT_EQ(RunState().StepRate, 12345);
  EXPECT_EQ(board.StepCounter, 0);
  EXPECT_EQ(driver.RateTicks(), 0);
  for (int i = 0; i < 19; ++i) driver.ServiceTick();
  board.StepCounter = 9999;
  driver.ServiceTick();
  EXPECT_EQ(host.Status, "9999 Hz");
  // Nothing while closing or stopped.
  driver.Closing = true;
  driver.ServiceTick();
  EXPECT_EQ(driver.RateTicks(), 0);
  driver.Closing = false;
}

TEST_F(DriverTest, RetainedStateGoesToTheProjectSettingsFile) {
  driver.StartSimulation();
  EXPECT_EQ(first->Retained, -1);
  ASSERT_TRUE(RunEventsUntil([&] { return first->Calls >= 40; }));
  driver.StopSimulation();
  int calls = first->Calls;
  TIniFile ini(dir.File("PROJ_Default.set"));
  EXPECT_EQ(ini.ReadInteger("MAIN.CNT1", "Count", 0), calls);
  EXPECT_EQ(ini.ReadInteger("MAIN.CNT2", "Count", 0), second->Calls);
  driver.StartSimulation();
  EXPECT_EQ(first->Retained, calls);
  driver.StopSimulation();
  // Without a project the state goes beside the program.
  driver.ProjectFile.clear();
  driver.StartSimulation();
  driver.StopSimulation();
  EXPECT_TRUE(std::filesystem::exists(dir.File("UNSAVED_Default.set")));
}

TEST_F(DriverTest, AStopWaitsForAStepThatRunsItsOwnEventLoop) {
  bool runningInside = false;
  first->Script = [&](int call) {
    if (call != 5) return;
    driver.StopSimulation();
    // A dialog inside the step: its event loop delivers the posted stop, which must wait.
    host.Modal = true;
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    host.Modal = false;
    runningInside = RunState().SimRunning;
  };
  driver.StartSimulation();
  ASSERT_TRUE(RunEventsUntil([&] { return !RunState().SimRunning; }));
  EXPECT_TRUE(runningInside);
  EXPECT_EQ(second->Calls, 5);
  EXPECT_EQ(first->Stops, 1);
}

// A TCP client that starts connecting in its block's start to a peer that accepts at once is
// connected when Start returns, before the first step; one that is refused is not waited for.
TEST_F(DriverTest, StartWaitsShortlyForTheClientsToConnect) {
  loopback::Server peer;
  const uint16_t silentPort = loopback::FreePort();
  bool connectedAtFirstStep = false;
  net::TQDClient* near = nullptr;
  first->OnStart = [&] {
    near = &net::ValueClients().ClientFor(peer.Port(), "127.0.0.1");
    near->Connect(20000);
    // Nobody listens here: the attempt fails at once and is not waited for.
    net::ValueClients().ClientFor(silentPort, "127.0.0.1").Connect(20000);
  };
  first->Script = [&](int call) {
    if (call == 1) connectedAtFirstStep = near && near->Connected();
  };
  driver.StartSimulation();
  ASSERT_NE(near, nullptr);
  EXPECT_TRUE(near->Connected());
  ASSERT_TRUE(RunEventsUntil([&] { return first->Calls >= 1; }));
  EXPECT_TRUE(connectedAtFirstStep);
  driver.StopSimulation();
}
