#include "services/Translate.h"

#include <iterator>

uint8_t CurrentLanguage = 0;

namespace {

// One row: the German key and its English and French texts.
struct TTranslation {
  const char* German;
  const char* English;
  const char* French;
};

// Order matters: some German keys occur twice and the first row wins.
constexpr TTranslation TranslationTable[] = {
    {"Abfolgen", "Sequences", "S\xE9quences"},
    {"Bearbeiten", "Edit", "Editer"},
    {"Eing\xE4nge", "Inputs", "Entr\xE9""es"},
    {"Ausg\xE4nge", "Outputs", "Sorties"},
    {"Relais", "Relays", "Relais"},
};

}  // namespace

std::string Translate(std::string_view germanKey) {
  for (const TTranslation& row : TranslationTable) {
    if (germanKey != row.German) continue;
    switch (CurrentLanguage) {
      case 0: return row.German;
      case 1: return row.English;
      case 2: return row.French;
      default: return "???";
    }
  }
  return "???";
}
