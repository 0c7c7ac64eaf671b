#pragma once
// ELV USB modules behind an FTDI bridge, each with a short framed text protocol:
//   - UAD 8: eight A/D channels asked for one by one ("FTD2XX.dll", the converters' loader);
//   - UIO88: eight digital outputs and eight inputs ("UIO88.DLL" beside the program), the bridge
//     chosen by its serial number first, by its place in the list second;
//   - UDA 7: eight D/A channels, one frame per changed channel ("FTD2XX.dll").
// BaseAddress is the device number: 0 none, n the n-th bridge with the module's description.
#include <string>
#include <vector>

#include "drivers/libraries/DLL_FTDI_D2XX.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// A data byte of the ELV frames: 02, 03 and 05 travel as 05 followed by 12, 13 or 15.
void AppendElvEscaped(std::string& frame, uint8_t b);

class TUAD8AINPort : public TIOPort {
public:
  TUAD8AINPort();
};

class TUAD8 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TUAD8();
  static const TFieldTable<TUAD8>& Fields();
  void getKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  FT_HANDLE Handle = nullptr;
  bool Opened = false;
  std::string Answer;
  bool AwaitingAnswer = false;
  uint8_t Channel = 1;
  std::vector<std::string> DeviceList;  // the dialog's list, built once
  TUAD8AINPort* Port;
};

class TUIO88DOutPort : public TIOPort {
public:
  TUIO88DOutPort();
  void MachEsJetzt() override;
  FT_HANDLE Handle = nullptr;
  uint8_t LastOutput = 0;  // survives between runs
};

class TUIO88DInPort : public TIOPort {
public:
  TUIO88DInPort();
  void SimStart() override;
  void MachEsJetzt() override;
  FT_HANDLE Handle = nullptr;
  bool RequestPending = false;
  std::string Received;
};

// The input byte of a UIO88 answer (STX "I" data ETX, the data possibly escaped); false when the
// frame is not one.
bool DecodeUio88Answer(const std::string& frame, uint8_t& bits);

class TUIO88 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TUIO88();
  static const TFieldTable<TUIO88>& Fields();
  void RefreshSerialList();
  void getKonfigData() override;
  void setKonfigData() override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  std::string PreferredSerial;
  std::vector<std::string> SerialList;
  std::vector<std::string> DeviceList;
  FT_HANDLE Handle = nullptr;
  bool NextIsOutput = false;
  int KonfigDevice = 0;
  TUIO88DOutPort* OutPort;
  TUIO88DInPort* InPort;
};

class TUDA7AOutPort : public TIOPort {
public:
  TUDA7AOutPort();
};

class TUDA7 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TUDA7();
  static const TFieldTable<TUDA7>& Fields();
  void getKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void SendNextChannel();
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  FT_HANDLE Handle = nullptr;
  bool Opened = false;
  uint8_t Channel = 1;
  std::vector<std::string> DeviceList;
  TUDA7AOutPort* Port;
};

// The frame that sets UDA 7 channel `channel` (1..8) to `volts` (clamped to 0..2.55).
std::string Uda7Frame(int channel, Extended volts);
