/*
 * Moves digital states between pins and the ports of ME-94, ME-95, ME-96 and ME-630 cards through
 * two vendor libraries. A card's constructor builds its ports in a fixed order, SimStart warns
 * when the library is missing, and each port's MachEsJetzt then does one transfer and ends with
 * Delay. Input steps spread the byte they read over the pins. The ME-9x output steps compare the
 * pins with LastWritten and send on a change, while the relay step compares them with the state
 * read back from the card.
 */
#include "drivers/libraries/IO_Meilhaus_ME9x.h"

#include <algorithm>

#include "services/Props.h"
#include "services/Translate.h"

using namespace meilhaus;

namespace {
constexpr TVendorLib kLib9x = TVendorLib::ME9x;
constexpr TVendorLib kLib630 = TVendorLib::ME630;
// Pause in milliseconds after an ME-9x port step, also when an output step had nothing to send.
constexpr double kPort9xWaitMs = 2.0;
}  // namespace

// ---- ME-9x ----

TME9xDIOPort::TME9xDIOPort(TME9xModel model, const char* name, char letter, bool input)
    : Model(model) {
  Name = name;
  // Port C gets no pins here because TME9xCINPort adds its own two afterwards. Other letters give
  // eight, so 'B' yields "Port B, Bit 0" with short name "B0" up to "B7".
  if (letter != 'C')
    for (int n = 0; n < 8; ++n)
      AddPin(std::string("Port ") + letter + ", Bit " + std::to_string(n),
             std::string(1, letter) + std::to_string(n), 0, 5.0L, false);
  SetIsInput(input);
}

// The pin bits of a port are never negative, so -1 differs from them all, including the case where
// every output is off. Input ports inherit this too, but their steps do not read LastWritten.
void TME9xDIOPort::SimStart() {
  TIOPort::SimStart();
  LastWritten = -1;  // every start writes the outputs again
}

TME9xCINPort::TME9xCINPort(TME9xModel m) : TME9xDIOPort(m, "Port C", 'C', true) {
  AddPin("Port C, Bit 2", "C2", 0, 5.0L, false);
  AddPin("Port C, Bit 4", "C4", 0, 5.0L, false);
  // Called again because the base constructor set the direction while this port still had no pins.
  SetIsInput(true);
}

// Index 0 selects port A. Without the library the step returns at once and the pins keep their
// values.
void TME9xAINPort::MachEsJetzt() {
  if (!Loaded(kLib9x)) return;
  SetPinsFromBits16(Word(Read(kLib9x, dll::meilhaus::me94DIGetByte, BaseAddress, 0) & 0xFF));
  Delay(kPort9xWaitMs);
}

void TME9xBINPort::MachEsJetzt() {
  if (!Loaded(kLib9x)) return;
  // This port sits on both the ME-94 and the ME-96, and the library has a separate read function
  // for each, so Model decides. The port index 1 is the same for both.
  const auto& get =
      Model == TME9xModel::ME96 ? dll::meilhaus::me96DIGetByte : dll::meilhaus::me94DIGetByte;
  SetPinsFromBits16(Word(Read(kLib9x, get, BaseAddress, 1) & 0xFF));
  Delay(kPort9xWaitMs);
}

void TME9xCINPort::MachEsJetzt() {
  // The pins follow the card's bit positions and not their own index: a read value of 0x10 sets C4
  // alone, 0x14 sets C2 and C4. The size check protects the two fixed accesses below.
  if (!Loaded(kLib9x) || Pins.size() < 2) return;
  int32_t v = Read(kLib9x, dll::meilhaus::me94DIGetByte, BaseAddress, 2);
  Pins[0]->SetBool(v & 0x04);
  Pins[1]->SetBool(v & 0x10);
  Delay(kPort9xWaitMs);
}

void TME9xAOutPort::MachEsJetzt() {
  if (!Loaded(kLib9x)) return;
  int32_t v = GetPinBits16();
  if (v != LastWritten) {
    const auto& set =
        Model == TME9xModel::ME96 ? dll::meilhaus::me96DOSetByte : dll::meilhaus::me95DOSetByte;
    Call(kLib9x, set, BaseAddress, 0, uint8_t(v));
    LastWritten = v;
  }
  Delay(kPort9xWaitMs);
}

// Used by the ME-95 alone, so there is no choice by model. Port B keeps its own LastWritten, and a
// change on port A does not send B again.
void TME9xBOutPort::MachEsJetzt() {
  if (!Loaded(kLib9x)) return;
  int32_t v = GetPinBits16();
  if (v != LastWritten) {
    Call(kLib9x, dll::meilhaus::me95DOSetByte, BaseAddress, 1, uint8_t(v));
    LastWritten = v;
  }
  Delay(kPort9xWaitMs);
}

