#include "app/SimulationDriver.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <vector>

#include "app/AppSettings.h"
#include "app/ProjectFile.h"
#include "app/StepRate.h"
#include "core/Schaltung.h"
#include "drivers/net/NetPools.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"

SimulationDriver::SimulationDriver(TPlatine& mainBoard, SimulationHost& host, QObject* parent)
    : QObject(parent), board_(mainBoard), host_(host) {
  fastTimer_.setInterval(0);
  connect(&fastTimer_, &QTimer::timeout, this, &SimulationDriver::FastSlice);
  slowTimer_.setInterval(kSlowIntervalMs);
  slowTimer_.setTimerType(Qt::PreciseTimer);
  connect(&slowTimer_, &QTimer::timeout, this, &SimulationDriver::SlowTick);
  tickTimer_.setInterval(kTickIntervalMs);
  tickTimer_.setTimerType(Qt::PreciseTimer);
  connect(&tickTimer_, &QTimer::timeout, this, &SimulationDriver::ServiceTick);
  LiveDrivers().push_back(this);
  SetSimulationControl(this);
}

SimulationDriver::~SimulationDriver() {
  std::vector<SimulationDriver*>& live = LiveDrivers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // The newest driver still alive takes over; none is left dangling.
  if (CurrentSimulationControl() == this)
    SetSimulationControl(live.empty() ? nullptr : live.back());
}

std::vector<SimulationDriver*>& SimulationDriver::LiveDrivers() {
  static std::vector<SimulationDriver*> live;
  return live;
}

void SimulationDriver::RequestEnd() {
  if (!OnEndRequest) {
    RequestStop();
    return;
  }
  if (endPosted_) return;
  // No further step runs until the handler had its turn.
  endPosted_ = true;
  unsigned run = runNumber_;
  QTimer::singleShot(board_.StepDepth() > 0 ? 10 : 0, this, [this, run] {
    if (run != runNumber_) return;
    endPosted_ = false;
    if (RunState().SimRunning && OnEndRequest) OnEndRequest();
  });
}

void SimulationDriver::ReportWarning(const std::string& text) {
  QTimer::singleShot(0, this, [this, text] { host_.ReportError(text); });
}

bool SimulationDriver::Running() const { return RunState().SimRunning; }

void SimulationDriver::UpdateStepTimers() {
  bool run = RunState().SimRunning && !Closing;
  if (run && fastMode_) {
    slowTimer_.stop();
    if (!fastTimer_.isActive()) fastTimer_.start();
  } else if (run) {
    fastTimer_.stop();
    if (!slowTimer_.isActive()) slowTimer_.start();
  } else {
    fastTimer_.stop();
    slowTimer_.stop();
  }
}

void SimulationDriver::SetFastMode(bool fast) {
  fastMode_ = fast;
  UpdateStepTimers();
}

void SimulationDriver::StartSimulation() {
  host_.BeforeStart();
  if (RunState().SimRunning) return;
  host_.SetStatus("Start...");
  host_.SetBusyCursor(true);
  try {
    board_.PrepareSimulation();
  } catch (const std::exception& e) {
    host_.SetBusyCursor(false);
    host_.SetStatus("---");
    host_.ReportError(e.what());
    return;
  }
  RunState().StepRate = 0;
  host_.SetBusyCursor(false);
  host_.EnterRunMode();
  board_.StepCounter = 0;
  rateTicks_ = 0;
  stopPosted_ = false;
  endPosted_ = false;
  ++runNumber_;
  tickTimer_.start();
  RunState().SimRunning = true;
  board_.Running = 1;
  host_.RepaintBoard();
  // Every block has started: the TCP servers listen, and a near client is up before step 1.
  net::NetRunStarted();
  net::WaitForConnections(net::kStartConnectWait);
  if (host_.PanelAutoSave()) host_.LoadPanelSettings(ProjectFile);
  else host_.ApplyPresets();
  LoadProjectSettings(ProjectFile);
  host_.RunModeEntered();
  UpdateStepTimers();
  emit RunningChanged(true);
}

