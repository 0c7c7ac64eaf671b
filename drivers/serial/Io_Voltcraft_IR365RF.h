#pragma once
// An infrared thermometer with a radio link that sends its display continuously as frames of
// 4-bit nibbles (the low bits of each byte); a byte of 0xE0 or above ends a frame of 14.
#include <optional>
#include <string>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

struct TIr365Reading {
  Extended Temperature = 0;
  bool Fahrenheit = false;  // bit 2 of nibble 10 (the °C/°F pin is 5.0 when set)
  int Mode = 0;
};
// Fourteen nibbles (values 0..15, the end byte's nibble last); none for another count.
std::optional<TIr365Reading> DecodeIr365Frame(const std::string& nibbles);

constexpr size_t kIr365FrameCap = 100;

// The end test (a byte of 0xE0 or above after at least 13 others) and the pins of a frame of
// received bytes (their low nibbles count).
bool Ir365FrameEnds(std::string_view frame);
TFrameValues Ir365Pins(std::string_view frame, size_t pins);

class TIR365RFPort : public TExchangePort {
public:
  TIR365RFPort();
};

class TIR365RF : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TIR365RF();
  void InitComm() override;
};
