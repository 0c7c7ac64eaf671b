#pragma once
// The rows every input element's properties dialog ends with.
#include <string>

#include "panel/framework/FP_Element.h"
#include "services/Props.h"
#include "services/Translate.h"

// "Hotkeys" with one row per hotkey, then "Optionen" with the background colour (when asked for
// and the element offers one), the hint text bound to `hint` and, where the element offers it,
// "Zur Laufzeit einstellbar".
inline void AddHotkeyAndOptionRows(TFP_Element& e, TPropSheet& s, std::string& hint,
                                   TColor* background = nullptr) {
  s.AddCaptionProp(Translate("Hotkeys"));
  e.AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  if (background && e.OffersBackgroundRow()) s.AddColorProp(Translate("Hintergrund"), *background);
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  e.AddRuntimeEditableRow(s);
}

// The "Skale" section of the slider and the pot: colour, divisions, spacing, start and the
// scale's characteristic.
inline void AddScaleRows(TPropSheet& s, TColor& color, int& divisions, int& spacing, int& start,
                         int& characteristic) {
  std::string log = Translate("Logarithmisch") + " ";
  s.AddCaptionProp(Translate("Skale"));
  s.AddColorProp(Translate("Farbe"), color);
  s.AddSpinProp(Translate("Teilungen"), divisions, 1, 100, 64);
  s.AddSpinProp(Translate("Abstand"), spacing, 1, 100, 64);
  s.AddSpinProp(Translate("Start"), start, 1, 100, 64);
  s.AddComboProp(Translate("Charakteristik") + " ", characteristic,
                 {Translate("Keine"), Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")}, 120);
}
