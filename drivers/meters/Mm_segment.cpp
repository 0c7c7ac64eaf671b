/*
 * Decodes frames that carry display segments, digit nibbles and symbol flags instead of plain
 * text. For most meters here a Reader table names the functions that bound, align and cut the
 * collected bytes; ParseFrame then works on Frame alone. It rebuilds the number as shown, picks
 * prefix and unit from single bits or a code, and stores the scaled value in Values and the
 * readable form in DisplayText. A frame that is too short returns false and leaves the values as
 * they were.
 */
#include "drivers/meters/Mm_segment.h"

#include <cmath>
#include <cstdio>

#include "platform/Locale.h"

namespace {

// The literal is split because C and F are hex digits and would otherwise be read as part of the
// escape.
constexpr const char* kDegreeC =
    "\xB0"
    "C";
constexpr const char* kDegreeF =
    "\xB0"
    "F";
constexpr size_t kMaxCollected = 2048;  // a line that never frames is cut, not kept for ever

// Bytes past the end read as 0, so their symbols count as off. The unsigned result keeps shifts
// and comparisons free of sign extension.
uint8_t At(const std::string& s, size_t i) { return i < s.size() ? (uint8_t)s[i] : 0; }

// a..g = bits 0..6.
char SegmentDigit(int code, bool hc608) {
  // Patterns for 0 to 9; 0x5B, for example, lights a, b, d, e and g and is a 2.
  static constexpr int kCodes[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  // With hc608 the 7 also lights segment f (0x27), an unlit digit counts as 0, and the plain 0x07
  // is refused.
  if (hc608) {
    if (code == 0x27) return '7';
    if (code == 0x00) return '0';
    if (code == 0x07) return '/';
  }
  for (int d = 0; d < 10; ++d)
    if (kCodes[d] == code) return (char)('0' + d);
  // The slash marks an unknown pattern; the parsers that call this turn a number containing one
  // into "O.L".
  return '/';
}

}  // namespace

// Formats with three decimals and grouped thousands in the locale's style: -12345.678 with a
// decimal comma becomes "-12.345,678".
std::string MeterThousandsText(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", std::abs(value));
  std::string s = buf;
  size_t point = s.find('.');
  std::string digits = s.substr(0, point), fraction = s.substr(point + 1);
  char dec = LocaleInfo().DecimalSeparator;
  // The group separator is whichever of comma and point the decimals do not use.
  char sep = dec == '.' ? ',' : '.';
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) grouped += sep;
    grouped += digits[i];
  }
  // The sign is decided after rounding, so -0.0004 shows as "0.000" without a minus.
  bool negative = value < 0 && s != "0.000";
  return (negative ? "-" : "") + grouped + dec + fraction;
}

// ---- TVC8x0 ----------------------------------------------------------------------------------

bool TVC8x0::ParseFrame() {
  const std::string& f = Frame;
  // The last byte tells a complete frame and also the mode: 0xE1 is Celsius, 0xE8 everything else.
  if (f.size() < 14 || (At(f, 13) != 0xE8 && At(f, 13) != 0xE1)) return false;
  std::string number;
  for (int k = 0; k < 4; ++k) {
    uint8_t hi = At(f, 1 + 2 * k), lo = At(f, 2 + 2 * k);
    // Each digit is spread over the low nibbles of two bytes, and the shifts gather its segments
    // into the order of SegmentDigit. Nibbles 5 and 0xB give 1 + 2 + 8 + 16 + 64 = 0x5B, a 2.
    int code = (hi & 0x01) | (lo & 0x01) << 1 | (lo & 0x04) << 0 | (lo & 0x08) | (hi & 0x04) << 2 |
               (hi & 0x02) << 4 | (lo & 0x02) << 5;
    // The spare bit of the first digit is the minus; for the other three it is a point in front of
    // the digit.
    if (hi & 0x08) number += k == 0 ? "-" : ".";
    number += SegmentDigit(code, false);
  }
  if (number.find('/') != std::string::npos) number = " O.L";
  if (number[0] != '-') number = " " + number;
  std::string unit;
  // Prefixes assign and units append, so prefixes must come first; if several prefix bits are set,
  // the last one tested wins.
  if (At(f, 9) & 0x08) unit = "u";
  if (At(f, 10) & 0x08) unit = "m";
  if (At(f, 9) & 0x02) unit = "K";
  if (At(f, 10) & 0x02) unit = "M";
  if (At(f, 9) & 0x04) unit = "n";
  if (At(f, 12) & 0x08) unit += "A";
  if (At(f, 12) & 0x04) unit += "V";
  if (At(f, 12) & 0x02) unit += "Hz";
  if (At(f, 11) & 0x04) unit += "Ohm";
  if (At(f, 11) & 0x08) unit += "F";
  // Percent, like Celsius below, replaces everything collected so far, which also drops any prefix
  // from the scaling.
  if (At(f, 10) & 0x04) unit = "%";
  bool celsius = At(f, 13) == 0xE1;
  if (celsius) unit = kDegreeC;
  // The factor comes from the first letter of the unit: "12.34" with "mV" stores 0.01234. An
  // overload stores 0.
  Values[0] = DecimalValue(number == " O.L" ? "0" : number) * UnitPrefixFactor(unit);
  std::string text = number + " " + unit;
  if (!celsius) {
    if (At(f, 0) & 0x08) text = "AC " + text;
    if (At(f, 0) & 0x04) text = "DC " + text;
  }
  DisplayText = text;
  return true;
}

