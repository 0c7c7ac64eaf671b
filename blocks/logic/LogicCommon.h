#pragma once
// Small helpers shared by the digital blocks.
#include <string>

#include "services/Translate.h"

namespace logic {

// The text of the current language; any other language value gives `other`.
inline std::string ByLanguage(const char* de, const char* en, const char* fr,
                              const char* other = "") {
  switch (CurrentLanguage) {
    case 0: return de;
    case 1: return en;
    case 2: return fr;
    default: return other;
  }
}

}  // namespace logic
