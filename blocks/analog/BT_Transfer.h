#pragma once
// Transfer elements of control engineering in wall-clock time: PT1 and PT2 lags, the lagged
// differentiator DT1, the integrator and the differentiator. With "Max" each integrates over the
// measured time since its last step; with a fixed period most step on a grid of whole periods and
// use the period as step width.
#include <cstdint>
#include <string>

#include "blocks/analog/BT_Filter.h"
#include "blocks/analog/BT_Sampled.h"

// The dialog (period, filter where present, options) and the record (period; the
// differentiator's filter) the five share.
class TTransferBlock : public TSampledBlock {
public:
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  TFilter& GetFilter() { return Filter; }

protected:
  enum class TFilterUse { None, Unstored, Stored };
  TTransferBlock(const TBlockClass& row, TFilterUse filter);
  TFilter Filter;  // DT1 and differentiator
  // The grid moves on by one period.
  void NextGridPoint(int64_t& stamp) const { stamp += PeriodTicks(); }

private:
  TFilterUse filter_;
};

class TBTPT1 : public TTransferBlock {
public:
  TBTPT1();
  static const TBlockClass Row;
  Extended LagState = 0;
  int64_t LastSampleCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;
};

class TBTPT2 : public TTransferBlock {
public:
  TBTPT2();
  static const TBlockClass Row;
  Extended LagRate = 0;
  Extended LagState = 0;
  int64_t LastSampleCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;
};

class TBTDT1 : public TTransferBlock {
public:
  TBTDT1();
  static const TBlockClass Row;
  Extended LagState = 0;
  Extended LastFilteredInput = 0;
  int64_t LastSampleCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;
};

class TBTIntegrierer : public TTransferBlock {
public:
  TBTIntegrierer();
  static const TBlockClass Row;
  Extended Integral = 0;
  int64_t LastSampleCount = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
  void StateFields(TStateFields& s) override;
};

class TBTDifferenzierer : public TTransferBlock {
public:
  TBTDifferenzierer();
  static const TBlockClass Row;
  Extended LastFilteredInput = 0;
  int32_t SampleNumber = 0;
  int64_t GridOrigin = 0;

  void Paint(TCanvas& canvas) override;
  void SimStart() override;
  void Calculate() override;
};
