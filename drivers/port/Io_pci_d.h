#pragma once
// Kolter PCI digital cards (relay, opto and TTL variants, chosen in the dialog), the Opto-3
// card and the PCI counter card, reached through port registers at a base address.
//
// PCI digital: outputs as one word at +0; inputs as bytes at +4 and +5 (opto inputs active
// low, TTL inputs active high). Opto-3: a 0 to +4 before every output write and input read;
// outputs as a word at +2, inputs (active low) at +0 and +1. PCI counter: three 24-bit counters
// with a sign in blocks of 32 registers (+0 latch, +4/+8/+12 bytes 0..2, +16 sign), the
// oscillator choice at +0xF8 and three digital outputs at +0xFC.
#include <vector>

#include "drivers/port/PortLayout.h"
#include "hardware/DeviceClass.h"
#include "services/FieldBinding.h"

// ---- PCI digital ----

class TRel8Port : public TRegisterPort<TDOutPort> {
public:
  TRel8Port();
};
class TRel16Port : public TRegisterPort<TDOutPort> {
public:
  TRel16Port();
};
class TOpto16OutPort : public TRel16Port {
public:
  TOpto16OutPort();
};
class TTTL16OutPort : public TRel16Port {
public:
  TTTL16OutPort();
};
class TOpto16InPort : public TRegisterPort<TDInPort> {
public:
  TOpto16InPort();

protected:
  explicit TOpto16InPort(std::span<const TRegisterAccess> rows) : TRegisterPort(rows) {}
};
class TTTL16InPort : public TOpto16InPort {
public:
  TTTL16InPort();
};

class TPCIDigitalkarte : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr int kDefaultType = 4;

  TPCIDigitalkarte();

  uint8_t CardType = kDefaultType;

  // The card types' texts, as the type row lists them.
  static const std::vector<std::string>& TypeNames();
  void BuildPorts(int type);
  // CardType and its port set.
  void SetCardType(int type);
  static const TFieldTable<TPCIDigitalkarte>& Fields();

  void getKonfigData() override;
  void setKonfigData() override;
  int SetPortAccess() override;
  void RecordFields(TRecordFields& f) override;

private:
  std::unique_ptr<TFieldRows<TPCIDigitalkarte>> rows_;
};

// ---- Opto-3 ----

class TOpto3DOutPort : public TRegisterPort<TDOutPort> {
public:
  TOpto3DOutPort();
};
class TOpto3DInPort : public TRegisterPort<TDInPort> {
public:
  TOpto3DInPort();
};

class TOpto3 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TOpto3();
  const TDriverFields* ClassFields() const override;
  int SetPortAccess() override;
};

// ---- PCI counter ----

// Counts of the three counters: magnitude of 24 bits, negative when the sign byte is not 0.
class TCounter1CounterPort : public TDInPort {
public:
  TCounter1CounterPort();
  void MachEsJetzt() override;
};
class TCounter1DigitalPort : public TRegisterPort<TDOutPort> {
public:
  TCounter1DigitalPort();
};

class TCounter1 : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr Word kDefaultAddress = 0xC000;

  TCounter1();

  uint8_t Oscillator = 2;  // 0 external, 1 4 MHz, 2 20 MHz
  static const TFieldTable<TCounter1>& Fields();

  void getKonfigData() override;
  void setKonfigData() override;
  int SetPortAccess() override;
  void ResetPins() override;
  void SimStart() override;
  const TDriverFields* ClassFields() const override;

private:
  std::unique_ptr<TFieldRows<TCounter1>> rows_;
};
