#pragma once
// The description row of a block class: everything about a class that is data rather than
// behaviour. The block base classes take their class name, type name, designator prefix, pin
// counts and pin names, help context and element class from it; a class keeps only its own
// behaviour (Calculate, SimStart, Paint, its dialog, its record and state fields).
//
// Declaring a block class
// -----------------------
//   // BT_Gates.h
//   class TBTAnd : public TGrundBT {
//   public:
//     static const TBlockClass Row;
//     TBTAnd() : TGrundBT(Row) {}
//     void Calculate() override { ... }
//     void Paint(TCanvas& canvas) override;
//   };
//
//   // BT_Gates.cpp
//   constexpr const char* kDffInputs[] = {"/S", "1D", "|C1", "/R"};
//   const TBlockClass TBTAnd::Row{
//       .Name = "TBTAnd",                  // the stream key, spelled only here
//       .TypeName = {"AND"},               // one text, or {"de", "en", "fr"}
//       .LibraryPage = "gatter.bib",       // the library page that offers it
//       .Prefix = {"AND"},                 // one prefix, or one per language
//       .Inputs = 2, .Outputs = 1,         // the counts a new block starts with
//       .InputNames = kBlankPins,          // or PinList(kDffInputs), PinList(kFixed, "D") ...
//       .OutputNames = kBlankPins,
//       .HelpContext = 18235,
//       .HasProperties = true,
//       .Create = &Construct<TBTAnd>,
//       .LibraryOrder = 1,                 // its place on that page
//   };
//
//   // the library's class table (LogicClasses.cpp): one pointer per row
//   const TBlockClass* const kRows[] = {&TBTAnd::Row, ...};
//   registry.Register(std::span(kRows));
//
// Several rows may share one C++ class: the class takes its row as a constructor argument and the
// factories are captureless lambdas, `.Create = [] { return MakeBlock<TCounterBlock>(kCnt4); }`.
// A class with more data per row derives its row struct from TBlockClass and casts `Class()`.
//
// Numbering, retained-state sections and streams key on the row (`TIOBauteil::NumberingKey`).
//
// Pin names: `TPinNames` says how a list of pins is named whenever its count is set. The base
// `NameInputs`/`NameOutputs` apply the row; a class overrides them only when names depend on more
// than the count.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/ClassInfo.h"

class TBauteil;
struct TBauteilPin;
class TPinList;

struct TPinNames {
  enum TRule : uint8_t {
    Numbered,  // the generic names the pin list starts with ("E0".., "A0"..)
    Blank,     // no names
    List,      // Names in order; pins behind the list are named Then + number when Then is set
  };
  TRule Rule = Numbered;
  std::span<const char* const> Names{};
  const char* Then = nullptr;
  // Numbers behind the list count up from 0 (false) or down to 0 at the last pin (true).
  bool Descending = false;

  constexpr TPinNames() = default;
  constexpr TPinNames(TRule rule, std::span<const char* const> names = {},
                      const char* then = nullptr, bool descending = false)
      : Rule(rule), Names(names), Then(then), Descending(descending) {}

  void Apply(TPinList& pins) const;
};

inline constexpr TPinNames kBlankPins{TPinNames::Blank};
constexpr TPinNames PinList(std::span<const char* const> names, const char* then = nullptr,
                            bool descending = false) {
  return TPinNames{TPinNames::List, names, then, descending};
}

struct TBlockClass {
  using Factory = std::unique_ptr<TBauteil> (*)();

  const char* Name = nullptr;  // class name: the key of the class in every stream
  TClassKind Kind = TClassKind::Block;
  TText3 TypeName;  // shown as type, hint and first label ("\r" breaks the line)
  const char* LibraryPage = nullptr;
  TText3 Prefix;  // designator prefix ("ZBIN"); empty for none
  int Inputs = 0, Outputs = 0;
  TPinNames InputNames, OutputNames;
  int HelpContext = 1000;
  // The class of the front-panel element the block owns; such blocks derive from TBTFront
  // (blocks/panel), which cuts the element's link when the block goes first.
  const char* ElementClass = nullptr;
  bool HasProperties = false;
  // A block of the class taken from the library opens its property dialog once it lies on the
  // board (the hardware block asks for its device settings).
  bool PropertiesOnInsert = false;
  // How the parts list counts the class's blocks: per block, or per number of inputs or outputs.
  enum TPartsCount : uint8_t { PerBlock, PerInputCount, PerOutputCount };
  TPartsCount PartsCount = PerBlock;
  Factory Create = nullptr;
  // Place on the library page: listed classes come first, by this number from 1; unnumbered
  // ones follow in registration order. A class may stand on a second page too.
  int LibraryOrder = 0;
  const char* AlsoOnPage = nullptr;
  int AlsoOrder = 0;

  TClassInfo Info() const { return TClassInfo{Name, Kind, TypeName, LibraryPage}; }
};

// The virtual constructor of T as a factory of its base.
template <class T, class Base = TBauteil>
std::unique_ptr<Base> Construct() {
  return std::make_unique<T>();
}
// The factory of a class that serves several rows.
template <class T, class Row>
std::unique_ptr<TBauteil> MakeBlock(const Row& row) {
  return std::make_unique<T>(row);
}
