#pragma once
// An anemometer that sends its display continuously as 16-character frames: function code,
// sign, decimal places and eight digits; the code says whether the value is an air speed (and
// in which unit) or a temperature.
#include <optional>
#include <string>

#include "drivers/serial/SerialDevice.h"

struct TAn80Reading {
  bool IsSpeed = false;
  Extended Value = 0;
  Extended Unit = 0;  // speed: 0..4; temperature: 5.0 for degC, 0 for degF
};
// A whole frame; none for another length, digits that are no number or a code of neither kind.
std::optional<TAn80Reading> DecodeAn80Frame(const std::string& frame);

class TAN80Port : public TSerialPort {
public:
  TAN80Port();
  std::string Frame;
  void SimStart() override;
  void MachEsJetzt() override;
};

class TAN80 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TAN80();
  void InitComm() override;
  void RecordFields(TRecordFields& f) override;
};
