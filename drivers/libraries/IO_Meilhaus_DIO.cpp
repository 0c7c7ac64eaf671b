/*
 * Runs one digital port of a card: a step either reads the card's lines into the pins or writes
 * the pins' bits to the card when they differ from the last word written. The card block owns a
 * single port object and passes the dialog's choices to it. Choosing a letter rebuilds the pins,
 * and each step turns the letter into the library's port number. Two of the port types send their
 * direction to the card at start, while the third switches its outputs on and off through an extra
 * enable pin.
 */
#include "drivers/libraries/IO_Meilhaus_DIO.h"

#include <algorithm>

#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace meilhaus;

namespace {
constexpr int kNumbers1000[] = {0, 1, 2, 3};
// The numbers jump from 2 to 8, so port D is 8 and port F is 10. Each array needs one number per
// letter of its kind, since PortNumber uses the same index for both.
constexpr int kNumbers1400[] = {0, 1, 2, 8, 9, 10};
constexpr int kNumbers8100[] = {0, 1};
// A port keeps a reference to its kind and not a copy, so the kinds have to live as long as the
// ports do.
const TMeilhausDIOPort::TKind kKind1000{TVendorLib::ME1000, "ME-1000 Port ", "ABCD", kNumbers1000,
                                        32};
const TMeilhausDIOPort::TKind kKind1400{TVendorLib::ME1400, "ME-1400 Port ", "ABCDEF", kNumbers1400,
                                        8};
const TMeilhausDIOPort::TKind kKind8100{TVendorLib::ME8100, "ME-8100 Port ", "AB", kNumbers8100,
                                        16};

}  // namespace

// ---- the port ----

// A new port reads: placing a block drives no line of the card.
TMeilhausDIOPort::TMeilhausDIOPort(const TKind& kind) : kind_(kind) { IsInput = 1; }

// Looks for the letter up to the closing zero and takes the number at the same index: "E" is index
// 4 on the six-port card and gives 9, while a four-port card has no "E" and gives -1. The callers
// test for a negative result before they call the library.
int TMeilhausDIOPort::PortNumber() const {
  for (int i = 0; kind_.Letters[i]; ++i)
    if (kind_.Letters[i] == PortLetter) return kind_.Numbers[i];
  return -1;
}

// The data pins go in before the extra ones, which puts bit n at index n and the ME-8100's "OE"
// directly behind them; its step depends on that place. The closing SetIsInput applies the present
// direction again, now that the pins are new.
void TMeilhausDIOPort::SelectPort(char letter) {
  PortLetter = letter;
  ClearPins();
  for (int n = 0; n < kind_.DataPins; ++n)
    AddPin(std::string("Port ") + letter + " Bit " + std::to_string(n),
           std::string(1, letter) + std::to_string(n), 0, 5.0L, false);
  AddExtraPins();
  Name = kind_.PortName + std::string(1, letter);
  SetIsInput(IsInput != 0);
}

// The letter is stored as a one-character string; an empty one reads as "A".
const TFieldTable<TMeilhausDIOPort>& TMeilhausDIOPort::Fields() {
  using F = TFieldOf<TMeilhausDIOPort>;
  static const TFieldTable<TMeilhausDIOPort> table{
      F::String(
          "PortLetter", [](const TMeilhausDIOPort& p) { return std::string(1, p.PortLetter); },
          [](TMeilhausDIOPort& p, const std::string& s) { p.PortLetter = s.empty() ? 'A' : s[0]; }),
  };
  return table;
}

void TMeilhausDIOPort::RecordFields(TRecordFields& f) {
  TIOPort::RecordFields(f);
  f.Fields(*this, Fields());
}

TME1000DIOPort::TME1000DIOPort() : TMeilhausDIOPort(kKind1000) {}

void TME1000DIOPort::SimStart() {
  if (!Loaded(kind_.Lib)) return;
  TIOPort::SimStart();
  // The library counts 0 as input and 1 as output, the reverse of IsInput.
  if (int n = PortNumber(); n >= 0)
    Call(kind_.Lib, dll::meilhaus::me1000DIOSetPortDirection, BaseAddress, n, IsInput ? 0 : 1);
}

