/*
 * Drives one K8061 card through a shared vendor library, with a port object for each group of
 * channels. Starting a run loads the library, opens the cards and passes the card address to the
 * ports before the inherited start. Each port's own step then makes a single library call for its
 * whole group, using that address. The ports test that the library is loaded on every step,
 * because stopping one device frees it for the others too.
 */
#include "drivers/libraries/IO_Velleman_K8061.h"

#include <cstdint>

#include "drivers/libraries/VendorLibraries.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

// Time handed to Delay in a port's step; digital output and PWM skip it when they have nothing new
// to send.
constexpr double kK8061StepWait = 2.0;

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::K8061); }

// Channels count from 1 in both names, so the third analogue input is "AI3". The top of the raw
// range pairs with the top of the displayed one: raw 1023 with 10 V for the analogue inputs, raw
// 255 with 10 V for the analogue outputs.
void AddChannels(TIOPort& port, const char* prefix, const char* de, const char* en, const char* fr,
                 Extended max, Word rawMax, bool editable) {
  for (int n = 1; n <= 8; ++n) {
    std::string num = std::to_string(n);
    TPin& p = port.AddPin(ByLanguage(de, en, fr) + num, prefix + num, 0, max, editable);
    p.RawMax = rawMax;
  }
}
}  // namespace

TK8061_AInPort::TK8061_AInPort() {
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  AddChannels(*this, "AI", "Analogeingang ", "Analogue input ",
              "Entr\xE9"
              "e analogique ",
              10.0L, 1023, true);
  SetIsInput(true);
}

// One call fills all eight values. The array starts at zero, so pins read 0 if the call writes
// nothing.
void TK8061_AInPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded()) return;
  int32_t v[8] = {};
  Lib().Call(dll::k8061::ReadAllAnalog, BaseAddress, v);
  for (size_t i = 0; i < Pins.size() && i < 8; ++i) Pins[i]->SetRaw(Word(v[i] & 0xFFFF));
  Delay(kK8061StepWait);
}

TK8061_DInPort::TK8061_DInPort() {
  Name = ByLanguage("Digitaleing\xE4nge", "Digital inputs",
                    "Entr\xE9"
                    "es digitales");
  AddChannels(*this, "DI", "Digitaleingang ", "Digital input ",
              "Entr\xE9"
              "e digitale ",
              5.0L, 255, false);
  SetIsInput(true);
}

void TK8061_DInPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded()) return;
  // Without a result the pins keep their previous state.
  if (auto bits = Lib().Call(dll::k8061::ReadAllDigital, BaseAddress))
    SetPinsFromBits16(Word(*bits));
  Delay(kK8061StepWait);
}

TK8061_AOutPort::TK8061_AOutPort() {
  Name = ByLanguage("Analogausg\xE4nge", "Analogue outputs", "Sorties analogiques");
  AddChannels(*this, "AO", "Analogausgang ", "Analogue output ", "Sortie analogique ", 10.0L, 255,
              true);
  SetIsInput(false);
}

// Marking one pin is enough, because a single difference makes the step send all eight. The mark
// is set after the inherited start, so nothing done there can replace it.
void TK8061_AOutPort::SimStart() {
  TIOPort::SimStart();
  if (!Pins.empty()) Pins[0]->LastValue = -1;  // the first step sends
}

void TK8061_AOutPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded()) return;
  int32_t raw[8] = {};
  bool changed = false;
  // The call takes the whole group: if only AO3 goes from 100 to 101, all eight values are sent
  // and all eight are remembered.
  for (size_t i = 0; i < Pins.size() && i < 8; ++i) {
    raw[i] = Pins[i]->GetRaw();
    if (Extended(raw[i]) != Pins[i]->LastValue) changed = true;
  }
  if (changed) {
    for (size_t i = 0; i < Pins.size() && i < 8; ++i) Pins[i]->LastValue = raw[i];
    Lib().Call(dll::k8061::OutputAllAnalog, BaseAddress, raw);
  }
  Delay(kK8061StepWait);  // also when nothing was sent
}

