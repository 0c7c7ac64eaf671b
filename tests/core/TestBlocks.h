#pragma once
// Block classes that exist only for tests: they drive constant or scripted values, record what
// they read, and a minimal macro that owns its inner board, so nets, wired outputs, macro borders
// and evaluation order are tested through real boards.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Bt_pin.h"
#include "core/GrundBT.h"
#include "core/MacroBlock.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "support/BoardRig.h"

// Drives its outputs from a function of the step number (analog values).
class TScriptBlock : public TGrundBT {
public:
  explicit TScriptBlock(int outputs = 1, int inputs = 0) {
    SetInputCount(inputs);
    SetOutputCount(outputs);
  }
  std::string_view ClassName() const override { return "TScriptBlock"; }
  std::string GetTypeName() override { return "Script"; }

  // Called in every Calculate with this block and the number of the call (from 1).
  std::function<void(TScriptBlock&, int)> Script;
  int Calls = 0;
  int Starts = 0, Stops = 0, Prepares = 0;

  void Calculate() override {
    ++Calls;
    if (Script) Script(*this, Calls);
  }
  void SimStart() override { ++Starts; }
  void SimStop() override { ++Stops; }
  void SimPrepare() override { ++Prepares; }
};

// Drives a fixed digital level on every output in each step.
class TConstBlock : public TGrundBT {
public:
  explicit TConstBlock(bool high = true, int outputs = 1) : High(high) { SetOutputCount(outputs); }
  std::string_view ClassName() const override { return "TConstBlock"; }
  std::string GetTypeName() override { return "Const"; }
  bool High;
  void Calculate() override {
    for (int i = 0; i < OutputCount; ++i) SetDigitalOutput(i, High);
  }
};

// Copies its digital input 0 to output 0 (a buffer), counting its steps.
class TBufferBlock : public TGrundBT {
public:
  TBufferBlock() {
    SetInputCount(1);
    SetOutputCount(1);
    DesignatorPrefix = "BUF";
  }
  std::string_view ClassName() const override { return "TBufferBlock"; }
  std::string GetTypeName() override { return "Buffer"; }
  void Calculate() override { SetDigitalOutput(0, GetDigitalInput(0)); }
};

// Reads its inputs; remembers the analog values of the last step.
class TProbeBlock : public TGrundBT {
public:
  explicit TProbeBlock(int inputs = 1) {
    SetInputCount(inputs);
    DesignatorPrefix = "PRB";
  }
  std::string_view ClassName() const override { return "TProbeBlock"; }
  std::string GetTypeName() override { return "Probe"; }
  std::vector<long double> Seen;
  void Calculate() override {
    Seen.clear();
    for (int i = 0; i < InputCount; ++i) Seen.push_back(GetAnalogInput(i));
  }
};

// A macro that owns its inner board (in the program the main window owns it).
class TTestMacro : public MacroBlock {
public:
  TTestMacro(TPlatine& outer, int inputs, int outputs) : inner_(std::make_unique<TPlatine>()) {
    SetInputCount(inputs);
    SetOutputCount(outputs);
    DesignatorPrefix = "MCR";
    outer.AddItem(this);
    outer.LinkInnerBoard(*this, *inner_);
  }
  std::string_view ClassName() const override { return "TTestMacro"; }
  std::string GetTypeName() override { return "Makro"; }
  TPlatine& Inner() { return *inner_; }
  int PinMarkPaints = 0, PinStatePaints = 0;
  void PaintPinMarks(TCanvas&) override { ++PinMarkPaints; }
  void PaintPinStates(TCanvas&) override { ++PinStatePaints; }

private:
  std::unique_ptr<TPlatine> inner_;
};

inline TPoint InTip(TIOBauteil& b, int i) {
  return TPoint{b.Inputs[(size_t)i].X, b.Inputs[(size_t)i].Y};
}
inline TPoint OutTip(TIOBauteil& b, int i) {
  return TPoint{b.Outputs[(size_t)i].X, b.Outputs[(size_t)i].Y};
}

// An orthogonal wire from a to b through the corner (b.X, a.Y); returns the segments.
inline void Wire(TPlatine& board, TPoint a, TPoint b) {
  if (a.X == b.X || a.Y == b.Y) {
    board.AddSegment(a, b);
    return;
  }
  TPoint corner{b.X, a.Y};
  board.AddSegment(a, corner);
  board.AddSegment(corner, b);
}

// Number the blocks of a class as loading would.
template <class T>
void Renumber(TPlatine& board) {
  board.RenumberClass(typeid(T));
}

// A test macro placed on a board with its pin stubs.
inline TTestMacro* PlaceMacro(TPlatine& board, int inputs, int outputs, int x, int y) {
  auto* m = new TTestMacro(board, inputs, outputs);
  m->X = x;
  m->Y = y;
  m->UpdateGeometry();
  board.CreatePinStubs(*m);
  return m;
}

// A connector standing for macro pin `number` inside a macro's inner board.
inline TBTPin* PlaceConnector(TPlatine& inner, int number, int x, int y) {
  auto* c = Place(inner, new TBTPin(), x, y);
  c->SetNumber(number);
  return c;
}
