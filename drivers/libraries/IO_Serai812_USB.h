#pragma once
// SERAI 8/12 USB: eight 12-bit analogue inputs, five digital inputs on ports A and B and an
// 8-bit port C (inputs or outputs) on an EZ-USB controller. At every start the 8051 is held in
// reset, the driver's small firmware is downloaded, and the 8051 runs it; from then on the
// driver reads the results and the port pins from the controller's memory and writes port C's
// output byte there, all through the EZ-USB's own memory request (vendor request 0xA0).
//
// The module is found as "ezusb-N" (N = DeviceNumber - 1) among the USB devices with the
// EZ-USB's IDs, or those "Settings/QUANDREL.INI" section [USB] names (platform/Usb.h).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

namespace usb {
class Link;
}

class TSerai812USBAnalogInPort : public TIOPort {
public:
  TSerai812USBAnalogInPort();
};
class TSerai812USBPortA : public TIOPort {
public:
  TSerai812USBPortA();
};
class TSerai812USBPortB : public TIOPort {
public:
  TSerai812USBPortB();
};
class TSerai812USBPortC : public TIOPort {
public:
  TSerai812USBPortC();
};

class TSerai812_USB : public TIOInterface {
public:
  static const TDeviceClass Row;
  // The IDs an EZ-USB controller shows before its firmware runs.
  static constexpr const char* kDefaultIds = "0547:2131";
  // The firmware's memory interface and the controller's registers.
  static constexpr Word kResults = 0x0200, kPortCByte = 0x0210, kCpuCs = 0x7F92, kPins = 0x7F99;

  TSerai812_USB();
  ~TSerai812_USB() override;
  static const TFieldTable<TSerai812_USB>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TSerai812_USB>(); }
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  // The device's name for its kernel driver: "ezusb-" + (n - 1).
  static std::string DevicePath(int deviceNumber);
  // The first two characters as one hexadecimal byte (upper-case digits), modulo 256.
  static uint8_t HexByte(const std::string& text);
  void SetPortCOutput(bool value);
  // Decodes HexLines into Image and downloads it.
  void DownloadFirmware();
  void AnchorDownload(Word offset, Word length);
  void ReadDeviceMemory(Word address, Word count);
  void WriteDeviceByte(Word address, uint8_t value);
  bool Open() const { return Handle != nullptr; }

  bool PortCOutput = false;
  std::vector<std::string> HexLines;
  std::array<uint8_t, 401> Image{};
  std::array<uint8_t, 41> Reply{};
  Word LastPortC = 0xFFFF;
  uint64_t LastTick = 0;
  std::unique_ptr<usb::Link> Handle;  // null: closed

private:
  TSerai812USBPortC* portC_ = nullptr;
};
