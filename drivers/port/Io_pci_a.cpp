/*
 * Runs three kinds of analog input card, with the analog outputs and digital lines some of them
 * carry. Each analog input port supplies the four hardware steps of a scan (select, start, ready
 * test, read) and sets the scale that turns raw codes into channel values. The card classes build
 * the ports, bind their settings to the dialog and the records, and grant the registers. On the
 * PCI card the type decides which ports exist, and new ports start at their default range, so the
 * type has to be settled before the range is applied.
 */
#include "drivers/port/Io_pci_a.h"

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
using R = TRegisterAccess;
// In these rows the offset is followed by the access width in bits, the first channel and the
// channel count. The input row's last number is the bit where reading starts, so its one channel
// follows bit 1 of +17.
const R kPciDigitalOut[] = {{R::WriteBits, 16, 8, 0, 1}};
const R kPciDigitalIn[] = {{R::ReadBits, 17, 8, 0, 1, 1}};

constexpr int kAdgvtRepeats = 6;  // the card's control lines need every write six times

// The symmetric ranges of the ADGVT; +/-10/3 is the double nearest to it.
constexpr double kAdgvtSpans[] = {10.0 / 3.0, 5.0, 10.0};
}  // namespace

// ---- PCI analog ports ----

TADInPort::TADInPort() {
  for (int n = 0; n < 16; ++n)
    AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::to_string(n),
           "A" + std::to_string(n), -10, 10, false);
  SetIsInput(true);
  // Has to follow the AddPin calls: it works on the existing pins and also gives them the 16-bit
  // full scale of 65535.
  SetRange(0);
}

const std::vector<std::string>& TADInPort::RangeNames() {
  static const std::vector<std::string> names = {"+/- 10,0 V", "0...10,0 V", "+/-  5,0 V",
                                                 "0 .. 5,0 V", "0 .. 2,5 V", "0 .. 25 mA (Shunt)"};
  return names;
}

// The two tables run parallel to RangeNames: choice 4 is 0..2.5 V, choice 5 is 0..25 for the
// shunt's mA. A choice outside 0..5 leaves the present range in force.
void TADInPort::SetRange(int r) {
  static const Extended kMin[] = {-10, 0, -5, 0, 0, 0};
  static const Extended kMax[] = {10, 10, 5, 5, 2.5L, 25};
  if (r < 0 || r > 5) return;
  SetChannelRange(*this, kMin[r], kMax[r], 65535);
}

bool TADInPort::ConverterReady() { return In8(1) & 0x01; }

// The wait belongs between the select and the start of the conversion, so that the newly selected
// input has settled before it is sampled.
void TADInPort::SelectChannel(uint8_t channel) {
  Out8(4, channel);
  Delay(SettleTime);
}

// A pulse on bit 0. It also replaces the 3 that ReadResult leaves in the control register.
void TADInPort::StartConversion() {
  Out8(0, 1);
  Out8(0, 0);
}

// Both bytes come from the same register, so each read needs its own select written just before
// it. A high byte of 0x80 and a low byte of 0x01 give 0x8001, or 32769.
Word TADInPort::ReadResult() {
  Out8(0, 1);
  uint8_t high = In8(0);
  Out8(0, 3);
  uint8_t low = In8(0);
  return Word(high * 256 + low);
}

namespace pci_a {

TDAOutPort::TDAOutPort() {
  const char letters[] = "ABCD";
  for (int k = 0; k < 4; ++k) {
    TPin& p = AddPin(std::string("DAC ") + letters[k] + " out", std::string("DA") + letters[k], -10,
                     10, false);
    // Twelve bits over the 20 V span make one step about 4.9 mV.
    p.RawMax = 4095;
  }
  SetIsInput(false);
}

void TDAOutPort::MachEsJetzt() {
  if (!HasAddress()) return;
  // Each DAC takes two byte writes. For DAC B (k = 1) a raw value of 0xABC sends 0xBC to +40 and
  // 0x0A to +44. The pin count is tested too, so a shorter pin list ends the loop early.
  for (int k = 0; k < 4 && k < (int)Pins.size(); ++k) {
    Word raw = Pins[(size_t)k]->GetRaw();
    Out8(Word(32 + 8 * k), uint8_t(raw & 0xFF));
    Out8(Word(36 + 8 * k), uint8_t(raw / 256));
  }
  // The value is dropped; the access itself counts, made once after all four DACs have received
  // both bytes.
  In8(29);
}

TDigitalOutPort::TDigitalOutPort() : TRegisterPort(kPciDigitalOut) {
  SetDigitalPins(
      *this, 1, [](int) { return std::string("Digital Out"); },
      [](int) { return std::string("DO"); });
  Name = ByLanguage("Digitalausgang", "Digital output", "Sortie digitale");
}

TDigitalInPort::TDigitalInPort() : TRegisterPort(kPciDigitalIn) {
  SetDigitalPins(
      *this, 1, [](int) { return std::string("Digital In"); },
      [](int) { return std::string("DI"); });
  // The French literal is split after the hex escape because the next letter, e, is itself a hex
  // digit and would be taken into the escape.
  Name = ByLanguage("Digitaleingang", "Digital input",
                    "Entr\xE9"
                    "e digitale");
}

}  // namespace pci_a

