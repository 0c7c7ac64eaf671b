#pragma once
// CompuLAB USB: eight digital outputs, eight digital inputs (each group of four may be measured
// as analogue values instead) and three analogue inputs A, B, C. One exchange per step writes
// the outputs and brings the inputs back; a three-state multiplexer cycle chooses which
// analogue values the next answer carries.
//
// The module is found as "CompuLABusb_N" (N = DeviceNumber - 1) among the USB devices with the
// IDs "Settings/QUANDREL.INI" section [USB] gives (platform/Usb.h). It takes 4-byte requests on
// its OUT endpoint 1 and answers an exchange with an 8-byte frame on its IN endpoint 1.
#include <memory>
#include <string>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

namespace usb {
class Link;
}

class TCompulabUSBAnalogInPort : public TIOPort {
public:
  TCompulabUSBAnalogInPort();
};

class TCompulab_USB : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr uint8_t kOutEndpoint = 0x01, kInEndpoint = 0x81;
  // Requests: the exchange of one step and the multiplexer selection.
  static constexpr uint8_t kExchange = 0x06, kCommand = 0x17, kSelectMux = 0x34;
  static constexpr uint8_t kMuxInputs = 0x80, kMuxLow = 0x00, kMuxHigh = 0x40;

  TCompulab_USB();
  ~TCompulab_USB() override;
  static const TFieldTable<TCompulab_USB>& Fields();
  const TDriverFields* ClassFields() const override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  // The device's name for its kernel driver: "CompuLABusb_" + (n - 1).
  static std::string DevicePath(int deviceNumber);
  // Value k (0..3) of an answer frame: high byte * 4 + its two low bits, 0..1023.
  static int FrameValue(const uint8_t* frame, int k);
  static long double Volts(int value) { return value / 1023.0L * 5.0L; }
  void SendDeviceCommand(uint8_t parameter, uint8_t value);
  // Writes the outputs and reads the answer; false when there is no answer.
  bool Exchange(uint8_t outputs, uint8_t* frame);

  bool LowGroupAnalog = false;
  bool HighGroupAnalog = false;
  uint8_t MuxSelect = kMuxInputs;
  std::unique_ptr<usb::Link> Handle;  // null: closed

private:
  void Select(uint8_t mux);
};
