#pragma once
// The parallel port reached through its three registers: eight data and three control lines
// driven from the block's inputs, five status lines read to its outputs, every step.
//
// Registers from BaseAddress: data +0 (written), status +1 (read), control +2 (read and
// written); +3 is granted but never touched. An address below 255 means no port: nothing is
// accessed.
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// D0..D7, AF (control bit 1, inverted), IT (bit 2), SLI (bit 3, inverted).
class TLPTInterfaceDOutPort : public TDOutPort {
public:
  TLPTInterfaceDOutPort();
  void MachEsJetzt() override;
  // Drops a strobe channel ("STR") of an older layout when reading.
  void RecordFields(TRecordFields& f) override;
};

// ERR (status bit 3), SLT (4), PE (5), ACK (6), BSY (7, inverted).
class TLPTInterfaceDInPort : public TDInPort {
public:
  TLPTInterfaceDInPort();
  void MachEsJetzt() override;
};

class TLPTInterface : public TIOInterface {
public:
  static const TDeviceClass Row;

  TLPTInterface();
  // For devices on the parallel port that replace the ports.
  explicit TLPTInterface(const TDeviceClass& row);

  // The address row under the usual port addresses (the record keeps the address in the port's
  // own fields); the watchdog relay card on the parallel port shows it too.
  static const TFieldTable<TIOInterface>& Fields();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
  void UpdateInfo() override;
};
