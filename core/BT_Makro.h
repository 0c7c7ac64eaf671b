#pragma once
// The macro block: a circuit used as one block. It owns an inner board (its Board field) whose
// macro connectors stand for its pins: connector p for pin p, the first half inputs (left), the
// second half outputs (right). Nets run through a pin and its connector in both directions, so
// the macro itself computes nothing. The main window gives it its inner board, sub-panel and
// hooks; the board streams the inner circuit through the panel hooks.
#include <functional>
#include <string>

#include "core/MacroBlock.h"

class TDesign;

class TMakro : public MacroBlock {
public:
  static const TBlockClass Row;
  TMakro();
  ~TMakro() override;

  using TMacroEvent = std::function<void(TMakro& macro)>;
  TMacroEvent OnOpenRequest;  // open the macro's window
  TMacroEvent OnNameChanged;  // after the properties dialog (also after Cancel)
  TMacroEvent OnRenumbered;   // the board gave the macro a new number (its sub-panel's name)

  int PinCount = 0;             // always even once set
  TDesign* SubPanel = nullptr;  // the sub-panel holding the inner blocks' elements
  TDesign* ParentDesign = nullptr;
  std::string MacroName;  // at most 10 characters
  std::string FileName;   // the macro file it came from (macro page of the library)

  // Odd counts are rounded up; half inputs, half outputs. A side whose count stays keeps its names.
  void SetPinCount(int n);
  // Pin p (from 1): inputs first, then outputs. The name is cut to 10 characters.
  void SetMacroPinName(int p, const std::string& name);

  std::string GetTypeName() override;
  int EditProperties() override;
  std::string GetHint() override;
  void Paint(TCanvas& canvas) override;
  void SaveToStream(TStream& stream, TWriter& writer) override;
  void LoadFromStream(TStream& stream, TReader& reader, uint8_t fileVersion) override;
  const TBlockFields* ClassFields() const override;
  void PaintPinMarks(TCanvas& canvas) override;
  void PaintPinStates(TCanvas& canvas) override;
  void Renumbered() override;

private:
  void PaintPinMark(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high);
};
