#pragma once
// Texts shown to the user in German, English or French.
#include <cstdint>
#include <string>
#include <string_view>

// 0 German, 1 English, 2 French.
extern uint8_t CurrentLanguage;

// Looks a German key up in the built-in table and returns the text of the current language;
// "???" when the key is missing or the language number is out of range.
std::string Translate(std::string_view germanKey);

// The language number stored in "SPRACHE.INI" (section and key "Sprache") beside the program,
// 0 when the file, section or key is missing. The file name's letter case does not matter. The
// value is not checked: the caller keeps its low byte in `CurrentLanguage`.
int32_t LoadLanguage();
// The same for the file in `programDir` (a native folder path).
int32_t LoadLanguage(const std::string& programDir);
