/*
 * Describes three digital cards mostly as tables: a layout names the registers of a port and which
 * channels they carry, and the port's constructor adds the channel names. Only the counter inputs
 * have a step of their own, which assembles a signed count from single bytes. The card classes put
 * the ports together, tie the settings to the dialog and grant the registers. On the PCI digital
 * card the type decides the ports, so each change of type rebuilds them; the counter card also has
 * to be set up at the start of a run.
 */
#include "drivers/port/Io_pci_d.h"

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
using R = TRegisterAccess;
std::string N(const std::string& prefix, int n) { return prefix + std::to_string(n); }

// ---- layouts ----
const R kRel8[] = {{R::WriteBits, 0x00, 16, 0, 8}};
const R kRel16[] = {{R::WriteBits, 0x00, 16, 0, 16}};
// Two byte reads make up the sixteen channels: 0..7 come from +4 and 8..15 from +5.
const R kOpto16In[] = {{R::ReadBits, 0x04, 8, 0, 8, 0, true},
                       {R::ReadBits, 0x05, 8, 8, 8, 0, true}};
const R kTtl16In[] = {{R::ReadBits, 0x04, 8, 0, 8}, {R::ReadBits, 0x05, 8, 8, 8}};
// Both Opto-3 layouts begin with a fixed 0 written to +4, a row that covers no channel. The
// outputs then go out as one 16-bit word at +2, while the inputs are read as bytes at +0 and +1.
const R kOpto3Out[] = {{R::WriteValue, 0x04, 8, 0, 0, 0, false, 0},
                       {R::WriteBits, 0x02, 16, 0, 16}};
const R kOpto3In[] = {{R::WriteValue, 0x04, 8, 0, 0, 0, false, 0},
                      {R::ReadBits, 0x00, 8, 0, 8, 0, true},
                      {R::ReadBits, 0x01, 8, 8, 8, 0, true}};
// Channels 0..2 are bits 0..2 of one register, well above the counters' own blocks.
const R kCounterDio[] = {{R::WriteBits, 0xFC, 8, 0, 3}};

// Connector pins of the Opto-3's outputs and inputs, in channel order.
const int kOpto3OutPins[16] = {11, 30, 12, 31, 13, 32, 14, 33, 34, 16, 35, 17, 36, 18, 37, 19};
const int kOpto3InPins[16] = {2, 21, 3, 22, 4, 23, 5, 24, 25, 7, 26, 8, 27, 9, 28, 10};
}  // namespace

// ---- PCI digital ports ----

TRel8Port::TRel8Port() : TRegisterPort(kRel8) {
  SetDigitalPins(
      *this, 8,
      [](int k) { return ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(k + 1); },
      [](int k) { return N("Re", k + 1); });
  Name = ByLanguage("8 Relaisausg\xE4nge", "8 Relay outputs", "8 sorties relais");
}

TRel16Port::TRel16Port() : TRegisterPort(kRel16) {
  // Relay names count from 1, while the opto and TTL channels count from 0: R1 and OA0 are both
  // the first channel.
  SetDigitalPins(
      *this, 16,
      [](int k) { return ByLanguage("Relais ", "Relay ", "Relais ") + std::to_string(k + 1); },
      [](int k) { return N("R", k + 1); });
  Name = ByLanguage("16 Relaisausg\xE4nge", "16 Relay outputs", "16 sorties relais");
}

TOpto16OutPort::TOpto16OutPort() {
  SetDigitalPins(
      *this, 16,
      [](int k) { return ByLanguage("Optokanal ", "Output ", "Sortie ") + std::to_string(k); },
      [](int k) { return N("OA", k); });
  Name = ByLanguage("16 Optoausg\xE4nge", "16 Digital outputs", "16 sorties digitales");
}

TTTL16OutPort::TTTL16OutPort() {
  SetDigitalPins(
      *this, 16, [](int k) { return N("DATA-OUT ", k); }, [](int k) { return N("DO", k); });
  Name = ByLanguage("16 TTL-Ausg\xE4nge", "16 TTL outputs", "16 sorties TTL");
}

TOpto16InPort::TOpto16InPort() : TRegisterPort(kOpto16In) {
  SetDigitalPins(
      *this, 16,
      [](int k) {
        return ByLanguage("Optokanal ", "Input ",
                          "Entr\xE9"
                          "e ") +
               std::to_string(k);
      },
      [](int k) { return N("OI", k); });
  // The break after the hex escape keeps the following e, a hex digit, from becoming part of it.
  Name = ByLanguage("16 Optoeing\xE4nge", "16 Digital inputs",
                    "16 entr\xE9"
                    "es digitales");
}

// Reuses the opto input class with the TTL layout and gives the channels their own names.
TTTL16InPort::TTTL16InPort() : TOpto16InPort(kTtl16In) {
  SetDigitalPins(
      *this, 16, [](int k) { return N("DATA-IN ", k); }, [](int k) { return N("DI", k); });
  Name = ByLanguage("16 TTL-Eing\xE4nge", "16 TTL inputs",
                    "16 entr\xE9"
                    "es TTL");
}

