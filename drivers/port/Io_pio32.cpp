/*
 * Drives a 32-output, 32-input card from two register tables. Each port hands its table to
 * TRegisterPort, whose step runs the rows in order, so what remains here is naming the pins. The
 * device adds the output port first and the input port second, and supplies the address field and
 * the info lines.
 */
#include "drivers/port/Io_pio32.h"

#include "services/Translate.h"

namespace {
using R = TRegisterAccess;
// The second row carries pins 16..31 in bits 0..15 of the word at +2, so pin 16 is bit 0 there.
const R kOut[] = {{R::WriteBits, 0, 16, 0, 16}, {R::WriteBits, 2, 16, 16, 16}};
const R kIn[] = {{R::ReadBits, 0, 8, 0, 8},
                 {R::ReadBits, 1, 8, 8, 8},
                 {R::ReadBits, 2, 8, 16, 8},
                 {R::ReadBits, 3, 8, 24, 8}};

// Connector and pin of channel k: 16 on the first connector, 8 on each of the others.
std::string PinName(int k, int firstPin1, int firstPinOther) {
  if (k < 16) return "Bu 1 - Pin " + std::to_string(firstPin1 + k);
  // Numbering restarts on each 8-pin connector: with firstPinOther 2, channel 23 gives "Bu 2 - Pin
  // 9" and channel 24 gives "Bu 3 - Pin 2".
  return "Bu " + std::to_string(k < 24 ? 2 : 3) + " - Pin " +
         std::to_string(firstPinOther + (k - 16) % 8);
}
std::string ShortName(int k, char kind, int firstPin1, int firstPinOther) {
  if (k < 16) return std::string("1") + kind + std::to_string(firstPin1 + k);
  return std::to_string(k < 24 ? 2 : 3) + kind + std::to_string(firstPinOther + (k - 16) % 8);
}
}  // namespace

TPIO32DOutPort::TPIO32DOutPort() : TRegisterPort(kOut) {
  SetDigitalPins(
      *this, 32, [](int k) { return PinName(k, 1, 2); },
      [](int k) { return ShortName(k, 'A', 1, 2); });
}

TPIO32DInPort::TPIO32DInPort() : TRegisterPort(kIn) {
  SetDigitalPins(
      *this, 32, [](int k) { return PinName(k, 20, 15); },
      [](int k) { return ShortName(k, 'E', 20, 15); });
}

const TDeviceClass TPIO32::Row{
    .Name = "TPIO32",
    .TypeName = {"ELV-PIO-32"},
    .LibraryPage = "elv.bib",
    .Prefix = "PIO-",
    .Label = {"ELV-PIO-32"},
    .DeviceName = {"ELV-PIO32-Karte", "ELV-PIO32 extension card",
                   "Carte d\xB4"
                   "extension ELV-PIO32"},
    .Create = &ConstructDevice<TPIO32>,
    .LibraryOrder = 3,
};

TPIO32::TPIO32() : TIOInterface(Row) {
  AddPort<TPIO32DOutPort>();
  AddPort<TPIO32DInPort>();
}

const TDriverFields* TPIO32::ClassFields() const {
  return DriverFields<TPIO32, &TIOInterface::AddressFields>();
}

int TPIO32::SetPortAccess() { return GrantRegisters(4); }

void TPIO32::UpdateInfo() {
  Info.clear();
  if (!HasAddress()) {
    Info.push_back(Name + ": keine");
  } else {
    // One line per byte register, +0 to +3; the cast brings the int sum back to a Word for
    // HexWord.
    for (Word i = 0; i < 4; ++i) Info.push_back(Name + ": $" + HexWord(Word(BaseAddress + i)));
  }
  AddPortAccessInfo();
}
