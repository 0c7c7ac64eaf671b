#pragma once
// What the request/answer devices on a COM port share: their line settings as one row and a
// receive buffer that hands out whole lines (the COM number is the row's `ComField`).
#include <string>

#include "comm/Io_srial.h"

struct TLineSettings {
  TBaudRate Baud = TBaudRate::b9600;
  TDataBits Data = TDataBits::_8;
  TParity Parity = TParity::None;
  TStopBits Stop = TStopBits::_1;
  bool Multimeter = false;
  bool DuvorERO = false;
  bool ClosePortFirst = false;  // InitComm closes the shared port before it sets the line
};

// InitComm of such a device: the settings on its shared port object.
void ApplyLine(TCate& c, const TLineSettings& line);

// True while the device's shared port is set to a COM number (the ports test it before every
// exchange).
inline bool HasCom(const TSerialPort& port) { return port.Comm && port.Comm->Port() != NoPort; }
// Reads every waiting byte (at most `max`), as text up to the first zero byte.
std::string ReadWaiting(TCate& c, int max = 1000);
// Sends the text's bytes.
void SendText(TCate& c, const std::string& text);
void SendByte(TCate& c, uint8_t b);

// Takes the next line ended by CR out of `buffer` (without the CR and a line feed after it, and
// without line feeds inside it); false when no whole line is there.
bool TakeLine(std::string& buffer, std::string& line);
// A decimal number of the whole text (blanks around it allowed, "," or "." as the point); false
// for anything else, so that garbage never reads as a value.
bool ParseDecimal(const std::string& text, long double& value);
bool ParseInteger(const std::string& text, long& value);
