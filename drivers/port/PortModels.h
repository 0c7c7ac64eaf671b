#pragma once
// The simulated cards of the register simulator (platform/PortSim.h), one model type per card
// of the port drivers, named by the device class ("TPIO32"), plus the plain "Registers" window
// and the bare "8255". Each type is one row of the table in PortModels.cpp: name, help line,
// maker. A card of another family registers its own rows the same way (RegisterPortModel).
#include <memory>

#include "platform/PortSim.h"

// Registers the model types of this family (once; later calls do nothing).
void RegisterPortModels();

namespace portsim {

// The concrete models, for tests that look inside a card.

class Card8255 : public portio::PortModel {
public:
  uint16_t Span() const override { return 4; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  portio::Chip8255 Chip;
};

// An A/D converter's settings: "AD<n>" (codes), "ReadyAfter" (status reads, or "never").
bool ConfigureAdc(portio::AdcChip& adc, std::string_view key, std::string_view value,
                  int64_t minCode, int64_t maxCode, std::string& error);

class PciAnalogCard : public portio::PortModel {
public:
  uint16_t Span() const override { return 61; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  portio::AdcChip Adc{16};
  portio::DacLatches Dac{4};         // the codes written
  portio::DacLatches DacOutputs{4};  // the codes the outputs show (taken over by a read of +29)
  int Selected = 0;
  int DacUpdates = 0;

private:
  uint8_t control_ = 0;
  std::array<uint8_t, 4> dacLow_{};
};

class AdgvtCard : public portio::PortModel {
public:
  uint16_t Span() const override { return 2; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  portio::AdcChip Adc{16};
  int Selected = 0;

private:
  uint8_t control_ = 0;
  int edges_ = 0;  // rising clock edges since the readout opened
  uint16_t shift_ = 0;
};

class Ad12Card : public portio::PortModel {
public:
  uint16_t Span() const override { return 8; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  portio::Chip8255 Chip;
  portio::AdcChip Adc{16};
  int Selected = 0;
};

class CounterCard : public portio::PortModel {
public:
  uint16_t Span() const override { return 256; }
  uint8_t In8(uint16_t offset) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  std::array<portio::Counter24, 3> Counters;
};

// Word codes at stride * k; a write of the update register (or a read, when `UpdateRead`)
// makes the latched codes the outputs.
class DacCard : public portio::PortModel {
public:
  DacCard(int channels, uint16_t stride, uint16_t span, uint16_t update, bool updateRead)
      : Latched(channels),
        Outputs(channels),
        stride_(stride),
        span_(span),
        update_(update),
        updateRead_(updateRead) {}
  uint16_t Span() const override { return span_; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  void Out16(uint16_t offset, uint16_t value) override;
  portio::DacLatches Latched, Outputs;

private:
  uint16_t stride_, span_, update_;
  bool updateRead_;
};

class Ada162Card : public portio::PortModel {
public:
  uint16_t Span() const override { return 7; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  portio::AdcChip Adc{8};  // signed codes: the magnitude is the result, the sign is status bit 2
  portio::DacLatches Dac{8};
  int Resolution = 0;

private:
  uint8_t dacHigh_ = 0;
  int dacChannel_ = 0;
};

class Ada8Card : public portio::PortModel {
public:
  uint16_t Span() const override { return 7; }
  uint8_t In8(uint16_t offset) override;
  void Out8(uint16_t offset, uint8_t value) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  std::array<uint8_t, 8> Codes{};
  portio::DacLatches Dac{8};
  int Conversions = 0;

private:
  uint8_t control_ = 0, data_ = 0, result_ = 0xFF;
};

// A character LCD controller (HD44780 and its kin) wired to a parallel port as the LCD device
// drives it: the data lines on register +0, E, R/W and RS on bits 0, 1, 2 of the control
// register +2 (E and R/W inverted, as the port's outputs are), the backlight on bit 3
// (inverted). The controller takes the data lines at the falling edge of E: commands with RS
// low, characters with RS high, in 8-bit or (after a function set with DL clear) 4-bit
// transfers on D4..D7, high nibble first. "Display=4x20" (the device's display types: 1x8 ..
// 4x20, 8+8) says how the display memory is laid out on the glass.
class Hd44780Card : public portio::PortModel {
public:
  Hd44780Card();
  uint16_t Span() const override { return 3; }
  void Out8(uint16_t offset, uint8_t value) override;
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;
  std::vector<std::string> Screen() const override;

  // The controller's state.
  std::array<uint8_t, 128> Ddram{};  // display memory, addresses 0..127
  std::array<uint8_t, 64> Cgram{};
  uint8_t Address = 0;   // the address counter
  bool InCgram = false;  // the counter points into the character generator memory
  bool Increment = true, ShiftOnWrite = false;
  bool DisplayOn = false, CursorOn = false, BlinkOn = false;
  bool EightBit = true, TwoLines = false;
  int Shift = 0;  // display shift, in characters
  bool Backlight = false;
  int DisplayType = 11;
  // Transfers taken (commands and characters), for tests.
  int Commands = 0, Characters = 0;
  // The text of one visible line (1-based) as the glass shows it.
  std::string Line(int line) const;

private:
  void Take(bool rs, uint8_t value);
  void Command(uint8_t c);
  void Step(int delta);
  bool e_ = false;          // E as the controller sees it
  bool nibbleHigh_ = true;  // 4-bit: the next nibble is the high one
  uint8_t high_ = 0;
};

}  // namespace portsim
