#pragma once
// The register simulator: cards in the port space played in memory, attached to the register
// fake (`FakePortIo::Attach`) at their base addresses. A card is a `PortModel`: it answers the
// reads and takes the writes of its register window, offsets counted from its base.
//
// Models are made by name from the model types registered here (`RegisterPortModel`); the
// command-line tool builds them from an INI file, tests attach them directly. A model is
// configured by keys (`Configure`): the values its input lines show, its timing. Keys every
// model takes: "In+N" (the byte a read of register +N returns, for registers the model does not
// compute itself; without it a register reads what was last written to it, or $FF).
//
// The chips the cards are made of are here as building blocks: the 8255 with its mode word and
// port directions, an A/D converter that reports ready a set number of status reads after a
// start, 24-bit counters with a latch and a sign, and DAC latches.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace portio {

class PortModel {
public:
  virtual ~PortModel() = default;
  // Registers from the base that this model answers.
  virtual uint16_t Span() const = 0;
  virtual uint8_t In8(uint16_t offset);
  virtual void Out8(uint16_t offset, uint8_t value);
  // A word access; the default reads or writes the low byte at offset and the high at offset+1.
  virtual uint16_t In16(uint16_t offset);
  virtual void Out16(uint16_t offset, uint16_t value);
  // Takes one setting; false with `error` set for a key the model does not know or a bad value.
  virtual bool Configure(std::string_view key, std::string_view value, std::string& error);
  // A model of a display: what it shows, a state line first ("display on, backlight off"), then
  // one line of text per display line. Empty for every other model.
  virtual std::vector<std::string> Screen() const { return {}; }

  // What a plain register reads: its input lines when "In+N" set them, else the byte last
  // written to it, else $FF (an empty bus).
  uint8_t Plain(uint16_t offset) const;
  // The byte last written to a register ($FF when never).
  uint8_t Written(uint16_t offset) const;
  // The input lines of a register (what "In+N" sets).
  void SetInput(uint16_t offset, uint8_t value) { inputs_[offset] = value; }

private:
  std::map<uint16_t, uint8_t> inputs_, written_;
};

// ---- numbers of the settings ----

// A whole number: decimal ("-2048"), or hex with "0x" or "$" ("0x1F", "$1F").
bool ParseSimNumber(std::string_view text, int64_t& value);
// An address as the hardware settings file writes it: hex digits, "$" or "0x" allowed ("0300").
bool ParseSimAddress(std::string_view text, uint16_t& value);
// "In+N" and other "Name+N" keys: the offset N (decimal or hex); false when the key is not one.
bool ParseOffsetKey(std::string_view key, std::string_view name, uint16_t& offset);
// "AD3", "Counter2": the index after the name (0..max-1); false when the key is not one.
bool ParseIndexKey(std::string_view key, std::string_view name, int max, int& index);

// ---- the chips ----

// An 8255 in mode 0: ports A, B, C and the control register at register 0..3. After reset
// (and every mode word) every port is an input and the output latches are 0. A write of a mode
// word (bit 7 set) sets the directions: bit 4 A, bit 1 B, bit 0 C low, bit 3 C high (set =
// input); a write with bit 7 clear sets or resets one bit of port C (bits 1..3: bit number,
// bit 0: level). A read of an input port gives its input lines, of an output port its latch.
class Chip8255 {
public:
  Chip8255();
  uint8_t Read(int reg) const;
  void Write(int reg, uint8_t value);
  uint8_t ModeWord() const { return mode_; }
  bool IsInput(int port) const;  // 0 A, 1 B, 2 C low, 3 C high
  uint8_t OutputLatch(int port) const { return latch_[size_t(port)]; }  // 0 A, 1 B, 2 C
  std::array<uint8_t, 3> Inputs{0xFF, 0xFF, 0xFF};                      // the lines of A, B and C

private:
  uint8_t mode_ = 0x9B;
  std::array<uint8_t, 3> latch_{};
};

// An A/D converter with a set of channels. `Start` begins a conversion of one channel; its
// status reads busy for the first `ReadyAfter` status reads after the start and ready from the
// next one on (a negative ReadyAfter: never ready). The result is the channel's code.
class AdcChip {
public:
  explicit AdcChip(int channels) : Codes(size_t(channels), 0) {}
  void Start(int channel);
  // One read of the status; true when the conversion is done.
  bool StatusRead();
  bool Ready() const { return started_ && busyReads_ == 0 && ReadyAfter >= 0; }
  int64_t Result() const { return Codes[size_t(channel_)]; }
  int Channel() const { return channel_; }
  int Starts() const { return starts_; }
  std::vector<int64_t> Codes;
  int ReadyAfter = 0;

private:
  bool started_ = false;
  int busyReads_ = 0;
  int channel_ = 0;
  int starts_ = 0;
};

// A 24-bit up/down counter with a sign: the count moves by `Increment` at every latch (the
// events between two readings), a latch copies magnitude and sign into the read registers.
class Counter24 {
public:
  void Latch();
  uint8_t Byte(int n) const { return uint8_t(latched_ >> (8 * n)); }  // 0..2
  bool Negative() const { return negative_; }
  int64_t Count = 0;
  int64_t Increment = 0;

private:
  uint32_t latched_ = 0;
  bool negative_ = false;
};

// Codes written to the channels of a D/A converter.
struct DacLatches {
  explicit DacLatches(int channels) : Codes(size_t(channels), 0) {}
  std::vector<uint16_t> Codes;
};

// ---- the model types ----

struct PortModelType {
  std::string Name;  // as the INI file names it ("TPIO32", "8255")
  std::string Help;  // one line for --help: what it plays and the keys it takes
  std::function<std::unique_ptr<PortModel>()> Create;
};

// Adds a type (a later one of the same name replaces it).
void RegisterPortModel(PortModelType type);
// The type of that name (letter case ignored); null when none.
const PortModelType* FindPortModel(std::string_view name);
std::vector<const PortModelType*> PortModelTypes();

// A plain register window of `span` registers: reads give "In+N" or what was written last.
class RegisterModel : public PortModel {
public:
  explicit RegisterModel(uint16_t span) : span_(span) {}
  uint16_t Span() const override { return uint16_t(std::min<uint32_t>(span_, 0xFFFF)); }
  // "Span=N" (1..65536 registers) besides the keys of every model.
  bool Configure(std::string_view key, std::string_view value, std::string& error) override;

private:
  uint32_t span_;
};

}  // namespace portio
