/*
 * Decodes a meter's display frame into pin values by fixed character positions. TLCR4080DataPort
 * gives its base a constant exchange row whose Decode entry is Lcr4080Pins. That function checks
 * the frame first and only then has it taken apart, because the decoder itself turns whatever
 * characters it gets into numbers. The decoder's array index is the pin index, so the decoder and
 * the pin list in the constructor have to change together.
 */
#include "drivers/serial/Io_Voltcraft_LCR_4080.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "services/RecordFields.h"

namespace {

// Takes the low four bits: '7' (0x37) gives 7, but a character that is no digit also gives some
// value from 0 to 15.
int Digit(char c) { return c & 0x0F; }

// The digits of frame[from, from + count) read with the decimal point so that it becomes
// character p of the text (1-based); no point outside 1..count.
Extended DigitsValue(const std::string& f, size_t from, size_t count, int p) {
  std::string text;
  // The limit of 9 keeps each appended character a decimal digit even when the low bits give 10 to
  // 15.
  for (size_t i = 0; i < count; ++i) text += (char)('0' + std::min(Digit(f[from + i]), 9));
  // With the digits 12345, p = 3 gives "12.345" and p = 1 gives ".12345"; p = 0 or 6 leaves the
  // whole number.
  if (p >= 1 && p <= (int)count) text.insert((size_t)p - 1, ".");
  return std::strtold(text.c_str(), nullptr);
}

// For the digits 1234 the ranges 1, 2 and 3 read as 123.4, 12.34 and 1.234; other ranges read as
// .1234.
int SubPointPosition(int range) {
  switch (range) {
    case 1: return 4;
    case 2: return 3;
    case 3: return 2;
    default: return 1;
  }
}

int MainPointPosition(char frequency, char function, int r) {
  // Ranges that share a point position, such as 1 and 4, are told apart by the factor from
  // MainFactor. Ranges above 6 get position 1.
  auto pick = [r](int r14, int r25, int r6, int r03) {
    if (r == 1 || r == 4) return r14;
    if (r == 2 || r == 5) return r25;
    if (r == 6) return r6;
    if (r == 0 || r == 3) return r03;
    return 1;
  };
  if (frequency == 'A') {
    if (function == 'C' || function == 'L') return pick(3, 4, 5, 5);
    if (function == 'R') return pick(4, 5, 3, 3);
  } else if (frequency == 'B') {
    if (function == 'C' || function == 'R') return pick(4, 5, 3, 3);
    if (function == 'L') return pick(4, 5, 6, 3);
  }
  return 1;
}

// Takes the same range digit as MainPointPosition, and the two must agree. Frequency 'A', function
// 'L', range 1: position 3 and factor 1e-3 turn the digits 12345 into 12.345 * 1e-3 = 0.012345.
Extended MainFactor(char frequency, char function, int r) {
  if (function == 'R') return r >= 3 && r <= 5 ? 1e3L : r == 6 ? 1e6L : 1;
  if (frequency == 'A' && function == 'C')
    return r == 0 ? 1e-12L : r <= 3 ? 1e-9L : r <= 6 ? 1e-6L : 1;
  if (frequency == 'A' && function == 'L') return r == 0 ? 1e-6L : r <= 3 ? 1e-3L : 1;
  if (frequency == 'B' && function == 'C')
    return r <= 2 ? 1e-9L : r <= 5 ? 1e-6L : r == 6 ? 1e-3L : 1;
  if (frequency == 'B' && function == 'L') return r <= 2 ? 1e-3L : 1;
  return 1;
}

Extended Flag(bool b) { return b ? 5.0L : 0.0L; }

}  // namespace

bool Lcr4080FrameValid(const std::string& f) {
  if (f.size() < 37) return false;
  // strchr also finds the terminating zero of the set, so a zero byte would count as a member
  // without the first test.
  auto in = [](const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; };
  if (!in("LCR", f[0]) || !in("QDR", f[1]) || !in("AB", f[2])) return false;
  // These positions cover the digits and range digits that the decoder reads; character 16 is left
  // out because the decoder does not use it.
  for (size_t i = 5; i <= 26; ++i)
    if (i != 16 && (f[i] < '0' || f[i] > '9')) return false;
  return true;
}

