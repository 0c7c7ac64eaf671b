/*
 * Decodes the 16-character frames of an anemometer into a speed or a temperature, each with its
 * unit. The exchange row collects frames of fixed length and passes them to An80Pins, which fills
 * one pair of pins according to the code in the frame.
 */
#include "drivers/serial/Io_Voltcraft_AN80.h"

#include <cstring>

#include "services/RecordFields.h"

std::optional<TAn80Reading> DecodeAn80Frame(const std::string& f) {
  if (f.size() != 16) return std::nullopt;
  // Eight digits reach 99999999 at most, which fits a 32-bit long.
  long digits = 0;
  for (int i = 7; i < 15; ++i) {
    if (f[(size_t)i] < '0' || f[(size_t)i] > '9') return std::nullopt;
    digits = digits * 10 + (f[(size_t)i] - '0');
  }
  Extended v = digits;
  // Decimal places: digits 00000123 with '1' give 12.3; characters other than '1' to '4' leave the
  // number whole.
  switch (f[6]) {
    case '1': v /= 10; break;
    case '2': v /= 100; break;
    case '3': v /= 1000; break;
    case '4': v /= 10000; break;
    default: break;
  }
  if (f[5] == '1') v = -v;
  std::string code = f.substr(3, 2);
  static constexpr struct {
    const char* Code;
    bool Speed;
    Extended Unit;
  } kCodes[] = {{"01", false, 5.0L}, {"02", false, 0}, {"08", true, 0}, {"09", true, 3},
                {"10", true, 4},     {"11", true, 2},  {"12", true, 1}};
  // A code outside the table rejects the frame, so a value of unknown kind reaches no pin.
  for (const auto& c : kCodes)
    if (code == c.Code) return TAn80Reading{c.Speed, v, c.Unit};
  return std::nullopt;
}

TFrameValues An80Pins(std::string_view frame, size_t) {
  auto r = DecodeAn80Frame(std::string(frame));
  if (!r) return {};
  // The pin numbers follow the order of the AddPin calls in the port's constructor.
  if (r->IsSpeed) return {{0, r->Value}, {2, r->Unit}};
  return {{1, r->Value}, {3, r->Unit}};
}

namespace {
// Frames come on their own; a read's surplus goes with the frame it ended.
constexpr TExchangeRow kAn80Exchange{
    .Frame = {.Length = 16}, .PurgeAtStart = true, .Decode = &An80Pins};
}  // namespace

TAN80Port::TAN80Port() : TExchangePort(kAn80Exchange) {
  Name = "Data";
  AddPin("Speed", "V", 0, 10000, false);
  AddPin("Temp.", "T", 0, 10000, false);
  AddPin("Unit", "U", 0, 10000, false);
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape.
  AddPin(
      "\xB0"
      "C/F",
      "\xB0"
      "C/F",
      0, 10000, false);
  SetIsInput(true);
}

const TDeviceClass TAN80::Row{
    .Name = "TAN80",
    .TypeName = {"Voltcraft AN-80\rAnemometer"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "AN80-",
    .Label = {"Voltcraft AN-80"},
    .DeviceName = {"Voltcraft AN-80"},
    .Create = &ConstructDevice<TAN80>,
    .ComField = TComField::Byte,
};

TAN80::TAN80() : TSerialInterface(Row) { AddPort<TAN80Port>(); }

void TAN80::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b9600}); }
