#pragma once
// Where the program's help lies and how a topic opens. The help is a folder of HTML pages beside
// the program, made from the description rows when the program is built: "Hilfe/de", "Hilfe/en"
// and "Hilfe/fr", each with one page per help context ("18235.html") and "index.html". The
// binding of services/Helpers.h (LoadHelpBinding) opens them with the desktop's browser.
#include <cstdint>
#include <string>

inline constexpr const char kHelpFolder[] = "Hilfe";
// The current language's folder of pages: ProgramDir + "Hilfe/" + de, en or fr + "/".
std::string HelpLanguageFolder();
// The page a help command shows from `folder`: the topic's page for HH_HELP_CONTEXT when it
// exists, else the index.
std::string HelpPageFile(const std::string& folder, int command, intptr_t data);
// The program's help viewer: the page of the command opened with the desktop's browser
// (shell::Shell()); a `folder` that is a file of its own opens as it is. 0 when the page does not
// exist or the browser could not be started.
intptr_t OpenHelpPage(const std::string& folder, int command, intptr_t data);
