/*
 * Collects the bytes of an infrared thermometer up to an end byte, reduces them to nibbles and
 * decodes temperature, unit and mode onto three pins.
 */
#include "drivers/serial/Io_Voltcraft_IR365RF.h"

#include "services/RecordFields.h"

std::optional<TIr365Reading> DecodeIr365Frame(const std::string& n) {
  if (n.size() != 14) return std::nullopt;
  // Positions count from 1, so at(14) is the last nibble.
  auto at = [&](int pos) { return (int)(uint8_t)n[(size_t)pos - 1] & 0x0F; };
  // The low byte comes first: nibbles 5 to 8 of 2, 12, 0, 1 give 44 + 256 = 300, so 30.0.
  int t = at(5) * 16 + at(6) + at(7) * 4096 + at(8) * 256;
  if (at(10) & 1) t = -t;
  return TIr365Reading{t / 10.0L, (at(10) & 4) != 0, at(2)};
}

bool Ir365FrameEnds(std::string_view f) {
  // An end byte that comes too early does not end the frame. Joining with 5 bytes left gives 5 +
  // 14 = 19 bytes, which DecodeIr365Frame rejects for their count, and the next frame starts in
  // step.
  return f.size() >= 14 && ((uint8_t)f.back() & 0xE0) == 0xE0;
}

TFrameValues Ir365Pins(std::string_view frame, size_t) {
  std::string nibbles;
  for (char c : frame) nibbles += (char)(c & 0x0F);
  auto r = DecodeIr365Frame(nibbles);
  if (!r) return {};
  return {{0, r->Temperature}, {1, r->Fahrenheit ? 5.0L : 0.0L}, {2, (Extended)r->Mode}};
}

namespace {
// No end byte for far longer than a frame: a line of something else, dropped.
constexpr TExchangeRow kIr365Exchange{.Frame = {.Ends = &Ir365FrameEnds, .Cap = kIr365FrameCap + 1},
                                      .PurgeAtStart = true,
                                      .Decode = &Ir365Pins};
}  // namespace

TIR365RFPort::TIR365RFPort() : TExchangePort(kIr365Exchange) {
  Name = "Data";
  // Added in the order of the pin numbers in Ir365Pins.
  AddPin("Temp.", "T", -50, 1050, false);
  AddPin(
      "\xB0"
      "C/\xB0"
      "F",
      "C/F", 0, 5.0L, false);
  AddPin("Mode", "MOD", 0, 15, false);
  SetIsInput(true);
}

const TDeviceClass TIR365RF::Row{
    .Name = "TIR365RF",
    .TypeName = {"Voltcraft IR-365 RF\rThermometer"},
    .LibraryPage = "Conrad.bib",
    .Prefix = "IR365-",
    .Label = {"IR-365 RF"},
    .DeviceName = {"Voltcraft IR-365 RF"},
    .Create = &ConstructDevice<TIR365RF>,
    .ComField = TComField::Byte,
};

TIR365RF::TIR365RF() : TSerialInterface(Row) { AddPort<TIR365RFPort>(); }

void TIR365RF::InitComm() { ApplyLine(CommOf(), {.Baud = TBaudRate::b2400}); }
