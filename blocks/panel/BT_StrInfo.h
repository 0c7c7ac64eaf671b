#pragma once
// The system-information block: one of 80 facts about the computer, its locale, its memory, the
// running program or the processor load on "$I", the fact's name on "$N".
#include <string>
#include <vector>

#include "blocks/system/BT_String.h"

class TBTStrInfo : public TStringBlock {
public:
  static const TBlockClass Row;
  static constexpr int ItemCount = 80;
  TBTStrInfo();

  int Item = 0;
  std::string LastLoadTime;
  static const std::vector<std::string>& ItemNames();
  // The value text of an item other than the processor load (items 72..78).
  static std::string ItemText(int item);

  void Calculate() override;
  void NameOutputs() override;
  const TBlockFields* ClassFields() const override;
  static const TFieldTable<TBTStrInfo>& Fields();
};
