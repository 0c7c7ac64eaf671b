#pragma once
// The ASCII terminal block: a rising "CLK" edge latches the byte on "D0".."D7", the falling edge
// sends it to the ASCII display element (unless it is 0); "/CLR" low clears the display.
#include <cstdint>

#include "blocks/panel/BT_Front.h"

class TASCII_Display;

class TBTASCII_Display : public TBTFront {
public:
  static const TBlockClass Row;
  TBTASCII_Display() : TBTFront(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  TASCII_Display* Display() const;
  uint8_t Latched() const { return latched_; }

private:
  uint8_t latched_ = 0;
  bool lastClock_ = false;
};
