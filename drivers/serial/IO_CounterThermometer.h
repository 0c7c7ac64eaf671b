#pragma once
// Two instruments that answer a one-character request with a text line:
//  - Voltcraft MXG-9810A frequency counter: "D" asks for a 23-character line (value, unit
//    prefix, channel, gate time, mode, hold, attenuator); read at most every 200 ms.
//  - Dostmann P500 thermometer: "A" once a second; the answer line is taken one byte per step.
#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

// The pins of a counter line (23 characters and its CR): none for a line that is no reading.
TFrameValues Mxg9810aPins(std::string_view line, size_t pins);
// The temperature of a thermometer line (its LF last, unless it outgrew its 100 characters):
// none for a line that is no number.
TFrameValues P500Pins(std::string_view line, size_t pins);

class TVoltcraft_MXG9810AStatusPort : public TExchangePort {
public:
  TVoltcraft_MXG9810AStatusPort();
};

class TVoltcraft_MXG9810A : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TVoltcraft_MXG9810A();
  void InitComm() override;
};

class TP500InPort : public TExchangePort {
public:
  TP500InPort();
};

class TP500 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TP500();
  void InitComm() override;
  void SimStart() override;
  TP500InPort& InPort() { return static_cast<TP500InPort&>(*Ports[0]); }
};
