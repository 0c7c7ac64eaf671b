/*
 * Runs a card with up to 32 analogue inputs, four analogue outputs and four 8-bit digital ports,
 * each group or digital port being a port object of the card block. At start the inputs turn each
 * channel's range, polarity and mode into library codes, and the digital ports send their
 * direction. A step then reads the inputs and writes those outputs that have changed. The card's
 * dialog applies the channel count and the directions at once and refreshes the pin list, while
 * the settings of a single analogue input have a small dialog of their own.
 */
#include "drivers/libraries/IO_Meilhaus_ME4600.h"

#include <algorithm>

#include "hardware/Pin_edit.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace meilhaus;

namespace {
constexpr TVendorLib kLib = TVendorLib::ME4000;

// TPin::Settings[0] range index, Options[1] polarity, Options[0] input mode;
// Settings[1] and [2] the codes worked out at start.
enum { kRangeIndex = 0, kRangeCode = 1, kModeCode = 2 };
// These index Options and the enum above indexes Settings, so the equal numbers do not clash.
enum { kModeOption = 0, kPolarityOption = 1 };

// The returned reference stays valid when more channels are added, because the port holds its pins
// through pointers. RangeEditable is the mark by which the pin editor's handlers offer the channel
// settings.
TPin& NewChannel(TIOPort& port, int i) {
  auto p = std::make_unique<TPin>();
  std::string n = std::to_string(i);
  p->Name = ByLanguage("Kanal ", "Channel ", "Canal ") + n;
  p->ShortName = "AD" + n;
  p->RangeEditable = true;
  p->RawMin = 0;
  p->RawMax = 255;
  p->IsOutput = 0;
  port.Pins.push_back(std::move(p));
  return *port.Pins.back();
}
}  // namespace

// ---- analogue inputs ----

TME4600AInPort::TME4600AInPort() {
  // The French name is cut after \xE9 because a hex escape takes in every hex digit that follows,
  // and the next letter, "e", is one.
  Name = ByLanguage("Analogeing\xE4nge", "Analogue inputs",
                    "Entr\xE9"
                    "es analogiques");
  SetIsInput(true);
  SetChannelCount(4);
}

// Pins are added and removed only at the end: going from 4 to 6 adds AD4 and AD5 and leaves the
// first four alone. Naming a new pin after the current size keeps its number equal to its index,
// which the step uses as the channel number. Even a count of 0 leaves one channel.
void TME4600AInPort::SetChannelCount(int n) {
  n = std::clamp(n, 1, 32);
  while (Pins.size() > size_t(n)) Pins.pop_back();  // the others keep their settings
  while (Pins.size() < size_t(n)) NewChannel(*this, int(Pins.size()));
}

// Range index 1 gives 0x20201 when bipolar and 0x20203 when unipolar. SimStart stores the result
// in the same slot that the default case returns, so for other indexes the slot does not change.
int32_t TME4600AInPort::RangeCode(const TPin& p) {
  bool bipolar = p.Options[kPolarityOption] == 1;
  switch (p.Settings[kRangeIndex]) {
    case 0: return bipolar ? 0x20202 : 0x20204;  // 2.5 V
    case 1: return bipolar ? 0x20201 : 0x20203;  // 10 V
    default: return p.Settings[kRangeCode];      // other indexes keep the code they had
  }
}

// Only option 1 selects the differential code; other values count as single-ended.
int32_t TME4600AInPort::ModeCode(const TPin& p) {
  return p.Options[kModeOption] == 1 ? 0x20302 : 0x20301;
}

// The codes are worked out once per run, so a setting changed during a run takes effect at the
// next start.
void TME4600AInPort::SimStart() {
  TIOPort::SimStart();
  if (!Loaded(kLib)) return;
  for (auto& p : Pins) {
    p->Settings[kRangeCode] = RangeCode(*p);
    p->Settings[kModeCode] = ModeCode(*p);
  }
}