void TME1000DIOPort::MachEsJetzt() {
  int n = PortNumber();
  if (!Loaded(kind_.Lib) || n < 0) return;
  if (IsInput) {
    SetPinsFromBits32(Read(kind_.Lib, dll::meilhaus::me1000DIGetLong, BaseAddress, n));
    return;
  }
  int32_t v = GetPinBits32();
  if (v == LastWritten) return;  // kept across runs: an unchanged port is not written again
  Call(kind_.Lib, dll::meilhaus::me1000DOSetLong, BaseAddress, n, v);
  LastWritten = v;
}

TME1400DIOPort::TME1400DIOPort() : TMeilhausDIOPort(kKind1400) {}

void TME1400DIOPort::SimStart() {
  if (!Loaded(kind_.Lib)) return;
  if (int n = PortNumber(); n >= 0)
    Call(kind_.Lib, dll::meilhaus::me1400DIOSetPortDirection, BaseAddress, n, IsInput ? 0 : 1);
  TIOPort::SimStart();
  // Eight pins give 0 to 255, so -1 matches no pattern and the first output step of a run writes
  // even when all pins are low.
  LastWritten = -1;
}

void TME1400DIOPort::MachEsJetzt() {
  int n = PortNumber();
  if (!Loaded(kind_.Lib) || n < 0) return;
  if (IsInput) {
    // Only the low byte belongs to the port; the mask keeps higher bits of the result off the
    // pins, so 0x1A5 arrives as 0xA5.
    SetPinsFromBits16(Word(Read(kind_.Lib, dll::meilhaus::me1400DIGetByte, BaseAddress, n) & 0xFF));
    return;
  }
  int32_t v = GetPinBits16();
  if (v == LastWritten) return;
  Call(kind_.Lib, dll::meilhaus::me1400DOSetByte, BaseAddress, n, uint8_t(v));
  LastWritten = v;
}

TME8100DIOPort::TME8100DIOPort() : TMeilhausDIOPort(kKind8100) {}

// Only an output port gets this pin, so a change of direction needs another SelectPort to create
// or drop it.
void TME8100DIOPort::AddExtraPins() {
  if (!IsInput) AddPin("Output enable", "OE", 0, 5.0L, false);
}

const TFieldTable<TME8100DIOPort>& TME8100DIOPort::Fields() {
  using F = TFieldOf<TME8100DIOPort>;
  static const TFieldTable<TME8100DIOPort> table{
      F::Integer("SinkSource", &TME8100DIOPort::SinkSource).Clamp(0, 1),
  };
  return table;
}

void TME8100DIOPort::RecordFields(TRecordFields& f) {
  TMeilhausDIOPort::RecordFields(f);
  f.Fields(*this, Fields());
}

void TME8100DIOPort::SimStart() {
  if (!Loaded(kind_.Lib)) return;
  TIOPort::SimStart();
  LastWritten = -1;
  if (int n = PortNumber(); n >= 0 && !IsInput)
    Call(kind_.Lib, dll::meilhaus::me8100SetSinkSourceMode, BaseAddress, n, SinkSource);
}

// While OE is low, changed words are still written, so the card already holds the current one when
// OE rises. LastOE limits the tristate calls to one per edge instead of one per step.
void TME8100DIOPort::MachEsJetzt() {
  int n = PortNumber();
  if (!Loaded(kind_.Lib) || n < 0) return;
  if (IsInput) {
    int32_t v = Read(kind_.Lib, dll::meilhaus::me8100DIGetWord, BaseAddress, n);
    // A negative result cannot be a 16-bit word, so the pins keep the levels of the step before.
    if (v >= 0) SetPinsFromBits16(Word(v));
    return;
  }
  // OE sits at index 16, so 17 pins are needed. A port whose pins were built for input has 16 and
  // leaves here.
  if (Pins.size() <= size_t(kind_.DataPins)) return;
  // Released before a new word when OE falls, driven only after the word when it rises.
  uint8_t oe = Pins[size_t(kind_.DataPins)]->GetBool() ? 1 : 0;
  if (!oe && oe != LastOE) {
    LastOE = 0;
    Call(kind_.Lib, dll::meilhaus::me8100DIOSetTristateON, BaseAddress, n);
  }
  int32_t v = GetPinBits16();  // the data pins: OE is bit 16, beyond the word
  if (v != LastWritten) {
    Call(kind_.Lib, dll::meilhaus::me8100DOSetWord, BaseAddress, n, uint16_t(v));
    LastWritten = v;
  }
  if (oe && oe != LastOE) {
    LastOE = 1;
    Call(kind_.Lib, dll::meilhaus::me8100DIOSetTristateOFF, BaseAddress, n);
  }
}