// ---- PCI analog card ----

const TDeviceClass TPCIAnalogkarte::Row{
    .Name = "TPCIAnalogkarte",
    .TypeName = {"Kolter\rPCI-Analogkarte", "Kolter\rPCI-AD/DA card", "Carte PCI-AN/NA\rKolter"},
    .LibraryPage = "kolter.bib",
    .Prefix = "PCI-A-",
    .Label = {"Kolter PCI-Analog", "Kolter PCI-AD/DA", "Kolter PCI-AN/NA"},
    .DeviceName = {"Analoge Kolter PCI-Karte", "Analogue Kolter PCI card",
                   "Carte analogique PCI Kolter"},
    .Create = &ConstructDevice<TPCIAnalogkarte>,
    .LibraryOrder = 4,
};

// Takes the names from the combo row of the CardType field, so the list is kept in one place. The
// key has to match the field's name, as the result of Find is used without a test.
const std::vector<std::string>& TPCIAnalogkarte::TypeNames() {
  static const std::vector<std::string> names = Fields().Find("CardType")->Row.ItemsAt();
  return names;
}

TPCIAnalogkarte::TPCIAnalogkarte() : TIOInterface(Row) {
  BuildPorts(CardType);
  if (TADInPort* in = InputPort()) in->SetRange(InputRange);
}

// Replaces all ports, so a pointer obtained from InputPort must not be kept across a call. A new
// input port starts at range 0; callers that want InputRange have to apply it afterwards.
void TPCIAnalogkarte::BuildPorts(int type) {
  ClearSubPorts();
  switch (type) {
    case 0:
      AddPort<TADInPort>();
      AddPort<pci_a::TDigitalOutPort>();
      AddPort<pci_a::TDigitalInPort>();
      break;
    case 2:
      AddPort<pci_a::TDAOutPort>();
      AddPort<pci_a::TDigitalOutPort>();
      AddPort<pci_a::TDigitalInPort>();
      break;
    // The ADGVT variant has inputs only and waits 0.3 ms after a channel select instead of the
    // default 0.05 ms.
    case 3: AddPort<TADInPort>().SettleTime = 0.3; break;
    // Type 1, and any value outside 0..3, gets the full set of ports.
    default:
      AddPort<TADInPort>();
      AddPort<pci_a::TDAOutPort>();
      AddPort<pci_a::TDigitalOutPort>();
      AddPort<pci_a::TDigitalInPort>();
      break;
  }
  RebuildPinList();  // callers read the new counts at once
}

// Returns null for the DA type, which has no analog inputs, so callers test the result.
TADInPort* TPCIAnalogkarte::InputPort() {
  for (auto& p : Ports)
    if (auto* in = dynamic_cast<TADInPort*>(p.get())) return in;
  return nullptr;
}

// Leaves the new input port at range 0. When fields are read in table order, InputRange comes next
// and sets the scale.
void TPCIAnalogkarte::SetCardType(int type) {
  CardType = uint8_t(type);
  BuildPorts(CardType);
}

// The choice is stored even for the DA card, so it is still there when the type changes to one
// with inputs.
void TPCIAnalogkarte::SetInputRange(int range) {
  InputRange = uint8_t(range);
  if (CardType != 2)
    if (TADInPort* in = InputPort()) in->SetRange(InputRange);
}

