#pragma once
// Gates with 2 to 16 inputs (AND, NAND, OR, NOR, EXOR), the inverter and the two constant
// sources Vcc and ground.
#include <bit>
#include <string>

#include "blocks/logic/FixedPinBlock.h"
#include "core/GrundBT.h"

// The common part of the five multi-input gates: unnamed pins, the input-count dialog, the count
// of inputs that read true, and the truth-table entry of a gate with two inputs.
class TMultiInputGate : public TGrundBT {
public:
  static constexpr int MinInputs = 2;
  static constexpr int MaxInputs = 16;

  // The input-count dialog: a combo of "2" .. "16". Applied only on OK.
  const TBlockFields* ClassFields() const override;
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs >= MinInputs && inputs <= MaxInputs && outputs == 1;
  }

protected:
  using TGrundBT::TGrundBT;
  // Number of inputs that read true, all inputs read in index order.
  int CountTrueInputs() const {
    int n = 0;
    const int count = (int)Inputs.size();
    for (int i = 0; i < count; ++i) n += DigitalInput(i) ? 1 : 0;
    return n;
  }
  // The entry of a gate whose output is Result(true inputs, inputs).
  template <bool (*Result)(int trueInputs, int inputs)>
  bool CompileGate(TEvalEntry& entry) {
    return CompileTable(entry, [](unsigned levels, const TIOBauteil& self) {
      return Result(std::popcount(levels), self.InputCount);
    });
  }
  bool LevelOutputs() const override { return true; }
  // Colour of the symbol: red while selected.
  TColor SymbolColor() const { return Selected ? clRed : clBlack; }
  void PaintNegationStroke(TCanvas& canvas);
  // "1" with a greater-or-equal sign (OR, NOR).
  void PaintOrSign(TCanvas& canvas);
};

class TBTAnd : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTAnd() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  static bool Result(int n, int count) { return n == count; }
  void Calculate() override { DigitalOutput(0, Result(CountTrueInputs(), InputCount)); }
  bool CompileEntry(TEvalEntry& entry) override { return CompileGate<Result>(entry); }
};

class TBTNand : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTNand() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  static bool Result(int n, int count) { return n != count; }
  void Calculate() override { DigitalOutput(0, Result(CountTrueInputs(), InputCount)); }
  bool CompileEntry(TEvalEntry& entry) override { return CompileGate<Result>(entry); }
};

class TBTOr : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTOr() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  static bool Result(int n, int count) { return n != 0; }
  void Calculate() override { DigitalOutput(0, Result(CountTrueInputs(), InputCount)); }
  bool CompileEntry(TEvalEntry& entry) override { return CompileGate<Result>(entry); }
};

class TBTNor : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTNor() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  static bool Result(int n, int count) { return n == 0; }
  void Calculate() override { DigitalOutput(0, Result(CountTrueInputs(), InputCount)); }
  bool CompileEntry(TEvalEntry& entry) override { return CompileGate<Result>(entry); }
};

// Odd parity: with more than two inputs true for an odd number of true inputs.
class TBTExor : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTExor() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  static bool Result(int n, int count) { return (n & 1) != 0; }
  void Calculate() override { DigitalOutput(0, Result(CountTrueInputs(), InputCount)); }
  bool CompileEntry(TEvalEntry& entry) override { return CompileGate<Result>(entry); }
};

class TBTInverter : public TFixedPinBlock {
public:
  static const TBlockClass Row;
  TBTInverter() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override { DigitalOutput(0, !DigitalInput(0)); }
  bool LevelOutputs() const override { return true; }
  bool CompileEntry(TEvalEntry& entry) override {
    return CompileTable(entry, [](unsigned levels, const TIOBauteil&) { return levels == 0; });
  }
};

// Logic high for the whole run.
class TBTVcc : public TFixedPinBlock {
public:
  static const TBlockClass Row;
  TBTVcc() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override {}
  bool CompileEntry(TEvalEntry& entry) override {
    entry.Kind = TEvalEntry::Nothing;
    return true;
  }
  void SimStart() override { SetDigitalOutput(0, true); }
  bool LevelOutputs() const override { return true; }
};

// Logic low for the whole run.
class TBTMasse : public TFixedPinBlock {
public:
  static const TBlockClass Row;
  TBTMasse() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override {}
  bool CompileEntry(TEvalEntry& entry) override {
    entry.Kind = TEvalEntry::Nothing;
    return true;
  }
  void SimStart() override { SetDigitalOutput(0, false); }
  bool LevelOutputs() const override { return true; }
};
