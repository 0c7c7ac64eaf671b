#pragma once
// A real board on the manual time source for the time-based blocks: a value source first (so the
// blocks read this step's values), the blocks under test wired to it, and steps that move time on
// before they run.
#include <cmath>
#include <string>
#include <vector>

#include "blocks/logic/LogicBoard.h"
#include "core/GrundBT.h"
#include "platform/TimeSource.h"
#include "services/ValueStream.h"

// Drives output i with Values[i].
class TValueSource : public TGrundBT {
public:
  explicit TValueSource(int outputs) : Values((size_t)outputs, 0.0L) {
    SetOutputCount(outputs);
    DesignatorPrefix = "VAL";
  }
  std::vector<Extended> Values;
  void Calculate() override {
    for (int i = 0; i < OutputCount; ++i) SetAnalogOutput(i, Values[(size_t)i]);
  }
};

struct ControlRig {
  timing::ManualTimeSource Clock;
  timing::ScopedTimeSource Use{Clock};
  LogicBoard Lb;
  TValueSource* Src = nullptr;

  explicit ControlRig(int sourceOutputs = 8) { Src = &Lb.Add<TValueSource>(sourceOutputs); }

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
  // Time moves on by `seconds`, then one step runs.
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

inline Extended OutValue(const TIOBauteil& b, int i = 0) { return b.Outputs[(size_t)i].Value; }
