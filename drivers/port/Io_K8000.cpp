/*
 * Passes pin values to and from a vendor library that does the talking to the card. TK8000Base
 * loads the library in SimStart, starts it, selects the printer port and then lets the ports work
 * at intervals of at least kPassMs. Each port works out its library channel from the card number
 * that PropagateBaseAddress hands round, and the output ports send only what has changed. The two
 * device classes differ in where they keep the printer port and the card.
 */
#include "drivers/port/Io_K8000.h"

#include <algorithm>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/DRV_NT40.h"
#include "hardware/HardwareClock.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr uint64_t kPassMs = 500;

TVendorLibrary& Lib() { return VendorLibrary(TVendorLib::K8D); }

namespace k8d = dll::k8d;

// A call into the loaded library; nothing when it is not loaded or lacks the entry point.
template <class F, class... A>
auto Call(const TEntry<F>& entry, A... args) {
  TVendorLibrary& lib = Lib();
  // The empty braces build a result of the same type as a real call gives, so callers need not
  // tell the two cases apart.
  return lib.LibraryLoaded() ? lib.Call(entry, args...) : decltype(lib.Call(entry, args...)){};
}
int32_t Read(const decltype(k8d::ReadIOchip)& entry, int32_t a) {
  // A call without a result reads as 0, so the input pins then go to 0 instead of keeping their
  // last value.
  return Call(entry, a).value_or(0);
}

const std::vector<std::string>& CardItems() {
  // One shared list, refilled on each call so that the captions follow the current translation.
  // The reference shows the new contents after the next call; the combo rows return a copy.
  static std::vector<std::string> items;
  items.clear();
  for (int n = 0; n < 4; ++n) items.push_back(Translate("Karte") + " #" + std::to_string(n));
  return items;
}
}  // namespace

// ---- ports ----

