#pragma once
// Arithmetic blocks: the four operators with 2 to 16 inputs, offset, gain, amplifier, fixed
// value, polynomial and the math-function block.
#include <string>

#include "blocks/analog/AnalogCommon.h"
#include "core/GrundBT.h"

class TPropDialog;
class TBlockDialog;

// The base of the analog blocks: prefix and help context, no element.
class TAnalogBlock : public TGrundBT {
protected:
  explicit TAnalogBlock(const TBlockClass& row) : TGrundBT(row) {}
  // The shared dialog with this caption and the block's help context.
  TPropDialog& BeginDialog(const std::string& caption);
};

// Adder, subtractor, multiplier and divider: inputs "E0".., output "A", the input-count dialog.
class TAnalogOperator : public TAnalogBlock {
public:
  static constexpr int MinInputs = 2;
  static constexpr int MaxInputs = 16;
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs >= MinInputs && inputs <= MaxInputs && outputs == 1;
  }
  void SimStart() override { SetAnalogOutput(0, 0); }
  const TBlockFields* ClassFields() const override;
  void Paint(TCanvas& canvas) override;

protected:
  TAnalogOperator(const TBlockClass& row, const char* sign) : TAnalogBlock(row), sign_(sign) {}
  const char* sign_;
};

class TBTAdd : public TAnalogOperator {
public:
  static const TBlockClass Row;
  TBTAdd() : TAnalogOperator(Row, "+") {}
  void Calculate() override {
    Extended s = 0;
    for (int i = 0; i < InputCount; ++i) s += GetAnalogInput(i);
    SetAnalogOutput(0, s);
  }
};

class TBTSub : public TAnalogOperator {
public:
  static const TBlockClass Row;
  TBTSub() : TAnalogOperator(Row, "-") {}
  void Calculate() override {
    Extended s = GetAnalogInput(0);
    for (int i = 1; i < InputCount; ++i) s -= GetAnalogInput(i);
    SetAnalogOutput(0, s);
  }
};

class TBTMul : public TAnalogOperator {
public:
  static const TBlockClass Row;
  TBTMul() : TAnalogOperator(Row, "*") {}
  void Calculate() override {
    Extended s = GetAnalogInput(0);
    for (int i = 1; i < InputCount; ++i) s *= GetAnalogInput(i);
    SetAnalogOutput(0, s);
  }
};

// A zero divisor drives 1e12 and ends the step.
class TBTDiv : public TAnalogOperator {
public:
  static const TBlockClass Row;
  TBTDiv() : TAnalogOperator(Row, "/") {}
  void Calculate() override {
    Extended q = GetAnalogInput(0);
    for (int i = 1; i < InputCount; ++i) {
      Extended d = GetAnalogInput(i);
      if (d == 0) {
        SetAnalogOutput(0, analog::kLimit12);
        return;
      }
      q /= d;
    }
    SetAnalogOutput(0, q);
  }
};

// Blocks with one number setting, the options section and the "= value" hint line.
class TSettingBlock : public TAnalogBlock {
public:
  int EditProperties() override;
  std::string GetHint() override;

protected:
  using TAnalogBlock::TAnalogBlock;
  // The setting's number row (from the class's fields).
  virtual void AddSettingRow(TBlockDialog& dlg) = 0;
  virtual Extended& Setting() = 0;
};

class TBTOffset : public TSettingBlock {
public:
  static const TBlockClass Row;
  TBTOffset() : TSettingBlock(Row) {}
  void SimStart() override { SetAnalogOutput(0, 0); }
  void Calculate() override { SetAnalogOutput(0, GetAnalogInput(0) + Offset); }
  void Paint(TCanvas& canvas) override;
  static const TFieldTable<TBTOffset>& Fields();
  const TBlockFields* ClassFields() const override;

  Extended Offset = 0;

protected:
  void AddSettingRow(TBlockDialog& dlg) override;
  Extended& Setting() override { return Offset; }
};

class TBTGain : public TSettingBlock {
public:
  static const TBlockClass Row;
  TBTGain() : TSettingBlock(Row) {}
  void SimStart() override { SetAnalogOutput(0, 0); }
  void Calculate() override { SetAnalogOutput(0, GetAnalogInput(0) * Gain); }
  void Paint(TCanvas& canvas) override;
  static const TFieldTable<TBTGain>& Fields();
  const TBlockFields* ClassFields() const override;

  Extended Gain = 1.0L;

protected:
  void AddSettingRow(TBlockDialog& dlg) override;
  Extended& Setting() override { return Gain; }
};

// Out = Off + In x A, with In, Off and Out held within 1e20 and A within 1e12.
class TBTVerstaerker : public TAnalogBlock {
public:
  static const TBlockClass Row;
  TBTVerstaerker() : TAnalogBlock(Row) {}
  void SimStart() override { SetAnalogOutput(0, 0); }
  void Calculate() override {
    using analog::Clamp;
    Extended out =
        Clamp(GetAnalogInput(2), analog::kLimit20) +
        Clamp(GetAnalogInput(0), analog::kLimit20) * Clamp(GetAnalogInput(1), analog::kLimit12);
    SetAnalogOutput(0, Clamp(out, analog::kLimit20));
  }
  void Paint(TCanvas& canvas) override;
};

// Drives its value at start; the prefix follows the language at creation.
class TBTFest : public TSettingBlock {
public:
  static const TBlockClass Row;
  TBTFest() : TSettingBlock(Row) {}
  void SimStart() override { SetAnalogOutput(0, Value); }
  void Calculate() override {}
  void Paint(TCanvas& canvas) override;
  static const TFieldTable<TBTFest>& Fields();
  const TBlockFields* ClassFields() const override;

  Extended Value = 1.0L;

protected:
  void AddSettingRow(TBlockDialog& dlg) override;
  Extended& Setting() override { return Value; }
};

// Y = sum of Ck X^k for k = 0..n, n = inputs - 2; a failed computation drives 1e99.
class TBTPolynom : public TAnalogBlock {
public:
  static constexpr int MaxDegree = 15;
  static const TBlockClass Row;
  TBTPolynom() : TAnalogBlock(Row) {}
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs >= 2 && inputs <= MaxDegree + 2 && outputs == 1;
  }
  void Calculate() override;
  const TBlockFields* ClassFields() const override;
  void Paint(TCanvas& canvas) override;
};

class TBTMath : public TAnalogBlock {
public:
  static constexpr int FunctionCount = 36;
  static const TBlockClass Row;
  TBTMath();
  // The record keeps its counts whatever its function; any function has 0..2 inputs, 1..2 outputs.
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs >= 0 && inputs <= 2 && outputs >= 1 && outputs <= 2;
  }
  void NameInputs() override;
  void NameOutputs() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;

  // Stores the index and sets the pin counts of the function (names follow).
  void SetFunction(int index);
  int FunctionIndex = 0;
  static const char* FunctionName(int index);
};
