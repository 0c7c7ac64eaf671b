#pragma once
// Decisions taken once at program start from the executable's name and the command line.
#include <string>
#include <vector>

inline constexpr const char* kProgramTitle = "Quandrel 4.0";
inline constexpr const char* kDevelopmentExecutable = "quandrel40";

// A standalone program is the same executable under another name: its base name, in lower
// case and without a trailing ".exe", differs from "quandrel40".
bool IsStandaloneExecutable(const std::string& executablePath);

struct TCommandLine {
  std::string Project;     // project to open; empty for none
  bool AutoStart = false;  // " /RUN" was given
};

// The parameters (without the program name) joined with one blank, stopping at the first empty
// one; the first " /RUN" in any letter case is taken out and asks for an automatic start.
TCommandLine ParseCommandLine(const std::vector<std::string>& params);

// The language number at start. "SPRACHE.INI" beside the program holds it; a first start
// without that file takes it from the desktop's locale name (`localeName` as in LANG:
// "de_DE.UTF-8" German, "fr..." French, anything else English) and writes the file, so that
// the choice stays until the user edits it. An empty `localeName` (no desktop asked, as in
// tests) leaves German and writes nothing.
int StartLanguage(const std::string& localeName);
// The locale name the desktop's messages follow: LC_ALL, LC_MESSAGES, then LANG; "C" when
// none is set.
std::string DesktopLocaleName();
// 0 German, 1 English, 2 French for a locale name.
int LanguageOfLocale(const std::string& localeName);
