#pragma once
// A real board for analog tests: a value source first (so every block reads this step's values),
// blocks placed apart with their pin stubs, wires from output tips to input tips, the simulation
// prepared and stepped as the main window does it, on a manual time source.
#include <memory>
#include <string>
#include <vector>

#include "core/CircuitStream.h"
#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "services/ValueStream.h"

#include "support/BoardRig.h"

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

class AnalogBoard : public BoardRig {
public:
  timing::ManualTimeSource Clock;

  AnalogBoard() : guard_(Clock) {}
  ~AnalogBoard() { SimRunning = false; }

  TValueSource& Source(int n) { return Add<TValueSource>(n); }

  // Source outputs 0.. to the block's inputs 0..
  void WireAll(TValueSource& src, TIOBauteil& dst) {
    for (int i = 0; i < dst.InputCount && i < src.OutputCount; ++i) Wire(src, i, dst, i);
  }

  // Moves time on by ms and steps once.
  void StepAfter(double ms) {
    Clock.AdvanceSeconds(ms / 1000.0);
    Board.SimStep();
  }
  void Tick() { Board.DisplayTick(); }

private:
  timing::ScopedTimeSource guard_;
};

inline Extended Out(const TIOBauteil& b, int i = 0) { return b.Outputs[(size_t)i].Value; }
inline bool High(const TIOBauteil& b, int i) { return b.Outputs[(size_t)i].Value >= 2.5L; }

// The block's record as written into a stream (class name not included).
inline std::vector<uint8_t> RecordBytes(TBauteil& b) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    b.SaveToStream(ms, w);
  }
  return ms.Bytes();
}

// A copy made through the record.
template <class T>
std::unique_ptr<T> Reloaded(TBauteil& b, uint8_t version = kCircuitFileVersion) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    b.SaveToStream(ms, w);
  }
  ms.Seek(0);
  auto copy = std::make_unique<T>();
  {
    TReader r(ms);
    copy->LoadFromStream(ms, r, version);
  }
  return copy;
}
