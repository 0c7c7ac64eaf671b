#pragma once
// Meters that send an image of their LCD: every segment and symbol is one bit of the frame.
// The parsers rebuild the digits from the segment patterns (a = bit 0 .. g = bit 6 of a code),
// place sign and decimal point, and read prefix and unit from the symbol bits.
//
//   TVC8x0       (type 14)  14 bytes, byte 13 0xE8 (or 0xE1 for degrees); sent without asking
//   THC608       (15)       bytes written as character pairs between "[" and "]"
//   TVA18B       (24)       14 bytes from a byte 0x1x on, read every 300 ms
//   TDT_4000ZC   (20)       the same frame, read as it arrives
//   TMetexMS1280 (23)       exactly 9 bytes, two displays; "D" after each frame
// An unreadable digit shows " O.L" (and so "Error"); a frame of the wrong shape changes nothing.
#include "drivers/meters/Mm_srial.h"

class TVC8x0 : public TSerialMultimeter {
public:
  explicit TVC8x0(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class THC608 : public TSerialMultimeter {
public:
  static const TMeterReader Reader;  // "[" character pairs "]", read as they arrive
  explicit THC608(int type);
  std::string RawText;  // characters received and not yet framed
  int PointCode = 0;    // where the decimal point stood in the last frame
  bool ParseFrame() override;

protected:
  std::string& Collected() override { return RawText; }
};

// The frame of the VA18B and the DT 4000 ZC.
class TVA18B : public TSerialMultimeter {
public:
  static const TMeterReader Reader;  // the 300 ms poll; zeroed after ten silent polls
  explicit TVA18B(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;

protected:
  virtual bool DtUnits() const { return false; }
};

class TDT_4000ZC : public TVA18B {
public:
  static const TMeterReader Reader;  // read as it arrives, one frame at a time
  explicit TDT_4000ZC(int type) : TVA18B(type) {}

protected:
  bool DtUnits() const override { return true; }
};

class TMetexMS1280 : public TSerialMultimeter {
public:
  static const TMeterReader Reader;  // the collect window, all of it read at its end
  explicit TMetexMS1280(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

// A value with thousands separators and 3 decimals, as the meters' displays are shown.
std::string MeterThousandsText(double value);
