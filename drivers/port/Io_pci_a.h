#pragma once
// Kolter analog input cards: the PCI analog family (AD, AD/DA, DA, ADGVT variants), the ADGVT
// 12/16 ISA card (16 inputs read as a serial bit stream) and the AD12LC (16 inputs of a 12-bit
// converter beside an 8-bit port of an 8255). Their inputs are scanned one phase per step
// (TScanInPort): select a channel, start it, read it once the converter is ready.
#include <vector>

#include "drivers/port/Io_8255.h"
#include "drivers/port/PortLayout.h"
#include "hardware/DeviceClass.h"
#include "services/FieldBinding.h"

class TComboProp;

// ---- PCI analog ----

// 16 inputs of 16 bits: channel select at +4, control at +0 (1 then 0 starts; 1 selects the
// high result byte, 3 the low one, read at +0), ready when bit 0 of +1 is set.
class TADInPort : public TScanInPort {
public:
  TADInPort();
  double SettleTime = 0.05;  // ms waited after a channel select (the circuit steps meanwhile)
  // The range of every input by the range choice (0..5).
  void SetRange(int r);
  static const std::vector<std::string>& RangeNames();

protected:
  bool ConverterReady() override;
  void SelectChannel(uint8_t channel) override;
  void StartConversion() override;
  Word ReadResult() override;
};

namespace pci_a {
// Four 12-bit outputs (-10..10 V): DAC k low byte at +32 + 8k, bits 8..11 at +36 + 8k, then a
// read of +29.
class TDAOutPort : public TAOutPort {
public:
  TDAOutPort();
  void MachEsJetzt() override;
};
// One output at +16 (1 or 0).
class TDigitalOutPort : public TRegisterPort<TDOutPort> {
public:
  TDigitalOutPort();
};
// One input: bit 1 of +17.
class TDigitalInPort : public TRegisterPort<TDInPort> {
public:
  TDigitalInPort();
};
}  // namespace pci_a

class TPCIAnalogkarte : public TIOInterface {
public:
  static const TDeviceClass Row;

  TPCIAnalogkarte();

  uint8_t CardType = 1;    // 0 PCI-AD, 1 PCI-AD/DA, 2 PCI-DA, 3 PCI-ADGVT
  uint8_t InputRange = 0;  // TADInPort::RangeNames
  static const TFieldTable<TPCIAnalogkarte>& Fields();
  // The type and its ports; the range and the input pins' scales (not for the DA card).
  void SetCardType(int type);
  void SetInputRange(int range);

  static const std::vector<std::string>& TypeNames();
  void BuildPorts(int type);
  // The analog input port, when the type has one.
  TADInPort* InputPort();

  void getKonfigData() override;
  void setKonfigData() override;
  int SetPortAccess() override;
  void RecordFields(TRecordFields& f) override;

  void PreviewType();
  void PreviewRange();

private:
  TComboProp* typeCombo_ = nullptr;
  TComboProp* rangeCombo_ = nullptr;
};

// ---- ADGVT ----

// 16 inputs read bit by bit: channel select at +0, control lines at +1 (every write made six
// times), ready when bit 0 of +0 is clear, a data bit 1 when +0 reads $FF.
class TADGVTAInPort : public TScanInPort {
public:
  TADGVTAInPort();
  uint8_t Range = 2;  // 0 +/-3.3 V, 1 +/-5 V, 2 +/-10 V
  void SetRange(int r);
  static const std::vector<std::string>& RangeNames();
  static const TFieldTable<TADGVTAInPort>& Fields();
  const TDriverFields* ClassFields() const override;

protected:
  bool ConverterReady() override;
  void SelectChannel(uint8_t channel) override;
  void StartConversion() override;
  Word ReadResult() override;

private:
  void Control(uint8_t value);
};

class TADGVT : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr Word kDefaultAddress = 0x300;

  TADGVT();
  TADGVTAInPort& InputPort() { return static_cast<TADGVTAInPort&>(*Ports[0]); }
  static const TFieldTable<TADGVT>& Fields();

  void getKonfigData() override;
  int SetPortAccess() override;
  void ResetPins() override;
  void SimStart() override;
};

// ---- AD12LC ----

// 16 inputs of 12 bits: channel select at +1, ready when bit 7 of +2 is clear, a read of +4
// starts, the result is byte +6 (bits 11..4) and the upper nibble of +7 (bits 3..0).
class TAD12AInPort : public TScanInPort {
public:
  TAD12AInPort();
  bool Unipolar = true;
  void SetUnipolar(bool u);
  static const TFieldTable<TAD12AInPort>& Fields();
  const TDriverFields* ClassFields() const override;

protected:
  bool ConverterReady() override;
  void SelectChannel(uint8_t channel) override;
  void StartConversion() override;
  Word ReadResult() override;
};

// The 8255's port A of the card, named "IO-Port" with the pins "P1".."P8".
class TAD12DigitalPort : public T8255PortA {
public:
  TAD12DigitalPort();
  void MakeInput() override;
  void MakeOutput() override;

private:
  void Rename();
};

class TAD12LC : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr uint8_t kDefaultControlWord = 0x98;

  TAD12LC();
  uint8_t ControlWord = kDefaultControlWord;
  static const TFieldTable<TAD12LC>& Fields();

  TAD12AInPort& InputPort() { return static_cast<TAD12AInPort&>(*Ports[0]); }
  TAD12DigitalPort& DigitalPort() { return static_cast<TAD12DigitalPort&>(*Ports[1]); }

  void setKonfigData() override;
  int SetPortAccess() override;
  void ResetPins() override;
  void SimStart() override;
  const TDriverFields* ClassFields() const override;
};