// ---- THC608 ----------------------------------------------------------------------------------

THC608::THC608(int type) : TSerialMultimeter(type) {}

namespace {

// Length up to and including the first closing bracket, or 0 while none has come.
size_t UpToClose(std::string_view collected) {
  size_t close = collected.find(']');
  return close == std::string_view::npos ? 0 : close + 1;
}

// The bytes of the character pairs between the last "[" and the closing "]"; anything before is
// noise.
std::string Hc608Pairs(std::string_view head) {
  // Counts on the text ending with the closing bracket, as UpToClose cuts it. Without an opening
  // bracket the frame stays empty and ParseFrame refuses it.
  size_t close = head.size() - 1, open = head.rfind('[');
  std::string_view inner =
      open == std::string_view::npos ? std::string_view() : head.substr(open + 1, close - open - 1);
  std::string frame;
  // The second character of a pair supplies the high part: 0x35 then 0x33 makes 0x365, of which
  // 0x65 is kept. An odd last character is dropped.
  for (size_t i = 0; i + 1 < inner.size(); i += 2)
    frame += (char)((16 * (uint8_t)inner[i + 1] + (uint8_t)inner[i]) & 0xFF);
  return frame;
}

}  // namespace

// Bytes came: the meter is there, whether they make a frame or not.
const TMeterReader THC608::Reader{.ReadMax = 1000,
                                  .ValidOnBytes = true,
                                  .SeenOnBytes = true,
                                  .Trim = &KeepTail<kMaxCollected, kMaxCollected / 2>,
                                  .Split = &UpToClose,
                                  .Unwrap = &Hc608Pairs};

bool THC608::ParseFrame() {
  const std::string& f = Frame;
  if (f.size() < 15) return false;  // the symbols reach bit 120
  // Bits are numbered from 1, lowest bit of the first byte first: bit 45 is bit 4 of byte 5.
  auto bit = [&](int n) { return (At(f, (size_t)(n - 1) / 8) & (1 << ((n - 1) % 8))) != 0; };
  // Bits of segments a, f, e, d, b, g, c from the first one on.
  auto digit = [&](int first) {
    static constexpr int kSegment[7] = {0, 5, 4, 3, 1, 6, 2};
    int code = 0;
    for (int i = 0; i < 7; ++i)
      if (bit(first + i)) code |= 1 << kSegment[i];
    return SegmentDigit(code, true);
  };
  static constexpr int kDigitBits[5] = {45, 53, 61, 89, 97};
  // Each point bit follows the seven segment bits of its digit (45 + 7 = 52), so the point is
  // placed after that digit. The fifth digit has none.
  static constexpr int kPointBits[4] = {52, 60, 68, 96};
  std::string number = bit(43) ? "-" : "";
  int point = 0;
  for (int k = 0; k < 5; ++k) {
    number += digit(kDigitBits[k]);
    if (k < 4 && bit(kPointBits[k])) {
      number += '.';
      point = k + 1;
    }
  }
  if (number.find('/') != std::string::npos) number = " O.L";
  // The first frame after a range change may still carry the old reading.
  if (point != PointCode) {
    PointCode = point;
    return true;
  }
  std::string unit;
  struct Symbol {
    int bit;
    const char* text;
  };
  // Only one prefix survives, the last one in the list whose bit is set; the units below are
  // appended to it.
  for (Symbol s : {Symbol{118, "u"}, {119, "m"}, {113, "K"}, {117, "M"}, {120, "n"}})
    if (bit(s.bit)) unit = s.text;
  for (Symbol s : {Symbol{111, "A"},
                   {114, "V"},
                   {106, "Hz"},
                   {110, "Ohm"},
                   {112, "F"},
                   {115, "S"},
                   {116, kDegreeC},
                   {107, kDegreeF}})
    if (bit(s.bit)) unit += s.text;
  Values[0] = DecimalValue(number == " O.L" ? "0" : number) * UnitPrefixFactor(unit);
  DisplayText = number + " " + unit;
  return true;
}

