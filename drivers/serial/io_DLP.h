#pragma once
// DLP Design modules on a virtual COM port with one-character commands, one channel served
// per step:
//  - DLP-IOR4: four relays, write-only; a relay's character goes out when its state changes.
//  - DLP-IO8: eight channels, each an analog input, a digital input or output, or a DS18x20
//    temperature input; an input channel is one exchange (its read command, an answer of one
//    byte for a digital channel and two otherwise, taken in later steps).
// The DLP-IO8's channel settings live in the channel's pin record (Options 0..2, Settings 0),
// so they travel with the pin in the project file.
#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

class TDLP_IOR4Port : public TSerialPort {
public:
  TDLP_IOR4Port();
  uint8_t NextChannel = 0;
  void SimStart() override;
  void MachEsJetzt() override;
};

class TDLP_IOR4 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TDLP_IOR4();
  void InitComm() override;
};

// Channel settings of the DLP-IO8 in a pin.
struct TDlpChannel {
  enum Mode : uint8_t { Analog = 0, Digital = 1, Temperature = 2 };
  static int ModeOf(const TPin& p) { return p.Options[0]; }
  static int SensorOf(const TPin& p) { return p.Options[1]; }  // 0 DS1820, 1 DS18S20, 2 DS18B20
  static int UnitOf(const TPin& p) { return p.Options[2]; }    // 0 degC, 1 degF, 2 K
  static bool DisabledOf(const TPin& p) { return p.Settings[0] != 0; }
};

class TDLP_IO8Port : public TExchangePort {
public:
  TDLP_IO8Port();
  uint8_t NextChannel = 0;
  void SimStart() override;
  void MachEsJetzt() override;
  // The reading of channel `pin` from its answer bytes; false when too few arrived. Any byte
  // values are a reading: the module is taken at its word, as a converter or sensor fault
  // shows itself on the pin instead of leaving the last value standing.
  static bool Decode(const TPin& pin, const uint8_t* bytes, int count, Extended& value);

protected:
  std::string BuildRequest() override;
  size_t FrameLength() const override;
  TFrameValues Decode(std::string_view answer) const override;
  void FrameTaken() override { Next(); }

private:
  void Next() { NextChannel = NextChannel >= 7 ? 0 : NextChannel + 1; }
};

class TDLP_IO8 : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TDLP_IO8();
  void InitComm() override;
  void getKonfigData() override;
  // The channel dialog of the pin editor's configure button (its rows are the channel's fields);
  // 1 on OK.
  int ConfigureChannel(TPin& pin);
};

template <class C>
struct TFieldTable;
// The channel settings kept in a pin, as dialog fields (mode, direction, sensor, unit, off).
const TFieldTable<TPin>& DlpChannelFields();

// The command character of a DLP-IO8 channel (0..7) for: output high, low, read digital,
// analog, temperature.
char DlpIo8Command(int channel, int kind);
