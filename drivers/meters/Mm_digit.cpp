/*
 * Decodes meters that send digits together with code bytes for range, function or unit. For some
 * of them a reader table sets how the incoming bytes are collected, trimmed and split; ParseFrame
 * then checks the frame, scales the digits and writes the result to Values and a text to
 * DisplayText. A frame of the wrong size or layout is refused before a value is written. The 9x0
 * decoder also serves the USB cable parser, which fills Frame itself.
 */
#include "drivers/meters/Mm_digit.h"

#include <cmath>

#include "drivers/meters/Mm_segment.h"

namespace {

constexpr size_t kMaxCollected = 4096;  // a line that never frames is cut, not kept for ever

// Past the end reads as 0, so a short frame fails the checks instead of being read beyond its
// size.
uint8_t At(const std::string& s, size_t i) { return i < s.size() ? (uint8_t)s[i] : 0; }

// Stands before std::stoi, which throws on text without a number; an empty text is refused too.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole decimal number (what DecimalValue reads as more than "not a number").
bool IsNumber(const std::string& s) { return !s.empty() && TMultimeter::ExtractNumber(s) == s; }

}  // namespace

// ---- the 11-byte polls ---------------------------------------------------------------------

namespace {

size_t ElevenBytes(std::string_view collected) { return collected.size() >= 11 ? 11 : 0; }

// Whole frames only; a runaway buffer keeps its last frames.
void KeepLastFrames(std::string& collected) {
  // Cuts in steps of 11, so a buffer that began on a frame boundary still does: 4100 bytes lose 11
  // and 4107 lose 22.
  if (collected.size() > kMaxCollected)
    collected.erase(0, (collected.size() - kMaxCollected) / 11 * 11 + 11);
}

}  // namespace

const TMeterReader TBenningMM10::Reader{.Polled = true,
                                        .ReadAll = true,
                                        .Mask = 0x7F,
                                        .InvalidAfter = 20,
                                        .ZeroAfter = 20,
                                        .Trim = &KeepLastFrames,
                                        .TrimFirst = true,
                                        .Split = &ElevenBytes};

const TMeterReader TDPM8xx::Reader{.Polled = true,
                                   .ReadAll = true,
                                   .InvalidAfter = 15,
                                   .ZeroAfter = 15,
                                   .Trim = &KeepLastFrames,
                                   .TrimFirst = true,
                                   .Split = &ElevenBytes};

// ---- TBenningMM10 ----------------------------------------------------------------------------

bool TBenningMM10::ParseFrame() {
  if (Frame.size() < 11) return false;
  std::string digits = Frame.substr(1, 4);
  if (!AllDigits(digits)) return false;
  // The range is the low nibble of byte 0, the function is byte 5, and bit 0x04 of byte 6 is the
  // sign.
  int r = At(Frame, 0) & 0x0F;
  double n = std::stoi(digits);
  if (At(Frame, 6) & 0x04) n = -n;
  std::string unit;
  double value = 0;  // continuity and unknown functions show no reading
  // The value is kept in the base unit, and the text divides it again by the unit's prefix:
  // function '6' with range 3 and digits 1234 gives 1234e-9, shown as 1.234 microfarads.
  switch (Frame[5]) {
    case '0': unit = "A", value = n * std::pow(10.0, r - 3); break;
    case '1': unit = "V", value = n * 0.001; break;
    case '2': unit = r >= 3 && r <= 5 ? "MHz" : "kHz", value = n * std::pow(10.0, r); break;
    case '3':
      unit = r >= 1 && r <= 3 ? "KOhm" : r >= 4 && r <= 5 ? "MOhm" : "Ohm";
      value = n * std::pow(10.0, r - 1);
      break;
    case '5': unit = "Cont"; break;
    case '6':
      unit = r >= 3 && r <= 5 ? "\xB5"
                                "F"
             : r == 6         ? "mF"
                              : "nF";
      value = n * std::pow(10.0, r - 12);
      break;
    case ';':
      unit = r == 4 ? "mV" : "V";
      value = r == 4 ? n * 1e-4 : n * std::pow(10.0, r - 3);
      break;
    case '=':
      unit =
          "\xB5"
          "A",
      value = n * std::pow(10.0, r - 7);
      break;
    default: unit = "??"; break;
  }
  Values[0] = value;
  DisplayText = MeterThousandsText(value / UnitPrefixFactor(unit)) + " " + unit;
  return true;
}

// ---- TDPM8xx ---------------------------------------------------------------------------------

