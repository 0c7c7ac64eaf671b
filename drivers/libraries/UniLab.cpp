/*
 * Drives digital, counter and analog board functions through one shared library, with thin typed
 * wrappers at the bottom and ports and a device on top. At start the device hands its board number
 * to the ports, has the board configured and only then starts them; each step then lets the ports
 * move pin levels to or from the board. Ports remember what they last wrote, so unchanged outputs
 * usually cost no library call, and starting resets that memory. The field tables supply the
 * dialog rows that edit pins, port directions and the board number.
 */
#include "drivers/libraries/UniLab.h"

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace unilab {
namespace cb = dll::cbw;

TVendorLibrary& Library() { return VendorLibrary(TVendorLib::Cbw32); }
bool Loaded() { return Library().LibraryLoaded(); }

void SetConfig(Word board, int value) { Library().Call(cb::cbSetConfig, 2, board, 0, 7, value); }
void DConfigPort(Word board, int port, int direction) {
  Library().Call(cb::cbDConfigPort, board, port, direction);
}
void DConfigBit(Word board, int bit, int direction) {
  Library().Call(cb::cbDConfigBit, board, 1, bit, direction);
}
Word DIn(Word board, int port) {
  // Preset because the call does nothing when the library or the entry point is missing; the
  // caller then gets 0. The other reading wrappers here do the same.
  uint16_t w = 0;
  Library().Call(cb::cbDIn, board, port, &w);
  return w;
}
void DOut(Word board, int port, Word value) { Library().Call(cb::cbDOut, board, port, value); }
Word DBitIn(Word board, int bit) {
  uint16_t w = 0;
  Library().Call(cb::cbDBitIn, board, 1, bit, &w);
  return w;
}
void DBitOut(Word board, int bit, Word level) {
  Library().Call(cb::cbDBitOut, board, 1, bit, level);
}
Word AIn(Word board, int channel, int range) {
  uint16_t w = 0;
  Library().Call(cb::cbAIn, board, channel, range, &w);
  return w;
}
float ToEngUnits(Word board, int range, Word count) {
  float v = 0;
  Library().Call(cb::cbToEngUnits, board, range, count, &v);
  return v;
}
Word FromEngUnits(Word board, int range, float value) {
  uint16_t w = 0;
  Library().Call(cb::cbFromEngUnits, board, range, value, &w);
  return w;
}
void AOut(Word board, int channel, int range, Word count) {
  Library().Call(cb::cbAOut, board, channel, range, count);
}
float VIn(Word board, int channel) {
  float v = 0;
  Library().Call(cb::cbVIn, board, channel, 0, &v, 0);
  return v;
}
float TIn(Word board, int channel, int scale, int options) {
  float v = 0;
  Library().Call(cb::cbTIn, board, channel, scale, &v, options);
  return v;
}
void CLoad32(Word board) { Library().Call(cb::cbCLoad32, board, 1, 0); }
uint32_t CIn32(Word board) {
  uint32_t c = 0;
  Library().Call(cb::cbCIn32, board, 1, &c);
  return c;
}

// The row's position is what a pin stores in Settings[1]; the second number is separate from it:
// "+/- 5 V" is row 1 but carries 0. Reordering rows changes the meaning of stored settings.
const TULRange kRanges1608[4] = {
    {"+/- 10 V", 1, -10, 10}, {"+/- 5 V", 0, -5, 5}, {"+/- 2 V", 14, -2, 2}, {"+/- 1 V", 4, -1, 1}};
const TULRange kRangesDiff[8] = {{"+/- 20.0 V", 15, -20, 20},      {"+/- 10.0 V", 1, -10, 10},
                                 {"+/- 5.00 V", 0, -5, 5},         {"+/- 4.00 V", 16, -4, 4},
                                 {"+/- 2.50 V", 2, -2.5L, 2.5L},   {"+/- 2.00 V", 14, -2, 2},
                                 {"+/- 1.25 V", 3, -1.25L, 1.25L}, {"+/- 1.00 V", 4, -1, 1}};
const TULRange kRanges31xx[3] = {
    {"0...10V", 100, 0, 10}, {"+/- 10V", 1, -10, 10}, {"0...20 mA", 204, 0, 20}};

}  // namespace unilab

using namespace unilab;

