#pragma once
// A Quancom USB card with eight channels on "QLIB32.dll": relay outputs (USBREL8, USBREL8LC) or
// opto-coupler inputs (USBOPTO8, USBOPTO8LC), up to four cards of a type by card number 0..3.
// The card is opened at start and closed at stop; relays are switched off before it closes.
#include <cstdint>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"

class TQuancom_USBREL8_DOutPort : public TDOutPort {
public:
  TQuancom_USBREL8_DOutPort();
  void SetCardType(int type);
  void MachEsJetzt() override;
  void ResetPins() override;
  int CardType = 0;
  uint32_t CardHandle = 0;
  Word LastBits = 0;  // never reset by a start
};

class TQuancom_USBREL8 : public TIOInterface {
public:
  static const TDeviceClass Row;
  TQuancom_USBREL8();
  void RecordFields(TRecordFields& f) override;
  const TDriverFields* ClassFields() const override { return DriverFields<TQuancom_USBREL8>(); }
  void SimStart() override;
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  void SetCardType(int type);
  // The library's identifier of a card type; 0 (no card) for a type beyond the list.
  static uint32_t CardIdOfType(int type);

  int CardType = 0;  // 0 USBREL8, 1 USBREL8LC, 2 USBOPTO8, 3 USBOPTO8LC
  uint32_t CardHandle = 0;
  static const TFieldTable<TQuancom_USBREL8>& Fields();

private:
  TQuancom_USBREL8_DOutPort* port_;
};
