/*
 * Drives a parallel port through its data, status and control registers. On each step the output
 * port packs eleven channel voltages into the data byte and the low control bits, and the input
 * port spreads the status byte over five channels. Both find their pins by position, so the order
 * of the AddPin calls decides which bit a channel uses. The device class holds the two ports and
 * supplies the address row, the register grant and the info text.
 */
#include "drivers/port/Io_lpt.h"

#include "hardware/DRV_NT40.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr Word kNoPortBelow = 255;

const char* const kDataNames[8] = {"Pin 2  - DATA 0", "Pin 3  - DATA 1", "Pin 4  - DATA 2",
                                   "Pin 5  - DATA 3", "Pin 6  - DATA 4", "Pin 7  - DATA 5",
                                   "Pin 8  - DATA 6", "Pin 9  - DATA 7"};

bool High(const TPin& p) { return p.GetValue() > 2.5L; }
}  // namespace

// ---- output port ----

TLPTInterfaceDOutPort::TLPTInterfaceDOutPort() {
  ClearPins();
  for (int n = 0; n < 8; ++n) AddPin(kDataNames[n], "D" + std::to_string(n), 0, 5.0L, false);
  AddPin("Pin 14 - AUTOFEED", "AF", 0, 5.0L, false);
  AddPin("Pin 16 - INIT", "IT", 0, 5.0L, false);
  AddPin("Pin 17 - SELECT IN", "SLI", 0, 5.0L, false);
  SetIsInput(false);
}

void TLPTInterfaceDOutPort::MachEsJetzt() {
  // The pin count is tested as well because the code below indexes up to pin 10.
  if (BaseAddress < kNoPortBelow || Pins.size() < 11) return;
  uint8_t data = 0;
  // Channel n becomes bit n: D0 and D2 above 2.5 V give 0x05.
  for (int n = 0; n < 8; ++n)
    if (High(*Pins[(size_t)n])) data |= uint8_t(1u << n);
  WriteIoPort8(BaseAddress, data);
  // The register is read back so that its upper four bits keep their setting. Bits 0..3 are
  // rebuilt from zero and bit 0 stays clear; with all three control channels at 0 V the low nibble
  // is 0x0A.
  uint8_t control = ReadIoPort8(Word(BaseAddress + 2)) & 0xF0;
  if (!High(*Pins[8])) control |= 0x02;   // AUTOFEED is active low on the connector
  if (High(*Pins[9])) control |= 0x04;    // INIT
  if (!High(*Pins[10])) control |= 0x08;  // SELECT IN is active low on the connector
  WriteIoPort8(Word(BaseAddress + 2), control);
}

void TLPTInterfaceDOutPort::RecordFields(TRecordFields& f) {
  TDOutPort::RecordFields(f);
  // MachEsJetzt expects the control lines at positions 8..10; an extra channel ahead of them would
  // shift them.
  if (f.Reading())
    std::erase_if(Pins, [](const std::unique_ptr<TPin>& p) { return p->ShortName == "STR"; });
}

// ---- input port ----

TLPTInterfaceDInPort::TLPTInterfaceDInPort() {
  ClearPins();
  AddPin("Pin 15 - ERROR", "ERR", 0, 5.0L, false);
  AddPin("Pin 13 - SELECT", "SLT", 0, 5.0L, false);
  AddPin("Pin 12 - PE", "PE", 0, 5.0L, false);
  AddPin("Pin 10 - ACK", "ACK", 0, 5.0L, false);
  AddPin("Pin 11 - BUSY", "BSY", 0, 5.0L, false);
  SetIsInput(true);
}

void TLPTInterfaceDInPort::MachEsJetzt() {
  if (BaseAddress < kNoPortBelow || Pins.size() < 5) return;
  uint8_t status = ReadIoPort8(Word(BaseAddress + 1));
  // Pin k takes bit 3 + k: of these four, a status of 0x48 raises ERR and ACK.
  for (int k = 0; k < 4; ++k) Pins[(size_t)k]->SetValue(status & (1u << (3 + k)) ? 5.0L : 0.0L);
  Pins[4]->SetValue(status & 0x80 ? 0.0L : 5.0L);  // BUSY is inverted by the port
}

// ---- the device ----

const TDeviceClass TLPTInterface::Row{
    .Name = "TLPTInterface",
    .TypeName = {"LPT-Port", "LPT port", "Port LPT"},
    .LibraryPage = "ports.bib",
    .Prefix = "LPT",
    .HelpContext = 18750,
    .Create = &ConstructDevice<TLPTInterface>,
    .LibraryOrder = 1,
};

TLPTInterface::TLPTInterface() : TLPTInterface(Row) {
  AddPort<TLPTInterfaceDOutPort>();
  AddPort<TLPTInterfaceDInPort>();
}

// Adds no ports; a derived device has to add its own.
TLPTInterface::TLPTInterface(const TDeviceClass& row) : TIOInterface(row) {}

const TFieldTable<TIOInterface>& TLPTInterface::Fields() {
  static const TFieldTable<TIOInterface> table =
      TFieldTable<TIOInterface>{
          AddressField<TIOInterface>().HexRow("Adresse").Suffix(" [LPT]"),
      }
          .Shown({.Rows = {VerbatimSection("LPT1=0378 LPT2=0278 LPT3=03BC"), "Address"}});
  return table;
}

const TDriverFields* TLPTInterface::ClassFields() const { return DriverFields<TLPTInterface>(); }

int TLPTInterface::SetPortAccess() { return GrantRegisters(3); }

void TLPTInterface::UpdateInfo() {
  Info.clear();
  if (BaseAddress < kNoPortBelow) Info.push_back(Name + ": keine");
  else if (BaseAddress == 0x378) Info.push_back(Name + ": LPT 1");
  else if (BaseAddress == 0x278) Info.push_back(Name + ": LPT 2");
  AddPortAccessInfo();
}
