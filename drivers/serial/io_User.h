#pragma once
// A receive-only device for equipment that sends its readings as text lines, the values of all
// channels in one line separated by backslashes. The user chooses the line settings and the
// number of channels; every line sets the channels.
#include <string>
#include <vector>

#include "drivers/meters/Mm_srial.h"
#include "drivers/serial/SerialDevice.h"

// The values of a line's fields separated by `separator` (each trimmed of blanks, read with
// TextToFloat), one per channel; channels without a field read 0, extra fields are ignored.
std::vector<Extended> ParseFieldValues(const std::string& line, char separator, size_t channels);
inline std::vector<Extended> ParseUserLine(const std::string& line, size_t channels) {
  return ParseFieldValues(line, '\\', channels);
}

// The longest line kept: the rest of a line without an end is dropped up to its end.
constexpr size_t kUserLineCap = 10000;

// The channels of a line (CR or LF last); an empty line sets nothing.
TFrameValues UserLinePins(std::string_view line, size_t pins);

class TUserInterfacePort : public TExchangePort {
public:
  TUserInterfacePort();
  // Makes the channel pins anew (1..100).
  void SetChannelCount(int n);
  void MachEsJetzt() override;
};

class TUserInterface : public TSerialInterface {
public:
  static const TDeviceClass Row;
  TUserInterface();
  int BaudIndex = 6;
  int DataBitsIndex = 4;
  int StopBitsIndex = 0;
  int ParityIndex = 0;
  TUserInterfacePort& InPort() { return static_cast<TUserInterfacePort&>(*Ports[0]); }
  int ChannelCount() const { return (int)Ports[0]->Pins.size(); }
  void SetChannelCount(int n);
  static const TFieldTable<TUserInterface>& Fields();

  void InitComm() override;
  void getKonfigData() override;
  const TDriverFields* ClassFields() const override;
};
