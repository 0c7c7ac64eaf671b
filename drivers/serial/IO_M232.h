#pragma once
// The ELV M232: eight digital lines, each an input or an output, and six analog inputs, on
// commands framed by SOH and CR, each answered and ended by ACK. The driver never blocks: it
// cycles through three exchanges (write the outputs, read the inputs, read one analog
// channel), sending in one step and taking the answer one byte per step until the ACK.
#include <array>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

template <class C>
struct TFieldTable;

inline constexpr uint8_t kAck = 0x06;

// Each exchange ends with the module's ACK, taken one byte per step (ten bytes kept).
class TM232DOutPort : public TExchangePort {
public:
  TM232DOutPort();
  std::array<bool, 8> LineIsInput{};
  // The byte written: set for every input line and every output line whose pin is high.
  uint8_t OutputByte() const;

protected:
  std::string BuildRequest() override;
};

class TM232DInPort : public TExchangePort {
public:
  TM232DInPort();
  std::array<bool, 8> LineIsInput{};

protected:
  TFrameValues Decode(std::string_view answer) const override;
};

class TM232AInPort : public TExchangePort {
public:
  TM232AInPort();
  int Channel = 0;
  void SimStart() override;

protected:
  std::string BuildRequest() override;
  TFrameValues Decode(std::string_view answer) const override;
  void FrameTaken() override { Channel = Channel >= 5 ? 0 : Channel + 1; }
};

class TM232 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TM232();
  std::array<bool, 8> LineIsInput;
  std::array<int, 8> KonfigLineDirection{};  // dialog: 0 input, 1 output
  int Phase = 1;

  TM232DOutPort& OutPort() { return static_cast<TM232DOutPort&>(*Ports[0]); }
  TM232DInPort& InPort() { return static_cast<TM232DInPort&>(*Ports[1]); }
  TM232AInPort& AnalogPort() { return static_cast<TM232AInPort&>(*Ports[2]); }

  // Moves every line's pin to the port of its direction (the dialog's choices).
  void ApplyLineDirections();
  void InitComm() override;
  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  void ResetPins() override;
  void MachEsJetzt() override;
  const TDriverFields* ClassFields() const override;
  // Its own fields: the eight line directions after the COM number in the record, and their
  // dialog rows.
  static const TFieldTable<TM232>& Fields();
  static const char* const kDirectionFields[8];

private:
  void PlaceLines(const std::array<bool, 8>& isInput);
};
