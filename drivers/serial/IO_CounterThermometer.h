#pragma once
// Two instruments that answer a one-character request with a text line:
//  - Voltcraft MXG-9810A frequency counter: "D" asks for a 23-character line (value, unit
//    prefix, channel, gate time, mode, hold, attenuator); read at most every 200 ms.
//  - Dostmann P500 thermometer: "A" once a second; the answer line is taken one byte per step.
#include "drivers/serial/SerialDevice.h"

class TVoltcraft_MXG9810AStatusPort : public TSerialPort {
public:
  TVoltcraft_MXG9810AStatusPort();
  bool RequestPending = false;
  uint64_t LastRead = 0;  // tick count
  std::string Received;
  void MachEsJetzt() override;
  void SimStart() override;
  // One line of the counter (CR removed); true when it was used.
  bool HandleLine(const std::string& line);
};

class TVoltcraft_MXG9810A : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TVoltcraft_MXG9810A();
  void InitComm() override;
  void RecordFields(TRecordFields& f) override;
};

class TP500InPort : public TSerialPort {
public:
  TP500InPort();
  std::string Received;
  bool RequestTimerEnabled = false;
  uint64_t LastRequest = 0;  // tick count
  void MachEsJetzt() override;
};

class TP500 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TP500();
  void InitComm() override;
  void SimStart() override;
  void SimStop() override;
  void RecordFields(TRecordFields& f) override;
  TP500InPort& InPort() { return static_cast<TP500InPort&>(*Ports[0]); }
};
