#pragma once
// Saves the process's run state and program settings and puts both back when the scope ends,
// so a test may change any of them (a fixture member covers SetUp and TearDown too).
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
