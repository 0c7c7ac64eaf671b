/*
 * Holds the small helpers that serial drivers share: setting up a line, sending, reading what has
 * arrived, cutting lines out of a buffer and parsing numbers strictly. They keep no state of their
 * own; a caller owns the buffer that TakeLine shortens.
 */
#include "drivers/serial/SerialDevice.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "services/FieldBinding.h"
#include "services/RecordFields.h"

void ApplyLine(TCate& c, const TLineSettings& line) {
  if (line.ClosePortFirst && c.Port() != NoPort) c.SetPort(NoPort);
  c.Multimeter = line.Multimeter;
  c.DuvorERO = line.DuvorERO;
  c.SetBaudRate(line.Baud);
  c.SetDatabits(line.Data);
  c.SetParity(line.Parity);
  c.SetStopbits(line.Stop);
}

std::string ReadWaiting(TCate& c, int max) {
  int n = c.PendingInput();
  if (n <= 0) return std::string();
  std::string buf((size_t)std::min(n, max), '\0');
  int got = c.ReceiveBytes(buf.data(), (int)buf.size());
  // A negative result from a failed read becomes an empty text.
  buf.resize((size_t)std::max(got, 0));
  size_t zero = buf.find('\0');
  // Bytes after the zero have already been read from the port and are lost.
  if (zero != std::string::npos) buf.resize(zero);
  return buf;
}

void SendText(TCate& c, const std::string& text) { c.SendBytes(text.data(), (int)text.size()); }
void SendByte(TCate& c, uint8_t b) { c.SendBytes(&b, 1); }

bool TakeLine(std::string& buffer, std::string& line) {
  size_t cr = buffer.find('\r');
  if (cr == std::string::npos) return false;
  line = buffer.substr(0, cr);
  size_t rest = cr + 1;
  if (rest < buffer.size() && buffer[rest] == '\n') ++rest;
  buffer.erase(0, rest);
  // "1.2\r\n3" gives the line "1.2" and leaves "3". If the line feed comes only after the CR was
  // handled, it heads the next line and is removed here.
  std::erase(line, '\n');
  return true;
}

// Leaves value untouched when it returns false. "12,5" gives 12.5.
bool ParseDecimal(const std::string& text, long double& value) {
  std::string t = text;
  for (char& ch : t)
    if (ch == ',') ch = '.';
  size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  t = t.substr(b, e - b + 1);
  // Digits, one point, a sign in front, an exponent: what a meter writes; nothing else.
  for (char ch : t)
    if (!std::strchr("0123456789.+-eE", ch)) return false;
  char* end = nullptr;
  errno = 0;
  long double v = std::strtold(t.c_str(), &end);
  // "1.2.3" fails because parsing stops at the second point; a number out of range fails through
  // errno.
  if (errno != 0 || end != t.c_str() + t.size()) return false;
  value = v;
  return true;
}

bool ParseInteger(const std::string& text, long& value) {
  size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  std::string t = text.substr(b, e - b + 1);
  char* end = nullptr;
  errno = 0;
  // Base 10 is fixed, so "010" is ten and not octal.
  long v = std::strtol(t.c_str(), &end, 10);
  if (errno != 0 || end != t.c_str() + t.size()) return false;
  value = v;
  return true;
}
