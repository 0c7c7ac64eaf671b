#pragma once
// The classes of front-panel elements by name. Project streams store an element as its class name
// and record; the design and the main window create elements from such names here. Names are
// looked up without regard to letter case; registering a name twice keeps the first entry.
//
// An element's view is carried in its row too: the widget library of the element fills the row's
// `View` when it registers its views (panel/framework/ui/FP_ElementView.h, `SetElementView`).
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/ClassRegistry.h"  // EClassNotFound
#include "panel/framework/FP_Element.h"

using TElementFactory = std::unique_ptr<TFP_Element> (*)();

// Widgets stay out of this library: the view types are only named here.
class QWidget;
class TControlView;
using TElementViewFactory = TControlView* (*)(TFP_Element& model, QWidget* parent);

// The description row of an element class (core/ClassInfo.h for the common part): everything
// about the class that is data. The element takes its class name, hint and help topic from it.
//
//   // FP_Schalter.h
//   class TSchalter : public TFP_Element {
//   public:
//     static const TElementClass Row;
//     TSchalter();                       // : TFP_Element(Row)
//   };
//
//   // the library's class table (ControlClasses.cpp)
//   const TElementClass TSchalter::Row{
//       .Name = "TSchalter", .TypeName = {"Schalter", "Switch", "Interrupteur"},
//       .Hint = {"Schalter", "Switch", "Interrupteur"}, .HelpContext = 18100,
//       .Create = &MakeElement<TSchalter>};
//   ElementClasses().Register(TSchalter::Row);   // from the library's registration function
//
// Several rows may share one C++ class hierarchy: a class that others derive from takes the
// row as a protected constructor argument.
struct TElementClass {
  const char* Name = nullptr;
  TClassKind Kind = TClassKind::Element;
  TText3 TypeName;
  // The hint a new element shows; empty: none.
  TText3 Hint;
  // The library page that offers the class's blocks; elements come with their blocks.
  const char* LibraryPage = nullptr;
  // The help topic of the property dialog; 0 for none.
  int HelpContext = 0;
  TElementFactory Create = nullptr;
  // The element's own view, filled by its widget library at start; nil: the base element view.
  mutable TElementViewFactory View = nullptr;

  TClassInfo Info() const { return TClassInfo{Name, Kind, TypeName, LibraryPage}; }
};

// The virtual constructor of an element class.
template <class T>
std::unique_ptr<TFP_Element> MakeElement() {
  return std::make_unique<T>();
}

using TElementClassRegistry = TClassRegistry<TFP_Element, TElementClass>;
// The program's one table of element classes.
TElementClassRegistry& ElementClasses();

// An element class is registered by its row: `ElementClasses().Register(TSchalter::Row)`; a
// name already registered changes nothing.
bool IsElementClassRegistered(std::string_view className);
// A new element of the class; EClassNotFound (a read error, "Klasse <name> nicht gefunden") for a
// name that is not registered.
std::unique_ptr<TFP_Element> CreateElementByName(std::string_view className);
// The registered names as registered, in registration order.
std::vector<std::string> RegisteredElementClasses();

// The designer's own decorations: label, shape, frame, bitmap, scale.
inline constexpr std::array<const char*, 5> DecorationClassNames = {"TBeschriftung", "TFlaeche",
                                                                    "TRahmen", "TLogo", "TSkale"};
// Exact comparison of the class name, as the design tells decorations from other elements.
bool IsDecorationClass(std::string_view className);
void RegisterDecorationClasses();

// The display, recorder and instrument elements whose classes the front-panel window registers by
// name when it is created. Their library registers each one by its row from its
// own registration function, which it adds here with `AddElementRegistration`; until then a stream
// naming one of them fails to read like any unknown class.
inline constexpr std::array<const char*, 14> DisplayElementClassNames = {
    "TLEDBAR",     "TMeter",   "TCounter", "TFPGraf", "TNumDisplay", "TTDisplay",    "TLEDDisplay",
    "THexDisplay", "TTabelle", "TFPXY",    "TPLampe", "T7Segment",   "TFP_Analyser", "TFP_Scope"};
bool IsDisplayElementClass(std::string_view className);

// Registration functions of element libraries (decorations, operating elements, displays). The
// front-panel window calls `RegisterAllElementClasses` once when it is created; every function
// added runs once, in the order added.
void AddElementRegistration(std::function<void()> registration);
void RegisterAllElementClasses();