// ---- the card ----

namespace {
// A position in this list becomes a letter again by adding it to 'A', so the letters must run from
// A without gaps: item 3 is port D.
std::vector<std::string> PortItems(const char* letters) {
  std::vector<std::string> out;
  for (const char* l = letters; *l; ++l) out.push_back(std::string("Port ") + *l);
  return out;
}
}  // namespace

TMeilhausDIOCard::TMeilhausDIOCard(const TDeviceClass& row, std::unique_ptr<TMeilhausDIOPort> port)
    : TIOInterface(row) {
  LoadLibrary();  // placing the block loads the library when it can
  // Ports owns the object and port_ only points to it. The pointer has to be taken before the
  // move, which leaves the parameter empty.
  port_ = port.get();
  Ports.push_back(std::move(port));
  // Called from here, when the port is fully constructed, SelectPort reaches the derived
  // AddExtraPins. In the constructor of the port's base class it would run the empty one.
  port_->SelectPort('A');
}

// The port and direction rows change the pins; OK sets the letter and the direction, and the
// port then takes its pins anew (the ME-8100's "OE" follows the direction).
TFieldTable<TMeilhausDIOCard> TMeilhausDIOCard::MakeFields(const char* letters) {
  using F = TFieldOf<TMeilhausDIOCard>;
  using T = TMeilhausDIOCard;
  return {
      CardField<T>(),
      F::DialogOnly(
          "Port", [](const T& d) { return d.port_->PortLetter - 'A'; },
          [](T& d, int v) { d.port_->PortLetter = char('A' + v); })
          .ComboRow(
              "Port", [letters] { return PortItems(letters); }, 130)
          .Verbatim(),
      F::DialogOnly(
          "Direction", [](const T& d) { return d.port_->IsInput ? 0 : 1; },
          [](T& d, int v) { d.port_->SetIsInput(v == 0); })
          .ComboRow("Richtung", {"Eingang", "Ausgang"}, 130),
  };
}

// One table per card: the port list is the card's own.
const TFieldTable<TMeilhausDIOCard>& TMeilhausDIOCard::KonfigFields() const {
  static const TFieldTable<TMeilhausDIOCard> me1000 = MakeFields(kKind1000.Letters),
                                             me1400 = MakeFields(kKind1400.Letters),
                                             me8100 = MakeFields(kKind8100.Letters);
  const char* letters = port_->Letters();
  // Compares addresses, not text. This works because Letters() returns the very pointer stored in
  // the kind; two kinds with equal letters might not be told apart.
  return letters == kKind1400.Letters ? me1400 : letters == kKind8100.Letters ? me8100 : me1000;
}

void TMeilhausDIOCard::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddKonfigRow(KonfigFields(), "Card");
  // Cleared before the early return, so that a dialog opened in run mode does not keep a pointer
  // to a row of an earlier dialog.
  directionRow_ = nullptr;
  if (RuntimeMode || StandaloneMode) return;  // port and direction change the pin layout
  const int letter = port_->PortLetter - 'A';
  TProp& portRow = AddKonfigRow(KonfigFields(), "Port");
  portRow.OnChange = [this](TProp& p) {
    PortComboChanged(static_cast<TComboProp&>(p).ItemIndex());
  };
  directionRow_ = &static_cast<TComboProp&>(AddKonfigRow(KonfigFields(), "Direction"));
  // Comes after directionRow_ is set, because the ME-8100's override of PortComboChanged goes on
  // to read that row.
  PortComboChanged(letter);
}

// A negative index means that no entry is chosen and leaves the port alone; index 2 selects port
// C. The pins are rebuilt first, as the list and the editor are refreshed from them.
void TMeilhausDIOCard::PortComboChanged(int index) {
  if (index < 0) return;
  port_->SelectPort(char('A' + index));
  RebuildPinList();
  SetPinEditorPorts();  // the pin editor shows the new names at once
}

void TMeilhausDIOCard::setKonfigData() {
  TIOInterface::setKonfigData();
  // A letter before "A" (no entry chosen, a damaged record) selects port A.
  port_->SelectPort(std::max(port_->PortLetter, 'A'));
  directionRow_ = nullptr;
}

