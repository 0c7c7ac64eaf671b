#pragma once
// Controllers: P, PI, PD and PID on the setpoint "X+" and actual value "X-" with gains from
// inputs, and the two-point controller with hysteresis. The PI, PD and PID sample in wall-clock
// time on the period list and limit their output (the PI and PID their integral too).
#include <cstdint>
#include <string>

#include "blocks/analog/BT_Filter.h"
#include "blocks/analog/BT_Sampled.h"
#include "core/GrundBT.h"

class TBT_P_Regler : public TGrundBT {
public:
  TBT_P_Regler();
  static const TBlockClass Row;
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
};

// What the PI, PD and PID share: output limits, the dialog and the record head.
class TSampledController : public TSampledBlock {
public:
  Extended OutputMax = 1e12L;
  Extended OutputMin = -1e12L;
  Extended InitValue = 0;  // PI and PID

  // The limits and the PI and PID's initial integral.
  static const TFieldTable<TSampledController>& Fields();
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;

protected:
  TSampledController(const TBlockClass& row, bool integral, bool filter);
  TFilter* OwnFilter() { return filter_ ? &Filter : nullptr; }
  TFilter Filter;  // PD and PID

private:
  bool integral_, filter_;
};

class TBT_PI_Regler : public TSampledController {
public:
  TBT_PI_Regler();
  static const TBlockClass Row;

  Extended Integral = 0;
  int64_t LastSampleCount = 0;  // the sample grid
  int64_t LastSampleTime = 0;   // the counter at the last sample taken

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;
};

class TBT_PD_Regler : public TSampledController {
public:
  TBT_PD_Regler();
  static const TBlockClass Row;

  Extended LastFilteredError = 0;
  int64_t LastSampleCount = 0;
  TFilter& GetFilter() { return Filter; }

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};

class TBT_PID_Regler : public TSampledController {
public:
  TBT_PID_Regler();
  static const TBlockClass Row;

  Extended Integral = 0;
  Extended LastFilteredError = 0;
  int64_t LastSampleCount = 0;
  TFilter& GetFilter() { return Filter; }

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;

private:
  void Restart();
};

class TBT_2_Punkt_Regler : public TGrundBT {
public:
  TBT_2_Punkt_Regler();
  static const TBlockClass Row;

  uint8_t HysteresisState = 0;

  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;
};
