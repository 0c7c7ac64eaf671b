#pragma once
// Class name -> virtual constructor. Every stream stores an object as its class name followed by
// its record; readers turn the name back into an object through this table. The names are keys
// of the file formats, so they are registered exactly as the classes report them in ClassName().
//
// Each library that brings classes keeps a table of {name, factory} rows and registers it once
// at program start (the registrations are explicit: static libraries drop unreferenced
// self-registering objects).
#include <cstddef>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// One table of classes sharing a base. Names are looked up without regard to letter case;
// registering a name again changes nothing.
template <class Base>
class TClassRegistry {
public:
  using Factory = std::unique_ptr<Base> (*)();

  struct Entry {
    const char* Name;
    Factory Create;
  };

  // Returns false when the name was already registered (the first registration stays).
  bool Register(std::string_view name, Factory factory) {
    if (name.empty() || !factory) return false;
    auto [it, added] = table_.try_emplace(Key(name), Slot{std::string(name), factory});
    return added;
  }
  void Register(std::span<const Entry> entries) {
    for (const Entry& e : entries) Register(e.Name, e.Create);
  }

  bool IsRegistered(std::string_view name) const { return table_.count(Key(name)) != 0; }
  // Nil when the name is not registered.
  Factory Find(std::string_view name) const {
    auto it = table_.find(Key(name));
    return it == table_.end() ? nullptr : it->second.factory;
  }
  // The name as it was registered; empty when it is not.
  std::string RegisteredName(std::string_view name) const {
    auto it = table_.find(Key(name));
    return it == table_.end() ? std::string() : it->second.name;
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
    for (const auto& [key, slot] : table_) out.push_back(slot.name);
    return out;
  }
  size_t Count() const { return table_.size(); }

  // Upper-case ASCII key: class names are identifiers.
  static std::string Key(std::string_view name) {
    std::string k(name);
    for (char& c : k)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return k;
  }

private:
  struct Slot {
    std::string name;
    Factory factory;
  };
  std::map<std::string, Slot> table_;
};

// The virtual constructor of T as a factory of its base.
template <class T, class Base = TBauteil>
std::unique_ptr<Base> Construct() {
  return std::make_unique<T>();
}

// Circuit objects: TBauteil and every descendant (blocks, macros, connectors, wires, labels).
using TCircuitClassRegistry = TClassRegistry<TBauteil>;
using TCircuitClassEntry = TCircuitClassRegistry::Entry;

// The program's one table of circuit classes; stream readers look names up here.
TCircuitClassRegistry& CircuitClasses();

// The circuit classes of the core: TBauteil, TIOBauteil, TSegment, TGrundBT, TText, TBTPin.
std::span<const TCircuitClassEntry> CoreClassTable();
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
std::unique_ptr<TBauteil> CreateObjectByName(std::string_view name,
                                             const TCircuitClassRegistry& registry = CircuitClasses());
