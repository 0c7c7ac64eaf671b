/*
 * Decodes serial meters that send their display as text. Each ParseFrame checks the length or
 * layout of Frame, cuts number and unit by column or by word, and multiplies the number by the
 * factor of the unit's prefix into Values, with a tidied copy in DisplayText. While an overload
 * shows, the parsers with an overrange channel leave the measured values as they were. One meter
 * delays its request by a timer of its own, and another takes a whole line as its frame.
 */
#include "drivers/meters/Mm_ascii.h"

#include <cctype>

namespace {

constexpr char kDegree = '\xB0';
constexpr size_t kMaxLine = 256;

bool Contains(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}
bool Overload(const std::string& s) { return Contains(s, "OL") || Contains(s, "O.L"); }

// The text from the byte 0xEA on becomes "Ohm"; the first 0xF8 becomes the degree sign.
void MeterSymbols(std::string& text) {
  if (size_t p = text.find('\xF8'); p != std::string::npos) text[p] = kDegree;
  // What follows 0xEA is lost: "1.2k", 0xEA and trailing blanks become "1.2kOhm".
  if (size_t p = text.find('\xEA'); p != std::string::npos) text = text.substr(0, p) + "Ohm";
}

}  // namespace

// ---- TMetex ----------------------------------------------------------------------------------

TMetex::TMetex(int type) : TSerialMultimeter(type) {}

bool TMetex::ParseFrame() {
  int n = KanalAnz();
  // The last channel is the overrange, so n channels mean n - 1 lines: five channels need 56
  // bytes. One lost byte makes the whole frame fail.
  if (n < 2 || Frame.size() != (size_t)(n - 1) * 14) return false;
  double factor = 1;
  double& overrange = Values[(size_t)n - 1];
  for (int i = 0; i <= n - 2; ++i) {
    std::string display = Frame.substr(0, 14);
    if (Contains(display, "TM") || Contains(display, "TE"))
      if (size_t c = display.find('C'); c != std::string::npos && c > 0) display[c - 1] = kDegree;
    while (Contains(display, "DB")) display[display.find('D')] = 'd';
    DisplayText = display;
    // The first line decides for the whole frame: on overload none of the measured values is
    // touched.
    if (i == 0) overrange = Overload(display) ? 5.0 : 0;
    if (overrange < 2.5) {
      std::string line = Frame.substr((size_t)i * 14, 14);
      std::string unit = TrimText(line.substr(9, 4));
      std::string number = TrimText(line.substr(2, 7));
      // A line without a unit takes the factor of the line before it.
      if (!unit.empty()) factor = UnitPrefixFactor(unit);
      Values[(size_t)i] = DecimalValue(number) * factor;
    }
  }
  return true;
}

bool TVC6x0::ParseFrame() {
  int n = KanalAnz();
  // There is no overrange channel here, so each channel has a line of its own.
  if (n < 1 || Frame.size() != (size_t)n * 14) return false;
  double factor = 1;
  for (int i = 0; i < n; ++i) {
    std::string display = Frame.substr(0, 14);
    std::string line = Frame.substr((size_t)i * 14, 14);
    std::string unit = TrimText(line.substr(9, 4));
    std::string number = TrimText(line.substr(2, 7));
    std::string function = TrimText(line.substr(0, 2));
    // Changed before the factor is taken, so value and text agree: 1.234 Hz outside FG counts as
    // 1.234 kHz.
    if (unit == "Hz" && function != "FG") {
      unit = "kHz";
      if (size_t h = display.find("Hz"); h != std::string::npos && h > 0) display[h - 1] = 'k';
    }
    DisplayText = display;
    if (!unit.empty()) factor = UnitPrefixFactor(unit);
    Values[(size_t)i] = DecimalValue(number) * factor;
  }
  return true;
}

// ---- TME32 -----------------------------------------------------------------------------------

TME32::TME32(int type) : TMetex(type) {
  RequestTimer.Interval = 400;
  RequestTimer.Resolution = 10;
  RequestTimer.OnTimer = [this] {
    // Switched off first to make it a single shot; otherwise a D would go out at each interval.
    RequestTimer.SetEnabled(false);
    Port->SendBytes("D", 1);
  };
}

void TME32::SendRequest() {
  // Each request restarts the delay.
  RequestTimer.SetEnabled(false);
  RequestTimer.SetEnabled(true);
}

void TME32::ServiceOwnTimers(uint64_t nowMs) { RequestTimer.Service(nowMs); }

// ---- TPR506 ----------------------------------------------------------------------------------

