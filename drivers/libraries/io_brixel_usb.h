#pragma once
// The Brixel USB boards on a CH341 bridge, driven by setting the bridge's lines:
//   - USB LRB: eight relays behind a serial-in shift register;
//   - USB ADC: twelve channels over the bridge's I2C stream, switching range by itself;
//   - USB DAC: two channels clocked out as 24-bit words;
//   - USB-OUT9: nine outputs through "UOUT9DLL.dll".
// BaseAddress is the bridge's device index.
#include <array>
#include <cstdint>
#include <string>

#include "drivers/libraries/io_CH341A.h"

class TBRIXEL_LRB_Port : public TIOPort {
public:
  TBRIXEL_LRB_Port();
};

// What the four boards share: the device row, opening and closing the bridge.
class TBrixelBoard : public TIOInterface {
public:
  // The row names the board's library.
  TBrixelBoard(const TDeviceClass& row, int maxIndex);
  TVendorLibrary& Lib() const { return RowLibrary(*this); }
  bool Runs() const { return Lib().LibraryLoaded() && Running; }
  void getKonfigData() override;
  void SimStart() override;
  void SimStop() override;
  int MaxIndex;
};

class TBRIXEL_LRB : public TBrixelBoard {
public:
  static const TDeviceClass Row;
  TBRIXEL_LRB();
  void MachEsJetzt() override;
  void WriteByte(uint8_t b);
  void ShiftByte(uint8_t b);
  void Lines(uint32_t data);
  TBRIXEL_LRB_Port* Port;
  uint8_t LastSent = 0;  // survives between runs
};

class TBRIXEL_ADC_Port : public TIOPort {
public:
  TBRIXEL_ADC_Port();
  int64_t Mark = 0;
  int CurrentChannel = 0, NextChannel = 0;
  std::array<uint8_t, 12> Range{};
  std::array<uint8_t, 4> Polarity{};  // per differential channel, index channel - 8
  std::array<int, 12> Raw{};
  bool Disabled(int channel) const;
};

class TBRIXEL_ADC : public TBrixelBoard {
public:
  static const TDeviceClass Row;
  TBRIXEL_ADC();
  static const TFieldTable<TBRIXEL_ADC>& Fields();
  void getKonfigData() override;
  const TDriverFields* ClassFields() const override { return DriverFields<TBRIXEL_ADC>(); }
  void SimStart() override;
  void MachEsJetzt() override;
  void ReadNextChannel();
  // The request byte of channel i (0..11) in its present range.
  uint8_t RequestByte(int i) const;
  // Decodes the 12-bit count v of channel p and switches its range.
  void Decode(int p, int v);
  void ConfigureChannel(TPin& pin);
  TBRIXEL_ADC_Port* Port;
  int RefCmp = 4095;     // mV
  int RequestDelay = 0;  // ms
};

class TBRIXEL_DAC_Port : public TIOPort {
public:
  TBRIXEL_DAC_Port();
  int LastA = -1, LastB = -1;
};

class TBRIXEL_DAC : public TBrixelBoard {
public:
  static const TDeviceClass Row;
  TBRIXEL_DAC();
  void SimStart() override;
  void MachEsJetzt() override;
  TBRIXEL_DAC_Port* Port;
};

// Appends one 24-bit word of the D/A converter as line states (select low, 24 clocked bits,
// select high).
void AppendDacWord(std::string& lines, uint8_t command, int value);

class TUSBOUT9Port : public TIOPort {
public:
  TUSBOUT9Port();
  void SimStart() override;
  void MachEsJetzt() override;
  int32_t LastBits = 0;
};

class TUSBOUT9 : public TBrixelBoard {
public:
  static const TDeviceClass Row;
  TUSBOUT9();
  void SimStop() override;
  void WriteIni(TIniFile& ini, const std::string& section) override;
  void ReadIni(TIniFile& ini, const std::string& section) override;
  TUSBOUT9Port* Port;
};

// The data word of the nine outputs (OUTn is bit n of `bits`).
uint32_t UsbOut9Word(int32_t bits);