// ---- TVA18B, TDT_4000ZC ----------------------------------------------------------------------

namespace {

// Drops leading bytes until what remains could be the start of a frame. For 0x1A 0x23 0x15 the
// third byte should be 0x3x, so 0x1A goes, then 0x23, and 0x15 becomes the new start.
void SyncSegmentFrame(std::string& frame) {
  // Every byte of a frame carries its position in the high nibble (0x1x .. 0xEx): a run that
  // breaks this is no frame, and its first byte goes.
  for (;;) {
    while (frame.size() >= 2 && (At(frame, 0) < 0x10 || At(frame, 0) > 0x1F)) frame.erase(0, 1);
    size_t n = std::min<size_t>(frame.size(), 14);
    // A single byte is left unchecked until the next one arrives.
    if (n <= 1) return;
    size_t i = 1;
    while (i < n && At(frame, i) >> 4 == i + 1) ++i;
    // An incomplete run in the right order is kept, so that the rest of the frame can follow.
    if (i == n) return;
    frame.erase(0, 1);
  }
}

// Bytes after the fourteenth stay out of this frame, unlike in FrameAndRest.
size_t FourteenBytes(std::string_view collected) { return collected.size() >= 14 ? 14 : 0; }
// A frame takes all that came with it.
size_t FrameAndRest(std::string_view collected) {
  return collected.size() >= 14 ? collected.size() : 0;
}

}  // namespace

const TMeterReader TVA18B::Reader{.Polled = true,
                                  .ReadAll = true,
                                  .InvalidAfter = 10,
                                  .ZeroAfter = 10,
                                  .Trim = &KeepTail<kMaxCollected, kMaxCollected>,
                                  .TrimFirst = true,
                                  .Sync = &SyncSegmentFrame,
                                  .Split = &FourteenBytes};

const TMeterReader TDT_4000ZC::Reader{.ReadAll = true,
                                      .Trim = &KeepTail<kMaxCollected, kMaxCollected>,
                                      .TrimFirst = true,
                                      .Sync = &SyncSegmentFrame,
                                      .Split = &FrameAndRest};

bool TVA18B::ParseFrame() {
  const std::string& f = Frame;
  if (f.size() < 14) return false;
  auto b = [&](size_t i) { return At(f, i); };
  // Patterns of the digits 1 to 9 in this meter's own bit order. Anything else, a blank or a zero
  // included, counts as 0.
  static constexpr int kCodes[9] = {40, 93, 121, 58, 115, 119, 41, 127, 123};
  int n = 0;
  for (size_t k = 1; k <= 4; ++k) {
    // Four bits come from the even byte and three from the odd one: 5 and 1 make 5 * 8 + 1 = 41,
    // the seventh entry, so a 7.
    int code = (b(2 * k) & 0x0F) * 8 + (b(2 * k - 1) & 0x07);
    int d = 0;
    for (int i = 0; i < 9; ++i)
      if (kCodes[i] == code) d = i + 1;
    n = n * 10 + d;
  }
  double value = n;
  // The leftmost point wins: digits 1234 with the bit in byte 5 become 12.34. Bit 3 of byte 1 is
  // the sign instead.
  if (b(3) & 0x08) value /= 1000;
  else if (b(5) & 0x08) value /= 100;
  else if (b(7) & 0x08) value /= 10;
  if (b(1) & 0x08) value = -value;
  double mult = 1;
  std::string unit;
  // Factor and prefix letter are set together and must stay in step; a later match replaces an
  // earlier one.
  if (b(10) & 0x02) mult = 1e6, unit = "M";
  if (b(9) & 0x02) mult = 1e3, unit = "K";
  if (b(10) & 0x08) mult = 1e-3, unit = "m";
  if (b(9) & 0x08) mult = 1e-6, unit = "u";
  if (b(9) & 0x04) mult = 1e-9, unit = "n";
  if (b(11) & 0x04) unit += "Ohm";
  if (b(11) & 0x08) unit += "F";
  if (b(12) & 0x02) unit += "Hz";
  if (b(12) & 0x04) unit += "V";
  if (b(12) & 0x08) unit += "A";
  // Bit 1 of byte 13 means hFE or Celsius depending on DtUnits, which moves Celsius to bit 2.
  if (DtUnits()) {
    if (b(13) & 0x02) unit += "hFE";
    if (b(13) & 0x04) unit += kDegreeC;
  } else if (b(13) & 0x02) {
    unit += kDegreeC;
  }
  // The stored value is scaled, the display is not: 12.34 with "mV" stores 0.01234 and shows
  // 12.340.
  Values[0] = value * mult;
  DisplayText = MeterThousandsText(value) + " " + unit;
  return true;
}

