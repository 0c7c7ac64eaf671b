#pragma once
// The handshake lines of a COM port as digital I/O: DTR, RTS and the transmit line (through
// its break state) driven from the circuit, CTS, DSR, RI and DCD read into it, every step. The
// device opens its COM port itself, apart from the port objects the serial devices share.
#include <memory>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "platform/SerialPort.h"

// DTR, RTS, TXD (break).
class TCOM_DOutPort : public TDOutPort {
public:
  TCOM_DOutPort();
  std::shared_ptr<serial::SerialPort> Handle;  // null: no open port
  void MachEsJetzt() override;
};

// CTS, DSR, RI, DCD.
class TCOM_DInPort : public TDInPort {
public:
  TCOM_DInPort();
  std::shared_ptr<serial::SerialPort> Handle;
  void MachEsJetzt() override;
};

class TCOM_D : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr int kMaxCom = 19;
  TCOM_D();
  ~TCOM_D() override;

  // The COM row, bound to the address (0 = none, 1..19).
  static const TFieldTable<TCOM_D>& Fields();
  int ComIndex() const { return BaseAddress; }
  // Ignores an index outside 0..19.
  void SetComIndex(int n);

  const TDriverFields* ClassFields() const override;
  void setKonfigData() override;
  void ResetPins() override;
  void SimStart() override;
  void SimStop() override;
  void UpdateInfo() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  void RecordFields(TRecordFields& f) override;

  TCOM_DOutPort& OutPort() { return static_cast<TCOM_DOutPort&>(*Ports[0]); }
  TCOM_DInPort& InPort() { return static_cast<TCOM_DInPort&>(*Ports[1]); }
  // The open port while running (null when none could be opened).
  serial::SerialPort* Handle() const { return handle_.get(); }

private:
  void SetHandle(std::shared_ptr<serial::SerialPort> handle);
  std::shared_ptr<serial::SerialPort> handle_;
};
