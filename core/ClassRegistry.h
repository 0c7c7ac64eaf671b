#pragma once
// Class name -> virtual constructor. Every stream stores an object as its class name followed by
// its record; readers turn the name back into an object through this table. The names are keys
// of the file formats, so they are registered exactly as the classes report them in ClassName().
//
// Each library that brings classes keeps a table of pointers to its classes' description rows
// (core/BlockClass.h) and registers it once at program start (the registrations are explicit:
// static libraries drop unreferenced self-registering objects).
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/BlockClass.h"
#include "platform/Cp1252.h"
#include "services/ValueStream.h"  // EReadError

class TBauteil;

// A stored class name that is not registered. It is a read error, so a load that meets it stops
// like one that meets a bad value.
class EClassNotFound : public EReadError {
public:
  explicit EClassNotFound(std::string_view className);
  const std::string& ClassName() const { return className_; }

private:
  std::string className_;
};

// One table of classes sharing a base, holding each class's description row. Names are looked
// up without regard to letter case; registering a name again changes nothing.
//
// `Row` is the description row of the kind (TBlockClass for circuit classes, TElementClass for
// front-panel elements); it has at least `const char* Name`, `Create` (a factory of Base) and
// `Info()` (the common TClassInfo). Rows are static data: the registry keeps pointers to them.
// Classes registered by name and factory alone get a row of their own, owned by the registry.
template <class Base, class Row>
class TClassRegistry {
public:
  using Factory = std::unique_ptr<Base> (*)();

  struct Entry {
    const char* Name;
    Factory Create;
  };

  // Returns false when the name was already registered (the first registration stays).
  bool Register(const Row& row) {
    if (!row.Name || !*row.Name || !row.Create) return false;
    auto [it, added] = table_.try_emplace(Key(row.Name), &row);
    if (added) order_.push_back(&row);
    return added;
  }
  void Register(std::span<const Row* const> rows) {
    for (const Row* r : rows) Register(*r);
  }
  bool Register(std::string_view name, Factory factory) {
    if (name.empty() || !factory || IsRegistered(name)) return false;
    names_.emplace_back(name);
    Row& row = owned_.emplace_back();
    row.Name = names_.back().c_str();
    row.Create = factory;
    return Register(row);
  }
  void Register(std::span<const Entry> entries) {
    for (const Entry& e : entries) Register(e.Name, e.Create);
  }

  // Takes a class out again (a test's own classes); its row stays valid.
  void Unregister(std::string_view name) {
    auto it = table_.find(Key(name));
    if (it == table_.end()) return;
    std::erase(order_, it->second);
    table_.erase(it);
  }

  bool IsRegistered(std::string_view name) const { return table_.count(Key(name)) != 0; }
  // Nil when the name is not registered.
  const Row* FindRow(std::string_view name) const {
    auto it = table_.find(Key(name));
    return it == table_.end() ? nullptr : it->second;
  }
  Factory Find(std::string_view name) const {
    const Row* r = FindRow(name);
    return r ? r->Create : nullptr;
  }
  // The name as it was registered; empty when it is not.
  std::string RegisteredName(std::string_view name) const {
    const Row* r = FindRow(name);
    return r ? std::string(r->Name) : std::string();
  }
  // A new object of the named class; EClassNotFound when the name is not registered.
  std::unique_ptr<Base> Create(std::string_view name) const {
    Factory f = Find(name);
    if (!f) throw EClassNotFound(name);
    return f();
  }
  // Registered names, sorted without regard to letter case.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    out.reserve(table_.size());
    for (const auto& [key, row] : table_) out.push_back(row->Name);
    return out;
  }
  // The rows in registration order.
  const std::vector<const Row*>& Rows() const { return order_; }
  size_t Count() const { return table_.size(); }

  static std::string Key(std::string_view name) { return cp1252::Upper(name); }

private:
  std::map<std::string, const Row*> table_;
  std::vector<const Row*> order_;
  std::deque<Row> owned_;
  std::deque<std::string> names_;
};

// Circuit objects: TBauteil and every descendant (blocks, macros, connectors, wires, labels).
using TCircuitClassRegistry = TClassRegistry<TBauteil, TBlockClass>;
using TCircuitClassEntry = TCircuitClassRegistry::Entry;

// The program's one table of circuit classes; stream readers look names up here.
TCircuitClassRegistry& CircuitClasses();

// The circuit classes of the core: TBauteil, TIOBauteil, TSegment, TGrundBT, TText, TBTPin.
std::span<const TBlockClass* const> CoreClassTable();
void RegisterCoreClasses(TCircuitClassRegistry& registry = CircuitClasses());

// The hardware subsystem's part in name lookup. Without a hardware library both are nil: no
// legacy names are known and "TBTHardware" is an unknown class.
struct HardwareClassHooks {
  // LegacyHardwareClass: the device class name an old single-device block name stands for,
  // empty for none.
  std::string (*LegacyHardwareClass)(std::string_view blockName) = nullptr;
  // TBTHardware.CreateFromName: "TBTHardware" gives a hardware block without device, a legacy
  // name the block with its device.
  std::unique_ptr<TBauteil> (*CreateHardwareBlock)(std::string_view name) = nullptr;
};
HardwareClassHooks& HardwareHooks();

// Creates the object a stored class name stands for, as every stream reader does: a legacy
// single-device block name or "TBTHardware" gives a hardware block, any other name goes to the
// registry. EClassNotFound for a name nobody knows.
std::unique_ptr<TBauteil> CreateObjectByName(
    std::string_view name, const TCircuitClassRegistry& registry = CircuitClasses());
