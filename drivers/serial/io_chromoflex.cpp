/*
 * Turns three pin values into a byte-stuffed frame with a checksum and writes it to a serial port.
 * MachEsJetzt watches the clock pin, clamps the numeric pins to the width of their frame fields
 * and passes them with the text to Usp3Frame. The interface class adds the port, the line settings
 * and the registry row.
 */
#include "drivers/serial/io_chromoflex.h"

#include <algorithm>
#include <cmath>

#include "drivers/serial/SerialDevice.h"
#include "services/RecordFields.h"

namespace {
constexpr uint8_t kStart = 0xCA, kEscape = 0xCB;
constexpr size_t kMaxData = 0xFFFF;

// Clamping comes before rounding, so lround only sees values above 0 and up to hi. With hi = 255,
// 300 gives 255, 254.6 gives 255 and -3 gives 0.
long ClampRound(long double v, long hi) {
  if (!(v > 0)) return 0;  // also NaN
  if (v > hi) return hi;
  return std::lround((double)v);
}
}  // namespace

std::vector<uint8_t> Usp3Frame(uint32_t address, uint8_t command, const std::string& data) {
  size_t n = std::min(data.size(), kMaxData);
  std::vector<uint8_t> plain{kStart,           uint8_t(address >> 16), uint8_t(address >> 8),
                             uint8_t(address), uint8_t(n >> 8),        uint8_t(n),
                             command};
  plain.insert(plain.end(), data.begin(), data.begin() + (long)n);
  // The CRC covers the unescaped bytes including the start byte. It is appended before the
  // escaping below, so its own two bytes are escaped too.
  Word crc = 0xFFFF;
  for (uint8_t b : plain) Crc16Update(b, crc);
  plain.push_back(uint8_t(crc >> 8));
  plain.push_back(uint8_t(crc));
  std::vector<uint8_t> out{kStart};
  // Starting at 1 leaves the leading start byte raw. After it 0xCA becomes CB 00 and 0xCB becomes
  // CB 01, so a raw 0xCA appears only at the start of a frame.
  for (size_t i = 1; i < plain.size(); ++i) {
    uint8_t b = plain[i];
    if (b == kStart || b == kEscape) {
      out.push_back(kEscape);
      out.push_back(b == kStart ? 0x00 : 0x01);
    } else {
      out.push_back(b);
    }
  }
  return out;
}

TChromoFlexOutPort::TChromoFlexOutPort() {
  Name = "USP3 frame";
  ClearPins();
  AddPin("Address", "ADR", 0, 5.0L, false);
  AddPin("Command", "CMD", 0, 5.0L, false);
  AddPin("Data string", "$DTA", 0, 5.0L, false);
  AddPin("Clock", "CLK", 0, 5.0L, false);
  SetIsInput(false);
}

void TChromoFlexOutPort::MachEsJetzt() {
  if (!HasCom(*this) || Pins.size() < 4) return;
  TPin& clock = *Pins[3];
  uint8_t state = clock.GetValue() > 2.5L ? 1 : 0;
  if (state == clock.LastState) return;
  // Both edges are stored, but only the falling one goes on to send; a rising edge just prepares
  // the next frame.
  clock.LastState = state;
  if (state) return;
  auto frame = Usp3Frame((uint32_t)ClampRound(Pins[0]->GetValue(), 16777215),
                         (uint8_t)ClampRound(Pins[1]->GetValue(), 255), Pins[2]->Text);
  // One byte a write, as the controllers take them.
  for (uint8_t b : frame) Comm->SendBytes(&b, 1);
}

const TDeviceClass TChromoFlex::Row{
    .Name = "TChromoFlex",
    .TypeName = {"ChromoFlex", "ChromoFlex", "ChromoFlex"},
    .LibraryPage = "HW_Andere.bib",
    .Prefix = "USP3-",
    .Label = {"ChromoFlex", "ChromoFlex", "ChromoFlex"},
    .DeviceName = {"ChromoFlex", "ChromoFlex", "ChromoFlex"},
    .Create = &ConstructDevice<TChromoFlex>,
    .ComField = TComField::Integer,
};

TChromoFlex::TChromoFlex() : TSerialInterface(Row) {
  AddPort<TChromoFlexOutPort>();
  OutputCount = 4;
}

void TChromoFlex::InitComm() {
  ApplyLine(CommOf(), {.Baud = TBaudRate::b9600, .ClosePortFirst = true});
}