// The type first: it decides the ports whose records follow, and which range applies.
const TFieldTable<TPCIAnalogkarte>& TPCIAnalogkarte::Fields() {
  using F = TFieldOf<TPCIAnalogkarte>;
  using T = TPCIAnalogkarte;
  static const TFieldTable<T> table{
      F::Integer("CardType", &T::CardType, &T::SetCardType)
          .Check(0, 3)
          .ComboRow(
              "Typ",
              [] {
                return std::vector<std::string>{"PCI-AD", "PCI-AD/DA", "PCI-DA", "PCI-ADGVT"};
              },
              130),
      F::Integer("InputRange", &T::InputRange, &T::SetInputRange)
          .Check(0, 5)
          .ComboRow(
              "Bereich", [] { return TADInPort::RangeNames(); }, 130)
          .Suffix(" [Jumper]")
          .RowSets<int>([](T& d, int range) {
            if (d.CardType != 2) d.SetInputRange(range);  // the DA card has no range
          }),
      AddressField<T>().HexRow("Basisadresse").Suffix(" [hex]"),
  };
  return table;
}

void TPCIAnalogkarte::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  // The type row is added only outside the standalone and runtime modes; the null tells
  // PreviewType that there is no combo to read.
  typeCombo_ = nullptr;
  if (!(StandaloneMode || RuntimeMode)) {
    typeCombo_ = &static_cast<TComboProp&>(AddKonfigRow(Fields(), "CardType"));
    typeCombo_->OnChange = [this](TProp&) { PreviewType(); };
  }
  AddKonfigRow(Fields(), "Address");
  rangeCombo_ = &static_cast<TComboProp&>(AddKonfigRow(Fields(), "InputRange"));
  rangeCombo_->OnChange = [this](TProp&) { PreviewRange(); };
  // Run once by hand so that ports, range row and pin list agree before the user changes anything.
  // The type goes first because it may replace the port that the range is applied to.
  PreviewType();
  PreviewRange();
}

// Writes the choice straight into CardType and rebuilds the ports while the dialog is open, then
// applies the range again because the rebuilt input port has lost it. The range row shows
// InputRange and is disabled for the DA card.
void TPCIAnalogkarte::PreviewType() {
  if (!(StandaloneMode || RuntimeMode) && typeCombo_) {
    int i = typeCombo_->ItemIndex();
    if (i >= 0 && i <= 3) CardType = uint8_t(i);
    BuildPorts(CardType);
    if (CardType != 2)
      if (TADInPort* in = InputPort()) in->SetRange(InputRange);
  }
  if (rangeCombo_) {
    rangeCombo_->SetItemIndex(InputRange);
    rangeCombo_->SetEnabled(CardType != 2);
  }
  RebuildPinList();
  SetPinEditorPorts();
}

// A missing selection (index -1) is ignored and the last range stays. The pin list and pin editor
// are renewed because the channels' limits have changed.
void TPCIAnalogkarte::PreviewRange() {
  if (CardType == 2 || !rangeCombo_) return;
  int i = rangeCombo_->ItemIndex();
  if (i < 0 || i > 5) return;
  InputRange = uint8_t(i);
  if (TADInPort* in = InputPort()) in->SetRange(InputRange);
  RebuildPinList();
  SetPinEditorPorts();
}

// The ports are rebuilt after the base class has finished, and the range is applied to the new
// input port. Both combo pointers are cleared because they refer to rows of this dialog.
void TPCIAnalogkarte::setKonfigData() {
  TIOInterface::setKonfigData();
  BuildPorts(CardType);
  if (CardType != 2)
    if (TADInPort* in = InputPort()) in->SetRange(InputRange);
  typeCombo_ = rangeCombo_ = nullptr;
}

// 60 is the highest offset in use: the high byte of DAC D at 36 + 8 * 3.
int TPCIAnalogkarte::SetPortAccess() { return GrantRegisters(60); }

// The card's own fields go ahead of the base class part, so the ports already match the stored
// type when that part is handled.
void TPCIAnalogkarte::RecordFields(TRecordFields& f) {
  f.Fields(*this, Fields());
  TIOInterface::RecordFields(f);
}

// ---- ADGVT ----

TADGVTAInPort::TADGVTAInPort() {
  for (int n = 1; n <= 16; ++n)
    AddPin(ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(n), "K" + std::to_string(n),
           -10, 10, false);
  SetIsInput(true);
  Name = ByLanguage("ADGVT Analogeing\xE4nge", "ADGVT analogue inputs",
                    "Entr\xE9"
                    "es analogiques ADGVT");
  SetRange(Range);
}

const std::vector<std::string>& TADGVTAInPort::RangeNames() {
  static const std::vector<std::string> names = Fields().Find("Range")->Row.ItemsAt();
  return names;
}

