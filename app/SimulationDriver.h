#pragma once
// Runs the main board's simulation on the GUI thread: the start and stop sequences, fast mode
// (slices of whole 17-step blocks from a zero-delay timer, back to the event loop once a tenth
// of a millisecond has passed, or after 17 steps that took longer), slow
// mode (one step per 1 ms timer event), and the 50 ms service tick with the step-rate display.
// Steps pause while a modal dialog runs. A stop asked for from inside a step runs after it.
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "core/SimulationControl.h"

class TPlatine;

// What the driver needs of the main window and the front-panel window.
class SimulationHost {
public:
  virtual ~SimulationHost() = default;
  // Start, before anything else (also when already running): the front panel keeps its
  // edit-mode geometry; a development program saves the backup project, a standalone program
  // reads its device settings.
  virtual void BeforeStart() = 0;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  // After preparing: designs deselected and their z-order restored, the front panel in run
  // mode, editing controls off, the front panel shown.
  virtual void EnterRunMode() = 0;
  virtual void RepaintBoard() = 0;
  // The front-panel window's option AutoSave.
  virtual bool PanelAutoSave() const = 0;
  // The front panel's automatic settings file of the project (`projectFile` may be empty).
  virtual void LoadPanelSettings(const std::string& projectFile) = 0;
  virtual void SavePanelSettings(const std::string& projectFile) = 0;
  // Every element of the root design takes its preset.
  virtual void ApplyPresets() = 0;
  // End of the start: the front panel shown and refreshed, servers and web link active.
  virtual void RunModeEntered() = 0;
  // Stop, after the settings are saved: the front panel in edit mode, editing controls on
  // (development mode), mode buttons in step.
  virtual void LeaveRunMode() = 0;
  // End of the stop: the front panel shows the current design, servers and web link
  // according to their modes, the front panel to the front, edit buttons updated.
  virtual void RunModeLeft() = 0;
  // The pin hint after each display tick.
  virtual void UpdatePinHint() = 0;
  // A modal dialog runs: no steps meanwhile.
  virtual bool ModalDialogRunning() const = 0;
  // An error that ended the run, or a warning (retained state not written).
  virtual void ReportError(const std::string& text) = 0;
};

// While it exists it is the simulation control blocks ask (stop block, memory files).
class SimulationDriver : public QObject, public SimulationControl {
  Q_OBJECT
public:
  static constexpr int kStepsPerSlice = 17;
  // A fast-mode slice runs blocks of kStepsPerSlice steps until 1 / kSlicesPerSecond seconds of
  // the time source have passed, at most kMaxBlocksPerSlice blocks (a time source that stands
  // still).
  static constexpr int kSlicesPerSecond = 10000;
  static constexpr int kMaxBlocksPerSlice = 256;
  static constexpr int kSlowIntervalMs = 1;
  static constexpr int kTickIntervalMs = 50;
  static constexpr int kTicksPerRate = 20;

  SimulationDriver(TPlatine& mainBoard, SimulationHost& host, QObject* parent = nullptr);
  ~SimulationDriver() override;

  // The project whose settings files hold the panel settings and the retained state.
  std::string ProjectFile;
  // A close request is pending: timer events do nothing.
  bool Closing = false;

  bool Running() const;
  bool FastMode() const { return fastMode_; }
  // The speed combo: runs on in the other mode at once.
  void SetFastMode(bool fast);

  // The start sequence (Start button, F9, " /RUN", a standalone program).
  void StartSimulation();
  // The stop sequence (Stop button, Escape, closing). From inside a step it is posted and
  // runs after the step.
  void StopSimulation();
  // The same, always posted: for blocks that stop the simulation.
  void RequestStop() override;
  // The stop block's request, posted: OnEndRequest when set (the main window closes a standalone
  // program or stops the run as closing the front panel does), else the stop.
  void RequestEnd() override;
  std::function<void()> OnEndRequest;
  // A block's warning, shown after the current step or start sequence; the run goes on.
  void ReportWarning(const std::string& text) override;

  // Writes or reads the blocks' retained state of the main board into the project's settings
  // file.
  bool SaveProjectSettings(const std::string& projectFile, std::string& error);
  void LoadProjectSettings(const std::string& projectFile);

  int RateTicks() const { return rateTicks_; }
  // Timers, for tests.
  const QTimer& FastTimer() const { return fastTimer_; }
  const QTimer& SlowTimer() const { return slowTimer_; }
  const QTimer& TickTimer() const { return tickTimer_; }
  // One 50 ms tick, as the timer runs it.
  void ServiceTick();

signals:
  void RunningChanged(bool running);
  void StepRateShown(const QString& text);

private:
  void FastSlice();
  void SlowTick();
  void UpdateStepTimers();
  void Fail(const std::exception& e);

  TPlatine& board_;
  SimulationHost& host_;
  QTimer fastTimer_, slowTimer_, tickTimer_;
  bool fastMode_ = true;
  bool inSlice_ = false;
  bool slowTickBusy_ = false;
  bool stopPosted_ = false;
  bool endPosted_ = false;
  unsigned runNumber_ = 0;
  static std::vector<SimulationDriver*>& LiveDrivers();
  int rateTicks_ = 0;
};
