#pragma once
// The main window's commands as rows: one row per menu item, tool button and window shortcut.
// The menus, the tool bars and the board's popup menu are lists of row names.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "app/ui/Main.h"

class BoardEditor;

// When a command is enabled; `Always` commands are switched only with the editing state.
enum class TCommandWhen : uint8_t {
  Always,
  Selection,          // items are selected on the shown board (not while running)
  Clipboard,          // the clipboard holds a circuit (not while running)
  BoardItems,         // the shown board has items (not while running)
  Properties,         // the selection has properties to edit
  SingleBlock,        // exactly one block is selected
  SingleMacro,        // exactly one macro is selected
  MainBoardShown,     // the main board is shown, not a macro's
  MacroBoardShown,    // a macro's board is shown
  SeveralBoards,      // macro windows are open
  PanelPrintable,     // the front-panel window prints (not while running)
  RootPanelShown,     // the main front panel is shown, not a macro's
  SeveralPanelPages,  // the front panel has more than one page
};

// Commands that switch as one (only one of them is checked).
enum class TCommandGroup : uint8_t { None, Mode, Run };

struct TForm1::TCommand {
  const char* Name;            // object name, key of its caption and hint in the text table
  const char* Keys = nullptr;  // shortcuts, "; " between several
  QIcon (*Icon)() = nullptr;
  const char* Symbol = nullptr;        // the tool button's fixed text
  std::string (*Caption)() = nullptr;  // a caption the text table does not give
  std::string (*Hint)() = nullptr;     // a hint the text table does not give
  TCommandWhen When = TCommandWhen::Always;
  TCommandGroup Group = TCommandGroup::None;
  bool Checkable = false;
  bool Checked = false;
  bool Hidden = false;     // shown once the part it belongs to is there
  bool OnWindow = false;   // its shortcut works whatever the menu bar's state
  bool KeyRepeat = false;  // holding the key repeats it
  // What it does: runs another command, a handler, a board editing command (not while
  // running; the edit buttons and the board follow), or follows its check state.
  const char* Same = nullptr;
  void (*Run)(TForm1&) = nullptr;
  void (*Edit)(TForm1&, BoardEditor&) = nullptr;
  void (*Toggled)(TForm1&, bool) = nullptr;
};

// A menu, a tool bar or the popup menu: its items by command name; "-" a separator, "-NAME" a
// separator with that object name, "=NAME" the window's widget NAME, "History" the recent files.
struct TForm1::TCommandList {
  const char* Name;
  std::vector<const char*> Items;
  QMenu* TForm1::*Menu = nullptr;    // a menu of the menu bar
  QToolBar* TForm1::*Bar = nullptr;  // a tool bar
  const char* Title = nullptr;       // the tool bar's title
  bool Popup = false;                // a popup menu of the window (Menu), not on the menu bar
  bool ToolTips = false;
  void (*AboutToShow)(TForm1&) = nullptr;
};
