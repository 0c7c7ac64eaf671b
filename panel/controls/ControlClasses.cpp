#include "panel/controls/ControlClasses.h"

#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_HexInput.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_Memo.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/controls/FP_Setliste.h"
#include "panel/controls/FP_String_Eingabe.h"
#include "panel/controls/FP_LEDbar.h"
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

const TElementClass kNumEingabe{.Name = "TNumEingabe",
                                .TypeName = {"Numerische Eingabe", "Numeric input", "Entr\xE9" "e num\xE9rique"},
                                .Create = &Make<TNumEingabe>};
const TElementClass kStrEdit{.Name = "TFP_Str_Edit",
                             .TypeName = {"Texteingabe", "Text input", "Entr\xE9" "e texte"},
                             .Create = &Make<TFP_Str_Edit>};
const TElementClass kTastatur{.Name = "TTastatur",
                              .TypeName = {"ASCII-Eingabefeld", "ASCII input field", "Entr\xE9" "e de saisie ASCII"},
                              .Create = &Make<TTastatur>};
const TElementClass kASCIIDisplay{.Name = "TASCII_Display", .TypeName = {"ASCII-Display"},
                                  .Create = &Make<TASCII_Display>};
const TElementClass kRaendel{.Name = "TFPRaendel",
                             .TypeName = {"Einstellrad", "Thumbwheel", "Molette"},
                             .Create = &Make<TFPRaendel>};
const TElementClass kJoystick{.Name = "TFPJoystick", .TypeName = {"Joystick"}, .Create = &Make<TFPJoystick>};
const TElementClass kSetliste{.Name = "TSetliste",
                              .TypeName = {"Setliste", "Setlist", "Liste de r\xE9glages"},
                              .Create = &Make<TSetliste>};
const TElementClass kAuswahlliste{.Name = "TAuswahlliste",
                                  .TypeName = {"Auswahlliste", "Selection", "S\xE9lection"},
                                  .Create = &Make<TAuswahlliste>};
const TElementClass kLEDBAR{.Name = "TLEDBAR",
                            .TypeName = {"LED-Bar", "LED bar", "Bargraph \xE0 leds"},
                            .Create = &Make<TLEDBAR>};

}  // namespace

void RegisterControlElementClasses() {
  for (const TElementClass* row : {&kSchalter, &kPLED, &kDuoLED, &kRGBLED, &kLeuchtbalken,
                                   &kSlider, &kDSlider, &kPoti, &kDPoti, &kHexInput, &kNumEingabe, &kStrEdit, &kTastatur,
                                   &kASCIIDisplay, &kRaendel, &kJoystick, &kSetliste, &kAuswahlliste, &kLEDBAR})
    ElementClasses().Register(*row);
}
