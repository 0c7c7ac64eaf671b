#pragma once
// What a block may ask of whoever runs the simulation: to stop after the current step, and to
// show a warning that does not end the run. The simulation driver of the program, the command
// line tool and tests install one; without one, requests go nowhere.
#include <string>

class SimulationControl {
public:
  virtual ~SimulationControl() = default;
  // Posted: the stop runs after the step that asked for it, never inside it.
  virtual void RequestStop() = 0;
  // What the stop block asks: the run ends after the current step, and a standalone program
  // closes (as closing the front panel does). By default just the stop.
  virtual void RequestEnd() { RequestStop(); }
  // A problem worth telling the user (a memory file that cannot be read); the run goes on.
  virtual void ReportWarning(const std::string& text) = 0;
};

// The control of the running simulation, or nil.
SimulationControl* CurrentSimulationControl();
// Installs `control` (nil: none); returns the one installed before.
SimulationControl* SetSimulationControl(SimulationControl* control);

// Shortcuts that do nothing without a control.
void RequestSimulationStop();
void RequestSimulationEnd();
void ReportSimulationWarning(const std::string& text);
