#pragma once
// The Velleman K8061 USB interface on "K8061.dll": eight analogue and eight digital inputs, eight
// analogue and eight digital outputs and one PWM output; up to eight cards by their card address
// 0..7. The library is loaded at every start and freed at every stop.
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TK8061_AInPort : public TIOPort {
public:
  TK8061_AInPort();
  void MachEsJetzt() override;
};
class TK8061_DInPort : public TIOPort {
public:
  TK8061_DInPort();
  void MachEsJetzt() override;
};
class TK8061_AOutPort : public TIOPort {
public:
  TK8061_AOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
};
class TK8061_DOutPort : public TIOPort {
public:
  TK8061_DOutPort();
  void SimStart() override;
  void MachEsJetzt() override;
  Word LastBits = 0xFFFF;
};
class TK8061_PWMPort : public TIOPort {
public:
  TK8061_PWMPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TK8061 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TK8061();
  static const TFieldTable<TK8061>& Fields();
  const TDriverFields* ClassFields() const override { return DriverFields<TK8061>(); }
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
};
