#include "panel/controls/ControlClasses.h"

#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/framework/ElementClasses.h"

void RegisterControlElementClasses() {
  RegisterElementClass("TSchalter", [] { return std::make_unique<TSchalter>(); });
  RegisterElementClass("TPLED", [] { return std::make_unique<TPLED>(); });
  RegisterElementClass("TDuoLED", [] { return std::make_unique<TDuoLED>(); });
  RegisterElementClass("TRGBLED", [] { return std::make_unique<TRGBLED>(); });
  RegisterElementClass("TLeuchtbalken", [] { return std::make_unique<TLeuchtbalken>(); });
}
