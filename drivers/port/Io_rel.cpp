/*
 * Runs two relay cards that share the pin model but reach the hardware differently. The first
 * sends a byte to a printer device when its relay pattern changes, and reports a failed write
 * through its owner. The second works on port registers and repeats its byte on a timer, changed
 * or not, while its input port decodes the status register. For the first card BaseAddress is an
 * LPT number, so its own range test replaces HasAddress.
 */
#include "drivers/port/Io_rel.h"

#include <cstring>

#include "drivers/port/Io_lpt.h"
#include "hardware/HardwareClock.h"
#include "platform/PrinterPort.h"
#include "services/Desktop.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

// ---- the LPT relay card ----

TRelaiskarteOutPort::TRelaiskarteOutPort() {
  Name = ByLanguage("Relais der Relaiskarte", "Relay outputs", "Sorties relais");
  ClearPins();
  for (int n = 0; n < 8; ++n)
    AddPin(ByLanguage("Relais an D", "Relay at D", "Relais en D") + std::to_string(n),
           "RL" + std::to_string(n + 1), 0, 5.0L, false);
  SetIsInput(false);
}

void TRelaiskarteOutPort::MachEsJetzt() {
  // With no valid LPT number nothing is sent and LastWritten stays as it is, so the pattern still
  // goes out once a number is set.
  if (BaseAddress < 1 || BaseAddress > printer::kMaxLpt) return;
  int bits = GetPinBits16() & 0xFF;
  // LastWritten starts at -1, which no pattern from 0 to 255 equals, so the first pattern is
  // written even when all relays are off.
  if (bits == LastWritten) return;
  // Stored before the write, so a failing device is tried and reported once per new pattern
  // instead of in every step.
  LastWritten = bits;
  std::string path = printer::DevicePath(BaseAddress);
  if (int error = printer::WriteByte(path, uint8_t(bits)); error != 0 && Owner) {
    std::string lpt = "LPT " + std::to_string(BaseAddress);
    Owner->ReportFault(lpt + " (" + path + "): " +
                       ByLanguage("kann nicht beschrieben werden", "cannot be written",
                                  "\xE9"
                                  "criture impossible") +
                       " (" + std::strerror(error) + ")");
  }
  Desktop().ProcessMessages();
}

void TRelaiskarteOutPort::ResetPins() {
  TDOutPort::ResetPins();
  // Forgetting the last byte makes the next step write again, even if the pattern has not changed.
  LastWritten = -1;
}

const TDeviceClass TRelaiskarte::Row{
    .Name = "TRelaiskarte",
    .TypeName = {"Relaiskarte\ran LPT", "Relay card\r(parallel)", "Carte relais\r(parall\xE8le)"},
    .LibraryPage = "relais.bib",
    .Prefix = "PREL",
    .Label = {"Relaiskarte an LPT", "Relay card (LPT)", "Carte relais (LPT)"},
    .DeviceName = {"LPT-Relaiskarte", "Relay card (LPT)", "Carte relais (LPT)"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<TRelaiskarte>,
    .LibraryOrder = 2,
};

TRelaiskarte::TRelaiskarte() : TIOInterface(Row) {
  out_ = &AddPort<TRelaiskarteOutPort>();
  // The port reports write errors through this pointer; without it a failure would pass silently.
  out_->Owner = this;
}

const TFieldTable<TRelaiskarte>& TRelaiskarte::Fields() {
  static const TFieldTable<TRelaiskarte> table{
      AddressField<TRelaiskarte>().ComboRow(
          "LPT",
          [] {
            // The order matches the LPT numbers: entry 0 is none, entries 1 to 3 are the ports.
            return std::vector<std::string>{Translate("Kein"), "LPT 1", "LPT 2", "LPT 3"};
          },
          130),
  };
  return table;
}

const TDriverFields* TRelaiskarte::ClassFields() const { return DriverFields<TRelaiskarte>(); }

void TRelaiskarte::UpdateInfo() {
  Info.clear();
  if (BaseAddress >= 1 && BaseAddress <= printer::kMaxLpt)
    Info.push_back(Name + ": LPT " + std::to_string(BaseAddress) + " (" +
                   printer::DevicePath(BaseAddress) + ")");
  else Info.push_back(Name + ": keine");
}

void TRelaiskarte::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteInteger(section, "LPT", BaseAddress);
}

