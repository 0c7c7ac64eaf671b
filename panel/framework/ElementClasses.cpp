/*
 * Turns a class name from a project stream into a new element, and holds the functions that make
 * such names known. A library hands its function to `AddElementRegistration`;
 * `RegisterAllElementClasses` then enters the decorations first and runs the waiting functions.
 * Lookup and creation go through the one registry, so a library's names are unknown until its
 * function has run.
 */
#include "panel/framework/ElementClasses.h"

#include <algorithm>

#include "panel/framework/Decorations.h"
#include "platform/Cp1252.h"

namespace {

struct TRegistration {
  std::function<void()> Fn;
  bool Done = false;
};

// A function-local static is built on first use, so a library's static initialiser may add its
// function before the globals of this file exist.
std::vector<TRegistration>& Registrations() {
  static std::vector<TRegistration> r;
  return r;
}

}  // namespace

// The designer's decorations (they have no help topic).
const TElementClass TBeschriftung::Row{.Name = "TBeschriftung",
                                       .TypeName = {"Text", "Text", "Texte"},
                                       .Create = &MakeElement<TBeschriftung>};
const TElementClass TFlaeche::Row{.Name = "TFlaeche",
                                  .TypeName = {"Fl\xE4"
                                               "che",
                                               "Area", "Surface"},
                                  .Create = &MakeElement<TFlaeche>};
const TElementClass TRahmen::Row{
    .Name = "TRahmen", .TypeName = {"Rahmen", "Frame", "Cadre"}, .Create = &MakeElement<TRahmen>};
const TElementClass TLogo::Row{
    .Name = "TLogo", .TypeName = {"Bitmap"}, .Hint = {"Bitmap"}, .Create = &MakeElement<TLogo>};
const TElementClass TSkale::Row{.Name = "TSkale",
                                .TypeName = {"Skale", "Scale",
                                             "\xC9"
                                             "chelle"},
                                .Create = &MakeElement<TSkale>};

TElementClassRegistry& ElementClasses() {
  static TElementClassRegistry registry;
  return registry;
}

bool IsElementClassRegistered(std::string_view className) {
  return ElementClasses().IsRegistered(className);
}

std::unique_ptr<TFP_Element> CreateElementByName(std::string_view className) {
  return ElementClasses().Create(className);
}

std::vector<std::string> RegisteredElementClasses() {
  std::vector<std::string> names;
  for (const TElementClass* row : ElementClasses().Rows()) names.push_back(row->Name);
  return names;
}

// Each comparison is with a `string_view`, so the text counts and not the pointer, and so does
// letter case: "tlogo" is no decoration here, though the registry would find it.
bool IsDecorationClass(std::string_view className) {
  return std::find(DecorationClassNames.begin(), DecorationClassNames.end(), className) !=
         DecorationClassNames.end();
}

void RegisterDecorationClasses() {
  for (const TElementClass* row :
       {&TBeschriftung::Row, &TFlaeche::Row, &TRahmen::Row, &TLogo::Row, &TSkale::Row})
    ElementClasses().Register(*row);
}

bool IsDisplayElementClass(std::string_view className) {
  for (const char* n : DisplayElementClassNames)
    if (cp1252::SameText(n, className)) return true;
  return false;
}

void AddElementRegistration(std::function<void()> registration) {
  // An empty function is dropped here, because calling it later would throw
  // `std::bad_function_call`.
  if (registration) Registrations().push_back(TRegistration{std::move(registration)});
}

void RegisterAllElementClasses() {
  RegisterDecorationClasses();
  // Index loop: a registration may add further registrations.
  for (size_t i = 0; i < Registrations().size(); ++i) {
    // A second call runs just the functions added since the first.
    if (Registrations()[i].Done) continue;
    // Marked before the call, so a function that calls `RegisterAllElementClasses` itself is not
    // entered again.
    Registrations()[i].Done = true;
    // A copy, because the function may append to the vector, which can move the entries and
    // destroy the function object while it runs.
    auto fn = Registrations()[i].Fn;
    fn();
  }
}