void SimulationDriver::StopSimulation() {
  slowTimer_.stop();
  if (!RunState().SimRunning) return;
  if (board_.StepDepth() > 0 || inSlice_) {
    RequestStop();
    return;
  }
  fastTimer_.stop();
  tickTimer_.stop();
  RunState().SimRunning = false;
  if (host_.PanelAutoSave()) host_.SavePanelSettings(ProjectFile);
  std::string error;
  if (!SaveProjectSettings(ProjectFile, error)) host_.ReportError(error);
  host_.LeaveRunMode();
  host_.SetStatus("---");
  if (board_.ShowWireStates) {
    // The drawing goes off; the switch stays for the next run.
    uint8_t keep = board_.ShowWireStates;
    board_.SetShowWireStates(false);
    board_.ShowWireStates = keep;
  }
  board_.StopSimulation();
  net::NetRunStopped();
  board_.Running = 0;
  host_.RepaintBoard();
  if (!host_.PanelAutoSave()) host_.ApplyPresets();
  host_.RunModeLeft();
  emit RunningChanged(false);
}

void SimulationDriver::RequestStop() {
  if (stopPosted_) return;
  stopPosted_ = true;
  // A stop posted for one run never ends the next one. While a step is still on the stack (a
  // dialog opened inside it runs its own event loop) the request waits a little before it
  // looks again, instead of spinning.
  unsigned run = runNumber_;
  QTimer::singleShot(board_.StepDepth() > 0 ? 10 : 0, this, [this, run] {
    if (run != runNumber_) return;
    stopPosted_ = false;
    StopSimulation();
  });
}

void SimulationDriver::Fail(const std::exception& e) {
  std::string what = e.what();
  RequestStop();
  host_.ReportError(what);
}

void SimulationDriver::FastSlice() {
  if (inSlice_ || Closing || !RunState().SimRunning || !fastMode_) return;
  if (host_.ModalDialogRunning()) {
    // Wait for the dialog without spinning.
    if (fastTimer_.interval() != 10) fastTimer_.setInterval(10);
    return;
  }
  // Setting the interval of a running timer starts it again: only when it changes.
  if (fastTimer_.interval() != 0) fastTimer_.setInterval(0);
  inSlice_ = true;
  try {
    // Blocks of 17 steps until the slice's time is up: one turn of the event loop (a poll of
    // the kernel among others) costs as much as many small steps, and nothing the loop serves
    // notices a tenth of a millisecond. A slow step still gives the loop its turn after 17.
    timing::TimeSource& time = timing::Time();
    const int64_t start = time.Counter();
    const int64_t budget = std::max<int64_t>(1, time.Frequency() / kSlicesPerSecond);
    auto stepping = [this] {
      return RunState().SimRunning && fastMode_ && !stopPosted_ && !endPosted_;
    };
    int blocks = 0;
    do {
      for (int i = 0; i < kStepsPerSlice && stepping(); ++i) board_.SimStep();
    } while (++blocks < kMaxBlocksPerSlice && stepping() && !Closing &&
             time.Counter() - start < budget && !host_.ModalDialogRunning());
  } catch (const std::exception& e) {
    inSlice_ = false;
    Fail(e);
    return;
  }
  inSlice_ = false;
}

void SimulationDriver::SlowTick() {
  if (slowTickBusy_ || Closing) return;
  if (!RunState().SimRunning || fastMode_ || stopPosted_ || endPosted_ ||
      host_.ModalDialogRunning())
    return;
  slowTickBusy_ = true;
  inSlice_ = true;
  try {
    board_.SimStep();
  } catch (const std::exception& e) {
    inSlice_ = false;
    slowTickBusy_ = false;
    Fail(e);
    return;
  }
  inSlice_ = false;
  slowTickBusy_ = false;
}

void SimulationDriver::ServiceTick() {
  if (Closing || !RunState().SimRunning) return;
  if (++rateTicks_ >= kTicksPerRate) {
    int n = board_.StepCounter;
    RunState().StepRate = n;
    std::string text = StepRateText(n);
    host_.SetStatus(text);
    emit StepRateShown(QString::fromStdString(text));
    rateTicks_ = 0;
    board_.StepCounter = 0;
  }
  try {
    board_.DisplayTick();
  } catch (const std::exception& e) {
    Fail(e);
    return;
  }
  host_.UpdatePinHint();
}

bool SimulationDriver::SaveProjectSettings(const std::string& projectFile, std::string& error) {
  std::string path = ProjectSettingsFileFor(projectFile, true);
  TIniFile ini(path);
  board_.SaveBlockStates(ini);
  if (!ini.Modified()) return true;
  if (!paths::CreateParentFolders(path)) {
    error = "Cannot create the folder of " + path;
    return false;
  }
  if (!ini.UpdateFile()) {
    error = ini.LastError();
    return false;
  }
  return true;
}

void SimulationDriver::LoadProjectSettings(const std::string& projectFile) {
  TIniFile ini(ProjectSettingsFileFor(projectFile, false));
  board_.LoadBlockStates(ini, 0);
}