bool TDPM8xx::ParseFrame() {
  // Without CR LF at the end the 11-byte cut is out of step with the meter; dropping what is
  // queued lets the next answer start on a boundary. Passing the check also proves the frame long
  // enough for the fixed positions below.
  if (At(Frame, 9) != 0x0D || At(Frame, 10) != 0x0A) {
    Port->PurgeInput();
    Frame.clear();
    return false;
  }
  std::string digits = Frame.substr(1, 4);
  if (!IsNumber(digits)) return false;
  bool negative = At(Frame, 6) & 0x04;
  double n = DecimalValue(digits);
  if (negative) n = -n;
  struct Function {
    char code;
    const char* unit;
    double factors[7];
  };
  static constexpr Function kFunctions[] = {
      {'9', "mA", {1e-5, 1e-4, 0.001, 0.01, 0.1, 1, 10}},
      {';', "V", {1e-4, 0.001, 0.01, 0.1, 1, 10, 100}},
      {'=', "mA", {1e-7, 1e-6, 1e-5, 1e-4, 0.001, 0.01, 1}},
      {'?', "A", {0.01, 0.1, 1, 10, 100, 1000, 100000}},
  };
  // Stays 1, with no unit, when the function is not in the table or the range is not '0' to '6'.
  double factor = 1;
  std::string unit;
  int range = At(Frame, 0) - '0';
  for (const Function& f : kFunctions)
    if (f.code == Frame[5] && range >= 0 && range <= 6) factor = f.factors[range], unit = f.unit;
  Values[0] = n * factor;
  DisplayText = (negative ? "-" : " ") + digits + " " + unit;
  return true;
}

// ---- TVC9x0 ----------------------------------------------------------------------------------

bool TVC9x0::ParseFrame() {
  const std::string& fr = Frame;
  if (fr.size() <= 8) return false;
  for (size_t i = 0; i <= 8; ++i)
    if (At(fr, i) >> 4 != 3) return false;  // every nibble comes as "0" + nibble
  auto nib = [&](size_t i) { return At(fr, i) & 0x0F; };
  int r = nib(5), f = nib(6);
  std::string number;
  for (size_t i = 0; i < 4; ++i) number += (char)('0' + nib(i));
  // Functions 4 and 10 show four digits, the others five.
  if (f != 4 && f != 10) number += (char)('0' + nib(4));
  // p counts the digits before the point, 0 for none: function 1 with range 1 and digits 12345
  // gives 1.2345; function 4 with range 1 and digits 1234 gives 123.4.
  int p = r;
  switch (f) {
    case 3: p = r + 3; break;
    case 4: p = (r == 1 || r == 4) ? 3 : (r == 2 || r == 5) ? 1 : (r == 3 || r == 6) ? 2 : r; break;
    case 5:
      p = (r == 1 || r == 4 || r == 7) ? 2 : (r == 2 || r == 5) ? 3 : (r == 3 || r == 6) ? 1 : r;
      break;
    case 6:
    case 13:
    case 14: p = 4; break;
    case 7: p = r == 0 ? 3 : r == 1 ? 4 : r; break;
    case 8: p = r == 0 ? 2 : r == 1 ? 3 : r; break;
    case 9: p = 2; break;
    case 10: p = 3; break;
    case 11: p = 1; break;
    case 12:
      p = (r == 0 || r == 3 || r == 6)   ? 2
          : (r == 1 || r == 4 || r == 7) ? 3
          : (r == 2 || r == 5)           ? 1
                                         : r;
      break;
    default: break;
  }
  // A point after the last digit would stand alone: then there is none.
  if (p > 0 && (size_t)p < number.size()) number.insert((size_t)p, ".");
  number = ((At(fr, 8) & 0x04) ? "-" : " ") + number;
  // Comes after sign and point because it replaces the whole text; the value then becomes 0.
  if (nib(1) == 10) number = " O.L";
  std::string unit;
  switch (f) {
    case 1:
    case 2:
    case 3:
    case 11: unit = "V"; break;
    case 4:
    case 10: unit = "Ohm"; break;
    case 5: unit = "F"; break;
    case 6:
      unit =
          "\xB0"
          "C";
      break;
    case 7:
    case 8:
    case 9: unit = "A"; break;
    case 12: unit = "Hz"; break;
    case 13:
      unit =
          "\xB0"
          "F";
      break;
    case 14: unit = "W"; break;
    case 15: unit = "%"; break;
    default: break;
  }
  // The prefix belongs to the point position chosen above, so the two must change together:
  // function 4 in range 2 shows 1.234 with k, which makes 1234 Ohm.
  std::string prefix;
  if (f == 3 || f == 8) prefix = "m";
  else if (f == 4) prefix = r >= 2 && r <= 4 ? "k" : r >= 5 && r <= 6 ? "M" : "";
  else if (f == 5)
    prefix = r >= 1 && r <= 2 ? "n" : r >= 3 && r <= 5 ? "u" : r >= 6 && r <= 7 ? "m" : "";
  else if (f == 7) prefix = "u";
  else if (f == 12) prefix = r >= 2 && r <= 4 ? "k" : r >= 5 && r <= 7 ? "M" : "";
  Values[0] = (number == " O.L" ? 0 : DecimalValue(number)) * UnitPrefixFactor(prefix + unit);
  DisplayText = number + " " + prefix + unit;
  return true;
}

