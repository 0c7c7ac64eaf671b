#pragma once
// Card port layouts as tables: the register accesses one port makes in its step, in order.
//
//   const TRegisterAccess kPio32Out[] = {
//       {TRegisterAccess::WriteBits, 0x00, 16, 0, 16},   // outputs 0..15 as a word at +0
//       {TRegisterAccess::WriteBits, 0x02, 16, 16, 16},  // outputs 16..31 at +2
//   };
//   class TPIO32DOutPort : public TRegisterPort<TDOutPort> {
//     TPIO32DOutPort() : TRegisterPort(kPio32Out) { ... pins ... }
//   };
//
// A row: what it does (write pin bits, read pin bits, write a fixed value, read and discard),
// its register offset from BaseAddress, width (8 or 16 bits), the pins it carries (first pin,
// count; pin k goes to register bit FirstBit + k), whether the bits are inverted, and the fixed
// value. A port does nothing while it has no address (BaseAddress below 255). A new card on the
// same kinds of registers is a table of rows and its pin names.
#include <cstdint>
#include <span>

#include "hardware/Io_ports.h"

struct TRegisterAccess {
  enum TKind : uint8_t {
    WriteBits,    // bit FirstBit + k := pin FirstPin + k is high (> 2.5), inverted when Inverted
    ReadBits,     // pin FirstPin + k := 5.0 when register bit FirstBit + k (after inversion) is set
    WriteValue,   // write Value
    ReadDiscard,  // read, value not used (a latch or a strobe)
  };
  TKind Kind;
  Word Offset;
  uint8_t Width = 8;
  uint8_t FirstPin = 0;
  uint8_t Pins = 0;
  uint8_t FirstBit = 0;
  bool Inverted = false;
  uint16_t Value = 0;
};

// Runs the rows on a port: what a table-driven port does in its step.
void RunRegisterAccesses(TIOPort& port, std::span<const TRegisterAccess> rows);

// A port of base class Base (TDOutPort, TDInPort...) whose step is its table.
template <class Base>
class TRegisterPort : public Base {
public:
  explicit TRegisterPort(std::span<const TRegisterAccess> rows) : rows_(rows) {}
  void MachEsJetzt() override {
    if (this->HasAddress()) RunRegisterAccesses(*this, rows_);
  }
  std::span<const TRegisterAccess> Layout() const { return rows_; }

private:
  std::span<const TRegisterAccess> rows_;
};

// Replaces a port's pins by `count` digital pins (0..5.0, not editable) named by `name`(k)
// and `shortName`(k), keeping the port's direction.
template <class N, class S>
void SetDigitalPins(TIOPort& port, int count, N name, S shortName) {
  port.ClearPins();
  for (int k = 0; k < count; ++k) port.AddPin(name(k), shortName(k), 0, 5.0L, false);
  port.SetIsInput(port.IsInput != 0);
}

// Every analog channel of a port gets the range and raw span.
void SetChannelRange(TIOPort& port, Extended rangeMin, Extended rangeMax, Word rawMax);

// The scan of an A/D card's inputs, one phase per step: select the next channel, start its
// conversion, and once the converter reports ready read the result into the channel's pin.
// The first channel converted after a start is channel 1; channel 0 follows the last.
// A converter that never reports ready holds the scan at that channel (its pin keeps its
// value); nothing waits.
class TScanInPort : public TAInPort {
public:
  uint8_t ScanChannel = 0;
  bool ChannelSelected = false;
  bool ConversionStarted = false;

  void MachEsJetzt() override;
  void ResetScan() { ChannelSelected = ConversionStarted = false; }

protected:
  int Channels() const { return (int)Pins.size(); }
  // The card's registers.
  virtual bool ConverterReady() = 0;
  virtual void SelectChannel(uint8_t channel) = 0;
  virtual void StartConversion() = 0;
  virtual Word ReadResult() = 0;
};
