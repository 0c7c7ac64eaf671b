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
      : Latched(channels), Outputs(channels), stride_(stride), span_(span), update_(update),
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

}  // namespace portsim
