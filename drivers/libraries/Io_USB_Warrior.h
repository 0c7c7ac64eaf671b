#pragma once
// IO-Warrior USB I/O chips through their vendor library "iowkit.dll". `TWarrior` serves the 24-
// and 40-pin chips (four 8-bit ports), `TWarrior56` the 56-pin chip (seven). Every chip port shows
// twice on the block: an output port W<n> the circuit drives and an input port R<n> with the
// levels read back. The chip is the n-th of the library's list (BaseAddress; 0 = none).
//
// The whole exchange runs in the interface's own step, followed by a 10 ms pause in which the
// board keeps stepping; the 24/40-pin chips write only when the pattern changed.
#include <memory>
#include <string>
#include <vector>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TWarriorDIOPort : public TIOPort {
public:
  // Port name "Port <digit> (Write)" or "(Read)", eight pins "W<digit>.<bit>" / "R<digit>.<bit>".
  void BuildPins(char digit, bool output);
};

class TWarrior : public TIOInterface {
public:
  static const TDeviceClass Row;

  TWarrior();
  void getKonfigData() override;
  static const TFieldTable<TWarrior>& Fields();
  void SimStart() override;
  void MachEsJetzt() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;

  // The device combo: "Kein", then one entry per chip; built at the first dialog.
  std::unique_ptr<std::vector<std::string>> DeviceNames;
  void* DeviceHandle = nullptr;
  uint32_t ProductId = 0;
  int64_t LastWritten = -1;

protected:
  explicit TWarrior(const TDeviceClass& row);
  void AddChipPorts(char first, char last);
  // The write ports W<first..>, then the read ports, are Ports[0..n) and Ports[n..2n).
  std::vector<TWarriorDIOPort*> WritePorts, ReadPorts;
};

class TWarrior56 : public TWarrior {
public:
  static const TDeviceClass Row;
  TWarrior56();
  void MachEsJetzt() override;
};
