#pragma once
// Saves the process's run state and program settings and puts both back when the scope ends,
// so a test may change any of them (a fixture member covers SetUp and TearDown too).
#include <cstdint>

#include "services/Globals.h"

class StateScope {
public:
  StateScope() : run_(RunState()), settings_(ProgramSettings()) {}
  ~StateScope() {
    RunState() = run_;
    ProgramSettings() = settings_;
  }
  StateScope(const StateScope&) = delete;
  StateScope& operator=(const StateScope&) = delete;

private:
  TRunState run_;
  TProgramSettings settings_;
};

// The state scope with the user's language set for its life (0 German, 1 English, 2 French).
class LanguageScope : public StateScope {
public:
  explicit LanguageScope(uint8_t language) { ProgramSettings().CurrentLanguage = language; }
};

// The state scope with the simulation marked running (or stopped) for its life.
class RunningScope : public StateScope {
public:
  explicit RunningScope(bool running) { RunState().SimRunning = running; }
};
