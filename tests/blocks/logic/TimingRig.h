#pragma once
// The logic test board on the manual time source, with an analog source for the blocks whose
// settings come from analog inputs, and the 50 ms tick as the simulation driver calls it.
#include <chrono>
#include <initializer_list>
#include <vector>

#include "LogicBoard.h"
#include "platform/TimeSource.h"

// Drives output i with Values[i].
class TAnalogLevels : public TGrundBT {
public:
  explicit TAnalogLevels(int outputs) : Values((size_t)outputs, 0.0L) {
    SetOutputCount(outputs);
    DesignatorPrefix = "LVL";
  }
  std::vector<Extended> Values;
  void Calculate() override {
    for (int i = 0; i < OutputCount; ++i) SetAnalogOutput(i, Values[(size_t)i]);
  }
};

struct TimingRig {
  timing::ManualTimeSource Clock;
  timing::ScopedTimeSource Use{Clock};
  LogicBoard Lb;
  TAnalogLevels* Src = nullptr;

  explicit TimingRig(int outputs = 6) { Src = &Lb.Add<TAnalogLevels>(outputs); }

  template <class T, class... A>
  T& Add(A&&... args) {
    return Lb.Add<T>(std::forward<A>(args)...);
  }
  void WireInputs(TIOBauteil& b, std::initializer_list<int> inputs) {
    for (int i : inputs) Lb.Wire(*Src, i, b, i);
  }
  void Set(int output, Extended v) { Src->Values[(size_t)output] = v; }
  void SetLevel(int output, bool high) { Set(output, high ? 5 : 0); }
  void StepAfterMs(double ms) {
    Clock.AdvanceSeconds(ms / 1000);
    Lb.Step();
  }
  void StepAfterCounts(int64_t counts) {
    Clock.AdvanceCounts(counts);
    Lb.Step();
  }
  // The 50 ms tick of the simulation driver.
  void Tick() { Lb.Board.DisplayTick(); }
  double Now() const { return std::chrono::duration<double>(Clock.Elapsed()).count(); }
  // The time the blocks see: the counter in seconds.
  double CounterSeconds() { return (double)Clock.Counter() / (double)Clock.Frequency(); }
};
