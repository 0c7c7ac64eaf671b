#pragma once
// The BMC devices on the shared LIBADX control (drivers/libraries/VendorLibraries.h,
// TLibadxManager): the USB-AD16f with autoranging inputs, a generic one-pin device performing one
// chosen control function, and the iM-AD25a Ethernet module. Devices with the same device name
// share one control, made by the first start and closed by the last stop.
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TLibadxControl;

namespace bmc {
// The AD16f's ports.
class TAinPort : public TIOPort {
public:
  TAinPort();
  void MachEsJetzt() override;
  TLibadxControl* Control = nullptr;
  std::array<uint8_t, 16> RangeCode{};  // 0..3 per channel, 3 at first
  uint8_t Channel = 0;                  // the channel the next poll measures
};
class TAoutPort : public TIOPort {
public:
  TAoutPort();
  void MachEsJetzt() override;
  TLibadxControl* Control = nullptr;
};
class TDinPort : public TIOPort {
public:
  TDinPort();
  void MachEsJetzt() override;
  TLibadxControl* Control = nullptr;
};
class TDoutPort : public TIOPort {
public:
  TDoutPort();
  void MachEsJetzt() override;
  TLibadxControl* Control = nullptr;
};
}  // namespace bmc

class TBMC_DevicePort : public TIOPort {
public:
  TLibadxControl* Control = nullptr;
};

// BMC USB devices opened by a device name.
class TBMC_Device : public TIOInterface {
public:
  explicit TBMC_Device(const TDeviceClass& row);
  static const TFieldTable<TBMC_Device>& Fields();
  void getKonfigData() override;
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  std::string Address;
  TLibadxControl* Control = nullptr;
  bool Acquired = false;  // this run holds its name in the manager

protected:
  virtual void SetPortControls(TLibadxControl* control) { (void)control; }
};

class TAD16f : public TBMC_Device {
public:
  static const TDeviceClass Row;
  TAD16f();
  void getKonfigData() override;
  bmc::TAinPort* AIn;
  bmc::TAoutPort* AOut;
  bmc::TDinPort* DIn;
  bmc::TDoutPort* DOut;

protected:
  void SetPortControls(TLibadxControl* control) override;
};

class TBMC_LIBADXPort : public TIOPort {
public:
  TBMC_LIBADXPort();
  void MachEsJetzt() override;
  // Replaces the pin by one of the function's kind.
  void SetFunctionType(int type);
  uint8_t FunctionType = 3;
  int32_t Index = 0;
  int32_t RangeLine = 0;  // the range of analogue functions, the line of line functions
  int32_t Countdown = 0;
  bool FirstAction = false;  // the next acting step is the run's first
  TLibadxControl* Control = nullptr;
};

// One freely chosen LIBADX function on any device name.
class TBMC_LIBADX : public TIOInterface {
public:
  static const TDeviceClass Row;
  TBMC_LIBADX();
  static const TFieldTable<TBMC_LIBADX>& Fields();
  void getKonfigData() override;
  void setKonfigData() override;
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  std::string Address;
  TLibadxControl* Control = nullptr;
  bool Acquired = false;
  TBMC_LIBADXPort* Port;

private:
  // The index and range/line rows while the dialog is open, one set each.
  std::deque<TFieldRows<TBMC_LIBADX>> numberRows_;
};

class TBMC_AD25APort : public TIOPort {
public:
  int32_t Countdown = 0;
  TLibadxControl* Control = nullptr;

protected:
  // True on every 101st step.
  bool CountedDown();
};
class TBMC_AD25A_AInPort : public TBMC_AD25APort {
public:
  TBMC_AD25A_AInPort();
  void MachEsJetzt() override;
  int32_t Range = 1;  // 0: +/- 5.12 V, 1: +/- 10.24 V
};
class TBMC_AD25A_Digital1bis4 : public TBMC_AD25APort {
public:
  TBMC_AD25A_Digital1bis4();
  void MachEsJetzt() override;
};

// The iM-AD25a Ethernet module, opened by its IP address.
class TBMC_AD25A : public TIOInterface {
public:
  static const TDeviceClass Row;
  TBMC_AD25A();
  static const TFieldTable<TBMC_AD25A>& Fields();
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  std::string Address = "0.0.0.0";
  TLibadxControl* Control = nullptr;
  bool Acquired = false;
  std::string AcquiredName;  // the address may change while the run holds the old name
  TBMC_AD25A_AInPort* AIn;
  TBMC_AD25A_Digital1bis4* DOut;
};
