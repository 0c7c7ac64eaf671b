/*
 * Drives a Velleman K8055 board through K8055D.DLL, with one port for each kind of channel.
 * SimStart loads the library and opens the board at BaseAddress before the ports start; SimStop
 * closes it after they have stopped. The library calls of the ports carry no address or handle, so
 * they depend on that open call. Input ports read in every step, whereas output ports remember
 * what they last sent and call the library only on a change.
 */
#include "drivers/libraries/Io_K8055.h"

#include <cstdint>

#include "drivers/libraries/VendorLibraries.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

// Handed to Delay after a transfer. The output ports return before it when nothing has changed, so
// an idle output costs no pause.
constexpr double kPauseMs = 10.0;

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::K8055D); }

// The port's name and its channels: short names prefix + number, long names text + number.
void AddChannels(TIOPort& port, const char* prefix, const char* de, const char* en, const char* fr,
                 int count, Extended max, bool editable) {
  // Clears first, so the port ends up with exactly count pins. Numbers start at 1: prefix "AI" and
  // count 2 give AI1 and AI2, at positions 0 and 1.
  port.ClearPins();
  for (int n = 1; n <= count; ++n) {
    std::string num = std::to_string(n);
    port.AddPin(ByLanguage(de, en, fr) + num, prefix + num, 0, max, editable);
  }
}
}  // namespace

// ---- ports ----

TK8055_AInPort::TK8055_AInPort() {
  // The French text is split after \xE9 because a hex escape takes in every hex digit that
  // follows: in one literal, the "e" of "es" would become part of the character code.
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  AddChannels(*this, "AI", "Analogeingang ", "Analogue input ",
              "Entr\xE9"
              "e analogique ",
              2, 5.0L, true);
  SetIsInput(true);
}

void TK8055_AInPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || Pins.size() < 2) return;
  if (auto read = Lib().Fn(dll::k8055d::ReadAllAnalog)) {
    // Start at 0 so that the pins get a defined value even if the library leaves one untouched.
    // One call fetches both channels.
    int32_t a = 0, b = 0;
    read(&a, &b);
    Pins[0]->SetRaw(Word(a & 0xFFFF));
    Pins[1]->SetRaw(Word(b & 0xFFFF));
  }
  Delay(kPauseMs);
}

TK8055_DInPort::TK8055_DInPort() {
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  AddChannels(*this, "DI", "Digitaleingang ", "Digital input ",
              "Entr\xE9"
              "e digitale ",
              5, 5.0L, false);
  SetIsInput(true);
}

void TK8055_DInPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded()) return;
  // One call delivers all inputs as a bit pattern; without a result the pins keep their levels.
  if (auto bits = Lib().Call(dll::k8055d::ReadAllDigital)) SetPinsFromBits16(Word(*bits));
  Delay(kPauseMs);
}

TK8055_AOutPort::TK8055_AOutPort() {
  Name = ByLanguage("Analogausg\xE4nge", "Analogue outputs", "Sorties analogiques");
  AddChannels(*this, "AO", "Analogausgang ", "Analogue output ", "Sortie analogique ", 2, 5.0L,
              true);
  SetIsInput(false);
}

void TK8055_AOutPort::SimStart() {
  TIOPort::SimStart();
  // Makes the first step differ from the remembered state, so outputs at 0 are sent too and the
  // board does not keep values from before the run.
  LastRaw1 = LastRaw2 = 0xFFFF;
}

void TK8055_AOutPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || Pins.size() < 2) return;
  Word r1 = Pins[0]->GetRaw(), r2 = Pins[1]->GetRaw();
  // The library call sets both outputs together, so a change of either one sends both.
  if (r1 == LastRaw1 && r2 == LastRaw2) return;
  Lib().Call(dll::k8055d::OutputAllAnalog, r1, r2);
  LastRaw1 = r1;
  LastRaw2 = r2;
  Delay(kPauseMs);
}

TK8055_DOutPort::TK8055_DOutPort() {
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  AddChannels(*this, "DO", "Digitalausgang ", "Digital output ", "Sortie digitale ", 8, 5.0L,
              false);
  SetIsInput(false);
}

void TK8055_DOutPort::SimStart() {
  TIOPort::SimStart();
  // Eight pins fill just the low byte, so 0xFFFF matches no real pattern and the first step writes
  // in any case.
  LastBits = 0xFFFF;
}

