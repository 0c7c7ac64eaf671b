#pragma once
// An anemometer that sends its display continuously as 16-character frames: function code,
// sign, decimal places and eight digits; the code says whether the value is an air speed (and
// in which unit) or a temperature.
#include <optional>
#include <string>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

struct TAn80Reading {
  bool IsSpeed = false;
  Extended Value = 0;
  Extended Unit = 0;  // speed: 0..4; temperature: 5.0 for degC, 0 for degF
};
// A whole frame; none for another length, digits that are no number or a code of neither kind.
std::optional<TAn80Reading> DecodeAn80Frame(const std::string& frame);

// Speed and its unit on pins 0 and 2, a temperature and its unit on 1 and 3.
TFrameValues An80Pins(std::string_view frame, size_t pins);

class TAN80Port : public TExchangePort {
public:
  TAN80Port();
};

class TAN80 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TAN80();
  void InitComm() override;
};
