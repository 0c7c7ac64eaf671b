/*
 * Turns class names stored in streams into new objects, and holds the core's part of the class
 * table. The table starts empty, so RegisterCoreClasses must run before a circuit is read. Lookup
 * tries the hardware hooks first and the registry after them.
 */
#include "core/ClassRegistry.h"

#include <array>

#include "core/BT_Makro.h"
#include "core/BT_Textlabel.h"
#include "core/Bauteil.h"
#include "core/Bt_pin.h"
#include "core/GrundBT.h"
#include "core/Iobt.h"
#include "core/Segment.h"

EClassNotFound::EClassNotFound(std::string_view className)
    : EReadError("Klasse " + std::string(className) + " nicht gefunden"), className_(className) {}

TCircuitClassRegistry& CircuitClasses() {
  // Built on first call, so registration cannot come before its construction.
  static TCircuitClassRegistry registry;
  return registry;
}

namespace {
constexpr TBlockClass kBauteilRow{
    .Name = "TBauteil", .Kind = TClassKind::Item, .Create = &Construct<TBauteil>};
constexpr TBlockClass kSegmentRow{
    .Name = "TSegment", .Kind = TClassKind::Item, .Create = &Construct<TSegment>};
}  // namespace

std::span<const TBlockClass* const> CoreClassTable() {
  // Static because the returned span only points at this array.
  static const TBlockClass* const table[] = {&kBauteilRow,   &TIOBauteil::Row, &kSegmentRow,
                                             &TGrundBT::Row, &TText::Row,      &TBTPin::Row,
                                             &TMakro::Row};
  return table;
}

void RegisterCoreClasses(TCircuitClassRegistry& registry) { registry.Register(CoreClassTable()); }

HardwareClassHooks& HardwareHooks() {
  static HardwareClassHooks hooks;
  return hooks;
}

std::unique_ptr<TBauteil> CreateObjectByName(std::string_view name,
                                             const TCircuitClassRegistry& registry) {
  const HardwareClassHooks& hw = HardwareHooks();
  // Without this hook even "TBTHardware" falls through to the registry.
  if (hw.CreateHardwareBlock) {
    // Key folds case, so "tbthardware" matches too.
    bool hardware = TCircuitClassRegistry::Key(name) == "TBTHARDWARE" ||
                    (hw.LegacyHardwareClass && !hw.LegacyHardwareClass(name).empty());
    if (hardware) {
      std::unique_ptr<TBauteil> block = hw.CreateHardwareBlock(name);
      // A null block becomes the unknown-class error, because LoadCircuit uses the result
      // unchecked.
      if (!block) throw EClassNotFound(name);
      return block;
    }
  }
  return registry.Create(name);
}
