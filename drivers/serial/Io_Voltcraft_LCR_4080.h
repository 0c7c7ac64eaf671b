#pragma once
// An inductance, capacitance and resistance meter that answers the request "N" CR LF with its
// display as a frame of 39 characters: the main value in base units (henry, farad, ohm), the
// secondary, D and Q values with their overflows, the measuring modes and the display flags.
#include <array>
#include <cstdint>
#include <string>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

constexpr int kLcr4080Pins = 27;
constexpr size_t kLcr4080FrameLength = 39;

// A frame that can be a display: the function letters and digits where the meter puts them
// (anything else on the line is no reading).
bool Lcr4080FrameValid(const std::string& frame);
// The 27 pin values of a frame (at least 37 characters; flags 5.0 or 0).
std::array<Extended, kLcr4080Pins> DecodeLcr4080Frame(const std::string& frame);

// The pins of a frame: none for a frame that is no display.
TFrameValues Lcr4080Pins(std::string_view frame, size_t pins);

// "N" CR LF, 39 characters back; asked again 2 s after the last byte, 100 ms after a frame.
class TLCR4080DataPort : public TExchangePort {
public:
  TLCR4080DataPort();
};

class TLCR4080 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TLCR4080();
  void InitComm() override;
};
