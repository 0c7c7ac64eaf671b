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

class LogicBoard {
public:
  TPlatine Board;

  // A new block of class T on the board, 400 units right of the previous one.
  template <class T, class... A>
  T& Add(A&&... args) {
    T* b = new T(std::forward<A>(args)...);
    b->MoveBy(nextX_ - b->X, 300 - b->Y);
    nextX_ += 400;
    Board.AddItem(b);
    Board.CreatePinStubs(*b);
    Board.RenumberClass(typeid(*b));
    return *b;
  }

  // A source with n outputs, placed first so every block reads this step's levels.
  TLevelSource& Source(int n) { return Add<TLevelSource>(n); }

  // A wire between an output tip and an input tip.
  void Wire(TBauteilPin& from, TBauteilPin& to) {
    Board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
    from.Connected = 1;
    to.Connected = 1;
  }
  void Wire(TIOBauteil& src, int out, TIOBauteil& dst, int in) {
    Wire(src.Outputs[(size_t)out], dst.Inputs[(size_t)in]);
  }

  void Start() {
    Board.PrepareSimulation();
    SimRunning = true;
  }
  // Start as the main window does it: prepare, then restore the retained state.
  void Start(TIniFile& ini) {
    Start();
    Board.LoadBlockStates(ini, 0);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Board.SimStep();
  }
  // Stop as the main window does it: save the retained state, then stop the blocks.
  void Stop(TIniFile& ini) {
    Board.SaveBlockStates(ini);
    Stop();
  }
  void Stop() {
    Board.StopSimulation();
    SimRunning = false;
  }

  ~LogicBoard() { SimRunning = false; }

private:
  int nextX_ = 200;
};

inline bool High(const TBauteilPin& p) { return p.Value >= 2.5L; }
inline bool Out(const TIOBauteil& b, int i) { return High(b.Outputs[(size_t)i]); }
