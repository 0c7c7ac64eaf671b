#pragma once
// H-TRONIC measuring modules on a COM port: the 8-channel USB A/D module, and the Bluetooth
// family (eight analog inputs and eight digital outputs, the HB628 with a 3-second watchdog,
// the HB627 with analog inputs only). They are polled with short ASCII commands; the answers
// are fixed-length blocks of raw bytes collected over as many steps as needed. A Bluetooth
// module is reached through its RFCOMM device (/dev/rfcommN) mapped to a COM number. The
// Bluetooth drivers reconnect the line when an answer is more than 5 s late (on the time
// source) or the line fails; measurements and output changes never overlap on that line.
#include <memory>
#include <string>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

template <class C>
struct TFieldTable;

// The eight raw channels of an answer of 17 bytes (byte 2n high, 2n + 1 low, the high byte
// masked).
TFrameValues HTronicChannels(std::string_view answer, int highMask);

// "s9" asks; 17 bytes come back, over as many steps as they need.
class THTronic_USB_ModulAInPort : public TExchangePort {
public:
  THTronic_USB_ModulAInPort();
};

class THTronic_USB_Modul : public TSerialInterface {
public:
  static const TDeviceClass Row;
  THTronic_USB_Modul();
  void InitComm() override;
};

// The Bluetooth ports time their answers on the tick count.
class THTronic_BT_ModulAInPort : public TSerialPort {
public:
  THTronic_BT_ModulAInPort();
  bool AwaitingAnswer = false;
  std::string Answer;
  uint64_t RequestTick = 0;
  bool TimedOut = false;
  void SimStart() override;
  void MachEsJetzt() override;
};

class THTronic_BT_ModulDOutPort : public TSerialPort {
public:
  THTronic_BT_ModulDOutPort();
  uint8_t LastBits = 0;
  bool AwaitingAnswer = false;
  std::string Answer;
  uint64_t RequestTick = 0;
  bool TimedOut = false;
  void SimStart() override;
  void MachEsJetzt() override;
  // Makes the port wait for the module's 6-byte acknowledgement.
  void AwaitAcknowledgement();
};

class THTronic_BT_Modul : public TSerialInterface {
public:
  static const TDeviceClass Row;
  THTronic_BT_Modul();
  void InitComm() override;
  void SimStart() override;
  void MachEsJetzt() override;

  THTronic_BT_ModulAInPort& AnalogPort() {
    return static_cast<THTronic_BT_ModulAInPort&>(*Ports[0]);
  }
  // The output port; null on the HB627.
  THTronic_BT_ModulDOutPort* OutPort();
  // Closes the line, waits 100 ms, opens it again and starts the ports afresh. A line that does
  // not open again is reported and tried again after the next silence.
  void Reconnect();
  int Reconnects = 0;

protected:
  explicit THTronic_BT_Modul(const TDeviceClass& row);
  // What the device sends once the line is open (start and reconnect).
  virtual void LineOpened() {}
};

class THTronic_HB628 : public THTronic_BT_Modul {
public:
  static const TDeviceClass Row;
  THTronic_HB628();
  bool Watchdog = false;
  const TDriverFields* ClassFields() const override;
  // The watchdog: its record field after the COM number and its dialog row.
  static const TFieldTable<THTronic_HB628>& Fields();

protected:
  void LineOpened() override;
};

class THTronic_HB627 : public THTronic_BT_Modul {
public:
  static const TDeviceClass Row;
  THTronic_HB627();
};
