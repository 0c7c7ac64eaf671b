#pragma once
// The base of every device that talks through a COM port.
//
// Devices on the same COM number share one port object (its line settings and its open device);
// the objects live in one table per COM number and are counted by the devices that use them, so
// an object goes when the last device leaves its number. The port opens at the first start on a
// number and closes at the first stop.
#include <memory>
#include <string>
#include <vector>

#include "comm/DRV_Com.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "services/FieldBinding.h"

constexpr int kMaxComNumber = 31;

// The shared port object of a COM number and how many devices hold it.
class TSharedComTable {
public:
  // The object of n (1..31), created closed when missing; `created` tells whether it was.
  std::shared_ptr<TCate> Acquire(int n, bool* created = nullptr);
  // The object while a device holds it; null otherwise.
  std::shared_ptr<TCate> Find(int n) const;
  // Devices holding n's object.
  long Users(int n) const;
  // Closes every port (program end, tests).
  void CloseAll();

private:
  std::weak_ptr<TCate> entries_[kMaxComNumber + 1];
};
TSharedComTable& SharedComTable();

// A port whose channels a serial device transfers itself.
class TSerialPort : public TIOPort {
public:
  TCate* Comm = nullptr;  // the device's shared port object (not owned)
};
class TSerialDOutPort : public TSerialPort {
public:
  TSerialDOutPort();
};
class TSerialDInPort : public TSerialPort {
public:
  TSerialDInPort();
};

// Texts of the line-setting choices (position = ordinal).
const std::vector<std::string>& SerialBaudNames();
const std::vector<std::string>& SerialParityNames();
const std::vector<std::string>& SerialDatabitNames();
const std::vector<std::string>& SerialStopbitNames();
// The COM choices: "none", then COM 1..30 with the device each opens.
std::vector<std::string> SerialComNames();

class TSerialInterface;
// The COM number's record field in the given form (empty for None); reading selects the number
// and hands the shared port object to the ports.
const TFieldTable<TSerialInterface>& ComNumberFields(TComField form);

class TSerialInterface : public TIOInterface {
public:
  explicit TSerialInterface(const TDeviceClass& row);
  ~TSerialInterface() override;

  int ComNumber = 0;  // 0..31, 0 = none; also BaseAddress

  // The shared object of ComNumber (created with InitComm when missing); index 0 has its own
  // object too, which never opens.
  TCate& CommOf();
  // Moves the device to COM n: ignored outside 0..31 or when unchanged; the line settings go
  // along.
  void SelectCom(int n);
  // The device's default line settings for its shared object.
  virtual void InitComm();
  // When the open line `c` hung up: the fault the hardware block shows once per run.
  void ReportHangUp(const TCustomComm& c);

  void ResetPins() override;
  // The device record, then the COM number in the form the row names (TDeviceClass::ComField).
  void RecordFields(TRecordFields& f) override;
  void setKonfigData() override;
  void getKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void UpdateInfo() override;
  void PropagateBaseAddress() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  // Adds the four line-setting rows (baud, data, parity, stop) to the open dialog.
  void AddLineSettingRows();

  // The COM row and the line-setting rows.
  static const TFieldTable<TSerialInterface>& Fields();

private:
  std::shared_ptr<TCate> comm_;
  std::unique_ptr<TFieldRows<TSerialInterface>> rows_;
};
