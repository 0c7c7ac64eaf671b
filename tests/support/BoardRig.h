#pragma once
// The one board fixture of the tests: blocks placed apart, pin stubs created, wires drawn from
// output tips to input tips, the simulation prepared and stepped as the main window does it.
#include <chrono>
#include <initializer_list>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/CircuitStream.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/GrundBT.h"
#include "core/Segment.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "services/ValueStream.h"

// Puts `block` on `board` at (x, y) with its pin stubs; it keeps the number it has.
template <class T>
T* Place(TPlatine& board, T* block, int x = 300, int y = 300) {
  block->MoveBy(x - block->X, y - block->Y);
  board.AddItem(block);
  board.CreatePinStubs(*block);
  return block;
}

// Puts `block` on `board` at (x, y) as the editor places a new block: with its pin stubs and
// the next designator of its class (of its device class for a hardware block).
template <class T>
T& PlaceBlock(TPlatine& board, T* block, int x, int y) {
  Place(board, block, x, y);
  board.RenumberClass(*block);
  return *block;
}

// A new block of class T at (x, y), appended as the editor appends an imported item (the board's
// hooks, pin stubs, the next number of its class, the board name) and not selected.
template <class T>
T* AppendBlock(TPlatine& board, int x, int y) {
  auto* b = new T;
  b->MoveBy(x - b->X, y - b->Y);
  AppendNewItem(board, b);
  b->SetSelected(false);
  return b;
}

// A wire between two pin tips (an output's and an input's, or one pin's own two).
inline void WireTips(TPlatine& board, const TBauteilPin& from, const TBauteilPin& to) {
  board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
}

class BoardRig {
public:
  TPlatine Board;

  // A new block of class T on the board, 400 units right of the previous one.
  template <class T, class... A>
  T& Add(A&&... args) {
    T& b = PlaceBlock(Board, new T(std::forward<A>(args)...), nextX_, 300);
    nextX_ += 400;
    return b;
  }

  // A wire between an output tip and an input tip.
  void Wire(TBauteilPin& from, TBauteilPin& to) {
    WireTips(Board, from, to);
    from.Connected = 1;
    to.Connected = 1;
  }
  void Wire(TIOBauteil& src, int out, TIOBauteil& dst, int in) {
    Wire(src.Outputs[(size_t)out], dst.Inputs[(size_t)in]);
  }

  void Start() {
    Board.PrepareSimulation();
    RunState().SimRunning = true;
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
    RunState().SimRunning = false;
  }

  ~BoardRig() { RunState().SimRunning = false; }

private:
  int nextX_ = 200;
};

// Drives each output with the value the test puts into `Values`.
class TValueSource : public TGrundBT {
public:
  explicit TValueSource(int outputs) : Values((size_t)outputs, 0.0L) {
    SetOutputCount(outputs);
    DesignatorPrefix = "SRC";
  }
  std::string_view ClassName() const override { return "TValueSource"; }
  std::string GetTypeName() override { return "Source"; }
  std::vector<Extended> Values;
  void Calculate() override {
    for (int i = 0; i < OutputCount; ++i) SetAnalogOutput(i, Values[(size_t)i]);
  }
};

// Drives its output "$T" with the text the test puts into `Text`.
class TTextSource : public TGrundBT {
public:
  TTextSource() {
    SetOutputCount(1);
    Outputs[0].SetName("$T");
  }
  std::string Text;
  void Calculate() override { SetOutputText(0, Text); }
};

// The board on a manual time source that the test moves on between steps.
class ClockedRig : public BoardRig {
public:
  timing::ManualTimeSource Clock;

  ClockedRig() : guard_(Clock) {}

  // A value source, placed first so every block reads this step's values.
  TValueSource& Source(int n) { return Add<TValueSource>(n); }
  // Source outputs 0.. to the block's inputs 0..
  void WireAll(TValueSource& src, TIOBauteil& dst) {
    for (int i = 0; i < dst.InputCount && i < src.OutputCount; ++i) Wire(src, i, dst, i);
  }

  // Time moves on, then one step runs.
  void StepAfterSeconds(double seconds) {
    Clock.AdvanceSeconds(seconds);
    Step();
  }
  void StepAfterMs(double ms) { StepAfterSeconds(ms / 1000); }
  // Whole counter ticks, so that counter differences are exact.
  void StepAfterCounts(int64_t counts) {
    Clock.AdvanceCounts(counts);
    Step();
  }
  // The 50 ms tick of the simulation driver.
  void Tick() { Board.DisplayTick(); }
  double Now() const { return std::chrono::duration<double>(Clock.Elapsed()).count(); }
  // The time the blocks see: the counter in seconds.
  Extended CounterSeconds() { return (Extended)Clock.Counter() / (Extended)Clock.Frequency(); }

private:
  timing::ScopedTimeSource guard_;
};

// The clocked board with a value source first, whose outputs drive chosen inputs of the blocks.
struct SourceRig {
  ClockedRig Lb;
  timing::ManualTimeSource& Clock = Lb.Clock;
  TValueSource* Src = nullptr;

  explicit SourceRig(int sourceOutputs = 8) { Src = &Lb.Source(sourceOutputs); }

  template <class T, class... A>
  T& Add(A&&... args) {
    return Lb.Add<T>(std::forward<A>(args)...);
  }
  // Source output i drives input i of the block, for the given inputs.
  void WireInputs(TIOBauteil& b, std::initializer_list<int> inputs) {
    for (int i : inputs) Lb.Wire(*Src, i, b, i);
  }
  void Set(int output, Extended v) { Src->Values[(size_t)output] = v; }
  void SetLevel(int output, bool high) { Set(output, high ? 5 : 0); }
  void Start() { Lb.Start(); }
  void StepAfterSeconds(double seconds) { Lb.StepAfterSeconds(seconds); }
  void StepAfterMs(double ms) { Lb.StepAfterMs(ms); }
  void StepAfterCounts(int64_t counts) { Lb.StepAfterCounts(counts); }
  void Tick() { Lb.Tick(); }
  double Now() const { return Lb.Now(); }
  Extended CounterSeconds() { return Lb.CounterSeconds(); }
};

// The board's circuit saved and loaded into `loaded`; the blocks read back, in board order.
inline std::vector<TIOBauteil*> ReloadedBlocks(TPlatine& board, TPlatine& loaded) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    board.SaveCircuit(ms, w, false);
  }
  ms.Seek(0);
  {
    TReader r(ms);
    loaded.LoadCircuit(ms, r, kCircuitFileVersion);
  }
  std::vector<TIOBauteil*> blocks;
  for (TBauteil* item : loaded.Items)
    if (auto* b = dynamic_cast<TIOBauteil*>(item)) blocks.push_back(b);
  return blocks;
}
