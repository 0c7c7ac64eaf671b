#pragma once
// Meters whose frames carry the displayed digits as characters, with code characters for
// range and function from which the parser derives decimal point, prefix and unit.
//
//   TBenningMM10 (type 26)   11 bytes (7 bits each), read every 300 ms
//   TDPM8xx      (25)        11 bytes ending CR LF, read every 300 ms (also the panel meters)
//   TVC9x0       (21)        at least 9 bytes, each nibble sent as the character "0" + nibble
//   TLX1108      (22)        exactly 16 bytes: lux or foot-candles, over- and underrange
//   TGDM70x      (3, 19)     text between two STX bytes, read every 10 ms
// A frame that does not fit changes nothing, so "Error" follows as for a silent meter.
#include "drivers/meters/Mm_srial.h"

class TBenningMM10 : public TSerialMultimeter {
public:
  static const TMeterReader Reader;  // 11-byte frames, 7 bits a byte; zeroed after 20 polls
  explicit TBenningMM10(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TDPM8xx : public TSerialMultimeter {
public:
  static const TMeterReader Reader;  // 11-byte frames; zeroed after 15 silent polls
  explicit TDPM8xx(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TVC9x0 : public TSerialMultimeter {
public:
  explicit TVC9x0(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TLX1108 : public TSerialMultimeter {
public:
  explicit TLX1108(int type);
  bool ParseFrame() override;
};

class TGDM70x : public TSerialMultimeter {
public:
  // The 10 ms poll: the last text between two STX bytes; invalid after 100 polls without bytes.
  static const TMeterReader Reader;
  explicit TGDM70x(int type) : TSerialMultimeter(type), MeterType(type) {}
  int MeterType;
  std::string Received;
  bool ParseFrame() override;

protected:
  std::string& Collected() override { return Received; }
};
