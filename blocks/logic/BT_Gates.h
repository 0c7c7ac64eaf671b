#pragma once
// Gates with 2 to 16 inputs (AND, NAND, OR, NOR, EXOR), the inverter and the two constant
// sources Vcc and ground.
#include <string>

#include "blocks/logic/FixedPinBlock.h"
#include "core/GrundBT.h"

// The common part of the five multi-input gates: unnamed pins, the input-count dialog and the
// count of inputs that read true. Adds no virtual operation.
class TMultiInputGate : public TGrundBT {
public:
  static constexpr int MinInputs = 2;
  static constexpr int MaxInputs = 16;

  // The input-count dialog: a combo of "2" .. "16". Applied only on OK.
  int EditProperties() override;
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs >= MinInputs && inputs <= MaxInputs && outputs == 1;
  }

protected:
  using TGrundBT::TGrundBT;
  // Number of inputs that read true, all inputs read in index order.
  int CountTrueInputs() const {
    int n = 0;
    const int count = (int)Inputs.size();
    for (int i = 0; i < count; ++i) n += GetDigitalInput(i) ? 1 : 0;
    return n;
  }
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
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() == InputCount); }
};

class TBTNand : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTNand() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() != InputCount); }
};

class TBTOr : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTOr() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() != 0); }
};

class TBTNor : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTNor() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() == 0); }
};

// Odd parity: with more than two inputs true for an odd number of true inputs.
class TBTExor : public TMultiInputGate {
public:
  static const TBlockClass Row;
  TBTExor() : TMultiInputGate(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, (CountTrueInputs() & 1) != 0); }
};

class TBTInverter : public TFixedPinBlock {
public:
  static const TBlockClass Row;
  TBTInverter() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, !GetDigitalInput(0)); }
};

// Logic high for the whole run.
class TBTVcc : public TFixedPinBlock {
public:
  static const TBlockClass Row;
  TBTVcc() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override {}
  void SimStart() override { SetDigitalOutput(0, true); }
};

// Logic low for the whole run.
class TBTMasse : public TFixedPinBlock {
public:
  static const TBlockClass Row;
  TBTMasse() : TFixedPinBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void Calculate() override {}
  void SimStart() override { SetDigitalOutput(0, false); }
};
