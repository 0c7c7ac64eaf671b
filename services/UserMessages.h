#pragma once
// The program's windows show error messages in the chosen language. The core, the file layer
// and the headless tool word their messages in one language (the stream and property errors in
// German, file-system errors in English); the windows pass every message through here, so a
// known phrase reads in `CurrentLanguage` while names, paths and numbers in it stay.
#include <string>

// `message` (Windows-1252) with each known phrase in the chosen language.
std::string InUserLanguage(const std::string& message);
