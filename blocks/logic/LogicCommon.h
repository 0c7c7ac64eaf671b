#pragma once
// Small helpers shared by the digital blocks.
#include <string>

#include "services/Translate.h"

namespace logic {

// The text of the current language. Any other language number falls back to German, so no block
// is left without a type name or designator prefix (an empty prefix would give every such block
// the same retained-state section).
inline std::string ByLanguage(const char* de, const char* en, const char* fr) {
  switch (CurrentLanguage) {
    case 1: return en;
    case 2: return fr;
    default: return de;
  }
}

}  // namespace logic
