#pragma once
// Kolter VModul modules on a COM port, driven through its control lines alone: RTS frames a
// write, DTR carries the bits out (least significant first) and gives the load pulse before a
// read, the clock is a break pulse on TxD (RS-232 versions) or one transmitted zero byte (USB
// versions), CTS brings the bits in. Each device opens its COM port itself at the start and
// keeps it until the stop, apart from the port objects the serial devices share.
//
// VModul I/O: 16 relay outputs and 16 optocoupler inputs (TVModul, TVModulUSB; the USB-PROTO
// board TxcomUSB with TTL lines). VModul A/D: 16 multiplexed analog inputs (TVModulAD,
// TVModulADUSB; the one-input mini module TMini_AD), one request or reading per step.
#include <cstdint>
#include <memory>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "platform/SerialPort.h"

// The line timing of a module family.
enum class TVModulKind : uint8_t { IoRs232, IoUsb, AdRs232, AdUsb };

// What every VModul port does on the lines. Line actions on a port that is not open do
// nothing; its CTS reads off.
class TVModulLines {
public:
  explicit TVModulLines(TVModulKind kind) : Kind(kind) {}
  TVModulKind Kind;
  std::shared_ptr<serial::SerialPort> ComHandle;  // null: invalid

  void Rts(bool on) const;
  void Dtr(bool on) const;
  void Break(bool on) const;
  bool Cts() const;
  bool Usb() const { return Kind == TVModulKind::IoUsb || Kind == TVModulKind::AdUsb; }
  // One clock and one data bit with the family's waits (`port` waits, keeping the board stepping).
  void ClockPulse(TIOPort& port) const;
  void DataBit(TIOPort& port, bool on) const;
  // A read: DTR on, 1 ms, DTR off.
  void LoadPulse(TIOPort& port) const;
};

// Opens COM n (1..) as the device's own handle; null when n is 0 or the port cannot be opened
// (no message: the steps run, every line action does nothing).
std::shared_ptr<serial::SerialPort> OpenVModulCom(int n);
// Every line off, 5 ms, then eight RTS pulses of 3 ms (system sleeps, no board steps).
void ResetVModul(serial::SerialPort* handle);
// 256000 baud, 7 data bits, no parity, 1 stop bit, no lines switched on.
void SetVModulUsbLine(serial::SerialPort* handle);

// ---- VModul I/O ----

class TVModulOutPort : public TIOPort, public TVModulLines {
public:
  TVModulOutPort();
  Word LastBits = 0;
  void MachEsJetzt() override;
  // Sends the sixteen relay bits in one write frame.
  virtual void set_relais(Word bits);

protected:
  explicit TVModulOutPort(TVModulKind kind);
};
class TVModulUSBOutPort : public TVModulOutPort {
public:
  TVModulUSBOutPort();
  void set_relais(Word bits) override;
};
class TxcomUSBOutPort : public TVModulUSBOutPort {
public:
  TxcomUSBOutPort();
};

class TVModulInPort : public TIOPort, public TVModulLines {
public:
  TVModulInPort();
  uint32_t LastTick = 0;
  void MachEsJetzt() override;

protected:
  explicit TVModulInPort(TVModulKind kind);
};
class TVModulUSBInPort : public TVModulInPort {
public:
  TVModulUSBInPort();
  void MachEsJetzt() override;
};

class TVModul : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr int kMaxCom = 19;
  TVModul();
  ~TVModul() override;
  std::shared_ptr<serial::SerialPort> ComHandle;

  static const TFieldTable<TVModul>& Fields();
  int ComIndex() const { return BaseAddress; }
  void SetComIndex(int n);

  const TDriverFields* ClassFields() const override;
  void setKonfigData() override;
  void ResetPins() override;
  void SimStart() override;
  void SimStop() override;
  void UpdateInfo() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  TVModulOutPort& OutPort() { return dynamic_cast<TVModulOutPort&>(*Ports[0]); }
  TVModulInPort& InPort() { return dynamic_cast<TVModulInPort&>(*Ports[1]); }

protected:
  TVModul(const TDeviceClass& row);
  void SetHandle(std::shared_ptr<serial::SerialPort> handle);
};

class TVModulUSB : public TVModul {
public:
  static const TDeviceClass Row;
  TVModulUSB();
  void SimStart() override;

protected:
  explicit TVModulUSB(const TDeviceClass& row);
};

class TxcomUSB : public TVModulUSB {
public:
  static const TDeviceClass Row;
  TxcomUSB();
};

// ---- VModul A/D ----

class TVModulADAInPort : public TAInPort, public TVModulLines {
public:
  TVModulADAInPort();
  bool RequestPending = false;
  uint8_t Channel = 0;
  uint32_t LastTick = 0;
  void MachEsJetzt() override;
  // The ranges of RangeIndex 0..5 (any other: range 0) on every pin, raw 0..65535.
  void SetRange(int rangeIndex);
  virtual void KanalAnfordern();
  virtual void Receive();

protected:
  explicit TVModulADAInPort(TVModulKind kind);
};
class TVModulADUSBAInPort : public TVModulADAInPort {
public:
  TVModulADUSBAInPort();
  void KanalAnfordern() override;
};
class TMini_ADAInPort : public TVModulADUSBAInPort {
public:
  TMini_ADAInPort();
};

// The dialog texts of the measuring ranges.
const std::vector<std::string>& VModulRangeNames();

class TVModulAD : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr int kMaxCom = 19;
  TVModulAD();
  ~TVModulAD() override;
  std::shared_ptr<serial::SerialPort> ComHandle;
  int RangeIndex = 0;

  static const TFieldTable<TVModulAD>& Fields();
  int ComIndex() const { return BaseAddress; }
  void SetComIndex(int n);
  int Range() const { return RangeIndex; }
  void SetRangeIndex(int index);

  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  void SimStop() override;
  void UpdateInfo() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  void RecordFields(TRecordFields& f) override;

  TVModulADAInPort& InPort() { return dynamic_cast<TVModulADAInPort&>(*Ports[0]); }

protected:
  explicit TVModulAD(const TDeviceClass& row);
  void SetHandle(std::shared_ptr<serial::SerialPort> handle);
};

class TVModulADUSB : public TVModulAD {
public:
  static const TDeviceClass Row;
  TVModulADUSB();
  void SimStart() override;

protected:
  explicit TVModulADUSB(const TDeviceClass& row);
};

class TMini_AD : public TVModulADUSB {
public:
  static const TDeviceClass Row;
  TMini_AD();
};
