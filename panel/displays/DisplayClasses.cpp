#include "panel/displays/DisplayClasses.h"

#include "panel/displays/FP_7Segment.h"
#include "panel/displays/FP_Counter.h"
#include "panel/displays/FP_Lampe.h"
#include "panel/displays/FP_NumDisplay.h"
#include "panel/displays/FP_Zeigerinstrument.h"
#include "panel/framework/ElementClasses.h"

namespace {

template <class T>
std::unique_ptr<TFP_Element> Make() {
  return std::make_unique<T>();
}

const TElementClass kLampe{.Name = "TPLampe",
                           .TypeName = {"Plastiklampe", "Plastic lamp", "Lampe plastique"},
                           .Create = &Make<TPLampe>};
const TElementClass k7Segment{
    .Name = "T7Segment",
    .TypeName = {"7-Segment-Anzeige", "7 segment display", "Afficheur 7 segments"},
    .Create = &Make<T7Segment>};

const TElementClass kNumDisplay{.Name = "TNumDisplay",
                                .TypeName = {"Anzeige", "Display", "Afficheur"},
                                .Create = &Make<TNumDisplay>};
const TElementClass kTDisplay{.Name = "TTDisplay",
                              .TypeName = {"Text-Display", "Text display", "Afficheur texte"},
                              .Create = &Make<TTDisplay>};
const TElementClass kLEDDisplay{
    .Name = "TLEDDisplay",
    .TypeName = {"LED-Display", "LED display", "Afficheur num\xE9rique LED"},
    .Create = &Make<TLEDDisplay>};
const TElementClass kCounter{.Name = "TCounter",
                             .TypeName = {"Z\xE4hler", "Counter", "Compteur"},
                             .Create = &Make<TCounter>};
const TElementClass kMeter{.Name = "TMeter",
                           .TypeName = {"Zeigerinstrument", "Meter", "Vum\xE8tre"},
                           .Create = &Make<TMeter>};
const TElementClass kHexDisplay{.Name = "THexDisplay",
                                .TypeName = {"HEX-Display", "HEX display", "Afficheur HEX"},
                                .Create = &Make<THexDisplay>};

}  // namespace

void RegisterDisplayElementClasses() {
  ElementClasses().Register(kLampe);
  ElementClasses().Register(k7Segment);
  ElementClasses().Register(kNumDisplay);
  ElementClasses().Register(kTDisplay);
  ElementClasses().Register(kHexDisplay);
  ElementClasses().Register(kLEDDisplay);
  ElementClasses().Register(kCounter);
  ElementClasses().Register(kMeter);
}