TK8000_DOutPort::TK8000_DOutPort() {
  ClearPins();
  for (int n = 1; n <= 16; ++n)
    AddPin(ByLanguage("Digitalausgang ", "Digital output ", "Sortie digitale ") + std::to_string(n),
           "IO" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

void TK8000_DOutPort::SimStart() {
  TDOutPort::SimStart();
  // The lines count as all high at the start: a byte that is 0xFF in the first pass is not sent,
  // any other is.
  Kept = 0xFFFF;
}

void TK8000_DOutPort::MachEsJetzt() {
  // A card has two chips of eight lines, numbered on from card to card: card 1 owns chips 2 and 3.
  // Each byte is compared separately, so a change from 0x00FF to 0x01FF sends only the upper chip.
  Word bits = GetPinBits16();
  if ((bits & 0xFF) != (Kept & 0xFF)) Call(k8d::IOoutput, CardNumber * 2, bits & 0xFF);
  if ((bits >> 8) != (Kept >> 8)) Call(k8d::IOoutput, CardNumber * 2 + 1, bits >> 8);
  Kept = bits;
}

TK8000_DInPort::TK8000_DInPort() {
  ClearPins();
  for (int n = 1; n <= 16; ++n)
    AddPin(ByLanguage("Digitaleingang ", "Digital input ",
                      "Entr\xE9"
                      "e digitale ") +
               std::to_string(n),
           "IO" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TK8000_DInPort::MachEsJetzt() {
  // These are the chip numbers the output port writes to, so both ports stand for the same sixteen
  // lines. The masks keep one byte from spilling into the other.
  int32_t low = Read(k8d::ReadIOchip, CardNumber * 2) & 0xFF;
  int32_t high = Read(k8d::ReadIOchip, CardNumber * 2 + 1) & 0xFF;
  SetPinsFromBits16(Word(low + 256 * high));
}

TK8000_AInPort::TK8000_AInPort() {
  for (int n = 1; n <= 4; ++n)
    AddPin("AD " + std::to_string(n), "AD" + std::to_string(n), 0, 5.0L, true);
  SetIsInput(true);
}

void TK8000_AInPort::MachEsJetzt() {
  // Library channels count from 1 across all cards: AD3 of card 2 is 2 * 4 + 3 = 11. The clamp
  // keeps a negative result from wrapping to a large Word.
  for (int n = 1; n <= 4; ++n)
    Pins[size_t(n - 1)]->SetRaw(
        Word(std::clamp<int32_t>(Read(k8d::ReadADchannel, CardNumber * 4 + n), 0, 0xFFFF)));
}

TK8000_AOutPort::TK8000_AOutPort() {
  for (int n = 1; n <= 8; ++n)
    AddPin("DAC " + std::to_string(n), "DAC" + std::to_string(n), 0, 10.0L, true).RawMax = 63;
  // 255 steps over 2.55 V make one raw step 10 mV.
  AddPin("DA1", "DA1", 0, 2.55L, true).RawMax = 255;
  SetIsInput(false);
}

void TK8000_AOutPort::MachEsJetzt() {
  // The first eight pins are DAC channels, eight to a card; the ninth is the single DA output, one
  // to a card. On card 1, DAC3 is channel 11 and DA1 is channel 2. The limit of 9 is also the size
  // of LastSentValues.
  for (size_t i = 0; i < 9 && i < Pins.size(); ++i) {
    Word raw = Pins[i]->GetRaw();
    if (raw == LastSentValues[i]) continue;
    LastSentValues[i] = raw;
    if (i < 8) Call(k8d::OutputDACchannel, CardNumber * 8 + int(i) + 1, raw);
    else Call(k8d::OutputDAchannel, CardNumber + 1, raw);
  }
}

// ---- the device ----

TK8000Base::TK8000Base(const TDeviceClass& row) : TIOInterface(row) {
  AddPort<TK8000_DOutPort>();
  AddPort<TK8000_DInPort>();
  AddPort<TK8000_AInPort>();
  AddPort<TK8000_AOutPort>();
}

void TK8000Base::SetCard(int card) {
  for (auto& p : Ports)
    if (auto* c = dynamic_cast<TK8000Card*>(p.get())) c->CardNumber = card;
}

void TK8000Base::SimStart() {
  // A missing library is not called: the device stays idle, without a message.
  started_ = Lib().Load();
  PropagateBaseAddress();
  if (started_) {
    Call(k8d::Start_K8000);
    SelectPort();
    Call(k8d::ConfigAllIOasOutput);
  }
  // Counting from now puts the first pass at least kPassMs after the start.
  K8000Tick = hwclock::TickCount();
  TIOInterface::SimStart();
}

void TK8000Base::SimStop() {
  TIOInterface::SimStop();
  // Paired with Start_K8000: the library is stopped only if this run started it, and clearing the
  // flag keeps a second stop from calling it again.
  if (started_) Call(k8d::Stop_K8000);
  started_ = false;
}

void TK8000Base::MachEsJetzt() {
  if (!started_) return;
  uint64_t now = hwclock::TickCount();
  // Takes the distance in either direction, since an unsigned difference would be huge if the
  // clock read less than the mark. A mark of 1000 and a time of 900 give 100, too soon for a pass.
  uint64_t since = now >= K8000Tick ? now - K8000Tick : K8000Tick - now;
  if (since < kPassMs) return;
  K8000Tick = now;
  TIOInterface::MachEsJetzt();
}

// ---- TK8000: LPT1..LPT3 ----

const TDeviceClass TK8000::Row{
    .Name = "TK8000",
    .TypeName = {"Velleman K8000\rInterface"},
    .LibraryPage = "Velleman.bib",
    .Prefix = "K8000-",
    .Label = {"Velleman K8000"},
    .DeviceName = {"Velleman K8000"},
    .Create = &ConstructDevice<TK8000>,
    .DriverFiles = {"K8D.dll"},
    .LibraryOrder = 3,
};

TK8000::TK8000() : TK8000Base(Row) {}

void TK8000::PropagateBaseAddress() {
  TIOInterface::PropagateBaseAddress();
  // The ports get their card from bits 4..7 of the address, so this has to run again whenever the
  // address changes.
  SetCard(Card());
}

void TK8000::SelectPort() {
  // The library numbers the ports differently from the dialog: LPT3, entry 2 here, is its port 0.
  static const int32_t kLibPort[3] = {1, 2, 0};  // LPT1, LPT2, LPT3
  Call(k8d::SelectI2CprinterPort, kLibPort[std::clamp(Port(), 0, 2)]);
}

// The address packs the printer port (low nibble) and the card (high nibble).
const TFieldTable<TK8000>& TK8000::Fields() {
  using F = TFieldOf<TK8000>;
  using T = TK8000;
  static const TFieldTable<T> table{
      F::DialogOnly(
          "Port", [](const T& d) { return std::clamp(d.Port(), 0, 2); },
          [](T& d, int port) {
            // Replaces the port and keeps the card: 0x21 with port 2 becomes 0x22, still card 2.
            d.BaseAddress = Word((d.BaseAddress & 0xF0) | std::clamp(port, 0, 2));
          })
          .Check(0, 2)
          .ComboRow(
              "Port [LPT]",
              [] {
                return std::vector<std::string>{"LPT 1 ($378)", "LPT 2 ($278)", "LPT 3 ($3BC)"};
              },
              140)
          .Verbatim(),
      F::DialogOnly(
          "Card", [](const T& d) { return std::clamp(d.Card(), 0, 3); },
          [](T& d, int card) {
            // Replaces the card and keeps the port: 0x02 with card 3 becomes 0x32.
            d.BaseAddress = Word((d.BaseAddress & 0x0F) | (std::clamp(card, 0, 3) << 4));
          })
          .Check(0, 3)
          .ComboRow(
              "Karte", [] { return CardItems(); }, 140),
  };
  return table;
}

const TDriverFields* TK8000::ClassFields() const { return DriverFields<TK8000>(); }

int TK8000::SetPortAccess() {
  if (!Started()) return 0;  // nothing uses the ports, so nothing is asked for (or refused)
  // BaseAddress holds a port choice here, not an I/O address, so the real base is looked up, in
  // the same order as the dialog's entries.
  static const Word kBase[3] = {0x378, 0x278, 0x3BC};
  Word base = kBase[std::clamp(Port(), 0, 2)];
  return NT40().GrantPortRange(base, Word(base + 3), true);
}

void TK8000::WriteIni(TIniFile& ini, const std::string& section) {
  ini.WriteString(section, "Name", Name);
  // Port and card together fill one byte, so the upper digits are left out. The default "00" in
  // ReadIni means LPT1 and card 0.
  ini.WriteString(section, "Device", HexWord(BaseAddress).substr(2));
}

void TK8000::ReadIni(TIniFile& ini, const std::string& section) {
  SetAddress(HexToWord(ini.ReadString(section, "Device", "00")));
}

// ---- TK8000N: any port address ----

const TDeviceClass TK8000N::Row{
    .Name = "TK8000N",
    .TypeName = {"Velleman K8000\rInterface"},
    .LibraryPage = "Velleman.bib",
    .Prefix = "K8000-",
    .Label = {"Velleman K8000"},
    .DeviceName = {"Velleman K8000"},
    .Create = &ConstructDevice<TK8000N>,
    .DriverFiles = {"K8D.dll"},
    .LibraryOrder = 4,
};

TK8000N::TK8000N() : TK8000Base(Row) {}

void TK8000N::PropagateBaseAddress() {
  // The card comes from its own field, as the whole of BaseAddress is a real port address here.
  SetCard(CardNumber);
  TIOInterface::PropagateBaseAddress();
}

void TK8000N::SelectPort() { Call(k8d::SetI2CprinterPortAddress, BaseAddress); }

const TFieldTable<TK8000N>& TK8000N::Fields() {
  using T = TK8000N;
  static const TFieldTable<T> table{
      AddressField<T>().HexRow("Adresse").Suffix(" [hex]"),
      TFieldOf<T>::DialogOnly("CardNumber", &T::CardNumber,
                              [](T& d, int card) { d.CardNumber = std::clamp(card, 0, 3); })
          .Check(0, 3)
          .ComboRow(
              "Karte", [] { return CardItems(); }, 140),
  };
  return table;
}

const TDriverFields* TK8000N::ClassFields() const { return DriverFields<TK8000N>(); }

void TK8000N::setKonfigData() {
  TIOInterface::setKonfigData();
  PropagateBaseAddress();  // the ports take the card chosen (a field of its own, not the address)
}

int TK8000N::SetPortAccess() { return Started() ? GrantRegisters(3) : 0; }
