#pragma once
// Blocks that show a circuit value on a numeric or hexadecimal display element. Each sets its
// element only when the value changed, so an idle display costs one comparison per step.
#include <string>

#include "blocks/panel/BT_Front.h"

class TNumDisplay;
class TLEDDisplay;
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

protected:
  explicit TBTNumDisplay(const TBlockClass& row) : TBTFront(row) {}
  // The numeric display's step with input `in` as the value.
  void DriveValue(TNumDisplay& d, int in);

private:
  void PaintText(TCanvas& canvas);
  std::string SymbolText() const;
  std::string drawn_;
};

// The numeric display shown in LED digits, with colour inputs "R", "G", "B" and an enable "EN".
class TBTLEDDisplay : public TBTNumDisplay {
public:
  static const TBlockClass Row;
  TBTLEDDisplay() : TBTNumDisplay(Row) {}
  void Calculate() override;
  TLEDDisplay* LedDisplay() const;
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
