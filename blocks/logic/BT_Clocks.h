#pragma once
// Clocks and timing blocks: the fast clock, the clock set by an analog input (fast on the
// counter, slow on the 50 ms tick), the frequency counter, the two monoflops, the on/off delay,
// the power-on reset and the delay line by steps. Time comes from the time source: its counter,
// its millisecond tick count, and the 50 ms tick of the simulation driver (TimerTick).
#include <cstdint>
#include <string>

#include "core/GrundBT.h"

class TBTHiTakt : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTHiTakt();

  uint8_t Level = 0;
  int32_t Frequency = 1000;  // Hz, 1..1000
  int32_t ChangeNumber = 0;  // next level change since the anchor
  int64_t AnchorCount = 0;

  void Paint(TCanvas& canvas) override;
  static const TFieldTable<TBTHiTakt>& Fields();
  int EditProperties() override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  void SimStart() override;
  void Calculate() override;
};

class TBTVCO : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTVCO();

  uint8_t Level = 0;
  double Frequency = 1000;  // Hz, from the input in every step
  int64_t AnchorCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};

class TBTTaktgeber_ES : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTTaktgeber_ES();

  uint8_t Level = 0;            // kept from run to run
  int32_t HalfPeriodTicks = 1;  // 50 ms ticks per half period
  int32_t TickCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void TimerTick() override;
};

class TBTFreqCount : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTFreqCount();

  int32_t EdgeCount = 0;
  uint8_t PrevClock = 0;
  int64_t LastEdgeCount = 0;  // counter at the last rising edge
  int64_t GateCount = 0;      // counter at the start of the gate
  Extended SmoothedFrequency = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};

// What the two monoflops share: the pulse, its trigger and reset, the retained "Triggered".
class TMonoFlopBlock : public TGrundBT {
public:
  uint8_t Triggered = 0;
  uint8_t PrevE = 0;
  int64_t StartCount = 0;
  bool Retrigger = true;

  static const TFieldTable<TMonoFlopBlock>& Fields();
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;

protected:
  using TGrundBT::TGrundBT;
  // Reads the duration inputs of the step (the adjustable monoflop's "T").
  virtual void ReadDuration() {}
  // The pulse that started at StartCount is over at `elapsedSeconds`.
  virtual bool PulseOver(Extended elapsedSeconds) const = 0;
  void PaintPulse(TCanvas& canvas, int top);
  void DriveRest();
};

class TBTMonoFlop : public TMonoFlopBlock {
public:
  static const TBlockClass Row;
  TBTMonoFlop();

  Extended Duration = 1.0L;  // seconds
  int32_t LegacyTicks = 0;   // the former duration in 50 ms ticks, kept as stored

  void Paint(TCanvas& canvas) override;
  static const TFieldTable<TBTMonoFlop>& Fields();
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;

protected:
  bool PulseOver(Extended elapsedSeconds) const override { return Duration <= elapsedSeconds; }
};

class TBTMonoFlopDyn : public TMonoFlopBlock {
public:
  static const TBlockClass Row;
  TBTMonoFlopDyn();

  int32_t DurationMs = 1;  // from input "T" (seconds) in every step

  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  const TBlockFields* ClassFields() const override;

protected:
  void ReadDuration() override;
  bool PulseOver(Extended elapsedSeconds) const override {
    return (Extended)DurationMs <= elapsedSeconds * 1000;
  }
};

class TBTOnOffDelay : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTOnOffDelay();

  uint8_t Level = 0;
  uint8_t Direction = 0;              // 1 switching on, 0 switching off
  int32_t OnDelay = 0, OffDelay = 0;  // 50 ms ticks
  int32_t TickCount = 0;
  uint8_t PrevInput = 0;

  void Paint(TCanvas& canvas) override;
  static const TFieldTable<TBTOnOffDelay>& Fields();
  int EditProperties() override;
  const TBlockFields* ClassFields() const override;
  void SimStart() override;
  void Calculate() override;
  void TimerTick() override;
};

class TBTPowerOnReset : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTPowerOnReset() : TGrundBT(Row) {}

  int32_t Started = 0;
  uint8_t Active = 0;
  uint64_t StartTick = 0;  // milliseconds

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};

class TBTVerzoegerung : public TGrundBT {
public:
  static const TBlockClass Row;
  static constexpr int kMaxSteps = 100;
  TBTVerzoegerung() : TGrundBT(Row) {}

  int32_t Steps = 1;                  // 1..100
  int32_t Position = 1;               // 1..Steps
  Extended Line[kMaxSteps + 1] = {};  // entries 1..100 are used

  void Paint(TCanvas& canvas) override;
  static const TFieldTable<TBTVerzoegerung>& Fields();
  int EditProperties() override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  void SimStart() override;
  void Calculate() override;
};
