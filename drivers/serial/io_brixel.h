#pragma once
// The system maker's own USB modules on a virtual COM port:
//  - the eight-relay card: one byte per switched relay (0x80 + k on, k off), one relay visited
//    per step, then a 10 ms wait in which the board keeps stepping;
//  - the frequency counter: a 10-byte request (digital outputs with the gate code, the PWM
//    and timer registers) answered with 37 bytes (time stamps, edge count, digital inputs,
//    the gate code, eight A/D values).
#include "drivers/serial/SerialDevice.h"

class TBrixelRelaisOutPort : public TSerialPort {
public:
  TBrixelRelaisOutPort();
  int NextRelay = 1;
  void MachEsJetzt() override;
};

class TBrixelRelais : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TBrixelRelais();
  void InitComm() override;
  void RecordFields(TRecordFields& f) override;
};

class TCounterPort : public TSerialPort {
public:
  TCounterPort();
};
class TADPort : public TSerialPort {
public:
  TADPort();
};
class TDIPort : public TSerialPort {
public:
  TDIPort();
};
class TDOPort : public TSerialPort {
public:
  TDOPort();
};
class TPWMPort : public TSerialPort {
public:
  TPWMPort();
};

class TBrixelFreq : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TBrixelFreq();
  uint8_t RequestSent = 0;
  uint8_t GateCode = 0;
  uint8_t FrequencySkip = 0;
  int64_t PollMark = 0;  // counter reading

  TIOPort& Counter() { return *Ports[0]; }
  TIOPort& AD() { return *Ports[1]; }
  TIOPort& DI() { return *Ports[2]; }
  TIOPort& DO() { return *Ports[3]; }
  TIOPort& PWM() { return *Ports[4]; }

  void InitComm() override;
  void SimStart() override;
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
  // The request of this step.
  std::array<uint8_t, 10> Request();
  // Takes one 37-byte answer onto the pins.
  void TakeAnswer(const uint8_t* answer);
};

// Significant digits of the counter's frequency by its size and the gate code (0: unrounded).
int BrixelDigits(Extended f, int gateCode);
