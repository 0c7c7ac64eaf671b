/*
 * Drives one counter of a card through two ports: the first writes a start value on the falling
 * edge of its load pin, the second reads the count back. The block holds the card type, counter
 * number and mode and copies them into both ports, so the copy has to run again after a dialog,
 * after a record is read and at start. The card type then indexes parallel tables that pick the
 * library and its write and read calls. At start the block also sends the clock source, but only
 * for card type 0 and only once the library has loaded.
 */
#include "drivers/libraries/IO_Meilhaus_8254_Counter.h"

#include <cmath>

#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

using namespace meilhaus;

namespace {
// The three tables share the card type as index, so a new card needs its entry at the same place
// in each, and the upper limit in ValidType has to grow with them.
constexpr TVendorLib kLibs[] = {TVendorLib::ME1400Counter, TVendorLib::ME4000Counter,
                                TVendorLib::ME8100Counter};
constexpr const decltype(dll::meilhaus::me1400CntWrite)* kWrite[] = {
    &dll::meilhaus::me1400CntWrite, &dll::meilhaus::me4000CntWrite, &dll::meilhaus::me8100CntWrite};
constexpr const decltype(dll::meilhaus::me1400CntRead)* kRead[] = {
    &dll::meilhaus::me1400CntRead, &dll::meilhaus::me4000CntRead, &dll::meilhaus::me8100CntRead};
bool ValidType(int t) { return t >= 0 && t <= 2; }
}  // namespace

// Card type 1 takes the mode with an offset, so mode 2 goes out as 0x50103; the other types get
// the plain number.
int32_t TME8254Port::CounterModeWord() const {
  return CardType == 1 ? CounterMode + 0x50101 : CounterMode;
}

// The range test comes first so that a card type outside 0 to 2 never indexes kLibs. Both ports
// rely on this test before they use the call tables.
bool TME8254Port::Loaded() const {
  return ValidType(CardType) && meilhaus::Loaded(kLibs[CardType]);
}

TME8254LadeRegister::TME8254LadeRegister() {
  Name = ByLanguage("Laderegister", "Load register", "Load register");
  AddPin(ByLanguage("Startwert", "Initial value", "Initial value"), "I", 0, 0, false);
  AddPin(ByLanguage("Laden", "Load", "Load"), "|LD", 0, 5.0L, false);
  SetIsInput(false);
}

void TME8254LadeRegister::MachEsJetzt() {
  if (!Loaded() || Pins.size() < 2) return;
  // Only a change from 1 to 0 gets past the next lines. A rise is remembered and ends the step,
  // and because LastLoad begins at 0, a pin that is low from the outset loads nothing.
  uint8_t level = Pins[1]->GetBool() ? 1 : 0;
  if (level == LastLoad) return;
  LastLoad = level;
  if (level) return;
  Extended v = Pins[0]->GetValue();
  if (!(v >= 0)) v = 0;  // NaN loads 0 too
  // The call takes 16 bits, so the value is limited before the cast: 70000 loads 65535 instead of
  // wrapping round.
  if (v > 65535) v = 65535;
  Call(kLibs[CardType], *kWrite[CardType], BaseAddress, CounterNumber, CounterModeWord(),
       uint16_t(std::nearbyint((double)v)));
}

TME8254CounterRegister::TME8254CounterRegister() {
  Name = ByLanguage("Z\xE4hler", "Counter", "Compteur");
  AddPin(ByLanguage("Z\xE4hlerstand", "Count", "Count"), "Z", 0, 0, false);
  SetIsInput(true);
}

void TME8254CounterRegister::MachEsJetzt() {
  if (!Loaded() || Pins.empty()) return;
  Pins[0]->SetValue(Extended(Read(kLibs[CardType], *kRead[CardType], BaseAddress, CounterNumber)));
  Delay(10.0);
}

const TDeviceClass TME8254::Row{
    .Name = "TME8254",
    .TypeName = {"Meilhaus\r8254-Z\xE4hler", "Meilhaus\r8254 counter", "Meilhaus\rCompteur 8254"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "8254-",
    .Label = {"8254"},
    .DeviceName = {"Meilhaus 8254-Z\xE4hler", "Meilhaus 8254 counter", "Meilhaus 8254 counter"},
    .Create = &ConstructDevice<TME8254>,
};

TME8254::TME8254() : TIOInterface(Row) {
  AddPort<TME8254LadeRegister>();
  AddPort<TME8254CounterRegister>();
  OutputCount = 2;
}

const TFieldTable<TME8254>& TME8254::Fields() {
  using F = TFieldOf<TME8254>;
  // The key is kept as a bare pointer inside a static table, so it must be a string literal.
  // Numbering from 0 makes an entry's number equal to its position in the list.
  auto numbered = [](const char* key, int count) {
    return [key, count] {
      std::vector<std::string> out;
      for (int n = 0; n < count; ++n) out.push_back(Translate(key) + " " + std::to_string(n));
      return out;
    };
  };
  static const TFieldTable<TME8254> table{
      F::Integer("CardType", &TME8254::CardType)
          .ComboRow(
              "Typ",
              [] {
                return std::vector<std::string>{"ME-1400", "ME-4600", "ME-8100"};
              },
              135),
      F::DialogOnly(
          "Card", [](const TME8254& d) { return int(d.BaseAddress); },
          [](TME8254& d, int v) { d.BaseAddress = Word(v); })
          .ComboRow(
              "Karte", [] { return CardList(); }, 135),
      F::Integer("CounterNumber", &TME8254::CounterNumber)
          .ComboRow("Z\xE4hler", numbered("Z\xE4hler", 30), 135),
      F::Integer("CounterMode", &TME8254::CounterMode).ComboRow("Modus", numbered("Modus", 6), 135),
      F::Integer("ClockSource", &TME8254::ClockSource)
          .ComboRow(
              "Source",
              [] {
                return std::vector<std::string>{"SUB D", "1 MHZ", "10 MHZ", "PREVIOUS"};
              },
              135)
          .Verbatim(),
  };
  return table;
}

void TME8254::RecordFields(TRecordFields& f) {
  TIOInterface::RecordFields(f);
  f.Fields(*this, Fields());
  if (f.Reading()) PropagateBaseAddress();  // the ports take the card type and the counter
}

const TDriverFields* TME8254::ClassFields() const { return DriverFields<TME8254>(); }

void TME8254::setKonfigData() {
  TIOInterface::setKonfigData();
  PropagateBaseAddress();  // the ports take the card type and the counter
}

void TME8254::PropagateBaseAddress() {
  TIOInterface::PropagateBaseAddress();
  for (auto& p : Ports)
    if (auto* c = dynamic_cast<TME8254Port*>(p.get())) {
      c->CardType = CardType;
      c->CounterNumber = CounterNumber;
      c->CounterMode = CounterMode;
    }
}

bool TME8254::LoadLibrary() { return LoadME8254Counter(CardType); }

void TME8254::SimStart() {
  TIOInterface::SimStart();
  // The ports get their values before the library is tried, so they hold the current card type
  // even if loading fails and this method returns early.
  PropagateBaseAddress();
  if (!LoadLibraryOrWarn()) return;
  if (CardType == 0)
    Call(TVendorLib::ME1400Counter, dll::meilhaus::me1400CntInitSrc, BaseAddress, CounterNumber,
         ClockSource);
}
