#pragma once
// The texts of the main window's menus and tool buttons in German, English and French, by the
// component names of the form. The window is built with the German texts; `TranslateMainWindow`
// puts in the texts of the current language.
#include <span>
#include <string>

struct TMainWindowText {
  // A menu's or menu item's caption; a tool button's hint; a tool button's label and hint.
  enum Kind { Caption, Hint, Button };
  const char* Name;  // object name of the menu, menu item or tool button
  Kind What;
  const char* German;
  const char* English;
  const char* French;
};

// Every text of the table, Windows-1252.
std::span<const TMainWindowText> MainWindowTexts();
// The row of a component; nil when it has none.
const TMainWindowText* FindMainWindowText(const std::string& name);
// The row's text in the current language (German for a language number outside 0..2).
const char* MainWindowText(const TMainWindowText& row);

// Texts made from the translation table in every language: "&Anwendung..." and the like for the
// configuration items, "Konfiguration: Frontplatte..." for the configuration tool buttons.
std::string ConfigurationCaption(const char* germanKey);
std::string ConfigurationHint(const char* germanKey);
