/*
 * Cuts channel values out of text frames. Each parser first refuses text with control characters,
 * then takes fixed positions or the first number-like run and converts it through Number, where
 * text that is no number becomes 0. Results go straight into Values, and the return value tells
 * whether the frame held a reading.
 */
#include "drivers/meters/Mm_env.h"

#include "services/Translate.h"

namespace {

// Readable text: no control characters but line ends and tabs.
bool Readable(const std::string& s) {
  // Empty text is refused too, so a parser may index the first character after this check.
  if (s.empty()) return false;
  for (char ch : s) {
    auto c = (uint8_t)ch;
    if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// Characters `from` (counted from 1) on, at most n; empty past the end.
std::string Cut(const std::string& s, size_t from, size_t n) {
  // substr throws when it starts past the end; a short frame gives an empty text instead.
  return from - 1 < s.size() ? s.substr(from - 1, n) : std::string();
}

double Number(const std::string& text) { return TMultimeter::DecimalValue(text.substr(0, 8)); }

}  // namespace

bool THygrometer8711::ParseFrame() {
  if (!Readable(Frame)) return false;
  std::string humidity = Cut(Frame, 8, 8);
  size_t pct = humidity.find('%');
  if (pct == std::string::npos) return false;
  // The first character cut is skipped: " 45.6%RH" has "%" at index 5, so four characters from
  // index 1 give 45.6.
  Values[0] = Number(TrimText(pct > 1 ? humidity.substr(1, pct - 1) : std::string()));
  std::string temperature = Cut(Frame, 1, 9);
  size_t unit = temperature.find('C');
  if (unit == std::string::npos) unit = temperature.find('F');
  // Without C or F channel 2 keeps its last value, and the frame still counts for the humidity.
  if (unit != std::string::npos)
    Values[1] = Number(TrimText(unit > 1 ? temperature.substr(1, unit - 1) : std::string()));
  return true;
}

bool TAnemometer8903::ParseFrame() {
  if (!Readable(Frame)) return false;
  std::string first = ExtractNumber(Cut(Frame, 9, 8));
  Values[0] = Number(first);
  std::string text = Cut(Frame, 1, 7);
  std::string unit = TrimText(text.size() >= 7 ? text.substr(6, 1) : std::string());
  std::string second = ExtractNumber(text);
  // The seventh character is the prefix: "k" multiplies by 1000, a blank by 1.
  Values[1] = Number(second) * (unit.empty() ? 1.0 : UnitPrefixFactor(unit));
  return !first.empty() || !second.empty();
}

bool TThermometer8851::ParseFrame() {
  if (!Readable(Frame)) return false;
  bool any = false;
  for (int k = 1; k <= KanalAnz(); ++k) {
    std::string text = k == 1 ? Cut(Frame, 1, 9) : Cut(Frame, 10, 14);
    // The first channel without a unit ends the loop; it and later channels keep their values.
    if (text.find('C') == std::string::npos && text.find('F') == std::string::npos) break;
    Values[(size_t)k - 1] = Number(ExtractNumber(text));
    any = true;
  }
  return any;
}

bool TManometer82xxx::ParseFrame() {
  if (!Readable(Frame)) return false;
  std::string number = ExtractNumber(Frame);
  if (number.empty()) return false;
  Values[0] = Number(number);
  return true;
}

TSartoriusWaage::TSartoriusWaage(int type) : TSerialMultimeter(type) {
  // The base constructor set the channels up before this class existed.
  SetKanalAnz(KanalAnz());
}

void TSartoriusWaage::SetComPort(int n) {
  TSerialMultimeter::SetComPort(n);
  SendRequest();
}

void TSartoriusWaage::SetKanalAnz(int n) {
  TSerialMultimeter::SetKanalAnz(n);
  // The base call has just rebuilt the default names, so renaming must come after it.
  if (n >= 2) {
    NameChannel(1, ByLanguage("Wert", "Value", "Valeur"), "Z");
    NameChannel(2, "Ready", "RDY");
  }
}

bool TSartoriusWaage::ParseFrame() {
  // Only the first 13 characters are checked and used; whatever follows cannot spoil the reading.
  std::string text = Frame.substr(0, 13);
  if (!Readable(text)) return false;
  std::string number = TrimText(Cut(text, 3, 8));
  std::string unit = TrimText(Cut(text, 12, 2));
  if (number.empty()) return false;
  double value = Number(number);
  // The sign stands apart from the digits: "-", blank, "   12.34" gives -12.34.
  if (text[0] == '-') value = -value;
  Values[0] = value;
  Values[1] = unit.empty() ? 0 : 5.0;
  return true;
}
