#pragma once
// The text display block: a 4-bit code on "E0".."E3" picks one of sixteen texts, which the text
// display element shows. The texts are the block's own data, saved in its record.
#include <array>
#include <string>

#include "blocks/panel/BT_Front.h"

class TNumDisplay;

class TBTTextDisplay : public TBTFront {
public:
  static const TBlockClass Row;
  static constexpr int kTextLength = 50;
  TBTTextDisplay() : TBTFront(Row) {}

  std::array<std::string, 16> Texts;

  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  const TBlockFields* ClassFields() const override;
  TNumDisplay* Display() const;
};
