#pragma once
// Signal shaping: limiter, dead zone, backlash, trigger, range check, analog comparator, the two
// analog relays, sample and hold, analog delay line, increment accumulator, random source and
// moving mean value.
#include <array>
#include <string>
#include <vector>

#include "blocks/analog/AnalogCommon.h"
#include "blocks/analog/BT_Arithmetic.h"
#include "platform/TimeSource.h"

class TBTLimiter : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTLimiter() : TAnalogBlock(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
};

class TBT_Totzone : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBT_Totzone() : TAnalogBlock(Row) {}
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
};

// Backlash of width "HYS": the output follows the input only when it leaves the band.
class TBT_Spiel : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBT_Spiel() : TAnalogBlock(Row) {}
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;

  Extended HLimit = 0, LLimit = 0, Output = 0;
};

class TBTTrigger : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTTrigger() : TAnalogBlock(Row) {}
  void SimStart() override { SetDigitalOutput(0, false); }
  void Calculate() override { SetDigitalOutput(0, GetAnalogInput(0) > Threshold); }
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;

  Extended Threshold = 0;
};

class TBTRangeCheck : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTRangeCheck() : TAnalogBlock(Row) {}
  void Calculate() override {
    const Extended xh = GetAnalogInput(0), x = GetAnalogInput(1), xl = GetAnalogInput(2);
    SetDigitalOutput(0, x < xl);
    SetDigitalOutput(1, xl <= x && x < xh);
    SetDigitalOutput(2, x >= xh);
  }
  void Paint(TCanvas& canvas) override;
};

class TBTAnalogVgl : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTAnalogVgl() : TAnalogBlock(Row) {}
  void SimStart() override {
    for (int i = 0; i < 3; ++i) SetAnalogOutput(i, 0);
  }
  void Calculate() override {
    const Extended a = GetAnalogInput(0), b = GetAnalogInput(1);
    SetDigitalOutput(0, a < b);
    SetDigitalOutput(1, a == b);
    SetDigitalOutput(2, a > b);
  }
  void Paint(TCanvas& canvas) override;
};

class TBTRelais : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTRelais() : TAnalogBlock(Row) {}
  void Calculate() override {
    SetAnalogOutput(0, GetDigitalInput(2) ? GetAnalogInput(1) : GetAnalogInput(0));
  }
  void Paint(TCanvas& canvas) override;
};

class TBTRelais_2 : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTRelais_2() : TAnalogBlock(Row) {}
  void Calculate() override {
    const Extended e = GetAnalogInput(0);
    const bool sel = GetDigitalInput(1);
    SetAnalogOutput(1, sel ? 0 : e);  // "A0"
    SetAnalogOutput(0, sel ? e : 0);  // "A1"
  }
  void Paint(TCanvas& canvas) override;
};

class TBTSample : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTSample() : TAnalogBlock(Row) {}
  void SimStart() override {
    Hold = 0;
    SetAnalogOutput(0, 0);
  }
  void Calculate() override {
    if (GetDigitalInput(1)) Hold = GetAnalogInput(0);
    SetAnalogOutput(0, Hold);
  }
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;

  Extended Hold = 0;
};

// A line of DelayLength cells shifted on falling clock edges.
class TBT_AnalogDelay : public TAnalogBlock {
public:
  static constexpr int MaxLength = 1000;
  static const TBlockClass Row;
  TBT_AnalogDelay();
  void SimStart() override;
  void Calculate() override {
    const bool clk = GetDigitalInput(1);
    if (!clk && PrevClock) {
      SetAnalogOutput(0, DelayCells[(size_t)DelayIndex]);
      DelayCells[(size_t)DelayIndex] = GetAnalogInput(0);
      if (++DelayIndex >= DelayLength) DelayIndex = 0;
    }
    PrevClock = clk ? 1 : 0;
  }
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  const TBlockFields* ClassFields() const override;
  // New zeroed cells of the given length (held to 1..1000).
  void RebuildLine(int length);

  uint8_t PrevClock = 0;
  std::vector<Extended> DelayCells;
  int DelayLength = 100;
  int DelayIndex = 0;
};

class TBT_Inkretment : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBT_Inkretment() : TAnalogBlock(Row) {}
  void SimStart() override { Z = 0; }
  void Calculate() override {
    const bool clk = GetDigitalInput(2);
    if (!GetDigitalInput(3)) Z = GetAnalogInput(4);
    else if (!clk && PrevClock)
      Z = GetDigitalInput(1) ? Z + GetAnalogInput(0) : Z - GetAnalogInput(0);
    SetAnalogOutput(0, Z);
    PrevClock = clk ? 1 : 0;
  }
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;

  uint8_t PrevClock = 0;
  Extended Z = 0;
};

// A new random value every fifth step: analog in the range, or digital as bits.
class TBTRandom : public TAnalogBlock {
public:
  static const TBlockClass Row;
  static constexpr int RangeLimit = 99999;
  TBTRandom() : TAnalogBlock(Row) {}
  // One analog output, or one output per bit of the range.
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs == InputCount && outputs >= 1 && outputs <= BitCount(RangeLimit);
  }
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;
  // Bits of the digital outputs for a range up to `rangeMax`.
  static int BitCount(int rangeMax);

  bool DigitalMode = false;
  int RangeMin = 0, RangeMax = 1;
  int RandomStepCount = 0;

private:
  timing::Random rng_;
};

// Moving mean of the last N samples taken every MeanPeriod on the 50 ms tick.
class TBTMittelwert : public TAnalogBlock {
public:
  static const TBlockClass Row;
  static constexpr int PeriodCount = 14;
  static constexpr int MaxSamples = 1000;
  TBTMittelwert();
  void SimStart() override;
  void Calculate() override {}
  void TimerTick() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  // Period and ticks per sample of list entry `index` (0 = 0.1 s .. 13 = 30 min).
  void SetPeriodIndex(int index);

  int MeanPeriodIndex = 0;
  analog::TReal48 MeanPeriod{};
  int TicksPerSample = 2;
  int TickCounter = 0;
  int SampleCount = 2;
  int SampleIndex = 0;
  uint8_t Filling = 0;
  std::array<Extended, MaxSamples + 1> Samples{};  // numbered 1..1000
};
