#pragma once
// The Velleman K8055 USB experiment board through its vendor library "K8055D.dll": two analogue
// and five digital inputs, two analogue and eight digital outputs, two pulse counters with their
// reset lines. Up to four boards side by side, chosen by the card address 0..3 (BaseAddress).
//
// Inputs are read in every device step; outputs are sent only when they changed; a counter is
// reset once when its reset line goes low. Every exchange is followed by a 10 ms busy wait so the
// board is never polled faster than it answers.
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TK8055_AInPort : public TIOPort {
public:
  TK8055_AInPort();
  void MachEsJetzt() override;
};

class TK8055_DInPort : public TIOPort {
public:
  TK8055_DInPort();
  void MachEsJetzt() override;
};

class TK8055_AOutPort : public TIOPort {
public:
  TK8055_AOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  Word LastRaw1 = 0xFFFF, LastRaw2 = 0xFFFF;
};

class TK8055_DOutPort : public TIOPort {
public:
  TK8055_DOutPort();
  void MachEsJetzt() override;
  void SimStart() override;
  Word LastBits = 0xFFFF;
};

class TK8055_CInPort : public TIOPort {
public:
  TK8055_CInPort();
  void MachEsJetzt() override;
};

class TK8055_CCPort : public TIOPort {
public:
  TK8055_CCPort();
  void MachEsJetzt() override;
  void SimStart() override;
  bool LastLow1 = false, LastLow2 = false;
};

class TK8055 : public TIOInterface {
public:
  static const TDeviceClass Row;

  TK8055();
  // The address row (the record keeps the address in the port's own fields).
  static const TFieldTable<TK8055>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TK8055>(); }
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
};