// The span is symmetric: choice 0 gives -3.333..3.333 V, slightly more than its label says, and
// choice 2 gives -10..10 V. Other values change neither Range nor the pins.
void TADGVTAInPort::SetRange(int r) {
  if (r < 0 || r > 2) return;
  Range = uint8_t(r);
  Extended span = (Extended)kAdgvtSpans[r];
  SetChannelRange(*this, -span, span, 65535);
}

const TFieldTable<TADGVTAInPort>& TADGVTAInPort::Fields() {
  using F = TFieldOf<TADGVTAInPort>;
  static const TFieldTable<TADGVTAInPort> table{
      F::Integer("Range", &TADGVTAInPort::Range, &TADGVTAInPort::SetRange)
          .Check(0, 2)
          .ComboRow(
              "Bereich",
              [] {
                return std::vector<std::string>{"+/- 3.3 Volt", "+/- 5 Volt", "+/- 10 Volt"};
              },
              160),
  };
  return table;
}

const TDriverFields* TADGVTAInPort::ClassFields() const { return DriverFields<TADGVTAInPort>(); }

void TADGVTAInPort::Control(uint8_t value) {
  for (int i = 0; i < kAdgvtRepeats; ++i) Out8(1, value);
}

// The opposite sense to TADInPort: here a set bit 0 means the conversion is still running.
bool TADGVTAInPort::ConverterReady() { return !(In8(0) & 0x01); }

void TADGVTAInPort::SelectChannel(uint8_t channel) {
  for (int i = 0; i < kAdgvtRepeats; ++i) Out8(0, channel);
}

// Pulses bit 1 while bit 0 stays low; ReadResult keeps bit 0 high during its own pulses.
void TADGVTAInPort::StartConversion() {
  Control(0);
  Control(2);
  Control(0);
}

// One leading pulse, then sixteen more with a data bit read while bit 1 is high. The highest bit
// arrives first: the first bit read ends up worth 32768, the last one 1. Only 0xFF counts as a 1;
// 0xFE, for instance, is a 0. With six writes per Control call, one result takes 210 port writes.
Word TADGVTAInPort::ReadResult() {
  Control(1);
  Control(3);
  Control(1);
  Word value = 0;
  for (int bit = 0; bit < 16; ++bit) {
    Control(3);
    value = Word(value << 1 | (In8(0) == 0xFF ? 1 : 0));
    Control(1);
  }
  return value;
}

const TDeviceClass TADGVT::Row{
    .Name = "TADGVT",
    .TypeName = {"Kolter\rADGVT 12/16 (ISA)"},
    .LibraryPage = "kolter.bib",
    .Prefix = "ADGVT-",
    .Label = {"Kolter - ADGVT 12/16 Bit"},
    .DeviceName = {"Kolter ADGVT"},
    .Create = &ConstructDevice<TADGVT>,
    .LibraryOrder = 5,
};

TADGVT::TADGVT() : TIOInterface(Row) {
  AddPort<TADGVTAInPort>();
  BaseAddress = kDefaultAddress;
}

const TFieldTable<TADGVT>& TADGVT::Fields() {
  static const TFieldTable<TADGVT> table{
      AddressField<TADGVT>().HexRow("Basisadresse").Suffix(" [hex]")};
  return table;
}

void TADGVT::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddKonfigRow(Fields(), "Address");
  // The range is a field of the port, not of the card, so this row is bound to the port object.
  AddKonfigRow(InputPort(), TADGVTAInPort::Fields(), "Range");
}

int TADGVT::SetPortAccess() { return GrantRegisters(1); }

// The scan is reset along with the pins so that it does not go on from a half-finished channel.
void TADGVT::ResetPins() {
  InputPort().ResetScan();
  TIOInterface::ResetPins();
}

void TADGVT::SimStart() {
  TIOInterface::SimStart();
  if (HasAddress()) ResetPins();
}

// ---- AD12LC ----

TAD12AInPort::TAD12AInPort() {
  for (int n = 0; n < 16; ++n)
    AddPin(ByLanguage("Analog ", "Analogue ", "Analogique ") + std::to_string(n),
           "A" + std::to_string(n), 0, 5, false);
  SetIsInput(true);
  SetUnipolar(true);
}

// Both settings span 5 V over 4095 steps, about 1.2 mV each; only the zero point moves.
void TAD12AInPort::SetUnipolar(bool u) {
  Unipolar = u;
  if (u) SetChannelRange(*this, 0, 5, 4095);
  else SetChannelRange(*this, -2.5L, 2.5L, 4095);
}

