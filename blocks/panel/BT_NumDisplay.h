#pragma once
// Blocks that show a circuit value on a numeric or hexadecimal display element. Each sets its
// element only when the value changed, so an idle display costs one comparison per step.
#include <string>

#include "blocks/panel/BT_Front.h"

class TNumDisplay;
class THexDisplay;

class TBTNumDisplay : public TBTFront {
public:
  static const TBlockClass Row;
  TBTNumDisplay() : TBTFront(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  TNumDisplay* Display() const;

private:
  void PaintText(TCanvas& canvas);
  std::string SymbolText() const;
  std::string drawn_;
};

class TBTHexDisplay : public TBTFront {
public:
  static const TBlockClass Row;
  TBTHexDisplay() : TBTFront(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  THexDisplay* Display() const;

private:
  void PaintGlyph(TCanvas& canvas);
  char SymbolGlyph() const;
  char drawn_ = 0;
};
