#pragma once
// The analog test board with what the time-based tests need besides: the value source wired to
// chosen inputs, and steps after whole counter ticks or given times.
#include <chrono>
#include <initializer_list>

#include "AnalogBoard.h"
#include "services/RecordFields.h"

struct ControlRig {
  AnalogBoard Lb;
  timing::ManualTimeSource& Clock = Lb.Clock;
  TValueSource* Src = nullptr;

  explicit ControlRig(int sourceOutputs = 8) { Src = &Lb.Source(sourceOutputs); }

  template <class T, class... A>
  T& Add(A&&... args) {
    return Lb.Add<T>(std::forward<A>(args)...);
  }
  // Source output i drives input i of the block, for the given inputs.
  void WireInputs(TIOBauteil& b, std::initializer_list<int> inputs) {
    for (int i : inputs) Lb.Wire(*Src, i, b, i);
  }
  void Set(int output, Extended v) { Src->Values[(size_t)output] = v; }
  void Start() { Lb.Start(); }
  // Time moves on, then one step runs.
  void StepAfter(double seconds) {
    Clock.AdvanceSeconds(seconds);
    Lb.Step();
  }
  void StepAfterMs(int64_t ms) {
    Clock.AdvanceMs(ms);
    Lb.Step();
  }
  // Whole counter ticks, so that counter differences are exact.
  void StepAfterCounts(int64_t counts) {
    Clock.AdvanceCounts(counts);
    Lb.Step();
  }
  // The time the blocks see: the counter in seconds.
  Extended CounterSeconds() { return (Extended)Clock.Counter() / (Extended)Clock.Frequency(); }
  double Now() const { return std::chrono::duration<double>(Clock.Elapsed()).count(); }
};

// Size of the block record of the base class, and the bytes the class adds behind it.
inline size_t BaseRecordSize(TGrundBT& b) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    TRecordFields f(w);
    b.TGrundBT::RecordFields(f);
  }
  return ms.Bytes().size();
}
inline std::vector<uint8_t> OwnFields(TGrundBT& b) {
  std::vector<uint8_t> all = RecordBytes(b);
  return std::vector<uint8_t>(all.begin() + (long)BaseRecordSize(b), all.end());
}
// Bytes a writer function produces.
template <class F>
std::vector<uint8_t> Written(F f) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    f(w);
  }
  return ms.Bytes();
}