void TME4600AInPort::MachEsJetzt() {
  if (!Loaded(kLib)) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    uint16_t raw = 0;
    double v = 0;
    // Both calls get the same range code, since a raw count can be turned into volts only with the
    // range it was measured in. The zeros above make sure that a call which leaves its result
    // untouched passes on 0 and not leftover memory.
    Call(kLib, dll::meilhaus::me4000AISingle, BaseAddress, int32_t(i), p.Settings[kRangeCode],
         p.Settings[kModeCode], 0x20401, 0, 0, &raw);
    Call(kLib, dll::meilhaus::me4000AIDigitToVolt, raw, p.Settings[kRangeCode], &v);
    p.SetValue(Extended(v));
  }
}

// ---- analogue outputs ----

TME4600AOutPort::TME4600AOutPort() {
  Name = ByLanguage("Analogausg\xE4nge", "Analogue outputs", "Sorties analogiques");
  for (int i = 0; i < 4; ++i) {
    std::string n = std::to_string(i);
    TPin& p =
        AddPin(ByLanguage("Kanal ", "Channel ", "Canal ") + n, "DA" + n, -10.0L, 10.0L, false);
    p.RawMax = 4095;
  }
  SetIsInput(false);
}

void TME4600AOutPort::SimStart() {
  TIOPort::SimStart();
  for (auto& p : Pins) p->LastValue = -111.0L;  // never a pin's value: the first step writes
}

void TME4600AOutPort::MachEsJetzt() {
  if (!Loaded(kLib)) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    Extended v = p.GetValue();
    if (v == p.LastValue) continue;
    if (v > 10) v = 10.0L;
    if (v < -10) v = -10.0L;
    // The limited value goes back into the pin. With 12 V on it, LastValue becomes 10, and a pin
    // still at 12 would differ from that and be written again in every step.
    if (v != p.GetValue()) p.SetValue(v);
    uint16_t raw = 0;
    Call(kLib, dll::meilhaus::me4000AOVoltToDigit, double(v), &raw);
    Call(kLib, dll::meilhaus::me4000AOSingle, BaseAddress, int32_t(i), 0x30101, 0, 0, raw);
    p.LastValue = v;
  }
}

// ---- digital ports ----

TME4600DPort::TME4600DPort(char letter) {
  // The letter has to be set first, because SetDirection builds the port's name from it and
  // applies the direction to the pins made here.
  SelectPort(letter);
  SetDirection(0);
}

void TME4600DPort::SelectPort(char letter) {
  PortLetter = letter;
  ClearPins();
  for (int n = 0; n < 8; ++n)
    AddPin(std::string("Port ") + letter + " - Bit" + std::to_string(n),
           std::string(1, letter) + std::to_string(n), 0, 5.0L, false);
  SetIsInput(IsInput != 0);
}

// Both the record and the dialog change the direction through this method, which keeps Direction,
// the pins and the displayed name in agreement. Setting the field alone would leave the other two
// behind.
void TME4600DPort::SetDirection(int d) {
  Direction = d;
  SetIsInput(d == 0);
  Name = std::string("Port ") + PortLetter +
         (d == 0 ? ByLanguage(" (Eingang)", " (Input)",
                              " (Entr\xE9"
                              "e)")
                 : ByLanguage(" (Ausgang)", " (Output)", " (Sortie)"));
}

const TFieldTable<TME4600DPort>& TME4600DPort::Fields() {
  using F = TFieldOf<TME4600DPort>;
  static const TFieldTable<TME4600DPort> table{
      // 0 input, 1 output: any other number would drive the lines without configuring them.
      F::Integer("Direction", &TME4600DPort::Direction, &TME4600DPort::SetDirection).Check(0, 1),
  };
  return table;
}

void TME4600DPort::RecordFields(TRecordFields& f) {
  TIOPort::RecordFields(f);
  f.Fields(*this, Fields());
}

void TME4600DPort::SimStart() {
  if (!Loaded(kLib)) return;
  // The steps use this number, so it is set here before the first of them: port C becomes 2.
  // Without the library it stays unset, but then the steps return early too.
  PortNumber = PortLetter - 'A';
  if (Direction == 0 || Direction == 1)
    Call(kLib, dll::meilhaus::me4000DIOConfig, BaseAddress, PortNumber,
         Direction == 0 ? 0x40201 : 0x40202);
}