// ---- TMetexMS1280 ----------------------------------------------------------------------------

const TMeterReader TMetexMS1280::Reader{.Window = true, .ReadsFirst = false};

namespace {

// Builds one display from a flag byte and four digit nibbles: flags 0x14 with 0x12 and 0x34 give
// "-12.34". A nibble above 9 yields a character that is no digit, and DecimalValue then returns 0.
std::string Ms1280Display(uint8_t flags, uint8_t high, uint8_t low) {
  if (flags & 0x20) return "O.L";
  std::string digits;
  for (int nibble : {high >> 4, high & 0x0F, low >> 4, low & 0x0F}) digits += (char)('0' + nibble);
  switch (flags & 0x0F) {
    case 2: digits.insert(3, "."); break;
    case 4: digits.insert(2, "."); break;
    case 8: digits.insert(1, "."); break;
    default: break;
  }
  if (flags & 0x10) digits = "-" + digits;
  return digits;
}

// Units of the main and second display for one value of byte 1. The spelling matters beyond the
// display, since UnitPrefixFactor takes the scale from the first letter.
struct Ms1280Units {
  int code;
  const char* first;
  const char* second;
};
constexpr Ms1280Units kMs1280Units[] = {
    {0, "mV", "mV"},
    {1, "V", "V"},
    {17, "V", "KHz"},
    {32, "Ohm", "Ohm"},
    {33, "KOhm", "KOhm"},
    {34, "MOhm", "MOhm"},
    {48, "uA", "uA"},
    {65, "mA", "mA"},
    {96, "uA", "KHz"},
    {113, "mA", "KHz"},
    {144, "MHz", "V"},
    {145, "MHz", "V"},
    {146, "KHz", "V"},
    {147, "KHz", "V"},
    {148, "KHz", "V"},
    {160, "nF", "nF"},
    {176, "Hz", "V"},
    {225, "mV", ""},
    {227,
     "\xB0"
     "C",
     "\xB0"
     "F"},
};

}  // namespace

bool TMetexMS1280::ParseFrame() {
  bool decoded = false;
  // More than nine bytes means the frame borders are lost: pending input is thrown away and the
  // data marked invalid, while Values stay.
  if (Frame.size() > 9) {
    Port->PurgeInput();
    DisplayText = "----";
    DataValid = false;
  } else if (Frame.size() == 9) {
    const std::string& f = Frame;
    std::string display1;
    if (At(f, 2) & 0x20) {
      display1 = "O.L";
    } else if ((At(f, 1) & 0xB0) == 0xB0) {
      static constexpr const char* kFixed[13] = {
          "1", "5", "10", "50", "60", "100", "400", "500", "1000", "2000", "4000", "5000", "10000"};
      uint8_t code = At(f, 4);
      // The meter shows one of the thirteen round values here; any other code reads as digits.
      if ((code >> 4) == (code & 0x0F) && code >= 0x11 && code <= 0xDD)
        display1 = kFixed[(code >> 4) - 1];
      else display1 = Ms1280Display(At(f, 2), At(f, 3), At(f, 4));
    } else {
      display1 = Ms1280Display(At(f, 2), At(f, 3), At(f, 4));
    }
    std::string display2 = Ms1280Display(At(f, 5), At(f, 6), At(f, 7));
    std::string unit1, unit2;
    // An unlisted code leaves both units empty, and the factors are then 1.
    for (const auto& u : kMs1280Units)
      if (u.code == At(f, 1)) unit1 = u.first, unit2 = u.second;
    // Channel 3 is the overrange signal, 5 or 0, so this meter needs three channels. During
    // overrange channel 1 keeps its last reading; channel 2 does the same for its own display.
    double& overrange = Values[2];
    overrange = display1.find("O.L") != std::string::npos ? 5.0 : 0;
    if (overrange < 2.5) Values[0] = DecimalValue(display1) * UnitPrefixFactor(unit1);
    DisplayText = display1 + " " + unit1;
    if (display2.find("O.L") == std::string::npos)
      Values[1] = DecimalValue(display2) * UnitPrefixFactor(unit2);
    decoded = true;
  }
  // Cleared whatever its length, so a short or overlong frame never runs into the next one.
  Frame.clear();
  return decoded;
}
