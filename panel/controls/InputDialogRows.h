#pragma once
// The rows every input element's properties dialog ends with.
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "services/FieldBinding.h"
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

// The same, the background, hint and run-time rows bound to the element's fields through `rows`.
template <class C>
void AddHotkeyAndOptionRows(TFieldRows<C>& rows, TFP_Element& e, TPropSheet& s,
                            bool background = false) {
  s.AddCaptionProp(Translate("Hotkeys"));
  e.AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  if (background && e.OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, TFP_Element::Fields(), "Hint");
  e.AddRuntimeEditableRow(s, rows);
}

// The entries of a characteristic: (none,) linear, logarithmic rising, logarithmic falling.
inline std::vector<std::string> CharacteristicItems(bool withNone) {
  std::string log = Translate("Logarithmisch") + " ";
  std::vector<std::string> items;
  if (withNone) items.push_back(Translate("Keine"));
  for (std::string item : {Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")})
    items.push_back(item);
  return items;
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
  s.AddComboProp(
      Translate("Charakteristik") + " ", characteristic,
      {Translate("Keine"), Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")},
      120);
}
