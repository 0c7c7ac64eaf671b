#pragma once
// Raw register access: read or write any 8-bit or 16-bit port register at an address the user
// enters (`TrPort`, `TwPort`, `TrPort16`, `TwPort16`). Each access follows a falling edge at the
// block's clock input "|CK", never every step.
//
// The clock is a block input that is no port channel: the device takes it at its index in
// SetPinValue. So that the block gets it, OutputCount is set to the block's input count (the
// data inputs and the clock) whenever the block counts its pins, and the flattened list is
// rebuilt afterwards, which counts the true output channels again.
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TRawPortBase : public TIOInterface {
public:
  TRawPortBase(const TDeviceClass& row, bool write, int bits);

  uint8_t ClockHigh = 0;
  uint8_t AccessPending = 0;

  int ClockIndex() const { return write_ ? bits_ : 0; }
  int BlockInputs() const { return write_ ? bits_ + 1 : 1; }

  void SetPinValue(int index, Extended x) override;
  std::string GetPinShortName(int index) override;
  void PrepareInputNaming() override { OutputCount = BlockInputs(); }
  void MachEsJetzt() override;
  void SimStart() override;
  void RecordFields(TRecordFields& f) override;
  const TDriverFields* ClassFields() const override;
  void setKonfigData() override;
  int SetPortAccess() override;

private:
  bool write_;
  int bits_;
};

// The data port: read at the address into the pins, or the pins written to it.
class TRawDataPort : public TIOPort {
public:
  TRawDataPort(bool write, int bits, const char* frenchBit);
  void MachEsJetzt() override;

private:
  bool write_;
  int bits_;
};

class TrPort : public TRawPortBase {
public:
  static const TDeviceClass Row;
  TrPort();
};
class TwPort : public TRawPortBase {
public:
  static const TDeviceClass Row;
  TwPort();
};
class TrPort16 : public TRawPortBase {
public:
  static const TDeviceClass Row;
  TrPort16();
};
class TwPort16 : public TRawPortBase {
public:
  static const TDeviceClass Row;
  TwPort16();
};
