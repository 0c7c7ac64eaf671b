#pragma once
// Kolter analog output cards: the PCI-DAC 416/412 (four 16-bit outputs of a chosen range and
// polarity, two digital outputs) and the DAC-4 (four 12-bit outputs of +/-10 V at the fixed
// address $300). Every step converts the outputs with the pins' scales (TPin::GetRaw) and
// writes the codes.
//
// PCI-DAC 416: code k as a word at +4k, then 0 to +0x38; digital outputs at +0x3C (bit 0 D0,
// bit 1 D1). DAC-4: code k as a word at +2k, then a read of +0.
#include "drivers/port/PortLayout.h"
#include "hardware/DeviceClass.h"
#include "services/FieldBinding.h"

class TComboProp;

namespace dac416 {
class TDAOutPort : public TAOutPort {
public:
  TDAOutPort();
  uint8_t Range = 0;  // 0 2.5 V, 1 5 V, 2 10 V
  bool Unipolar = false;
  void SetRange(int r);
  // Range and Unipolar as the record stores them, and their rows ("Bereich", "Modus").
  static const TFieldTable<TDAOutPort>& Fields();
  void MachEsJetzt() override;
  const TDriverFields* ClassFields() const override;
};
class TDigitalOutPort : public TRegisterPort<TDOutPort> {
public:
  TDigitalOutPort();
};
}  // namespace dac416

class TDAC416 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TDAC416();
  dac416::TDAOutPort& AnalogPort() { return static_cast<dac416::TDAOutPort&>(*Ports[0]); }

  void getKonfigData() override;
  void setKonfigData() override;
  int SetPortAccess() override;
  // The dialog's live preview: the pin editor shows the chosen range at once.
  void PreviewRange();

private:
  TComboProp* rangeCombo_ = nullptr;
  TComboProp* modeCombo_ = nullptr;
  std::unique_ptr<TFieldRows<dac416::TDAOutPort>> rows_;
};

class TDAC4AOutPort : public TAOutPort {
public:
  TDAC4AOutPort();
  void MachEsJetzt() override;
};

class TDAC4 : public TIOInterface {
public:
  static const TDeviceClass Row;
  static constexpr Word kAddress = 0x300;
  TDAC4();
  // No dialog: a box with the card's data, answered OK.
  int ShowKonfigDialog() override;
  // The box's text in the current language.
  static std::string InfoText();
  void setKonfigData() override;
  int SetPortAccess() override;
  void SimStart() override;
};