void TME4600DPort::MachEsJetzt() {
  if (!Loaded(kLib)) return;
  // The branch follows IsInput, while the start call follows Direction; SetDirection sets both
  // from the same number.
  if (IsInput) {
    SetPinsFromBits16(
        Word(Read(kLib, dll::meilhaus::me4000DIOGetByte, BaseAddress, PortNumber) & 0xFF));
    return;
  }
  int32_t v = GetPinBits16();
  if (v == LastWritten) return;  // kept across runs
  LastWritten = v;
  Call(kLib, dll::meilhaus::me4000DIOSetByte, BaseAddress, PortNumber, uint8_t(v));
}

// ---- the card ----

const TDeviceClass TME4600::Row{
    .Name = "TME4600",
    .TypeName = {"Meilhaus\rME-4600"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME4600-",
    .Label = {"ME-4600"},
    .DeviceName = {"Meilhaus ME-4600-Karte", "Meilhaus ME-4600 card",
                   "Carte d\xB4"
                   "extension Meilhaus ME-4600"},
    .Create = &ConstructDevice<TME4600>,
    .Library = TVendorLib::ME4000,
    .LibraryGuard = TLibraryGuard::ShowAnyway,
};

TME4600::TME4600() : TIOInterface(Row) {
  LoadLibrary();
  AIn = &AddPort<TME4600AInPort>();
  AOut = &AddPort<TME4600AOutPort>();
  // DPorts[i] gets the letter 'A' + i. The dialog's rows count on this, as they reach a port by
  // its index and show it by its letter.
  for (int i = 0; i < 4; ++i) DPorts[i] = &AddPort<TME4600DPort>(char('A' + i));
}

// The list has to be rebuilt here because the port's own method only changes its pins.
// DialogChanged calls that method directly and rebuilds once at its end.
void TME4600::SetChannelCount(int n) {
  AIn->SetChannelCount(n);
  RebuildPinList();
}

// The channel count and the directions change the pins: their rows follow while the dialog is
// open, and show only while the simulation is stopped.
const TFieldTable<TME4600>& TME4600::Fields() {
  using F = TFieldOf<TME4600>;
  // An index other than 1, such as -1 for no choice, becomes 0, so a port turns into an output
  // only when that is chosen.
  auto direction = [](const char* name, const char* caption, int port) {
    return F::DialogOnly(
               name, [port](const TME4600& d) { return d.DPorts[port]->Direction; },
               [port](TME4600& d, int v) { d.DPorts[port]->SetDirection(v == 1 ? 1 : 0); })
        .ComboRow(caption, {"Eingang", "Ausgang"}, 130)
        .Verbatim();
  };
  static const TFieldTable<TME4600> table{
      CardField<TME4600>(),
      F::DialogOnly(
          "Channels", [](const TME4600& d) { return int(d.AIn->Pins.size()); },
          &TME4600::SetChannelCount)
          .Clamp(1, 32)
          .SpinRow("Kan\xE4le", 1, 32, 50),
      direction("DirectionA", "Port A", 0),
      direction("DirectionB", "Port B", 1),
      direction("DirectionC", "Port C", 2),
      direction("DirectionD", "Port D", 3),
  };
  return table;
}

void TME4600::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Card");
  if (!RuntimeMode && !StandaloneMode) {
    TPropSheet& s = KonfigSheet();
    s.AddCaptionProp(Translate("A/D"));
    AddKonfigRow(Fields(), "Channels").OnChange = [this](TProp&) { DialogChanged(); };
    s.AddCaptionProp(Translate("Richtung"));
    for (const char* row : {"DirectionA", "DirectionB", "DirectionC", "DirectionD"})
      AddKonfigRow(Fields(), row).OnChange = [this](TProp&) { DialogChanged(); };
  }
  DialogChanged();
  TPinEdit& e = PinPortDlg().PinEdit;
  // The handlers capture this block, so they are set again each time the dialog is built. A pin
  // without RangeEditable opens no channel dialog.
  e.OnConfigurePin = [this](TPinEdit& ed) {
    if (ed.CurrentPin && ed.CurrentPin->RangeEditable) ConfigureChannelDialog(*ed.CurrentPin);
  };
  e.OnPinSelect = [this](TPinEdit& ed) { ShowChannelSettings(ed); };
}

