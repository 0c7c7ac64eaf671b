#pragma once
// HygroSens USB boards on an EZ-USB controller, each through its own vendor library:
//   THT_USB_8841       OUT8-IN8-AD4-DA: 8 digital outputs and inputs, 4 analogue inputs of an
//                      I2C converter in four input modes, one analogue output ("USB8IOADD.DLL");
//   THT_USB_32In32Out  IN32-OUT32: 32 digital outputs and inputs ("USB32IO.DLL");
//   THT_USB_REL        REL8HC-IN8-USB: 8 relays and 8 digital inputs ("USB8IO.DLL").
// The board number (0..31, set on the board; BaseAddress) is looked up among the library's
// devices before every run; each port exchanges at most every 100 ms.
#include <string>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TVendorLibrary;

// A port of a HygroSens board: the device index it talks to and its 100 ms rhythm.
class THTUsbPort : public TIOPort {
public:
  uint8_t DeviceIndex = 255;
  // True, and the mark moved, when the port may exchange now.
  bool Due();
};

class THTUsbDevice : public TIOInterface {
public:
  uint8_t DeviceIndex = 255;  // 255: the board was not found
  void PrepareHardware() override;
  void SimStart() override;
  void SimStop() override;
  const TDriverFields* ClassFields() const override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  TVendorLibrary& Library() const;
  static const TFieldTable<THTUsbDevice>& Fields();

protected:
  THTUsbDevice(const TDeviceClass& row, int library, bool closesAtStop);

private:
  int library_;
  bool closesAtStop_;
};

// ---- OUT8-IN8-AD4-DA ----

class THT_USB_8841DOutPort : public THTUsbPort {
public:
  THT_USB_8841DOutPort();
  void MachEsJetzt() override;
  uint8_t InputByte = 0;  // the inputs the last exchange returned
};

class THT_USB_8841DInPort : public THTUsbPort {
public:
  explicit THT_USB_8841DInPort(const THT_USB_8841DOutPort& out);
  void MachEsJetzt() override;

private:
  const THT_USB_8841DOutPort* out_;
};

class THT_USB_8841AInPort : public THTUsbPort {
public:
  THT_USB_8841AInPort();
  void SetMode(int mode);
  void MachEsJetzt() override;
  uint8_t Mode = 0;  // 0 four single-ended, 1 three differential, 2 two SE + one diff, 3 two diff
  uint8_t ConfigByte = 0;  // the converter's control byte of this run
};

class THT_USB_8841AOutPort : public THTUsbPort {
public:
  explicit THT_USB_8841AOutPort(const THT_USB_8841AInPort& in);
  void MachEsJetzt() override;

private:
  const THT_USB_8841AInPort* in_;
};

class THT_USB_8841 : public THTUsbDevice {
public:
  static const TDeviceClass Row;
  THT_USB_8841();
  void RecordFields(TRecordFields& f) override;
  void getKonfigData() override;
  void SimStart() override;
  THT_USB_8841AInPort& AInPort() { return *ain_; }
  static const TFieldTable<THT_USB_8841>& Fields();
  // The mode chosen in the dialog, with its pins (a mode out of the list changes nothing).
  void PreviewMode(int mode);

private:
  THT_USB_8841AInPort* ain_ = nullptr;
};

// ---- IN32-OUT32 ----

class THT_USB_32In32OutDOutPort : public THTUsbPort {
public:
  THT_USB_32In32OutDOutPort();
  void MachEsJetzt() override;
};

class THT_USB_32In32OutDInPort : public THTUsbPort {
public:
  THT_USB_32In32OutDInPort();
  void MachEsJetzt() override;
};

class THT_USB_32In32Out : public THTUsbDevice {
public:
  static const TDeviceClass Row;
  THT_USB_32In32Out();
  void SimStart() override;
  void MachEsJetzt() override;
  TIOPort* NextPort = nullptr;  // the port that acts in the next step
};

// ---- REL8HC-IN8-USB ----

class THT_USB_RELDOutPort : public THTUsbPort {
public:
  THT_USB_RELDOutPort();
  void MachEsJetzt() override;
  uint8_t InputByte = 0;
};

class THT_USB_RELDInPort : public THTUsbPort {
public:
  explicit THT_USB_RELDInPort(const THT_USB_RELDOutPort& out);
  void MachEsJetzt() override;

private:
  const THT_USB_RELDOutPort* out_;
};

class THT_USB_REL : public THTUsbDevice {
public:
  static const TDeviceClass Row;
  THT_USB_REL();
};