void TK8055_DOutPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded()) return;
  Word bits = GetPinBits16();
  if (bits == LastBits) return;
  Lib().Call(dll::k8055d::WriteAllDigital, bits);
  LastBits = bits;
  Delay(kPauseMs);
}

TK8055_CInPort::TK8055_CInPort() {
  Name = ByLanguage("Z\xE4hler", "Counter", "Compteur");
  AddChannels(*this, "C", "Z\xE4hler ", "Counter ", "Compteur ", 2, 65535.0L, true);
  SetIsInput(true);
}

void TK8055_CInPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || Pins.size() < 2) return;
  if (auto read = Lib().Fn(dll::k8055d::ReadCounter)) {
    // The plain count: no range mapping, no clamping.
    Pins[0]->SetValue(read(1));
    Pins[1]->SetValue(read(2));
  }
  Delay(kPauseMs);
}

TK8055_CCPort::TK8055_CCPort() {
  Name = ByLanguage("Z\xE4hler Reset", "Counter control", "Compteur reset");
  AddChannels(*this, "/RC", "Reset Z\xE4hler", "Reset counter ", "Compteur reset ", 2, 5.0L, false);
  SetIsInput(false);
}

void TK8055_CCPort::SimStart() {
  TIOPort::SimStart();
  // Remembered as high, so a pin that is already low in the first step counts as a falling edge
  // and resets its counter.
  LastLow1 = LastLow2 = false;
}

// Resets a counter once when its pin goes below 2.5, half of the 5.0 range. Going from 5 to 0 on
// the first pin calls ResetCounter with 1; staying low does nothing more, and going high again
// only rearms the edge.
void TK8055_CCPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || Pins.size() < 2) return;
  bool* last[2] = {&LastLow1, &LastLow2};
  for (int k = 0; k < 2; ++k) {
    bool low = Pins[(size_t)k]->GetValue() < 2.5L;
    if (low == *last[k]) continue;
    if (low) Lib().Call(dll::k8055d::ResetCounter, k + 1);
    *last[k] = low;
    Delay(kPauseMs);
  }
}

// ---- the board ----

const TDeviceClass TK8055::Row{
    .Name = "TK8055",
    .TypeName = {"Velleman K8055\rUSB-Interface"},
    .LibraryPage = "Velleman.bib",
    .Prefix = "UIO",
    .Label = {"Velleman K8055"},
    .DeviceName = {"Velleman K8055"},
    .Create = &ConstructDevice<TK8055>,
    .DriverFiles = {"K8055D.DLL"},
    .LibraryOrder = 1,
};

TK8055::TK8055() : TIOInterface(Row) {
  AddPort<TK8055_AInPort>();
  AddPort<TK8055_DInPort>();
  AddPort<TK8055_AOutPort>();
  AddPort<TK8055_DOutPort>();
  AddPort<TK8055_CInPort>();
  AddPort<TK8055_CCPort>();
}

// The dialog limits the address to 0..3; SimStart passes the number unchanged to OpenDevice.
const TFieldTable<TK8055>& TK8055::Fields() {
  static const TFieldTable<TK8055> table{
      AddressField<TK8055>().SpinRow("Adresse", 0, 3, 50).Suffix(" [0..3]"),
  };
  return table;
}

void TK8055::SimStart() {
  // Without its library the board stays idle for the whole run; the block says so once.
  if (!Lib().Load()) {
    SetInert(DriverMissingText());
    return;
  }
  // The board is opened before the base class starts the ports, whose SimStart resets the
  // remembered outputs for the new run.
  Lib().Call(dll::k8055d::OpenDevice, int32_t(BaseAddress));
  PropagateBaseAddress();
  TIOInterface::SimStart();
}

void TK8055::SimStop() {
  // The ports stop while the board is still open; closing comes last.
  TIOInterface::SimStop();
  if (Lib().LibraryLoaded()) Lib().Call(dll::k8055d::CloseDevice);
}

void TK8055::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

// Takes back the hexadecimal number written by WriteIni, address 0 if the entry is missing. The
// name is written but not read here.
void TK8055::ReadIni(TIniFile& ini, const std::string& section) {
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}
