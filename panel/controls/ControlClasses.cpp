#include "panel/controls/ControlClasses.h"

#include "panel/controls/FP_HexInput.h"
#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Slider.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/framework/ElementClasses.h"

namespace {

template <class T>
std::unique_ptr<TFP_Element> Make() {
  return std::make_unique<T>();
}

const TElementClass kSchalter{.Name = "TSchalter",
                              .TypeName = {"Schalter", "Switch", "Interrupteur"},
                              .Create = &Make<TSchalter>};
const TElementClass kPLED{.Name = "TPLED", .TypeName = {"LED"}, .Create = &Make<TPLED>};
const TElementClass kDuoLED{.Name = "TDuoLED", .TypeName = {"Duo-LED"}, .Create = &Make<TDuoLED>};
const TElementClass kRGBLED{.Name = "TRGBLED", .TypeName = {"RGB-LED"}, .Create = &Make<TRGBLED>};
const TElementClass kLeuchtbalken{.Name = "TLeuchtbalken",
                                  .TypeName = {"Leuchtbalken", "Luminous row", "Rampe lumineuse"},
                                  .Create = &Make<TLeuchtbalken>};

const TElementClass kSlider{.Name = "TSlider",
                            .TypeName = {"Einsteller", "Adjustor", "Ajusteur"},
                            .Create = &Make<TSlider>};
const TElementClass kDSlider{.Name = "TDSlider",
                             .TypeName = {"Einsteller", "Adjustor", "Ajusteur"},
                             .Create = &Make<TDSlider>};
const TElementClass kPoti{.Name = "TPoti",
                          .TypeName = {"Potentiometer", "Potentiometer", "Potentiom\xE8tre"},
                          .Create = &Make<TPoti>};
const TElementClass kDPoti{.Name = "TDPoti",
                           .TypeName = {"Potentiometer", "Potentiometer", "Potentiom\xE8tre"},
                           .Create = &Make<TDPoti>};

const TElementClass kHexInput{.Name = "THexInput",
                              .TypeName = {"Einsteller (HEX)", "HEX selector", "S\xE9lecteur HEX"},
                              .Create = &Make<THexInput>};

}  // namespace

void RegisterControlElementClasses() {
  for (const TElementClass* row : {&kSchalter, &kPLED, &kDuoLED, &kRGBLED, &kLeuchtbalken,
                                   &kSlider, &kDSlider, &kPoti, &kDPoti, &kHexInput})
    ElementClasses().Register(*row);
}
