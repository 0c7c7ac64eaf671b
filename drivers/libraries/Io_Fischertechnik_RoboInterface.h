#pragma once
// The fischertechnik ROBO Interface (with up to three extension modules) through "FTLib.dll".
// Once started, the library itself exchanges a transfer area with the interface on a thread of
// its own; the step only reads input bytes from that memory and writes output bytes into it, so
// it has no pause. Every access is one byte (words are read byte by byte, low byte first).
#include <memory>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TRoboInterfacePort : public TIOPort {
public:
  uint8_t* TransferArea = nullptr;  // the library's memory; nil while not running

protected:
  uint8_t Byte(size_t offset) const;
  void SetByte(size_t offset, uint8_t value) const;
  Word WordAt(size_t offset) const { return Word(Byte(offset) | Byte(offset + 1) << 8); }
};

// Digital inputs E(8k+1)..E(8k+8) at byte k (k = 0..3).
class TRoboInterfaceDINPort : public TRoboInterfacePort {
public:
  explicit TRoboInterfaceDINPort(int k);
  void MachEsJetzt() override;
  int Offset;
};

// Digital outputs O(8k+1)..O(8k+8) at byte 0x40 + k.
class TRoboInterfaceDOUTPort : public TRoboInterfacePort {
public:
  explicit TRoboInterfaceDOUTPort(int k);
  void MachEsJetzt() override;
  int Offset;
};

class TRoboInterfaceAINPort : public TRoboInterfacePort {
public:
  TRoboInterfaceAINPort();
  void MachEsJetzt() override;
};

class TRoboInterfaceRFPort : public TRoboInterfacePort {
public:
  TRoboInterfaceRFPort();
  void MachEsJetzt() override;
};

class TRoboInterfacePWMPort : public TRoboInterfacePort {
public:
  TRoboInterfacePWMPort();
  void MachEsJetzt() override;
};

class TRoboInterfaceTimerPort : public TRoboInterfacePort {
public:
  TRoboInterfaceTimerPort();
  void MachEsJetzt() override;
};

class TRoboInterface : public TIOInterface {
public:
  static const TDeviceClass Row;

  TRoboInterface();
  void getKonfigData() override;
  static const TFieldTable<TRoboInterface>& Fields();
  void SimStart() override;
  void SimStop() override;
  void MachEsJetzt() override;
  void PropagateBaseAddress() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  std::unique_ptr<std::vector<std::string>> DeviceNames;
  void* FtHandle = nullptr;
  bool Opened = false;
  uint8_t* TransferArea = nullptr;
};
