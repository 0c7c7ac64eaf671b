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
  return TFieldOf<D>::None(
             "Card", [](const D& d) { return int(d.BaseAddress); },
             [](D& d, int v) { d.BaseAddress = Word(v); })
      .ComboRow(
          "Karte", [] { return CardList(); }, width);
}

// Entry point `name` of a loaded library; nil when the library is not loaded or lacks it.
template <class F>
F Entry(TVendorLib lib, std::string_view name) {
  TVendorLibrary& l = VendorLibrary(lib);
  if (!l.LibraryLoaded()) return nullptr;
  int i = l.IndexOf(name);
  return i < 0 ? nullptr : l.Get<F>(size_t(i));
}
inline bool Loaded(TVendorLib lib) { return VendorLibrary(lib).LibraryLoaded(); }

// card, a number: the library's "set" calls.
void Call(TVendorLib lib, std::string_view name, int32_t card);
void Call(TVendorLib lib, std::string_view name, int32_t card, int32_t a);
void Call(TVendorLib lib, std::string_view name, int32_t card, int32_t a, int32_t b);
// card, port, address of a 32-bit value: the "get" calls.
int32_t Read(TVendorLib lib, std::string_view name, int32_t card, int32_t port);
// card, address of a 32-bit value.
int32_t Read(TVendorLib lib, std::string_view name, int32_t card);
}  // namespace meilhaus
