#pragma once
// The formula block: one output computed from up to 16 inputs by a formula the user types.
#include <string>

#include "blocks/analog/BT_Arithmetic.h"

class TBTFormel : public TAnalogBlock {
public:
  static const TBlockClass Row;
  static constexpr int MaxInputs = 16;
  TBTFormel();
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  std::string GetHint() override;
  const TBlockFields* ClassFields() const override;

  // The text of this step: the formula with every input name "E<n>" (not the exponent of a
  // number such as 1E3) replaced by the input's value in parentheses, signs normalised.
  void Substitute();

  std::string Formula;        // as stored: upper case, "." as decimal point
  std::string Substituted;    // the text of the current step
  std::string LastEvaluated;  // the text evaluated last
};
