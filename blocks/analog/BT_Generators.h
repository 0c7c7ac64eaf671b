#pragma once
// Source blocks in wall-clock time: the ramp generator (one linear ramp per trigger), the pulse
// generator (separate high and low times) and the signal generator (sine, square, triangle and
// two saws sharing one phase). Every setting comes from an input pin.
#include <cstdint>

#include "core/GrundBT.h"

class TBTRampenGenerator : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTRampenGenerator() : TGrundBT(Row) {}

  double RampElapsed = 0;  // seconds since the ramp started
  int64_t RampStartCount = 0;
  uint8_t RampRunning = 0;
  uint8_t PrevRunLevel = 0;  // "|RUN" in the previous step
  Extended RampTime = 0;     // latched "T"
  Extended StartValue = 0;   // latched "Y1"
  Extended EndValue = 0;     // latched "Y2"

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};

class TBTPulse : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTPulse() : TGrundBT(Row) {}

  uint8_t PulseHigh = 0;
  double PhaseTime = 0;  // seconds in the current phase
  int64_t LastSampleCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};

class TBTFktGenerator : public TGrundBT {
public:
  static const TBlockClass Row;
  TBTFktGenerator() : TGrundBT(Row) {}

  double PhaseTime = 0;  // seconds into the current period
  int64_t LastSampleCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};
