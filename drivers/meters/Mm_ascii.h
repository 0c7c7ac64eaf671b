#pragma once
// Meters that send their display as readable text.
//
//   TMetex   (types 0, 1)  (channels - 1) display lines of 14 characters: function (1..2),
//                          number (3..9), unit (10..13), CR; "D" asks for the next frame
//   TVC6x0   (type 7)      one such line; "Hz" outside the generator function reads as kHz
//   TME32    (4, 5, 11)    like TMetex, the request 400 ms after each frame
//   TPR506   (2)           blank-separated words: function, number, unit
//   TVC350   (6, 8)        11 characters, a two-byte request
//   TVC6x5   (13)          a line ended by CR LF, sent without asking
// The last channel "Overrange" ("OL") of the meters that have one carries 5.0 while the display
// shows an overload. A frame that does not fit its layout changes nothing.
#include "drivers/meters/Mm_srial.h"

class TMetex : public TSerialMultimeter {
public:
  explicit TMetex(int type);
  bool ParseFrame() override;
};

class TVC6x0 : public TMetex {
public:
  explicit TVC6x0(int type) : TMetex(type) {}
  bool ParseFrame() override;
};

class TME32 : public TMetex {
public:
  explicit TME32(int type);
  TMMTimer RequestTimer;  // 400 ms, one shot per request
  void SendRequest() override;

protected:
  void ServiceOwnTimers(uint64_t nowMs) override;
};

class TPR506 : public TSerialMultimeter {
public:
  explicit TPR506(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};

class TVC350 : public TSerialMultimeter {
public:
  explicit TVC350(int type) : TSerialMultimeter(type), MeterType(type) {}
  int MeterType;
  void SendRequest() override;
  bool ParseFrame() override;
};

class TVC6x5 : public TSerialMultimeter {
public:
  static const TMeterReader Reader;  // a line, read as it arrives
  explicit TVC6x5(int type) : TSerialMultimeter(type) {}
  bool ParseFrame() override;
};
