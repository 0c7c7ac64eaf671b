#pragma once
// The system maker's own USB modules on a virtual COM port:
//  - the eight-relay card: one byte per switched relay (0x80 + k on, k off), one relay visited
//    per step, then a 10 ms wait in which the board keeps stepping;
//  - the frequency counter: a 10-byte request (digital outputs with the gate code, the PWM
//    and timer registers) answered with 37 bytes (time stamps, edge count, digital inputs,
//    the gate code, eight A/D values), looked for at most every 15 ms. The counter port runs
//    the exchange; its answer sets the A/D and digital inputs too.
#include "drivers/meters/Mm_srial.h"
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
};

class TBrixelFreq;
class TCounterPort : public TExchangePort {
public:
  explicit TCounterPort(TBrixelFreq& counter);

protected:
  std::string BuildRequest() override;
  TFrameValues Decode(std::string_view answer) const override;

private:
  TBrixelFreq& counter_;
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
  uint8_t GateCode = 0;
  uint8_t FrequencySkip = 0;
  int64_t PollMark = 0;  // counter reading

  TCounterPort& Counter() { return static_cast<TCounterPort&>(*Ports[0]); }
  TIOPort& AD() { return *Ports[1]; }
  TIOPort& DI() { return *Ports[2]; }
  TIOPort& DO() { return *Ports[3]; }
  TIOPort& PWM() { return *Ports[4]; }

  void InitComm() override;
  void MachEsJetzt() override;
  // The request of this step.
  std::array<uint8_t, 10> Request();
  // The pin values of one 37-byte answer (the counter's own pin only every so many answers).
  TFrameValues Answer(const uint8_t* answer);
  // Takes one 37-byte answer onto the pins.
  void TakeAnswer(const uint8_t* answer);
};

// Significant digits of the counter's frequency by its size and the gate code (0: unrounded).
int BrixelDigits(Extended f, int gateCode);