TK8061_DOutPort::TK8061_DOutPort() {
  Name = ByLanguage("Digitalausg\xE4nge", "Digital outputs", "Sorties digitales");
  AddChannels(*this, "DO", "Digitalausgang ", "Digital output ", "Sortie digitale ", 5.0L, 255,
              false);
  SetIsInput(false);
}

void TK8061_DOutPort::SimStart() {
  TIOPort::SimStart();
  // Eight pins should only use the low byte, so this value differs from any real pattern and the
  // first step sends.
  LastBits = 0xFFFF;
}

void TK8061_DOutPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded()) return;
  Word bits = GetPinBits16();
  if (bits == LastBits) return;
  Lib().Call(dll::k8061::OutputAllDigital, BaseAddress, bits);
  LastBits = bits;
  Delay(kK8061StepWait);
}

TK8061_PWMPort::TK8061_PWMPort() {
  Name = "PWM";
  TPin& p = AddPin("Pulse width [%]", "PWM", 0, 100.0L, false);
  p.RawMax = 1023;
  SetIsInput(false);
}

void TK8061_PWMPort::SimStart() {
  TIOPort::SimStart();
  // A raw value held in a Word cannot be negative, so the first comparison in the step fails and
  // the pulse width is sent.
  if (!Pins.empty()) Pins[0]->LastValue = -1;
}

void TK8061_PWMPort::MachEsJetzt() {
  if (!Lib().LibraryLoaded() || Pins.empty()) return;
  Word raw = Pins[0]->GetRaw();
  if (Extended(raw) == Pins[0]->LastValue) return;
  Pins[0]->LastValue = raw;
  Lib().Call(dll::k8061::OutputPWM, BaseAddress, raw);
  Delay(kK8061StepWait);
}

const TDeviceClass TK8061::Row{
    .Name = "TK8061",
    .TypeName = {"Velleman K8061\rUSB-Interface"},
    .LibraryPage = "Velleman.bib",
    .Prefix = "K8061-",
    .Label = {"Velleman K8061"},
    .DeviceName = {"Velleman K8061"},
    .Create = &ConstructDevice<TK8061>,
    .DriverFiles = {"K8061.dll"},
};

TK8061::TK8061() : TIOInterface(Row) {
  AddPort<TK8061_AInPort>();
  AddPort<TK8061_DInPort>();
  AddPort<TK8061_AOutPort>();
  AddPort<TK8061_DOutPort>();
  AddPort<TK8061_PWMPort>();
}

const TFieldTable<TK8061>& TK8061::Fields() {
  static const TFieldTable<TK8061> table{
      AddressField<TK8061>().SpinRow("Adresse", 0, 7, 50).Suffix(" [0..7]"),
  };
  return table;
}

void TK8061::SimStart() {
  // No message when the library is missing: the card simply stays idle for the run.
  if (!Lib().Load()) return;
  // The open call takes no address, so it is repeated once for each possible card, 0 to 7, and its
  // results are ignored.
  if (auto open = Lib().Fn(dll::k8061::OpenDevice))
    for (int i = 0; i < 8; ++i) open();
  // The ports address the card by their own BaseAddress, so they need it before their first step.
  PropagateBaseAddress();
  TIOInterface::SimStart();
}

void TK8061::SimStop() {
  TIOInterface::SimStop();
  if (!Lib().LibraryLoaded()) return;  // another K8061 stopped first and freed it
  Lib().Call(dll::k8061::CloseDevices);
  Lib().Unload();
}

void TK8061::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

// The address is stored as hexadecimal text, and a missing entry gives address 0.
void TK8061::ReadIni(TIniFile& ini, const std::string& section) {
  SetAddress(HexToWord(ini.ReadString(section, "Device", "0000")));
}