std::array<Extended, kLcr4080Pins> DecodeLcr4080Frame(const std::string& frame) {
  // Cutting and padding to 37 characters keeps the fixed indices below in bounds for a frame of
  // another length.
  std::string f = frame.substr(0, 37);
  f.resize(37, '0');
  std::array<Extended, kLcr4080Pins> v{};
  char function = f[0], second = f[1], frequency = f[2];
  int r = Digit(f[10]);
  v[0] = DigitsValue(f, 5, 5, MainPointPosition(frequency, function, r)) *
         MainFactor(frequency, function, r);
  // A leading 9 sets the overflow flag, while v[0] still carries the number made from the same
  // digits.
  v[1] = Flag(Digit(f[5]) == 9);
  v[2] = Flag(function == 'L');
  v[3] = Flag(function == 'C');
  v[4] = Flag(function == 'R');
  int sr = Digit(f[15]);
  // Digits 1234 in range 3 read as 1.234, and as 1234 when the second letter is 'R'.
  v[5] = DigitsValue(f, 11, 4, SubPointPosition(sr)) *
         (second == 'R' && sr >= 3 && sr <= 5 ? 1000 : 1);
  v[6] = Flag(f[15] == '9');
  v[7] = Flag(second == 'Q');
  v[8] = Flag(second == 'D');
  v[9] = Flag(second == 'R');
  // Q comes from characters 22 to 26 and D from 17 to 21, so their order in the frame is the
  // reverse of their pin order.
  v[10] = DigitsValue(f, 22, 4, SubPointPosition(Digit(f[26])));
  v[11] = Flag(f[26] == '9');
  v[12] = DigitsValue(f, 17, 4, SubPointPosition(Digit(f[21])));
  v[13] = Flag(f[21] == '9');
  v[14] = Flag(frequency == 'A');
  v[15] = Flag(f[3] == 'P');
  v[16] = Flag(f[4] == 'A');
  v[17] = Flag(f[27] == 'S');
  v[18] = Flag(f[28] == 'F');
  v[19] = Flag(f[29] == 'H');
  // Passed on as a character code, not as a flag: '0' arrives as 48. The same holds for v[21] and
  // v[23].
  v[20] = (uint8_t)f[30];
  v[21] = (uint8_t)f[31];
  v[22] = Flag(f[32] == 'L');
  v[23] = (uint8_t)f[33];
  v[24] = Flag(f[34] == 'B');
  v[25] = Flag(f[35] == 'A');
  v[26] = Flag(f[36] == 'B');
  return v;
}

TFrameValues Lcr4080Pins(std::string_view frame, size_t) {
  std::string f(frame);
  // An empty result carries no pin values, so a damaged frame is not shown as a reading.
  if (!Lcr4080FrameValid(f)) return {};
  return InPinOrder(DecodeLcr4080Frame(f));
}

namespace {
constexpr TExchangeRow kLcr4080Exchange{.Request = "N\r\n",
                                        .Frame = {.Length = kLcr4080FrameLength},
                                        .PurgeBeforeRequest = true,
                                        .PurgeAtStart = true,
                                        .TimeoutMs = 2000,
                                        .PauseMs = 100,
                                        .Decode = &Lcr4080Pins};
}  // namespace

TLCR4080DataPort::TLCR4080DataPort() : TExchangePort(kLcr4080Exchange) {
  Name = "Data";
  // One entry for each element of the decoder's array, in the same order. The array size is fixed,
  // so a forgotten entry would compile and leave null names.
  static const struct {
    const char* Name;
    const char* Short;
    Extended Max;
  } kPins[kLcr4080Pins] = {
      {"Main value", "MV", 10000}, {"Main value OL", "MOL", 5}, {"L  mode", "L", 5},
      {"C  mode", "C", 5},         {"R  mode", "R", 5},         {"Sub value", "SV", 1000},
      {"Sub value OL", "SOL", 5},  {"Q  mode", "Q", 5},         {"D  mode", "D", 5},
      {"R  mode", "R", 5},         {"Q value", "QV", 1000},     {"Q value OL", "QOL", 5},
      {"D value", "DV", 1000},     {"D value OL", "DOL", 5},    {"A(1kHz)/B(120Hz)", "A/B", 5},
      {"PAL/SER", "P/S", 5},       {"AUTO/MENU", "A/M", 5},     {"SET", "SET", 5},
      {"FUSE", "FUSE", 5},         {"HOLD", "HOLD", 5},         {"VALUE TYPE", "VT", 5},
      {"REL", "REL", 5},           {"LIMITS", "LIM", 5},        {"TOL", "TOL", 5},
      {"BACKLIGHT", "BKL", 5},     {"ADAPTER INSERT", "AI", 5}, {"LOW BAT", "BAT", 5},
  };
  for (const auto& p : kPins) AddPin(p.Name, p.Short, 0, p.Max, false);
  SetIsInput(true);
}

const TDeviceClass TLCR4080::Row{
    .Name = "TLCR4080",
    .TypeName = {"Voltcraft\rLCR 4080"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "LCR4080-",
    .Label = {"Voltcraft LCR 4080"},
    .DeviceName = {"Voltcraft LCR 4080"},
    .Create = &ConstructDevice<TLCR4080>,
    .ComField = TComField::Byte,
};

TLCR4080::TLCR4080() : TSerialInterface(Row) { AddPort<TLCR4080DataPort>(); }

void TLCR4080::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b1200, .Data = TDataBits::_7, .Parity = TParity::Even});
}