void TMeilhausDIOCard::SimStart() {
  TIOInterface::SimStart();
  LoadLibraryOrWarn();
}

// ---- the three cards ----

const TDeviceClass TME1000::Row{
    .Name = "TME1000",
    .TypeName = {"Meilhaus\rME-1000 Port"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME1000-",
    .Label = {"ME-1000"},
    .DeviceName = {"Meilhaus ME-1000 Port"},
    .Create = &ConstructDevice<TME1000>,
    .Library = TVendorLib::ME1000,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TME1400::Row{
    .Name = "TME1400",
    .TypeName = {"Meilhaus\rME-1400 Port"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME1400-",
    .Label = {"ME-1400"},
    .DeviceName = {"Meilhaus ME-1400 Port"},
    .Create = &ConstructDevice<TME1400>,
    .Library = TVendorLib::ME1400,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TME8100::Row{
    .Name = "TME8100",
    .TypeName = {"Meilhaus\rME-8100 Port"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME8100-",
    .Label = {"ME-8100"},
    .DeviceName = {"Meilhaus ME-8100 Port"},
    .Create = &ConstructDevice<TME8100>,
    .Library = TVendorLib::ME8100,
    .LibraryGuard = TLibraryGuard::Cancel,
};

TME1000::TME1000() : TMeilhausDIOCard(Row, std::make_unique<TME1000DIOPort>()) {}

void TME1000::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  ini.WriteString(section, "Device", HexWord(BaseAddress));
}

void TME1000::ReadIni(TIniFile& ini, const std::string& section) {
  // The address is hexadecimal text, and a missing entry counts as 0. It must then be passed on,
  // because the port makes its library calls with its own BaseAddress.
  BaseAddress = HexToWord(ini.ReadString(section, "Device", "0000"));
  PropagateBaseAddress();
}

TME1400::TME1400() : TMeilhausDIOCard(Row, std::make_unique<TME1400DIOPort>()) {}

TME8100::TME8100() : TMeilhausDIOCard(Row, std::make_unique<TME8100DIOPort>()) {}

const TFieldTable<TME8100>& TME8100::Fields() {
  using F = TFieldOf<TME8100>;
  // The cast holds because the constructor gives this block a TME8100DIOPort and port_ is not set
  // to another port later.
  auto port = [](const TME8100& d) -> TME8100DIOPort& {
    return static_cast<TME8100DIOPort&>(*d.port_);
  };
  static const TFieldTable<TME8100> table{
      F::DialogOnly(
          "Mode", [port](const TME8100& d) { return port(d).SinkSource; },
          [port](TME8100& d, int v) { port(d).SinkSource = v; })
          .ComboRow(
              "Modus",
              [] {
                return std::vector<std::string>{"Sink", "Source"};
              },
              130),
  };
  return table;
}

// The mode row is cleared first because the base method already reaches DialogChanged, which would
// otherwise use a pointer from an earlier dialog. The last call, made with the rows in place,
// decides whether the new mode row shows.
void TME8100::getKonfigData() {
  modeRow_ = nullptr;
  TMeilhausDIOCard::getKonfigData();
  if (directionRow_) directionRow_->OnChange = [this](TProp&) { DialogChanged(); };
  modeRow_ = &AddKonfigRow(Fields(), "Mode");
  DialogChanged();
}

// The index is not needed, since DialogChanged reads the port row itself; port and direction
// changes thus take the same path.
void TME8100::PortComboChanged(int) { DialogChanged(); }

void TME8100::DialogChanged() {
  // Called by the port row while the dialog is being built, before the mode row exists.
  if (!KonfigDialog) return;
  TPropSheet& s = KonfigSheet();
  auto* portRow = dynamic_cast<TComboProp*>(s.Find("Port"));
  if (portRow && portRow->ItemIndex() >= 0) port_->SelectPort(char('A' + portRow->ItemIndex()));
  // In run mode there is no direction row, so the port's stored direction decides. Otherwise the
  // row's current choice counts, where index 1 is output, even before OK has passed it to the
  // port.
  if (modeRow_)
    modeRow_->SetVisible(directionRow_ ? directionRow_->ItemIndex() == 1 : port_->IsInput == 0);
  RebuildPinList();
  SetPinEditorPorts();
  KonfigDialog->FitToSheet();
}

void TME8100::setKonfigData() {
  modeRow_ = nullptr;
  TMeilhausDIOCard::setKonfigData();
}
