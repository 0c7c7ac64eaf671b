#pragma once
// A real board for logic tests: blocks placed apart, pin stubs created, wires drawn from output
// tips to input tips, the simulation prepared and stepped as the main window does it.
#include <memory>
#include <string>
#include <vector>

#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "services/IniFile.h"

#include "support/BoardRig.h"

// Drives each output with the level the test puts into `Levels` (first on the board, so the
// blocks after it see the new levels in the same step).
class TLevelSource : public TGrundBT {
public:
  explicit TLevelSource(int outputs) : Levels((size_t)outputs, false) {
    SetOutputCount(outputs);
    DesignatorPrefix = "SRC";
  }
  std::string_view ClassName() const override { return "TLevelSource"; }
  std::string GetTypeName() override { return "Source"; }
  std::vector<bool> Levels;
  void Calculate() override {
    for (int i = 0; i < OutputCount; ++i) SetDigitalOutput(i, Levels[(size_t)i]);
  }
};

class LogicBoard : public BoardRig {
public:
  // A source with n outputs, placed first so every block reads this step's levels.
  TLevelSource& Source(int n) { return Add<TLevelSource>(n); }
};

inline bool High(const TBauteilPin& p) { return p.Value >= 2.5L; }
inline bool Out(const TIOBauteil& b, int i) { return High(b.Outputs[(size_t)i]); }
