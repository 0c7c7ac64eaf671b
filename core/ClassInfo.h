#pragma once
// What every registered class says about itself, whatever it is (block, board item, front-panel
// element, device): its stream name, its kind, its type name in the three languages and its
// library page. Registries hold rows that start with these fields (see core/BlockClass.h for the
// block row and panel/framework/ElementClasses.h for the element row); `quandrel-cli classes`,
// the library browser and the sweep tests read them.
#include <cstdint>
#include <string_view>

// A text in German, English and French. English and French fall back to German when not given,
// so a text that is the same in every language is written once: {"AND"}.
struct TText3 {
  const char* De = nullptr;
  const char* En = nullptr;
  const char* Fr = nullptr;

  constexpr TText3() = default;
  constexpr TText3(const char* de, const char* en = nullptr, const char* fr = nullptr)
      : De(de), En(en), Fr(fr) {}

  // The text of language 0..2; German for any other number; "" when there is none.
  constexpr const char* Get(int language) const {
    const char* t = language == 1 ? En : language == 2 ? Fr : De;
    if (!t) t = De;
    return t ? t : "";
  }
  // The text of the current language (CurrentLanguage).
  const char* Get() const;
  constexpr bool Empty() const { return !De || !*De; }
};

enum class TClassKind : uint8_t {
  Item,     // a board item that is no library block: wires, labels, the base classes
  Block,    // a block of the library
  Element,  // a front-panel element
  Device,   // a device of the hardware block
};

// "block", "device", "element", "item".
const char* ClassKindName(TClassKind kind);

// The common part of every row, as a registry hands it out.
struct TClassInfo {
  std::string_view Name;  // the stream key
  TClassKind Kind = TClassKind::Item;
  TText3 TypeName;
  const char* LibraryPage = nullptr;  // library page file that offers the class, or null
};

// A row placed on a library page at a given position (for rows made by a helper).
template <class Row>
constexpr Row OnLibraryPage(Row row, const char* page, int order) {
  row.LibraryPage = page;
  row.LibraryOrder = order;
  return row;
}
// The same row offered on a second page too.
template <class Row>
constexpr Row AlsoOnLibraryPage(Row row, const char* page, int order) {
  row.AlsoOnPage = page;
  row.AlsoOrder = order;
  return row;
}
