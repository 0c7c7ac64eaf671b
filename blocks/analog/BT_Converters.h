#pragma once
// A/D and D/A converters of 2 to 16 bits over a free value range, and the analog multiplexer and
// demultiplexer of 2, 4, 8 or 16 channels.
#include "blocks/analog/BT_Arithmetic.h"

// The common part of the converters: range, resolution dialog, record and hint.
class TConverter : public TAnalogBlock {
public:
  static constexpr int MinBits = 2;
  static constexpr int MaxBits = 16;
  int EditProperties() override;
  std::string GetHint() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  // The resolution: outputs of the A/D, inputs of the D/A converter.
  virtual int Bits() const = 0;
  virtual void SetBits(int n) = 0;

  Extended ScaleMax = 5.0L;
  Extended ScaleMin = 0;
  Extended ScaleStep = 0;  // set at start

protected:
  using TAnalogBlock::TAnalogBlock;
  void PaintTitle(TCanvas& canvas, const char* de, const char* fr);
};

class TBTADC : public TConverter {
public:
  static const TBlockClass Row;
  TBTADC() : TConverter(Row) {}
  int Bits() const override { return OutputCount; }
  void SetBits(int n) override { SetOutputCount(n); }
  void Calculate() override {
    Extended x = GetAnalogInput(0);
    if (x < ScaleMin) x = ScaleMin;
    if (x > ScaleMax) x = ScaleMax;
    // A range of zero width gives code 0.
    const int64_t code = ScaleStep != 0 ? RoundHalfEven((x - ScaleMin) / ScaleStep) : 0;
    const int n = OutputCount;
    for (int k = 0; k < n; ++k) SetDigitalOutput(n - 1 - k, (code >> k) & 1);
  }
  void Paint(TCanvas& canvas) override { PaintTitle(canvas, "A/D", "A/N"); }
};

class TBTDAC : public TConverter {
public:
  static const TBlockClass Row;
  TBTDAC() : TConverter(Row) {}
  int Bits() const override { return InputCount; }
  void SetBits(int n) override { SetInputCount(n); }
  void Calculate() override {
    uint32_t code = 0;
    const int n = InputCount;
    for (int i = 0; i < n; ++i) code |= (GetDigitalInput(i) ? 1u : 0u) << i;
    SetAnalogOutput(0, (Extended)(code & 0xFFFF) * ScaleStep + ScaleMin);
  }
  void Paint(TCanvas& canvas) override { PaintTitle(canvas, "D/A", "N/A"); }
};

// The common part of the multiplexers: the channel count follows from the pin counts.
class TAnalogMuxBase : public TAnalogBlock {
public:
  static constexpr int Sizes[4] = {2, 4, 8, 16};
  int EditProperties() override;
  void RecordFields(TRecordFields& f) override;
  // Pin counts of m channels (2, 4, 8 or 16), then every pin named anew.
  virtual void SetChannelCount(int m) = 0;
  int Channels() const { return channels_; }
  int SelectInputs() const { return selects_; }

protected:
  using TAnalogBlock::TAnalogBlock;
  // Channel count of an input count, 0 when none fits.
  virtual int ChannelsFor(int inputs) const = 0;
  void UpdateSize();
  int Selection() const {
    int sel = 0;
    for (int i = 0; i < selects_; ++i) sel |= (GetDigitalInput(firstSelect_ + i) ? 1 : 0) << i;
    return sel;
  }
  int channels_ = 8, selects_ = 3, firstSelect_ = 1;
};

class TBTAnalogMux : public TAnalogMuxBase {
public:
  static const TBlockClass Row;
  TBTAnalogMux();
  void NameInputs() override;
  void SimStart() override { SetAnalogOutput(0, 0); }
  void Calculate() override {
    SetAnalogOutput(0, GetDigitalInput(0) ? GetAnalogInput(1 + selects_ + Selection()) : 0);
  }
  void Paint(TCanvas& canvas) override;
  void SetChannelCount(int m) override;

protected:
  int ChannelsFor(int inputs) const override;
};

// Drives its outputs only when the selection or the input changes.
class TBTAnalogDemux : public TAnalogMuxBase {
public:
  static const TBlockClass Row;
  TBTAnalogDemux();
  void NameInputs() override;
  void NameOutputs() override;
  void SimStart() override;
  void Calculate() override {
    const int sel = GetDigitalInput(0) ? Selection() : -1;
    const Extended v = GetAnalogInput(1);
    const int m = OutputCount;
    if (sel != LastSelection) {
      for (int c = 0; c < m; ++c) SetAnalogOutput(m - 1 - c, c == sel ? v : 0);
      LastSelection = sel;
      LastValue = v;
    } else if (sel >= 0 && v != LastValue) {
      LastValue = v;
      SetAnalogOutput(m - 1 - sel, v);
    }
  }
  void Paint(TCanvas& canvas) override;
  void SetChannelCount(int m) override;

  int LastSelection = -1;
  Extended LastValue = 0;

protected:
  int ChannelsFor(int inputs) const override;
};
