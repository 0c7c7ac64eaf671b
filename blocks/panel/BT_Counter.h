#pragma once
// The counter block: falling edges of "|UP" and "|DN" count its counter display up and down,
// "/RST" held low keeps it at the preset; "Z" outputs the count.
#include <string>

#include "blocks/panel/BT_Front.h"

class TCounter;

class TBTCounter : public TBTFront {
public:
  static const TBlockClass Row;
  TBTCounter() : TBTFront(Row) {}
  // The count output is fixed at one.
  void SetOutputCount(int n) override { TBTFront::SetOutputCount(1); }
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  TCounter* Counter() const;

private:
  void PaintCells(TCanvas& canvas);
  std::string SymbolText() const;
  bool lastUp_ = false, lastDown_ = false, firstStep_ = true;
  std::string drawn_;
};