namespace {
// The returned function keeps a reference to the table and reads it when called, so the table must
// outlive it; the namespace-level tables here do.
template <size_t N>
std::function<std::vector<std::string>()> Texts(const TULRange (&table)[N]) {
  return [&table] {
    std::vector<std::string> out;
    for (const TULRange& r : table) out.emplace_back(r.Text);
    return out;
  };
}
// Copies the limits of the chosen row to the pin, and leaves them alone when RangeAt finds no row
// for the index.
template <size_t N>
void SetRangeFrom(TPin& pin, const TULRange (&table)[N], int index) {
  if (const TULRange* r = RangeAt(table, index)) {
    pin.RangeMin = r->Min;
    pin.RangeMax = r->Max;
  }
}
}  // namespace

// Rows are picked by name, and several share one slot: both input ranges and the unit use
// Settings[1], the filter and the output range use Settings[2]. Rows sharing a slot exclude each
// other on one pin, since the later commit would overwrite the earlier.
const TFieldTable<TPin>& UniLabPinFields() {
  using F = TFieldOf<TPin>;
  auto direction = [](const char* name, int width) {
    return F::DialogOnly(
               name, [](const TPin& p) { return p.IsOutput ? 1 : 0; },
               [](TPin& p, int v) { p.IsOutput = v ? 1 : 0; })
        .ComboRow("Richtung", {"Eingang", "Ausgang"}, width);
  };
  auto settings = [](size_t i) { return [i](const TPin& p) { return (int)p.Settings[i]; }; };
  static const TFieldTable<TPin> table{
      direction("Direction120", 120),
      direction("Direction150", 150),
      F::DialogOnly("Range1608", settings(1),
                    [](TPin& p, int v) {
                      // The index and the limits must change together: row 2 of this table stores
                      // 2 and sets the pin to -2..2 V.
                      p.Settings[1] = v;
                      SetRangeFrom(p, kRanges1608, v);
                    })
          .ComboRow("Bereich", Texts(kRanges1608), 100),
      F::DialogOnly("RangeDiff", settings(1),
                    [](TPin& p, int v) {
                      p.Settings[1] = v;
                      SetRangeFrom(p, kRangesDiff, v);
                    })
          .ComboRow("Bereich", Texts(kRangesDiff), 100),
      F::DialogOnly("Unit", settings(1), [](TPin& p, int v) { p.Settings[1] = v; })
          .ComboRow(
              "Einheit",
              [] {
                return std::vector<std::string>{"Celsius", "Fahrenheit", "Kelvin"};
              },
              120),
      F::DialogOnly(
          "Filter", [](const TPin& p) { return p.Settings[2] == 1024; },
          [](TPin& p, bool v) { p.Settings[2] = v ? 1024 : 0; })
          .CheckRow("Filter"),
      F::DialogOnly(
          "OutputRange", [](const TPin& p) { return (int)p.Settings[2]; },
          [](TPin& p, int v) { p.Settings[2] = v; })
          .ComboRow("Bereich", Texts(kRanges31xx), 120)
          .Suffix(" ( InstaCal )"),
  };
  return table;
}

// ---- byte port ----

