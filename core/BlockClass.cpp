/*
 * Supplies the text in the current program language, the word for a class kind, and the names a
 * row's rule puts on a pin list.
 */
#include "core/BlockClass.h"

#include "core/PinList.h"
#include "services/Translate.h"

const char* TText3::Get() const { return Get(ProgramSettings().CurrentLanguage); }

const char* ClassKindName(TClassKind kind) {
  switch (kind) {
    case TClassKind::Block: return "block";
    case TClassKind::Element: return "element";
    case TClassKind::Device: return "device";
    case TClassKind::Item: break;
  }
  return "item";
}

void TPinNames::Apply(TPinList& pins) const {
  switch (Rule) {
    case Numbered: return;
    case Blank:
      for (TBauteilPin& p : pins) p.Name.clear();
      return;
    case List: {
      const size_t n = pins.size();
      for (size_t i = 0; i < n; ++i) {
        // With 2 names, Then "D" and 6 pins, the last four become D0 to D3, or D3 to D0 when
        // Descending.
        if (i < Names.size()) pins[i].SetName(Names[i]);
        else if (Then)
          pins[i].SetName(Then + std::to_string(Descending ? n - 1 - i : i - Names.size()));
      }
      return;
    }
  }
}
