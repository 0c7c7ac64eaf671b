#pragma once
// What every Meilhaus card driver shares: the card number (0..31, the device's BaseAddress,
// copied into every port and passed first to every library call), the card list of the dialogs,
// typed calls into the card family's library, and the missing-library warning. No driver looks
// at a result code: an input takes what the call left in its output (0 when it left nothing).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/Io_ports.h"

namespace meilhaus {
constexpr int kCards = 32;
// Translate("Karte") + " #1" .. " #32": entry i selects card i.
std::vector<std::string> CardList();
// The "Karte" row of a card driver D: the card list, entry i setting BaseAddress to i.
template <class D>
TField<D> CardField(int width = 130) {
  return TFieldOf<D>::DialogOnly(
             "Card", [](const D& d) { return int(d.BaseAddress); },
             [](D& d, int v) { d.BaseAddress = Word(v); })
      .ComboRow(
          "Karte", [] { return CardList(); }, width);
}

inline bool Loaded(TVendorLib lib) { return VendorLibrary(lib).LibraryLoaded(); }

// Calls an entry point of the card family's library: nothing when it is not loaded or lacks it.
template <class F, class... A>
auto Call(TVendorLib lib, const TEntry<F>& entry, A... args) {
  return VendorLibrary(lib).Call(entry, args...);
}
// card, port, address of a 32-bit value: the "get" calls.
int32_t Read(TVendorLib lib, const TEntry<int32_t(int32_t, int32_t, int32_t*)>& entry, int32_t card,
             int32_t port);
// card, address of a 32-bit value.
int32_t Read(TVendorLib lib, const TEntry<int32_t(int32_t, int32_t*)>& entry, int32_t card);
}  // namespace meilhaus