bool TPR506::ParseFrame() {
  if (Frame.size() <= 5) return false;
  std::string s = Frame;
  if (size_t b = s.find(' '); b != std::string::npos) s.erase(0, b + 1);  // the function word
  std::string number, rest;
  if (size_t b = s.find(' '); b != std::string::npos) {
    number = s.substr(0, std::min<size_t>(b, 8));
    rest = s.substr(b + 1);
  } else {
    number = s.substr(0, 8);
  }
  if (number.empty() || number[0] != '-') number = " " + number;
  double value = DecimalValue(number);
  // The unit is the last word of the rest (without the rest's last character, the CR).
  std::string unit = rest;
  // Goes back over trailing blanks, then to the blank before the last word; a rest of one word has
  // none and is taken whole.
  long i = (long)rest.size() - 1;
  while (i >= 0 && rest[(size_t)i] == ' ') --i;
  while (i >= 0 && rest[(size_t)i] != ' ') --i;
  if (i > 0) unit = rest.substr((size_t)i, rest.size() - 1 - (size_t)i);
  std::string display = number + " " + unit;
  if (size_t p = display.find('^'); p != std::string::npos) display[p] = kDegree;
  if (size_t p = display.find("ohm"); p != std::string::npos) display[p] = 'O';
  DisplayText = display;
  double& overrange = Values[1];
  // The text shows the overload, but the last measured value stays in Values[0].
  if (Overload(display)) {
    overrange = 5.0;
  } else {
    overrange = 0;
    Values[0] = value * UnitPrefixFactor(unit);
  }
  return true;
}

// ---- TVC350 ----------------------------------------------------------------------------------

void TVC350::SendRequest() {
  // The meter answers quickly: the watchdog asks again after every silent 300 ms.
  Watchdog.SetInterval(300);
  TSerialMultimeter::SendRequest();
}

bool TVC350::ParseFrame() {
  double& overrange = Values[1];
  // An overload frame is accepted before its columns are checked; value and text stay as they
  // were.
  if (Overload(Frame)) {
    overrange = 5.0;
    return true;
  }
  overrange = 0;
  // Column 10 ends the unit field, so it holds a blank or the z of a unit such as kHz.
  if (Frame.size() <= 11 || (Frame[10] != ' ' && Frame[10] != 'z')) return false;
  std::string line = Frame.substr(0, 11);
  std::string display = line;
  MeterSymbols(display);
  DisplayText = display;
  std::string unit = TrimText(line.substr(8, 3));
  std::string number = TrimText(line.substr(0, 8));
  for (unsigned char c : number)
    if (c != '-' && c != '.' && !std::isdigit(c)) return false;
  // The unsigned type matters: 0xEA in a signed char would be negative, which isalpha does not
  // accept.
  for (unsigned char c : unit)
    if (c != ' ' && c != 0xEA && c != 0xF8 && !std::isalpha(c)) return false;
  double factor = unit.empty() ? 1 : UnitPrefixFactor(unit);
  Values[0] = DecimalValue(number) * factor;
  return true;
}

// ---- TVC6x5 ----------------------------------------------------------------------------------

namespace {

// A whole line is data from the meter, whether it decodes or not; all that came with it is the
// frame.
size_t WholeLine(std::string_view collected) {
  return collected.find('\n') == std::string_view::npos ? 0 : collected.size();
}

}  // namespace

// A line never ended (noise on the line) does not grow without bound.
const TMeterReader TVC6x5::Reader{
    .CutAtNul = true, .Trim = &KeepTail<kMaxLine, kMaxLine>, .Split = &WholeLine};

bool TVC6x5::ParseFrame() {
  size_t cr = Frame.find('\r');
  if (cr == std::string::npos || cr == 0 || cr > 14) return false;
  std::string line = Frame.substr(0, cr);
  std::string display = line;
  MeterSymbols(display);
  DisplayText = display;
  long last = (long)line.size() - 1;
  while (last >= 0 && !std::isdigit((unsigned char)line[(size_t)last])) --last;
  std::string unit = TrimText(line.substr((size_t)(last + 1)));
  // The number runs from column 2 to the last digit: in "DC+12.34mV" last is 7, which gives
  // "+12.34" and the unit "mV". With last below 2 no digit lies in that range and the number stays
  // empty.
  std::string number = last >= 2 ? line.substr(2, (size_t)last - 1) : std::string();
  std::string digits;
  for (char c : number)
    if (c != ' ') digits.push_back(c == '+' ? ' ' : c);
  Values[0] = DecimalValue(digits) * UnitPrefixFactor(unit);
  return true;
}
