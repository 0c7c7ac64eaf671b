#pragma once
// Texts shown to the user in German, English or French.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "services/Globals.h"

// One row of the translation table: the German key and its English and French texts.
struct TTranslation {
  std::string German;
  std::string English;
  std::string French;
};

// Builds the translation table with its built-in rows (an existing table is replaced). The main
// window calls it first thing at start; `Translate` builds the table itself when nobody did, so
// code running without the main window (tools, tests) sees the same texts.
void InitTranslations();
// Appends one row (copies of the three texts) behind the rows already there (behind the built-in
// rows when the table was not built yet).
void AddTranslation(std::string_view german, std::string_view english, std::string_view french);
// Frees every row; the main window calls it when it is destroyed.
void DoneTranslations();
// The rows in lookup order (empty before `InitTranslations` and after `DoneTranslations`).
const std::vector<TTranslation>& TranslationTable();

// Looks a German key up in the table (exact, case-sensitive; the first matching row wins) and
// returns the text of the current language; "???" when the key is missing or the language number
// is out of range.
std::string Translate(std::string_view germanKey);

// The language number stored in "SPRACHE.INI" (section and key "Sprache") beside the program,
// 0 when the file, section or key is missing. The file name's letter case does not matter. The
// value is not checked: the caller keeps its low byte in `CurrentLanguage`.
int32_t LoadLanguage();
// The same for the file in `programDir` (a native folder path).
int32_t LoadLanguage(const std::string& programDir);

// Picks the text of the current language among three given ones; German for a language number
// outside 0..2.
const char* ByLanguage(const char* de, const char* en, const char* fr);