const TFieldTable<TAD12AInPort>& TAD12AInPort::Fields() {
  using F = TFieldOf<TAD12AInPort>;
  static const TFieldTable<TAD12AInPort> table{
      F::Boolean("Unipolar", &TAD12AInPort::Unipolar, &TAD12AInPort::SetUnipolar),
  };
  return table;
}

const TDriverFields* TAD12AInPort::ClassFields() const { return DriverFields<TAD12AInPort>(); }

bool TAD12AInPort::ConverterReady() { return !(In8(2) & 0x80); }
void TAD12AInPort::SelectChannel(uint8_t channel) { Out8(1, channel); }
void TAD12AInPort::StartConversion() { In8(4); }

// The low byte carries its four bits in the upper nibble: 0xAB and 0xC0 give 0xAB0 + 0x0C = 0xABC.
Word TAD12AInPort::ReadResult() {
  uint8_t high = In8(6), low = In8(7);
  return Word(high * 16 + low / 16);
}

TAD12DigitalPort::TAD12DigitalPort() { MakeInput(); }

// Runs after every change of direction, so the card's own names stand whatever the base class has
// set.
void TAD12DigitalPort::Rename() {
  Name = "IO-Port";
  for (size_t n = 0; n < Pins.size(); ++n) Pins[n]->ShortName = "P" + std::to_string(n + 1);
}

void TAD12DigitalPort::MakeInput() {
  T8255PortA::MakeInput();
  Rename();
}

void TAD12DigitalPort::MakeOutput() {
  T8255PortA::MakeOutput();
  Rename();
}

const TDeviceClass TAD12LC::Row{
    .Name = "TAD12LC",
    .TypeName = {"Kolter\rAD12LC"},
    .LibraryPage = "kolter.bib",
    .Prefix = "AD12-",
    .Label = {"Kolter - AD12LC"},
    .DeviceName = {"Kolter AD12LC"},
    .Create = &ConstructDevice<TAD12LC>,
    .LibraryOrder = 6,
};

// The order is fixed: InputPort and DigitalPort cast Ports[0] and Ports[1] without a check.
TAD12LC::TAD12LC() : TIOInterface(Row) {
  AddPort<TAD12AInPort>();
  AddPort<TAD12DigitalPort>();
}

const TFieldTable<TAD12LC>& TAD12LC::Fields() {
  using F = TFieldOf<TAD12LC>;
  using T = TAD12LC;
  static const TFieldTable<T> table =
      TFieldTable<T>{
          F::Integer("ControlWord", &T::ControlWord).Check(0, 255),
          AddressField<T>().HexRow("Basisadresse").Suffix(" [hex]"),
          F::DialogOnly(
              "Analog",
              [](const T& d) {
                return static_cast<const TAD12AInPort&>(*d.Ports[0]).Unipolar ? 0 : 1;
              },
              [](T& d, int v) { d.InputPort().SetUnipolar(v == 0); })
              .ComboRow("Analog", {"Unipolar", "Bipolar"}, 100),
          // The port's direction is bit 4 of the mode word (set: input).
          F::DialogOnly(
              "Digital", [](const T& d) { return d.ControlWord & 0x10 ? 0 : 1; },
              [](T& d, int v) {
                // The two mode words differ only in bit 4. The word and the port object are
                // changed together, because the card and the block's pins must agree on the
                // direction.
                if (v == 0) {
                  d.ControlWord = 0x98;
                  d.DigitalPort().MakeInput();
                } else {
                  d.ControlWord = 0x88;
                  d.DigitalPort().MakeOutput();
                }
              })
              .ComboRow("Digital", {"Eingang", "Ausgang"}, 100),
      }
          .Shown({.Rows = {"Address", "Analog", "Digital"}});
  return table;
}

void TAD12LC::setKonfigData() {
  TIOInterface::setKonfigData();
  PropagateBaseAddress();  // the reset reaches the card at its new address
  ResetPins();
}

int TAD12LC::SetPortAccess() { return GrantRegisters(7); }

// Does nothing at all, not even the base class reset, unless the device is running with an address
// and is not inert. The mode word is written before the base reset so that the 8255 already has
// its direction when the pins are handled.
void TAD12LC::ResetPins() {
  if (!Running || !HasAddress() || Inert()) return;
  InputPort().ResetScan();
  Out8(3, ControlWord);
  TIOInterface::ResetPins();
}

void TAD12LC::SimStart() {
  TIOInterface::SimStart();
  ResetPins();
}

const TDriverFields* TAD12LC::ClassFields() const { return DriverFields<TAD12LC>(); }