// ---- PCI digital card ----

const TDeviceClass TPCIDigitalkarte::Row{
    .Name = "TPCIDigitalkarte",
    .TypeName = {"Kolter\rPCI-Digitalkarte", "Kolter\rPCI-digital card",
                 "Carte digitale PCI\rKolter"},
    .LibraryPage = "kolter.bib",
    .Prefix = "PCI-D-",
    .Label = {"Kolter PCI-Digital"},
    .DeviceName = {"Digitale Kolter PCI-Karte", "Digital Kolter PCI card",
                   "Carte digitale PCI Kolter"},
    .Create = &ConstructDevice<TPCIDigitalkarte>,
    .LibraryOrder = 1,
};

// Read from the CardType row so that the dialog and this list cannot differ.
const std::vector<std::string>& TPCIDigitalkarte::TypeNames() {
  static const std::vector<std::string> names = Fields().Find("CardType")->Row.ItemsAt();
  return names;
}

TPCIDigitalkarte::TPCIDigitalkarte() : TIOInterface(Row) { BuildPorts(CardType); }

// Discards the present ports and adds those of the type, so references to old ports end here. The
// pin list is not rebuilt in this method; the dialog's type handler does that itself.
void TPCIDigitalkarte::BuildPorts(int type) {
  ClearSubPorts();
  switch (type) {
    case 0: AddPort<TRel8Port>(); break;
    case 1: AddPort<TRel16Port>(); break;
    case 2:
      AddPort<TRel16Port>();
      AddPort<TOpto16InPort>();
      break;
    case 3:
      AddPort<TTTL16InPort>();
      AddPort<TTTL16OutPort>();
      break;
    // Type 4, and any value beyond it, becomes the opto card with sixteen inputs and outputs.
    default:
      AddPort<TOpto16InPort>();
      AddPort<TOpto16OutPort>();
      break;
  }
  // Only type 0 has eight outputs; the others each have one port of sixteen.
  OutputCount = type == 0 ? 8 : 16;
}

void TPCIDigitalkarte::SetCardType(int type) {
  CardType = uint8_t(type);
  BuildPorts(CardType);
}

const TFieldTable<TPCIDigitalkarte>& TPCIDigitalkarte::Fields() {
  using F = TFieldOf<TPCIDigitalkarte>;
  static const TFieldTable<TPCIDigitalkarte> table{
      F::Integer("CardType", &TPCIDigitalkarte::CardType, &TPCIDigitalkarte::SetCardType)
          .Check(0, 4)
          .ComboRow(
              "Typ",
              [] {
                return std::vector<std::string>{"8 REL", "16 REL", "16 REL / 16 OPTO-IN",
                                                "16 IN  / 16 OUT (TTL)", "16 IN  / 16 OUT (OPTO)"};
              },
              160),
  };
  return table;
}

void TPCIDigitalkarte::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  rows_ = std::make_unique<TFieldRows<TPCIDigitalkarte>>(*this, Fields());
  // The type can be changed only outside the standalone and runtime modes; elsewhere the dialog
  // shows just the address.
  if (!(StandaloneMode || RuntimeMode)) {
    TProp& c = rows_->Add(KonfigSheet(), "CardType");
    // Applies the choice while the dialog is still open, so that the pin editor shows the new
    // ports. The index is -1 when nothing is selected, and the present type then stays.
    c.OnChange = [this](TProp& p) {
      int i = static_cast<TComboProp&>(p).ItemIndex();
      if (i < 0 || i > 4) return;
      CardType = uint8_t(i);
      BuildPorts(CardType);
      RebuildPinList();
      SetPinEditorPorts();
    };
  }
  AddAddressRow();
}

// The order matters: Commit brings in the final type, the ports are built from it, and the base
// class then works on those ports. The rows are released after the commit because they belong to
// this dialog; without an opened dialog there are none to commit.
void TPCIDigitalkarte::setKonfigData() {
  if (rows_) rows_->Commit();
  rows_.reset();
  BuildPorts(CardType);
  TIOInterface::setKonfigData();
}

// Offset 5 is the highest in use, the second input byte.
int TPCIDigitalkarte::SetPortAccess() { return GrantRegisters(5); }

// The type comes first: it decides the ports whose records follow.
void TPCIDigitalkarte::RecordFields(TRecordFields& f) {
  f.Fields(*this, Fields());
  TIOInterface::RecordFields(f);
}

// ---- Opto-3 ----

TOpto3DOutPort::TOpto3DOutPort() : TRegisterPort(kOpto3Out) {
  SetDigitalPins(
      *this, 16, [](int k) { return N("Pin ", kOpto3OutPins[k]); },
      [](int k) { return N("OA", k); });
}

TOpto3DInPort::TOpto3DInPort() : TRegisterPort(kOpto3In) {
  SetDigitalPins(
      *this, 16, [](int k) { return N("Pin ", kOpto3InPins[k]); },
      [](int k) { return N("OI", k); });
}

