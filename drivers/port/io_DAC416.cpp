/*
 * Drives two analogue output cards by converting pin values to raw codes and writing them to the
 * card's registers at each MachEsJetzt call. For the PCI card, Range and Unipolar together decide
 * the scale of the pins. The dialog changes these two fields, and SetRange must follow to bring
 * the pins into line with them. The DAC-4 has nothing to choose, so its scale is set once in the
 * constructor and its base address is forced back to a constant.
 */
#include "drivers/port/io_DAC416.h"

#include <algorithm>

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
using R = TRegisterAccess;
const R kDac416Digital[] = {{R::WriteBits, 0x3C, 8, 0, 2}};
}  // namespace

namespace dac416 {

// The limits given to AddPin are provisional: SetRange(0) at the end sets the scale again from
// Range and Unipolar, here -2.5 to 2.5 V.
TDAOutPort::TDAOutPort() {
  for (int k = 1; k <= 4; ++k)
    AddPin("DAC " + std::to_string(k) + " out", "DA" + std::to_string(k), -2.5L, 2.5L, true);
  SetIsInput(false);
  SetRange(0);
}

// Reads Unipolar, so a caller that changes both must assign Unipolar first. For example, r = 1
// gives -5 to 5 V over 65535 steps when bipolar (about 0.153 mV each) and 0 to 5 V when unipolar
// (about 0.076 mV each).
void TDAOutPort::SetRange(int r) {
  Range = uint8_t(r < 0 ? 0 : r);
  Extended max = r == 0 ? 2.5L : r == 1 ? 5.0L : 10.0L;
  SetChannelRange(*this, Unipolar ? 0 : -max, max, 65535);
}

void TDAOutPort::MachEsJetzt() {
  if (!HasAddress()) return;
  // Word offsets are 0, 4, 8 and 12. The test against Pins.size() keeps a shorter pin list from
  // being overrun.
  for (int k = 0; k < 4 && k < (int)Pins.size(); ++k) Out16(Word(4 * k), Pins[(size_t)k]->GetRaw());
  // Follows the codes, once per step and not once per channel.
  Out8(0x38, 0);
}

// Reading sets the two fields only: the pins' ranges come from their own records.
const TFieldTable<TDAOutPort>& TDAOutPort::Fields() {
  using F = TFieldOf<TDAOutPort>;
  // Built on first use and shared by every port of this class, so the entries work on the port
  // passed to them. Range accepts the whole byte, 0 to 255, and setKonfigData narrows it to the
  // three real choices.
  static const TFieldTable<TDAOutPort> table{
      F::Integer("Range", &TDAOutPort::Range)
          .Check(0, 255)
          .ComboRow(
              "Bereich",
              [] {
                return std::vector<std::string>{"2,5 Volt", "5 Volt", "10 Volt"};
              },
              100),
      F::Boolean("Unipolar", &TDAOutPort::Unipolar),
      F::DialogOnly(
          "Mode", [](const TDAOutPort& p) { return p.Unipolar ? 0 : 1; },
          [](TDAOutPort& p, int v) { p.Unipolar = v == 0; })
          .ComboRow("Modus", {"Unipolar", "Bipolar"}, 100),
  };
  return table;
}

const TDriverFields* TDAOutPort::ClassFields() const { return DriverFields<TDAOutPort>(); }

TDigitalOutPort::TDigitalOutPort() : TRegisterPort(kDac416Digital) {
  SetDigitalPins(
      *this, 2, [](int k) { return "Digital " + std::to_string(k) + " out"; },
      [](int k) { return "D" + std::to_string(k); });
}

}  // namespace dac416

const TDeviceClass TDAC416::Row{
    .Name = "TDAC416",
    .TypeName = {"Kolter\rPCI-DAC 416/412"},
    .LibraryPage = "kolter.bib",
    .Prefix = "DA",
    .Label = {"PCI-DAC 416/412"},
    .DeviceName = {"Kolter PCI-DAC 416/412"},
    .Create = &ConstructDevice<TDAC416>,
    .LibraryOrder = 7,
};

TDAC416::TDAC416() : TIOInterface(Row) {
  // The analogue port has to be added first, because AnalogPort() casts Ports[0] to its type.
  AddPort<dac416::TDAOutPort>();
  AddPort<dac416::TDigitalOutPort>();
}

