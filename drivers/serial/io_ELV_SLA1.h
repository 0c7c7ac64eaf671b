#pragma once
// An input module that sends frames on its own: STX, channel, two unused bytes, a signed 32-bit
// value (least significant byte first), ETX, with DLE in front of a value byte that equals DLE
// or ETX. Each frame sets one of four inputs to value / 100. Nothing is sent to the module.
#include <cstdint>
#include <optional>
#include <string>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

struct TSla1Reading {
  int Channel = 0;
  Extended Value = 0;
};
// A whole frame as stored (DLE escapes removed, STX .. ETX); none when it does not begin with
// STX, is too short or names no channel 0..3.
std::optional<TSla1Reading> DecodeSla1Frame(const std::string& frame);

constexpr size_t kSla1FrameCap = 64;

// The channel a frame sets.
TFrameValues Sla1Pins(std::string_view frame, size_t pins);

class TELV_SLA1DInPort : public TExchangePort {
public:
  TELV_SLA1DInPort();
};

class TELV_SLA1 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TELV_SLA1();
  void InitComm() override;
  void getKonfigData() override;
};