// ---- TLX1108 ---------------------------------------------------------------------------------

TLX1108::TLX1108(int type) : TSerialMultimeter(type) {
  NameChannel(2, "Overrange", "O");
  NameChannel(3, "Underrange", "U");
  NameChannel(4, "Lux/Fc", "Lux");
}

bool TLX1108::ParseFrame() {
  if (Frame.size() != 16) return false;
  std::string digits = Frame.substr(11, 4);
  Values[2] = 0;
  // Either mark replaces the digits by zeros, so the value is 0 and the point can still be placed.
  // Once 0x19 is found, a 0x18 in the same frame is no longer seen.
  if (digits.find('\x19') != std::string::npos) Values[2] = 5.0, digits = "0000";
  Values[1] = 0;
  if (digits.find('\x18') != std::string::npos) Values[1] = 5.0, digits = "0000";
  double n = AllDigits(digits) ? std::stoi(digits) : 0;
  bool lux = Frame[4] == '5';
  Values[3] = lux ? 5.0 : 0;
  std::string unit = lux ? " Lux" : " Fc";
  double factor = 1;  // a range code the meter does not document reads the digits as they are
  // Factor and text must move the point alike: 1234 with code '2' is 12.34, with code '7' it is
  // 12340.
  switch (Frame[6]) {
    case '1': factor = 0.1, digits.insert(3, "."); break;
    case '2': factor = 0.01, digits.insert(2, "."); break;
    case '3': factor = 0.001, digits.insert(1, "."); break;
    case '7': factor = 10, digits += "0"; break;
    case '8': factor = 100, digits += "00"; break;
    default: break;
  }
  Values[0] = n * factor;
  DisplayText = digits + unit;
  return true;
}

// ---- TGDM70x ---------------------------------------------------------------------------------

namespace {

// Up to the last STX, when another one stands before it.
size_t UpToLastStx(std::string_view collected) {
  // A frame is complete once the STX of the next one is there: for STX A STX B the result is the
  // place of the second STX, so B waits for more. The test for 0 keeps last - 1 from wrapping.
  size_t last = collected.rfind('\x02');
  if (last == std::string_view::npos || last == 0) return 0;
  return collected.rfind('\x02', last - 1) == std::string_view::npos ? 0 : last;
}

// The text after the head's last STX.
std::string AfterStx(std::string_view head) {
  // Of several frames in the head the newest wins. Without an STX rfind gives npos, npos + 1 is 0,
  // and the head stays whole.
  return std::string(head.substr(head.rfind('\x02') + 1));
}

}  // namespace

const TMeterReader TGDM70x::Reader{.Polled = true,
                                   .ReadMax = 2000,
                                   .CutAtNul = true,
                                   .SeenOnBytes = true,
                                   .SilenceFirst = true,
                                   .InvalidAfter = 101,
                                   .ZeroAfter = 0,
                                   .Trim = &KeepTail<kMaxCollected, kMaxCollected / 2>,
                                   .Split = &UpToLastStx,
                                   .Unwrap = &AfterStx};

bool TGDM70x::ParseFrame() {
  auto cut = [&](size_t from, size_t n) {
    // Columns count from 1; a field past the end comes back empty, where substr alone could throw.
    return TrimText(from - 1 < Frame.size() ? Frame.substr(from - 1, n) : std::string());
  };
  std::string number1 = cut(3, 6), unit1 = cut(9, 4);
  // The first display must be a number or the frame is refused; a second one that is not leaves
  // Values[1] as it was.
  if (!IsNumber(number1)) return false;
  Values[0] = DecimalValue(number1) * UnitPrefixFactor(unit1);
  std::string shown = unit1;
  if (size_t o = shown.find("OHM"); o != std::string::npos) shown.replace(o, 3, "Ohm");
  DisplayText = number1 + " " + shown;
  std::string number2 = cut(15, 6), unit2 = cut(21, 4);
  if (IsNumber(number2)) Values[1] = DecimalValue(number2) * UnitPrefixFactor(unit2);
  return true;
}
