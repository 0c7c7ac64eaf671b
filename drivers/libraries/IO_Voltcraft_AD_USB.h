#pragma once
// The Voltcraft AD-USB 4 and AD-USB 3 modules through their back ends "adusb.dll" and
// "adusb2xx.dll" (drivers/libraries/backends/adusb.h): 8 analogue inputs, 2 analogue outputs,
// 8 digital inputs and 8 digital outputs, one port served per step in rotation.
#include <cstdint>
#include <memory>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

enum class TVendorLib : uint8_t;

// A module's control. Errors of the back end are thrown as std::runtime_error.
class TADUSBControl {
public:
  virtual ~TADUSBControl() = default;
  virtual bool Open(int16_t module) = 0;
  virtual double AnalogIn(int16_t module, int16_t channel) = 0;
  virtual void AnalogOut(int16_t module, int16_t channel, double volts) = 0;
  virtual int16_t DigitalIn(int16_t module) = 0;
  virtual void DigitalOut(int16_t module, int16_t bits) = 0;
  virtual void Close() = 0;  // the AD-USB 3's closing call; nothing for the AD-USB 4
};
std::unique_ptr<TADUSBControl> CreateADUSBControl(TVendorLib lib);

class TVoltcraft_AD_USBPort : public TIOPort {
public:
  TADUSBControl* Control = nullptr;
  int16_t DeviceNumber = 0;
};
class TVoltcraft_AD_USB_AInPort : public TVoltcraft_AD_USBPort {
public:
  TVoltcraft_AD_USB_AInPort();
  void MachEsJetzt() override;
};
class TVoltcraft_AD_USB_AOutPort : public TVoltcraft_AD_USBPort {
public:
  TVoltcraft_AD_USB_AOutPort();
  void MachEsJetzt() override;
};
class TVoltcraft_AD_USB_DinPort : public TVoltcraft_AD_USBPort {
public:
  TVoltcraft_AD_USB_DinPort();
  void MachEsJetzt() override;
};
class TVoltcraft_AD_USB_DoutPort : public TVoltcraft_AD_USBPort {
public:
  TVoltcraft_AD_USB_DoutPort();
  void MachEsJetzt() override;
};

// The two modules differ only in their back end and the AD-USB 3's closing call.
class TVoltcraft_AD_USB : public TIOInterface {
public:
  TVoltcraft_AD_USB(const TDeviceClass& row, TVendorLib lib);
  static const TFieldTable<TVoltcraft_AD_USB>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TVoltcraft_AD_USB>(); }
  void MachEsJetzt() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  // The module's control stands for its library.
  bool LoadLibrary() override;
  void PropagateBaseAddress() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  TADUSBControl* Control() const { return control_.get(); }
  bool Opened = false;
  uint8_t PortCounter = 0;

private:
  std::unique_ptr<TADUSBControl> control_;
};

class TVoltcraft_AD_USB4 : public TVoltcraft_AD_USB {
public:
  static const TDeviceClass Row;
  TVoltcraft_AD_USB4();
};
class TVoltcraft_AD_USB3 : public TVoltcraft_AD_USB {
public:
  static const TDeviceClass Row;
  TVoltcraft_AD_USB3();
};