void TDAC416::getKonfigData() {
  TIOInterface::getKonfigData();
  SetPinEditorPorts();
  AddAddressRow();
  TPropSheet& sheet = KonfigSheet();
  rows_ =
      std::make_unique<TFieldRows<dac416::TDAOutPort>>(AnalogPort(), dac416::TDAOutPort::Fields());
  rangeCombo_ = &static_cast<TComboProp&>(rows_->Add(sheet, "Range"));
  modeCombo_ = &static_cast<TComboProp&>(rows_->Add(sheet, "Mode"));
  // Both combos share one handler because the pin limits depend on both. It is attached once both
  // pointers are set, as PreviewRange returns early without them.
  rangeCombo_->OnChange = modeCombo_->OnChange = [this](TProp&) { PreviewRange(); };
}

void TDAC416::PreviewRange() {
  if (!rangeCombo_ || !modeCombo_) return;
  dac416::TDAOutPort& a = AnalogPort();
  // Unipolar comes before SetRange, which uses it for the lower limit. A negative item index is
  // raised to 0, the 2.5 V range.
  a.Unipolar = modeCombo_->ItemIndex() == 0;
  a.SetRange(std::max(0, rangeCombo_->ItemIndex()));
  RebuildPinList();
  SetPinEditorPorts();
}

void TDAC416::setKonfigData() {
  dac416::TDAOutPort& a = AnalogPort();
  // Commit changes the fields alone, so SetRange has to run after it to rescale the pins. The
  // clamp turns a stored Range of 7, say, into 2 (10 V).
  if (rows_) rows_->Commit();  // Range and Unipolar
  rows_.reset();
  a.SetRange(std::clamp<int>(a.Range, 0, 2));
  // Makes a later PreviewRange return at once instead of using combos of a finished dialog.
  rangeCombo_ = modeCombo_ = nullptr;
  TIOInterface::setKonfigData();
}

int TDAC416::SetPortAccess() { return GrantRegisters(80); }

// ---- DAC-4 ----

TDAC4AOutPort::TDAC4AOutPort() {
  for (int n = 1; n <= 4; ++n) {
    TPin& p = AddPin(ByLanguage("Kanal ", "Channel ", "Canal ") + std::to_string(n),
                     "K" + std::to_string(n), -10, 10, false);
    // 4095 steps over -10 to +10 V make about 4.88 mV per step.
    p.RawMax = 4095;
  }
  SetIsInput(false);
  Name = ByLanguage("DAC4 Analogausg\xE4nge", "DAC4 Analogue outputs", "Sorties analogiques DAC4");
}

void TDAC4AOutPort::MachEsJetzt() {
  if (!HasAddress()) return;
  for (int k = 0; k < 4 && k < (int)Pins.size(); ++k) Out16(Word(2 * k), Pins[(size_t)k]->GetRaw());
  // The value read is dropped; the access itself is what counts, and it comes after all the codes
  // are written.
  In8(0);
}

const TDeviceClass TDAC4::Row{
    .Name = "TDAC4",
    .TypeName = {"Kolter\rDAC-4"},
    .LibraryPage = "kolter.bib",
    .Prefix = "DAC4-",
    .Label = {"DAC-4"},
    .DeviceName = {"Kolter DAC4"},
    .Create = &ConstructDevice<TDAC4>,
    .LibraryOrder = 8,
};

TDAC4::TDAC4() : TIOInterface(Row) {
  AddPort<TDAC4AOutPort>();
  OutputCount = 4;
  BaseAddress = kAddress;
}

std::string TDAC4::InfoText() {
  return ByLanguage(
      "4 Analogausg\xE4nge\rAusgangsspannung: -10V..+10V\rAufl\xF6sung: 12 Bit\rBasisadresse:   "
      "$300 (fest)",
      "4 Anlogue outputs\rOutput range: -10V..+10V\rResolution: 12 Bit\rPort address:   $300 "
      "(fixed)",
      "4 sorties analogiques\rPlage sortie: -10V..+10V\rR\xE9solution: 12 Bits\rAdresse port:   "
      "$300 (fixed)");
}

int TDAC4::ShowKonfigDialog() {
  ShowDeviceMessage("Kolter DAC-4", InfoText());
  return mrOk;
}

void TDAC4::setKonfigData() {
  TIOInterface::setKonfigData();
  // Set again after the base class has run, so that the card stays at its fixed address whatever
  // the dialog code stored.
  BaseAddress = kAddress;
}

int TDAC4::SetPortAccess() { return GrantRegisters(8); }

void TDAC4::SimStart() {
  TIOInterface::SimStart();
  ResetPins();
}