const TDeviceClass TME94::Row{
    .Name = "TME94",
    .TypeName = {"Meilhaus\rME-94"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME94-",
    .Label = {"ME-94"},
    .DeviceName = {"Meilhaus ME-94"},
    .Create = &ConstructDevice<TME94>,
    .Library = TVendorLib::ME9x,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TME95::Row{
    .Name = "TME95",
    .TypeName = {"Meilhaus\rME-95"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME95-",
    .Label = {"ME-95"},
    .DeviceName = {"Meilhaus ME-95"},
    .Create = &ConstructDevice<TME95>,
    .Library = TVendorLib::ME9x,
    .LibraryGuard = TLibraryGuard::Cancel,
};
const TDeviceClass TME96::Row{
    .Name = "TME96",
    .TypeName = {"Meilhaus\rME-96"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME96-",
    .Label = {"ME-96"},
    .DeviceName = {"Meilhaus ME-96"},
    .Create = &ConstructDevice<TME96>,
    .Library = TVendorLib::ME9x,
    .LibraryGuard = TLibraryGuard::Cancel,
};

// The order of the AddPort calls is the order of the ports in the block. The model goes to each
// port because the shared port classes pick their library function by it.
TME9x::TME9x(const TDeviceClass& row, TME9xModel model) : TIOInterface(row), Model(model) {
  LoadLibrary();  // placing the block loads the library when it can
  switch (model) {
    case TME9xModel::ME94:
      AddPort<TME9xAINPort>(model);
      AddPort<TME9xBINPort>(model);
      AddPort<TME9xCINPort>(model);
      break;
    case TME9xModel::ME95:
      AddPort<TME9xAOutPort>(model);
      AddPort<TME9xBOutPort>(model);
      break;
    case TME9xModel::ME96:
      AddPort<TME9xAOutPort>(model);
      AddPort<TME9xBINPort>(model);
      AddPort<TME9xCINPort>(model);
      break;
  }
}

const TFieldTable<TME9x>& TME9x::Fields() {
  static const TFieldTable<TME9x> table{CardField<TME9x>()};
  return table;
}
const TDriverFields* TME9x::ClassFields() const { return DriverFields<TME9x>(); }

void TME9x::SimStart() {
  TIOInterface::SimStart();
  // Without the library there is nothing to switch off. The ME-95 has outputs only and gets no
  // interrupt call.
  if (!LoadLibraryOrWarn()) return;
  if (Model == TME9xModel::ME94) Call(kLib9x, dll::meilhaus::me94DisableInt, BaseAddress);
  if (Model == TME9xModel::ME96) Call(kLib9x, dll::meilhaus::me96DisableInt, BaseAddress);
}

// ---- ME-630 ----

TME630Relais::TME630Relais() {
  ClearPins();
  Name = ByLanguage("Relais", "Relays", "Relais");
  for (int n = 0; n < 16; ++n)
    AddPin("Relais " + std::to_string(n), "REL" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(false);
}

// Reads all 16 relay states as one word and writes the whole word when a single bit differs: pins
// 0x0003 against a card state of 0x0001 send 0x0003. The 50 ms pause follows whether or not
// anything was written.
void TME630Relais::MachEsJetzt() {
  if (!Loaded(kLib630)) return;
  Word v = GetPinBits16();
  // The card's own relay state decides: a relay switched by someone else is switched back.
  Word w = Word(Read(kLib630, dll::meilhaus::_me630DIGetRelayWord, BaseAddress) & 0xFFFF);
  if (v != w) Call(kLib630, dll::meilhaus::_me630DOSetRelayWord, BaseAddress, v);
  Delay(50.0);
}

TME630TTLIn::TME630TTLIn() {
  ClearPins();
  Name = "Port A (TTL)";
  for (int n = 0; n < 8; ++n)
    AddPin("TTL " + std::to_string(n), "A" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TME630TTLIn::MachEsJetzt() {
  if (!Loaded(kLib630)) return;
  SetPinsFromBits16(Word(Read(kLib630, dll::meilhaus::_me630DIGetTTLByte, BaseAddress) & 0xFF));
  Delay(1.0);
}

TME630OptoIn::TME630OptoIn() {
  ClearPins();
  Name = "Port B (Opto)";
  for (int n = 0; n < 8; ++n)
    AddPin("OPTO " + std::to_string(n), "B" + std::to_string(n), 0, 5.0L, false);
  SetIsInput(true);
}

void TME630OptoIn::MachEsJetzt() {
  if (!Loaded(kLib630)) return;
  SetPinsFromBits16(Word(Read(kLib630, dll::meilhaus::_me630DIGetOptoByte, BaseAddress) & 0xFF));
  Delay(1.0);
}

const TDeviceClass TME630::Row{
    .Name = "TME630",
    .TypeName = {"Meilhaus\rME-630"},
    .LibraryPage = "meilhaus.bib",
    .Prefix = "ME630-",
    .Label = {"ME-630"},
    .DeviceName = {"Meilhaus ME-630"},
    .Create = &ConstructDevice<TME630>,
    .Library = TVendorLib::ME630,
    .LibraryGuard = TLibraryGuard::Cancel,
    .LibraryCaption = "ME630",
};

// Loading here gives no warning; that is left to SimStart.
TME630::TME630() : TIOInterface(Row) {
  LoadLibrary();
  AddPort<TME630Relais>();
  AddPort<TME630TTLIn>();
  AddPort<TME630OptoIn>();
}

// A card number beyond the spin's range (from the settings file) is taken as 31 on OK.
const TFieldTable<TME630>& TME630::Fields() {
  using F = TFieldOf<TME630>;
  static const TFieldTable<TME630> table{
      F::DialogOnly(
          "Board", [](const TME630& d) { return int(d.BaseAddress); },
          [](TME630& d, int v) { d.BaseAddress = Word(std::clamp(v, 0, 31)); })
          .SpinRow("Board number", 0, 31, 50)
          .Verbatim(),
  };
  return table;
}
const TDriverFields* TME630::ClassFields() const { return DriverFields<TME630>(); }

// The result can be ignored because the port steps check for the library themselves and do nothing
// without it.
void TME630::SimStart() {
  TIOInterface::SimStart();
  LoadLibraryOrWarn();
}