const TDeviceClass TOpto3::Row{
    .Name = "TOpto3",
    .TypeName = {"Kolter\rOpto3"},
    .LibraryPage = "kolter.bib",
    .Prefix = "Opto3-",
    .Label = {"Kolter - Opto3"},
    .DeviceName = {"Kolter Opto-3 Karte", "Kolter Opto-3 card", "Carte Kolter Opto-3"},
    .Create = &ConstructDevice<TOpto3>,
    .LibraryOrder = 2,
};

TOpto3::TOpto3() : TIOInterface(Row) {
  AddPort<TOpto3DOutPort>();
  AddPort<TOpto3DInPort>();
}

// The card has no settings of its own, so the address fields of the base class serve as its table.
const TDriverFields* TOpto3::ClassFields() const {
  return DriverFields<TOpto3, &TIOInterface::AddressFields>();
}

int TOpto3::SetPortAccess() { return GrantRegisters(6); }

// ---- PCI counter ----

TCounter1CounterPort::TCounter1CounterPort() {
  SetDigitalPins(
      *this, 3,
      [](int k) {
        return ByLanguage("Z\xE4hler ", "Counter ", "Compteur ") + std::to_string(k + 1);
      },
      [](int k) { return N("Z", k + 1); });
  Name = ByLanguage("Z\xE4hlereing\xE4nge", "Counter inputs",
                    "Entr\xE9"
                    "es compteur");
}

// Each counter has a block of 32 bytes: the second starts at 0x20, with its count at 0x24, 0x28
// and 0x2C and its sign at 0x30. The latching read has to come first, or the three bytes could
// belong to different counts.
void TCounter1CounterPort::MachEsJetzt() {
  if (!HasAddress()) return;
  for (int i = 0; i < 3 && i < (int)Pins.size(); ++i) {
    Word block = Word(32 * i);
    In8(block);  // latches the count
    uint32_t b0 = In8(Word(block + 4)), b1 = In8(Word(block + 8)), b2 = In8(Word(block + 12));
    TPin& p = *Pins[(size_t)i];
    // The lowest byte comes first: 3, 2 and 1 give 1 * 65536 + 2 * 256 + 3 = 66051.
    p.SetValue((Extended)(b2 * 65536 + b1 * 256 + b0));
    // The sign is kept apart from the magnitude, so a nonzero byte turns 66051 into -66051; the
    // count is not in two's complement.
    if (In8(Word(block + 16)) != 0) p.SetValue(-p.Value);
  }
}

TCounter1DigitalPort::TCounter1DigitalPort() : TRegisterPort(kCounterDio) {
  SetDigitalPins(
      *this, 3, [](int k) { return N("Out ", k + 1); }, [](int k) { return N("DIO", k + 1); });
}

const TDeviceClass TCounter1::Row{
    .Name = "TCounter1",
    .TypeName = {"Kolter\rPCI-Counter"},
    .LibraryPage = "kolter.bib",
    .Prefix = "CNT",
    .Label = {"CNT"},
    .DeviceName = {"Kolter PCI-COUNTER"},
    .Create = &ConstructDevice<TCounter1>,
    .LibraryOrder = 3,
};

TCounter1::TCounter1() : TIOInterface(Row) {
  AddPort<TCounter1CounterPort>();
  AddPort<TCounter1DigitalPort>();
  // A starting value that a stored or entered address replaces.
  BaseAddress = kDefaultAddress;
}

const TFieldTable<TCounter1>& TCounter1::Fields() {
  using F = TFieldOf<TCounter1>;
  static const TFieldTable<TCounter1> table{
      F::Integer("Oscillator", &TCounter1::Oscillator)
          .Check(0, 2)
          .ComboRow(
              "Oszillator",
              [] {
                return std::vector<std::string>{"Ext. via [21]", "4 MHz (Option)", "20MHz"};
              },
              100),
  };
  return table;
}

void TCounter1::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddAddressRow();
  rows_ = std::make_unique<TFieldRows<TCounter1>>(*this, Fields());
  rows_->AddAll(KonfigSheet());
}

// The oscillator choice is committed before the base class runs, so anything it triggers sees the
// new value.
void TCounter1::setKonfigData() {
  if (rows_) rows_->Commit();
  rows_.reset();
  TIOInterface::setKonfigData();
}

// Covers the whole 256-byte block, since the setup and digital registers lie near its end at 0xF8
// and 0xFC.
int TCounter1::SetPortAccess() { return GrantRegisters(255); }

// The card expects the clock choice counted from 1, so 0..2 go out as 1..3. The clock is set
// before a zero is written to the first register of each counter block, the same one whose read
// latches the count. Without an address only the base class reset runs.
void TCounter1::ResetPins() {
  if (HasAddress()) {
    Out8(0xF8, uint8_t(Oscillator + 1));
    for (Word block : {0x00, 0x20, 0x40}) Out8(block, 0);
  }
  TIOInterface::ResetPins();
}

void TCounter1::SimStart() {
  TIOInterface::SimStart();
  // ResetPins tests only for an address, so the test for an inert device is made here.
  if (!Inert()) ResetPins();
}

const TDriverFields* TCounter1::ClassFields() const { return DriverFields<TCounter1>(); }
