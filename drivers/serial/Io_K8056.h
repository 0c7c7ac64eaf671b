#pragma once
// The eight-relay card on a serial line. Several cards share a line, each with its own
// address; the driver only sends: one checksummed frame setting all eight relays whenever the
// relay states the circuit asks for change, then a pause of 400 ms while the board keeps
// stepping.
#include "comm/Io_srial.h"

class TK8056OutPort : public TSerialPort {
public:
  TK8056OutPort();
  uint8_t CardAddress = 1;
  uint8_t LastMask = 0;  // of the last frame sent; kept across runs
  void MachEsJetzt() override;
};

class TK8056 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TK8056();

  int KartenAdresse() const { return address_; }
  // Clamped to 1..255; the port gets the low byte.
  void SetKartenAdresse(int address);
  // The card address row (the record keeps the address before the serial base's fields).
  static const TFieldTable<TK8056>& Fields();

  void InitComm() override;
  const TDriverFields* ClassFields() const override;
  void RecordFields(TRecordFields& f) override;
  void SimStart() override;

  TK8056OutPort& OutPort() { return static_cast<TK8056OutPort&>(*Ports[0]); }

private:
  int address_ = 1;
};

// The frame that sets the relays of card `address` to `mask` (relay 1 = bit 7).
std::array<uint8_t, 5> K8056Frame(uint8_t address, uint8_t mask);
