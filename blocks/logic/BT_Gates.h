#pragma once
// Gates with 2 to 16 inputs (AND, NAND, OR, NOR, EXOR), the inverter and the two constant
// sources Vcc and ground.
#include <string>

#include "core/GrundBT.h"

// The common part of the five multi-input gates: unnamed pins, the input-count dialog and the
// count of inputs that read true. Adds no virtual operation.
class TMultiInputGate : public TGrundBT {
public:
  static constexpr int MinInputs = 2;
  static constexpr int MaxInputs = 16;

  void NameInputs() override;
  void NameOutputs() override;
  // The input-count dialog: a combo of "2" .. "16". Applied only on OK.
  int EditProperties() override;

protected:
  TMultiInputGate(const char* prefix, int helpContext);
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
  TBTAnd();
  std::string_view ClassName() const override { return "TBTAnd"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() == InputCount); }
  std::string GetTypeName() override { return "AND"; }
};

class TBTNand : public TMultiInputGate {
public:
  TBTNand();
  std::string_view ClassName() const override { return "TBTNand"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() != InputCount); }
  std::string GetTypeName() override { return "NAND"; }
};

class TBTOr : public TMultiInputGate {
public:
  TBTOr();
  std::string_view ClassName() const override { return "TBTOr"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() != 0); }
  std::string GetTypeName() override { return "OR"; }
};

class TBTNor : public TMultiInputGate {
public:
  TBTNor();
  std::string_view ClassName() const override { return "TBTNor"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, CountTrueInputs() == 0); }
  std::string GetTypeName() override { return "NOR"; }
};

// Odd parity: with more than two inputs true for an odd number of true inputs.
class TBTExor : public TMultiInputGate {
public:
  TBTExor();
  std::string_view ClassName() const override { return "TBTExor"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, (CountTrueInputs() & 1) != 0); }
  std::string GetTypeName() override { return "EXOR"; }
};

class TBTInverter : public TGrundBT {
public:
  TBTInverter();
  std::string_view ClassName() const override { return "TBTInverter"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override { SetDigitalOutput(0, !GetDigitalInput(0)); }
  void NameInputs() override;
  void NameOutputs() override;
  std::string GetTypeName() override;
};

// Logic high for the whole run.
class TBTVcc : public TGrundBT {
public:
  TBTVcc();
  std::string_view ClassName() const override { return "TBTVcc"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override {}
  void SimStart() override { SetDigitalOutput(0, true); }
  void NameInputs() override {}
  void NameOutputs() override;
  std::string GetTypeName() override { return "Vcc (+5V)"; }
};

// Logic low for the whole run.
class TBTMasse : public TGrundBT {
public:
  TBTMasse();
  std::string_view ClassName() const override { return "TBTMasse"; }
  void Paint(TCanvas& canvas) override;
  void Calculate() override {}
  void SimStart() override { SetDigitalOutput(0, false); }
  void NameInputs() override {}
  void NameOutputs() override;
  std::string GetTypeName() override;
};
