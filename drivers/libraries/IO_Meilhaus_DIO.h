#pragma once
// The Meilhaus digital port cards: one block serves one port of the card, chosen in the dialog
// with its direction. ME-1000: four 32-bit ports; ME-1400: six 8-bit ports; ME-8100: two 16-bit
// ports with an output-enable pin and sink or source outputs.
#include <string>
#include <vector>

#include "drivers/libraries/Meilhaus.h"
#include "hardware/DeviceClass.h"

// One port of a card: its letter picks the library's port number and names the pins.
class TMeilhausDIOPort : public TIOPort {
public:
  struct TKind {
    TVendorLib Lib;
    const char* PortName;  // "ME-1000 Port "
    const char* Letters;   // "ABCD"
    const int* Numbers;    // the library's port number per letter
    int DataPins;
  };
  explicit TMeilhausDIOPort(const TKind& kind);
  void SelectPort(char letter);
  static const TFieldTable<TMeilhausDIOPort>& Fields();
  void RecordFields(TRecordFields& f) override;
  // The library's port number of the letter; -1 for a letter the card does not have.
  int PortNumber() const;
  const char* Letters() const { return kind_.Letters; }
  char PortLetter = 'A';
  int32_t LastWritten = 0;

protected:
  // The pins after the data pins (the ME-8100's "OE").
  virtual void AddExtraPins() {}
  const TKind& kind_;
};

class TME1000DIOPort : public TMeilhausDIOPort {
public:
  TME1000DIOPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TME1400DIOPort : public TMeilhausDIOPort {
public:
  TME1400DIOPort();
  void SimStart() override;
  void MachEsJetzt() override;
};

class TME8100DIOPort : public TMeilhausDIOPort {
public:
  TME8100DIOPort();
  void SimStart() override;
  void MachEsJetzt() override;
  static const TFieldTable<TME8100DIOPort>& Fields();
  void RecordFields(TRecordFields& f) override;
  int SinkSource = 0;  // 0 sink, 1 source
  uint8_t LastOE = 0;

protected:
  void AddExtraPins() override;
};

// The device: one port, the card and the port chosen in the dialog.
class TMeilhausDIOCard : public TIOInterface {
public:
  TMeilhausDIOCard(const TDeviceClass& row, std::unique_ptr<TMeilhausDIOPort> port);
  // The dialog's rows: card, port (the card's own list) and direction.
  const TFieldTable<TMeilhausDIOCard>& KonfigFields() const;
  void getKonfigData() override;
  void setKonfigData() override;
  void SimStart() override;
  // The "Port" combo moved: the pins follow at once.
  virtual void PortComboChanged(int index);
  TMeilhausDIOPort& Port() { return *port_; }

protected:
  static TFieldTable<TMeilhausDIOCard> MakeFields(const char* letters);
  TMeilhausDIOPort* port_;
  TComboProp* directionRow_ = nullptr;  // of the open dialog; set anew by every getKonfigData
};

class TME1000 : public TMeilhausDIOCard {
public:
  static const TDeviceClass Row;
  TME1000();
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
};

class TME1400 : public TMeilhausDIOCard {
public:
  static const TDeviceClass Row;
  TME1400();
};

class TME8100 : public TMeilhausDIOCard {
public:
  static const TDeviceClass Row;
  TME8100();
  static const TFieldTable<TME8100>& Fields();
  void getKonfigData() override;
  void setKonfigData() override;
  void PortComboChanged(int index) override;
  // The "Modus" row shows only while the direction row says output.
  void DialogChanged();

private:
  TProp* modeRow_ = nullptr;
};
