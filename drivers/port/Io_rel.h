#pragma once
// Relay cards on a parallel port:
//  - the LPT relay card: no registers; each new relay pattern is one byte written to the
//    printer device of its LPT number (platform/PrinterPort.h: /dev/lp0.. or the device the
//    settings name). BaseAddress holds the LPT number (0 none, 1..3).
//  - the HYGROSENS relay card with watchdog, on the port's registers (data +0, status +1,
//    control +2): the relay byte is rewritten with a 2 ms strobe whenever more than 5 ms passed,
//    so the card's watchdog holds the relays only while the circuit runs; four status lines are
//    its inputs.
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TRelaiskarteOutPort : public TDOutPort {
public:
  TRelaiskarteOutPort();
  void MachEsJetzt() override;
  void ResetPins() override;
  int LastWritten = -1;           // -1: nothing written yet
  TIOInterface* Owner = nullptr;  // told of a device that cannot be written
};

class TRelaiskarte : public TIOInterface {
public:
  static const TDeviceClass Row;
  TRelaiskarte();
  static const TFieldTable<TRelaiskarte>& Fields();
  const TDriverFields* ClassFields() const override;
  void UpdateInfo() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  void ResetPins() override;
  TRelaiskarteOutPort& Out() const { return *out_; }

private:
  TRelaiskarteOutPort* out_;
};

class TWatchdogRelOutPort : public TDOutPort {
public:
  TWatchdogRelOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  uint64_t LastTick = 0;
};

class TWatchdogRelInPort : public TDInPort {
public:
  TWatchdogRelInPort();
  void MachEsJetzt() override;
};

class TWatchdogRel : public TIOInterface {
public:
  static const TDeviceClass Row;
  TWatchdogRel();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};