void TRelaiskarte::ReadIni(TIniFile& ini, const std::string& section) {
  // Clamped before narrowing to Word, so 65537 becomes 65535, which the port ignores, instead of
  // wrapping round to LPT 1; a negative number becomes 0, no port.
  SetAddress(Word(std::clamp(ini.ReadInteger(section, "LPT", 0), 0, 0xFFFF)));
}

void TRelaiskarte::ResetPins() {
  // The reset runs on a freshly started card, and the earlier state is noted first so that a card
  // that was stopped is stopped again afterwards.
  bool wasRunning = Running != 0;
  if (wasRunning) SimStop();
  SimStart();
  TIOInterface::ResetPins();
  if (!wasRunning) SimStop();
}

// ---- the HYGROSENS relay card with watchdog ----

TWatchdogRelOutPort::TWatchdogRelOutPort() {
  Name = ByLanguage("Relais", "Relays", "Relais");
  ClearPins();
  for (int n = 1; n <= 8; ++n)
    AddPin(ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(n), "R" + std::to_string(n),
           0, 5.0L, false);
  SetIsInput(false);
}

void TWatchdogRelOutPort::SimStart() {
  TDOutPort::SimStart();
  // Counting from the start puts the first relay write more than 5 ms after it.
  LastTick = hwclock::TickCount();
}

void TWatchdogRelOutPort::MachEsJetzt() {
  if (!HasAddress()) return;
  uint64_t now = hwclock::TickCount();
  // With LastTick at 100, tick 105 still returns and tick 106 writes.
  if (now <= LastTick + 5) return;
  LastTick = now;
  Out8(0, uint8_t(GetPinBits16() & 0xFF));
  // The relay byte must be on the data lines before the strobe rises. The step waits here for the
  // length of the pulse, then drops the line so that the next write can make a new edge.
  Out8(2, 1);
  Delay(2);
  Out8(2, 0);
}

TWatchdogRelInPort::TWatchdogRelInPort() {
  Name = ByLanguage("Eing\xE4nge (220V!)", "Inputs (220V!)",
                    "Entr\xE9"
                    "es (220V!)");
  ClearPins();
  const char* letter = ByLanguage("E", "I", "I");
  for (int n = 1; n <= 4; ++n)
    AddPin(ByLanguage("Eingang ", "Input ",
                      "Entr\xE9"
                      "e ") +
               std::to_string(n),
           letter + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TWatchdogRelInPort::MachEsJetzt() {
  if (!HasAddress()) return;
  // One read serves all four pins, so they show the same moment.
  uint8_t s = In8(1);
  Pins[0]->SetBool((s & 0x20) != 0);
  Pins[1]->SetBool((s & 0x10) != 0);
  // Status bit 7 is the port's BUSY line, which the hardware inverts, so this pin alone is high on
  // a 0 bit: a status of 0x20 sets pins 0 and 2.
  Pins[2]->SetBool((s & 0x80) == 0);
  Pins[3]->SetBool((s & 0x08) != 0);
}

const TDeviceClass TWatchdogRel::Row{
    .Name = "TWatchdogRel",
    .TypeName = {"HYGROSENS-Relais\rmit Watchdog", "HYGROSENS-Relay\rwith Watchdog",
                 "Relais HYGROSENS\ravec Watchdog"},
    .LibraryPage = "relais.bib",
    .Prefix = "Rel-",
    .Label = {"HYGROSENS Relais", "HYGROSENS relay", "Relais HYGROSENS"},
    .DeviceName = {"Relaiskarte mit Watchdog", "Relay card with watchdog",
                   "Carte relais avec watchdog"},
    .HelpContext = 37000,
    .Create = &ConstructDevice<TWatchdogRel>,
    .LibraryOrder = 3,
};

TWatchdogRel::TWatchdogRel() : TIOInterface(Row) {
  AddPort<TWatchdogRelOutPort>();
  AddPort<TWatchdogRelInPort>();
}

const TDriverFields* TWatchdogRel::ClassFields() const {
  return DriverFields<TWatchdogRel, &TLPTInterface::Fields>();
}

int TWatchdogRel::SetPortAccess() { return GrantRegisters(3); }