TULBytePort::TULBytePort(int portNumber, char letter) : PortNumber(portNumber) {
  Name = std::string("Digital Port ") + letter;
  for (int n = 0; n < 8; ++n)
    AddPin(std::string("Digital ") + letter + std::to_string(n),
           std::string(1, letter) + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

// Sends the direction as it stands now; a later change of IsInput reaches the board only with
// another call.
void TULBytePort::ConfigurePort() {
  if (Loaded()) DConfigPort(BaseAddress, PortNumber, IsInput ? kInput : kOutput);
}

// Makes the first output step write even if the pins have not moved: a remembered 0x0005 becomes
// 0xFFFA, which no longer equals the pins' 0x0005.
void TULBytePort::SimStart() {
  LastWritten = Word(~LastWritten);
  TIOPort::SimStart();
}

// An input is read on every step without a pause; an output is written, and paused after, only
// when its bits differ from the last ones written.
void TULBytePort::MachEsJetzt() {
  if (!Loaded()) return;
  if (IsInput) {
    SetPinsFromBits16(DIn(BaseAddress, PortNumber));
    return;
  }
  Word v = GetPinBits16();
  if (v == LastWritten) return;
  LastWritten = v;
  DOut(BaseAddress, PortNumber, v);
  Delay(kPauseMs);
}

// ---- nibble port ----

TULNibblePort::TULNibblePort() {
  Name = "Digital Port C";
  for (int n = 0; n < 8; ++n)
    AddPin("Digital C" + std::to_string(n), "C" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

// The port has a single direction but sits on two library ports, so both halves must get the same
// setting.
void TULNibblePort::ConfigurePort() {
  if (!Loaded()) return;
  int d = IsInput ? kInput : kOutput;
  DConfigPort(BaseAddress, 12, d);
  DConfigPort(BaseAddress, 13, d);
}

void TULNibblePort::SimStart() {
  LastHigh = Word(~LastHigh);
  LastLow = Word(~LastLow);
  TIOPort::SimStart();
}

// Library port 13 carries pins C4 to C7 and port 12 carries C0 to C3: reading 0xA and 0x5 gives
// 0xA5. Each half is compared by itself when writing, so going from 0x35 to 0x36 writes only port
// 12, with one pause.
void TULNibblePort::MachEsJetzt() {
  if (!Loaded()) return;
  if (IsInput) {
    Word hi = DIn(BaseAddress, 13);
    Word lo = DIn(BaseAddress, 12);
    SetPinsFromBits16(Word(((hi << 4) & 0xF0) | (lo & 0x0F)));
    return;
  }
  Word v = GetPinBits16();
  Word hi = (v >> 4) & 0x0F, lo = v & 0x0F;
  if (hi != LastHigh) {
    LastHigh = hi;
    DOut(BaseAddress, 13, hi);
    Delay(kPauseMs);
  }
  if (lo != LastLow) {
    LastLow = lo;
    DOut(BaseAddress, 12, lo);
    Delay(kPauseMs);
  }
}

// ---- bitwise port ----

TULBitPort::TULBitPort(const std::string& name, const std::string& longPrefix,
                       const std::string& shortPrefix, bool everyStep)
    : EveryStep(everyStep) {
  Name = name;
  // The pin's position is its bit number in the library calls, so Pins[3] must stay bit 3.
  for (int n = 0; n < 8; ++n) {
    TPin& p =
        AddPin(longPrefix + std::to_string(n), shortPrefix + std::to_string(n), 0, 5.0L, true);
    p.Options[2] = DirectionPin;
  }
  // Sets only the port as a whole; configuration and steps go by the IsOutput of the single pin,
  // so inputs and outputs can be mixed.
  SetIsInput(true);
}

void TULBitPort::SetConfig() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i)
    DConfigBit(BaseAddress, int(i), Pins[i]->IsOutput ? kOutput : kInput);
}

void TULBitPort::SimStart() {
  for (auto& p : Pins) p->LastState = 2;  // neither level: the first step writes every output
  TIOPort::SimStart();
}

// With EveryStep, outputs are written whether changed or not and a pause follows each bit, eight
// per step for eight pins. Without it, only changed outputs are written and one pause ends the
// step.
void TULBitPort::MachEsJetzt() {
  if (!Loaded()) return;
  for (size_t i = 0; i < Pins.size(); ++i) {
    TPin& p = *Pins[i];
    if (!p.IsOutput) {
      p.SetBool(DBitIn(BaseAddress, int(i)) != 0);
    } else if (EveryStep) {
      DBitOut(BaseAddress, int(i), p.GetBool() ? 1 : 0);
    } else {
      uint8_t level = p.GetBool() ? 1 : 0;
      if (level != p.LastState) {
        p.LastState = level;
        DBitOut(BaseAddress, int(i), level);
      }
    }
    if (EveryStep) Delay(kPauseMs);
  }
  if (!EveryStep) Delay(kPauseMs);
}

// ---- counter ----

TULCounterResetPort::TULCounterResetPort() {
  Name = ByLanguage("Steuerung", "Control", "Commande");
  AddPin("Reset counter", "/RES", 0, 5.0L, false);
  SetIsInput(false);
}

void TULCounterResetPort::SimStart() {
  TIOPort::SimStart();
  // Starts as if the pin were already low, so a pin that is low at the start does not reset the
  // counter; it must go high first.
  ResetLow = 1;
}

// Acts on the falling edge through 2.5 V, not on the level: 5, 0, 0, 5 V over four steps resets
// once, at the second. The rising edge is only remembered, which arms the next reset.
void TULCounterResetPort::MachEsJetzt() {
  if (!Loaded() || Pins.empty()) return;
  uint8_t low = Pins[0]->GetValue() < 2.5L ? 1 : 0;
  if (low == ResetLow) return;
  ResetLow = low;
  if (low) {
    CLoad32(BaseAddress);
    Delay(kPauseMs);
  }
}

TULCounterPort::TULCounterPort() {
  Name = ByLanguage("Z\xE4hler", "Counter", "Compteur");
  AddPin(ByLanguage("Z\xE4hlerstand", "Count", "Compteur"), "CNT", 0, 0, false);
  SetIsInput(true);
}

void TULCounterPort::MachEsJetzt() {
  if (!Loaded() || Pins.empty()) return;
  // The whole 32-bit count becomes the pin's value as a number, not as a logic level.
  Pins[0]->SetValue(Extended(CIn32(BaseAddress)));
  Delay(kPauseMs);
}

// ---- the device ----

TUniLabDevice::TUniLabDevice(const TDeviceClass& row) : TIOInterface(row) {
  Library().Load();  // placing the block or reading a project loads the library when it can
}

const TFieldTable<TUniLabDevice>& TUniLabDevice::Fields() {
  using F = TFieldOf<TUniLabDevice>;
  // The port directions live in the port records; these rows only edit them.
  auto direction = [](const char* caption, char letter) {
    return F::DialogOnly(
               caption,
               [letter](const TUniLabDevice& d) {
                 // DirectionPort is not const, hence the cast; nothing is changed here. A device
                 // without that port shows as input, and the setter ignores it.
                 TIOPort* p = const_cast<TUniLabDevice&>(d).DirectionPort(letter);
                 return p && !p->IsInput ? 1 : 0;
               },
               [letter](TUniLabDevice& d, int v) {
                 if (TIOPort* p = d.DirectionPort(letter)) p->SetIsInput(v == 0);
               })
        .ComboRow(caption, {"Eingang", "Ausgang"}, 120)
        .Verbatim();
  };
  static const TFieldTable<TUniLabDevice> table{
      F::DialogOnly(
          "Board", [](const TUniLabDevice& d) { return (int)d.BaseAddress; },
          [](TUniLabDevice& d, int v) { d.SetAddress(Word(v)); })
          .ComboRow(
              "Ger\xE4t", [] { return BoardNames(); }, 100)
          .Suffix(" (InstaCal Bd#)"),
      direction("Port A", 'A'),
      direction("Port B", 'B'),
      direction("Port C", 'C'),
  };
  return table;
}

void TUniLabDevice::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Board");
  // The handler keeps this device's pointer, so it must not be called after the device is gone.
  // The pin is shown again afterwards because its dialog may have changed what the editor
  // displays.
  PinPortDlg().PinEdit.OnConfigurePin = [this](TPinEdit& e) {
    if (!e.CurrentPin) return;
    ConfigurePin(*e.CurrentPin);
    e.ShowPin(e.CurrentPin);
  };
}

void TUniLabDevice::AddDirectionRows(const char* letters) {
  if (RuntimeMode || StandaloneMode) return;  // they change the pin layout
  KonfigSheet().AddCaptionProp(Translate("Digital"));
  // Each letter must have a row in Fields(), which has A, B and C: "AB" adds "Port A" and "Port
  // B".
  for (const char* l = letters; *l; ++l) AddKonfigRow(Fields(), std::string("Port ") + *l);
}

// The caller's fill chooses the rows, which must live until the modal dialog closes. Edits are
// committed only on OK and with commit set; otherwise the caller has just the result to go by.
int TUniLabDevice::RunPinDialog(TPin& pin,
                                const std::function<void(TPropSheet&, TFieldRows<TPin>&)>& fill,
                                bool commit) {
  std::unique_ptr<TPropDialog> dlg = NewPropDialog();
  dlg->SetHelpContext(0);
  dlg->SetCaption(pin.Name);
  dlg->SetPinButtonVisible(false);
  TFieldRows<TPin> rows(pin, UniLabPinFields());
  fill(dlg->Sheet(), rows);
  int result = dlg->ShowModal();
  if (result == mrOk && commit) rows.Commit();
  return result;
}

void TUniLabDevice::setKonfigData() {
  TIOInterface::setKonfigData();  // the board and the direction rows
  ApplyBoardConfig();
}

void TUniLabDevice::SimStart() {
  // Comes first because the ports address the board through their own BaseAddress, which
  // configuring and stepping both use.
  PropagateBaseAddress();
  ApplyBoardConfig();
  TIOInterface::SimStart();
  LoadLibraryOrWarn();  // a missing library is announced once per start
}

// One busy port holds back the step of the whole device. An empty StepOrder runs the ports in
// their stored order; otherwise {1, 0} runs the second before the first, ports not listed are left
// out and indexes outside the list are skipped.
void TUniLabDevice::MachEsJetzt() {
  for (auto& p : Ports)
    if (p->Busy) return;
  if (StepOrder.empty()) {
    for (auto& p : Ports) p->MachEsJetzt();
    return;
  }
  for (int i : StepOrder)
    if (size_t(i) < Ports.size()) Ports[size_t(i)]->MachEsJetzt();
}

void TUniLabDevice::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TUniLabDevice::ReadIni(TIniFile& ini, const std::string& section) {
  // The board number is stored as hexadecimal text, and a missing key gives board 0. Only the
  // device's own address is set here; the ports receive it at the next start.
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
}