// Rows are found by their captions: the spin row by its translated text, the port rows by the
// plain one, in line with their Verbatim mark. In run mode these rows do not exist, the casts give
// null and the ports keep their state. The editor and the list are refreshed last, when the pins
// have their final number and direction.
void TME4600::DialogChanged() {
  if (!KonfigDialog) return;
  TPropSheet& s = KonfigSheet();
  if (auto* box = dynamic_cast<TSpinProp*>(s.Find(Translate("Kan\xE4le"))))
    AIn->SetChannelCount(box->Value());
  for (int i = 0; i < 4; ++i)
    if (auto* c = dynamic_cast<TComboProp*>(s.Find(std::string("Port ") + char('A' + i))))
      if (c->ItemIndex() >= 0) DPorts[i]->SetDirection(c->ItemIndex());
  SetPinEditorPorts();
  RebuildPinList();
}

void TME4600::SimStart() {
  TIOInterface::SimStart();
  LoadLibraryOrWarn("ME4600");
}

namespace {
// The settings of one analogue input, edited by its channel dialog.
const TFieldTable<TPin>& ChannelFields() {
  using F = TFieldOf<TPin>;
  static const TFieldTable<TPin> table{
      F::DialogOnly(
          "Range", [](const TPin& p) { return int(p.Settings[kRangeIndex]); },
          [](TPin& p, int v) { p.Settings[kRangeIndex] = v; })
          .ComboRow(
              "Bereich",
              [] {
                return std::vector<std::string>{"2,5 V", "10 V"};
              },
              120),
      F::DialogOnly(
          "Polarity", [](const TPin& p) { return int(p.Options[kPolarityOption]); },
          [](TPin& p, int v) { p.Options[kPolarityOption] = uint8_t(v); })
          .ComboRow("Polarit\xE4t", {"Unipolar", "Bipolar"}, 120),
      F::DialogOnly(
          "Mode", [](const TPin& p) { return int(p.Options[kModeOption]); },
          [](TPin& p, int v) { p.Options[kModeOption] = uint8_t(v); })
          .ComboRow(
              "Modus",
              [] {
                return std::vector<std::string>{"Single-ended", "Differential"};
              },
              120),
  };
  return table;
}
}  // namespace

// Commit runs only when the dialog ends with OK; any other way out skips it. The library codes are
// not touched here, as SimStart derives them from the settings.
int TME4600::ConfigureChannelDialog(TPin& pin) {
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->SetPinButtonVisible(false);
  TFieldRows<TPin> rows(pin, ChannelFields());
  for (const char* row : {"Range", "Polarity", "Mode"}) rows.Add(dlg->Sheet(), row);
  int result = dlg->ShowModal();
  if (result == mrOk) rows.Commit();
  return result;
}

// Range 1, polarity 1 and mode 0 give "10 Volt, bipolar, single-ended". The numbers have the same
// meaning as in RangeCode and ModeCode, so a change there has to be repeated here.
std::string TME4600::ChannelSettingsText(const TPin& p) {
  std::string t = p.Settings[kRangeIndex] == 1 ? "10 Volt, " : "2.5 Volt, ";
  t += p.Options[kPolarityOption] == 1 ? "bipolar, " : "unipolar, ";
  t += p.Options[kModeOption] == 1 ? "differential" : "single-ended";
  return t;
}

// For a pin without an editable range the label is left as it is.
void TME4600::ShowChannelSettings(TPinEdit& e) {
  if (e.CurrentPin && e.CurrentPin->RangeEditable)
    e.RangeLabel = ChannelSettingsText(*e.CurrentPin);
}
