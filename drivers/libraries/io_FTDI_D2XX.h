#pragma once
// Devices behind an FTDI USB bridge, through the D2XX library "FTD2XX.DLL": the base picks one
// attached bridge by its USB description and its ordinal among the bridges with that
// description (BaseAddress: 0 none, n the n-th), opens it at start and resets and closes it at
// stop. The ELV CSI 8 (8 digital outputs, 8 inputs) speaks a byte-stuffed frame protocol on it.
#include <string>
#include <vector>

#include "drivers/libraries/DLL_FTDI_D2XX.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TFTDIPort : public TIOPort {};

class TFTDIDevice : public TIOInterface {
public:
  static const TDeviceClass Row;  // the base's texts; not registered
  explicit TFTDIDevice(const TDeviceClass& row = Row);

  std::string Description;  // the USB description a bridge must report; empty: any
  FT_HANDLE Handle = nullptr;

  static const TFieldTable<TFTDIDevice>& Fields();
  // The bridges' library (the row's, when it names one).
  bool LoadLibrary() override;
  bool MatchesDescription() const;
  // The library index of the configured bridge; -1 for none.
  int FindDeviceIndex();
  void getKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  // The dialog's choices: "none", then each matching bridge.
  std::vector<std::string> DeviceChoices;
};

class TELV_CSI8_DOUT_Port : public TFTDIPort {
public:
  TELV_CSI8_DOUT_Port();
  uint8_t LastSent = 0;  // survives between runs: an unchanged byte is not sent again
  bool AwaitingAck = false;
};

class TELV_CSI8_DIN_Port : public TFTDIPort {
public:
  TELV_CSI8_DIN_Port();
  bool AwaitingAnswer = false;
};

class TELV_CSI8 : public TFTDIDevice {
public:
  static const TDeviceClass Row;
  TELV_CSI8();
  void SimStart() override;
  void MachEsJetzt() override;

  void SendByte(uint8_t b);
  void SendStuffed(uint8_t b);
  void SendReadRequest();
  void ReceiveByte();

  TELV_CSI8_DOUT_Port* OutPort;
  TELV_CSI8_DIN_Port* InPort;
  uint8_t Phase = 0;  // 0 outputs, 1 inputs
  std::string Answer;
};

// The input byte of a CSI 8 answer (the bytes up to and including its final 04).
uint8_t DecodeCsi8Answer(const std::string& answer);
