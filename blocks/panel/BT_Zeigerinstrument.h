#pragma once
// The pointer instrument block: shows its input on a meter element, set only when it changed.
#include "blocks/panel/BT_Front.h"

class TMeter;

class TBTZeiger : public TBTFront {
public:
  static const TBlockClass Row;
  TBTZeiger() : TBTFront(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  TMeter* Meter() const;

private:
  Extended last_ = -1.0E8L;
};
