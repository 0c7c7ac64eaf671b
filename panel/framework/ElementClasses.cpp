#include "panel/framework/ElementClasses.h"

#include <algorithm>

#include "panel/framework/Decorations.h"

namespace {

struct TEntry {
  std::string Name;
  TElementFactory Factory;
};

std::vector<TEntry>& Registry() {
  static std::vector<TEntry> r;
  return r;
}

struct TRegistration {
  std::function<void()> Fn;
  bool Done = false;
};

std::vector<TRegistration>& Registrations() {
  static std::vector<TRegistration> r;
  return r;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

const TEntry* Find(std::string_view name) {
  for (const auto& e : Registry())
    if (SameText(e.Name, name)) return &e;
  return nullptr;
}

}  // namespace

void RegisterElementClass(const std::string& className, TElementFactory factory) {
  if (className.empty() || !factory || Find(className)) return;
  Registry().push_back(TEntry{className, std::move(factory)});
}

bool IsElementClassRegistered(std::string_view className) { return Find(className) != nullptr; }

std::unique_ptr<TFP_Element> CreateElementByName(std::string_view className) {
  const TEntry* e = Find(className);
  if (!e) throw EClassNotFound(className);
  return e->Factory();
}

std::vector<std::string> RegisteredElementClasses() {
  std::vector<std::string> names;
  for (const auto& e : Registry()) names.push_back(e.Name);
  return names;
}

bool IsDecorationClass(std::string_view className) {
  return std::find(DecorationClassNames.begin(), DecorationClassNames.end(), className) !=
         DecorationClassNames.end();
}

void RegisterDecorationClasses() {
  RegisterElementClass("TBeschriftung", [] { return std::make_unique<TBeschriftung>(); });
  RegisterElementClass("TFlaeche", [] { return std::make_unique<TFlaeche>(); });
  RegisterElementClass("TRahmen", [] { return std::make_unique<TRahmen>(); });
  RegisterElementClass("TLogo", [] { return std::make_unique<TLogo>(); });
  RegisterElementClass("TSkale", [] { return std::make_unique<TSkale>(); });
}

bool IsDisplayElementClass(std::string_view className) {
  for (const char* n : DisplayElementClassNames)
    if (SameText(n, className)) return true;
  return false;
}

void AddElementRegistration(std::function<void()> registration) {
  if (registration) Registrations().push_back(TRegistration{std::move(registration)});
}

void RegisterAllElementClasses() {
  RegisterDecorationClasses();
  // Index loop: a registration may add further registrations.
  for (size_t i = 0; i < Registrations().size(); ++i) {
    if (Registrations()[i].Done) continue;
    Registrations()[i].Done = true;
    auto fn = Registrations()[i].Fn;
    fn();
  }
}
