#pragma once
// The rows every input element's properties dialog ends with.
#include <string>

#include "panel/framework/FP_Element.h"
#include "services/Props.h"
#include "services/Translate.h"

// "Hotkeys" with one row per hotkey, then "Optionen" with the hint text bound to `hint` and,
// where the element offers it, "Zur Laufzeit einstellbar".
inline void AddHotkeyAndOptionRows(TFP_Element& e, TPropSheet& s, std::string& hint) {
  s.AddCaptionProp(Translate("Hotkeys"));
  e.AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  e.AddRuntimeEditableRow(s);
}
