#pragma once
// Analog-input boards on a PC serial port, read by clocking their serial converter through the
// port's control lines: DTR and RTS drive clock and data, the break state of TxD powers or
// selects the converter, CTS (and on one board DSR) come back. No characters are exchanged.
//
// Each board exists twice: a register driver that reaches the UART's registers through port
// I/O (modem control +4, line control +3, modem status +6), and a twin (class name ending in
// "_API") that does the same line sequence through the serial port calls of its COM number, so
// that it needs no port rights.
#include <cstdint>

#include "comm/Io_srial.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

// ---- the lines, two ways ----

// The control lines of a UART reached through its registers.
class TUartLinePort : public TAInPort {
public:
  uint8_t Index = 0;  // the channel converted next
  // Line changes by read-modify-write of the modem and line control registers.
  void SetDtr(bool on, int repeat = 1) const;
  void SetRts(bool on, int repeat = 1) const;
  void SetBreak(bool on) const;
  bool Cts() const { return In8(6) & 0x10; }
  bool Dsr() const { return In8(6) & 0x20; }
  // Reads of the receive register, as short delays.
  void DummyReads(int n) const;
  // The registers may be touched: an address is set and its ports were granted.
  bool Reachable() const;
};

// The same lines through the shared port object of a serial device.
class TApiLinePort : public TSerialPort {
public:
  uint8_t Index = 0;
  bool Open() const { return Comm && Comm->IsOpen(); }
};

// ---- SERAI 8-12: eight 12-bit channels, one per step ----

class TSerai812AInPort : public TUartLinePort {
public:
  TSerai812AInPort();
  void SimStart() override;
  void MachEsJetzt() override;
  // One byte out on RTS (most significant first, DTR clocks), the byte read on CTS meanwhile.
  uint8_t SpiTransferByte(uint8_t out) const;
  Word ReadAdcChannel(int index) const;
};
// The control byte of channel index 0..7 (start bit, select code, single-ended).
uint8_t Serai812ControlByte(int index);

class TSerai812 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TSerai812();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};

class TSerai812_APIAInPort : public TApiLinePort {
public:
  TSerai812_APIAInPort();
  void SimStart() override;
  void MachEsJetzt() override;
};
class TSerai812_API : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TSerai812_API();
};

// ---- SERAI 6-10: six 10-bit channels, pipelined, paced by the tick count, DSR = ready ----

class TSerai610AInPort : public TUartLinePort {
public:
  TSerai610AInPort();
  uint32_t LastTick = 0;
  void SimStart() override;
  void MachEsJetzt() override;
  Word Transfer(int address) const;
};
class TSerai610 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TSerai610();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};

class TSerai610_APIAInPort : public TApiLinePort {
public:
  TSerai610_APIAInPort();
  uint32_t LastTick = 0;
  void SimStart() override;
  void MachEsJetzt() override;
};
class TSerai610_API : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TSerai610_API();
};

// ---- SERAI 1-8: one 8-bit channel ----

class TSerai18AInPort : public TUartLinePort {
public:
  TSerai18AInPort();
  void SimStart() override;
  void MachEsJetzt() override;
};
class TSerai18 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TSerai18();
  std::string Beschriftung() override { return ""; }
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};

class TSerai18_APIAInPort : public TApiLinePort {
public:
  TSerai18_APIAInPort();
  void SimStart() override;
  void MachEsJetzt() override;
};
class TSerai18_API : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TSerai18_API();
  std::string Beschriftung() override { return ""; }
};

// ---- ADS12: eight 12-bit channels, all in one step, with a frame check ----

// The count the ADS12 reads when a trailing bit of its frame is not 0.
constexpr Word kAds12FrameError = 10000;
uint8_t Ads12ControlByte(int channel);

class TADS12AInPort : public TUartLinePort {
public:
  TADS12AInPort();
  void MachEsJetzt() override;
  void StartConversion(int channel) const;
  Word ReadResult();
};
class TADS12 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TADS12();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};

class TADS12_APIAInPort : public TApiLinePort {
public:
  TADS12_APIAInPort();
  void MachEsJetzt() override;
};
class TADS12_API : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TADS12_API();
};

// ---- Conrad 8-channel interface: eight 12-bit channels, pipelined ----

// The command of channel 0..7 as twelve characters "0"/"1", sent from the last to the first.
const char* Conrad8Command(int channel);

class T8KanalInterfaceAInPort : public TUartLinePort {
public:
  T8KanalInterfaceAInPort();
  uint32_t LastTick = 0;
  void MachEsJetzt() override;
  Word Transfer(int channel) const;
};
class T8KanalInterface : public TIOInterface {
public:
  static const TDeviceClass Row;
  T8KanalInterface();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};

class T8KanalInterface_APIAInPort : public TApiLinePort {
public:
  T8KanalInterface_APIAInPort();
  uint32_t LastTick = 0;
  void MachEsJetzt() override;
};
class T8KanalInterface_API : public TSerialInterface {
public:
  static const TDeviceClass Row;
  T8KanalInterface_API();
};
