// The main window's macro windows: a tab per open macro board, and macro files written and
// imported.
#include <QTabBar>
#include <algorithm>

#include "app/ui/BoardView.h"
#include "app/ui/Main.h"
#include "core/BT_Makro.h"
#include "core/BoardEditor.h"
#include "core/Schaltung.h"
#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "platform/Cp1252.h"
#include "services/Translate.h"

std::string TForm1::MainTabCaption() const {
  return ByLanguage(" Hauptschaltung ", " Main circuit ", " Circuit principal ");
}

// Boards and TabSet run in parallel: entry i of one belongs to tab i of the other, so a change to
// one needs the same change to the other. A board already listed has its tab selected instead of
// getting a second one. A macro without an inner board, or whose inner board names another owner,
// is ignored.
void TForm1::OpenMacroWindow(TMakro& macro) {
  TPlatine* inner = macro.InnerBoard();
  if (!inner || inner->OwnerMacro != &macro) return;
  auto it = std::find(Boards.begin(), Boards.end(), inner);
  if (it != Boards.end()) {
    TabSet->setCurrentIndex((int)(it - Boards.begin()));
    return;
  }
  Boards.push_back(inner);
  BoardEditor& e = view_->EditorOf(*inner);
  e.ViewWidth = view_->viewport()->width();
  e.ViewHeight = view_->viewport()->height();
  for (TBauteil* i : inner->Items) i->SetSelected(false);
  e.ZoomToItems(false);
  // The flag is raised because QTabBar can signal a change of index while a tab is added. It is
  // down again for the final setCurrentIndex, which is a real switch to the new tab.
  switchingTabs_ = true;
  TabSet->addTab(Qt1252(" " + macro.MacroName + " "));
  switchingTabs_ = false;
  TabSet->setCurrentIndex(TabSet->count() - 1);
}

// Makes the board at this index the active one for the form, the project, the front panel and the
// view together. An index outside Boards changes nothing.
void TForm1::ShowBoardTab(int index) {
  if (index < 0 || (size_t)index >= Boards.size()) return;
  TPlatine* board = Boards[(size_t)index];
  ActiveBoard = board;
  project_->ActiveBoard = board;
  auto* m = dynamic_cast<TMakro*>(board->OwnerMacro);
  // A macro with a panel of its own shows that one; the main circuit and macros without a SubPanel
  // use the root design.
  TDesign* design = m && m->SubPanel ? m->SubPanel : panel_->RootDesign.get();
  project_->CurrentDesign = design;
  panel_->ShowDesign(*design);
  view_->SetBoard(board);
  // Needed when the call did not come from the tab bar. The flag marks the index change as an echo
  // of this switch.
  if (TabSet->currentIndex() != index) {
    switchingTabs_ = true;
    TabSet->setCurrentIndex(index);
    switchingTabs_ = false;
  }
  Command("ToolButton3")->setEnabled(index == 0);
  UpdateEditButtons();
}

void TForm1::Makrofensterschliessen1Click() {
  int index = TabSet->currentIndex();
  if (index <= 0) return;
  // A neighbour is shown before the tab goes, so ActiveBoard already names a board that stays.
  // With tabs 0, 1, 2 and tab 1 closing, tab 2 is shown and then moves down to index 1; with tab 2
  // closing, tab 1 is shown.
  ShowBoardTab(index + 1 < TabSet->count() ? index + 1 : index - 1);
  RemoveBoardTab(index);
}

// Tab 0, the main circuit, cannot be removed.
void TForm1::RemoveBoardTab(int index) {
  if (index <= 0 || (size_t)index >= Boards.size()) return;
  switchingTabs_ = true;
  Boards.erase(Boards.begin() + index);
  TabSet->removeTab(index);
  switchingTabs_ = false;
  // Erasing moves later boards down by one, so the active board is found by its pointer and not by
  // its old index. If it was the one removed, the main circuit is shown.
  auto it = std::find(Boards.begin(), Boards.end(), ActiveBoard);
  if (it == Boards.end()) {
    ShowBoardTab(0);
  } else {
    switchingTabs_ = true;
    TabSet->setCurrentIndex((int)(it - Boards.begin()));
    switchingTabs_ = false;
  }
  Command("ToolButton3")->setEnabled(TabSet->currentIndex() == 0);
}

void TForm1::CloseBoardTab(TPlatine& inner) {
  // Inner boards of the macro's own inner macros go with it.
  for (size_t i = Boards.size(); i-- > 1;) {
    TPlatine* b = Boards[i];
    bool below = false;
    // Climbs from b through its outer boards; b counts as below if it is the closing board itself
    // or lies at any depth inside it.
    for (TPlatine* up = b; up && !below; up = up->OuterBoard) below = up == &inner;
    if (below) RemoveBoardTab((int)i);
  }
  // Catches an active board that had no tab to remove. The view must be on another board before it
  // forgets this one.
  if (ActiveBoard == &inner) ShowBoardTab(0);
  view_->ForgetBoard(&inner);
}

void TForm1::MacroNameChanged(TMakro& macro) {
  if (macro.Board && macro.Board->OuterBoard) macro.Board->OuterBoard->InvalidateObject(macro);
  view_->viewport()->update();
  for (size_t i = 1; i < Boards.size(); ++i)
    if (Boards[i] == macro.InnerBoard())
      TabSet->setTabText((int)i, Qt1252(" " + macro.MacroName + " "));
  MainProject::TitleSubPanel(macro);
}

void TForm1::MakroSpeichern1Click() {
  std::string caption = std::string(ByLanguage("Als Makro speichern (", "Save as macro (",
                                               "Sauvegarder comme une macro (")) +
                        cp1252::FromUtf8(TabSet->tabText(TabSet->currentIndex()).toStdString()) +
                        ")";
  bool connectors = ActiveBoard->MacroPinCount() > 0;
  if (!connectors) {
    ShowWarning(
        caption + "\n" +
        ByLanguage(
            "Diese Schaltung hat keine Pins f\xFCr Makros definiert.\rWechseln Sie evt. in das "
            "Innenleben eines Makros\rum dieses zu \xE4ndern und zu speichern.",
            "Missing macro pins!\rActivate a macro circuit or add macro pins\rbefore saving as "
            "macro.",
            "Aucune broche macro n\xB4"
            "est pr\xE9sente !\rActivez un circuit macro ou ajoutez des "
            "broches macro\ravant de sauvegarder comme une macro."));
    return;
  }
  // The panel count matters only while the root design is current; a macro showing its own
  // SubPanel passes without it.
  if (project_->CurrentDesign == panel_->RootDesign.get() && panel_->Tabs.Count() >= 2) {
    ShowWarning(
        caption + "\n" +
        ByLanguage(
            "Diese Schaltung verwendet mehr als eine Frontplatte.\rDies ist f\xFCr Makros nicht "
            "erlaubt. Setzen Sie alle Bedienungs-\relemente des Makros nur auf eine Frontplatte.",
            "This circuit contains more than one front panel.\rMove all macro controls to a single "
            "front panel\rbefore saving as macro.",
            "Ce circuit dispose de plusieurs panneaux de contr\xF4le.\rD\xE9placez toutes les "
            "commandes de macro sur un seul panneau de contr\xF4le\ravant de sauvegarder comme une "
            "macro."));
    return;
  }
  std::string name = "*.mak";
  if (!ChooseSaveFile(ByLanguage("Makro speichern", "Save macro", "Sauvegarder macro"),
                      ByLanguage("Makro|*.mak", "Macro|*.mak", "Macro|*.mak"), MacroFolder(), name))
    return;
  // The length test comes first because size() - 4 would wrap on a shorter name and make substr
  // throw. "ab" becomes "ab.mak", "X.MAK" stays as it is.
  if (name.size() < 4 || UpperCase1252(name.substr(name.size() - 4)) != ".MAK") name += ".mak";
  // The macro folder follows the file; a shown macro page is made again.
  if (session_->SaveProjectFile(name) && LibraryRow() < 0) MakroClick();
}

void TForm1::Makroimportieren1Click() {
  std::string name = "*.mak";
  if (!ChooseOpenFile(ByLanguage("Makro importieren", "Import macro", "Importer une macro"),
                      ByLanguage("Makro|*.mak", "Macro|*.mak", "Macro|*.mak"), MacroFolder(), name))
    return;
  ImportMacroFile(name, true, *ActiveBoard);
}

// Returns null when the import throws, after showing the message. With attachToCursor the result
// is the pasted macro, or null if no macro is selected after pasting.
TMakro* TForm1::ImportMacroFile(const std::string& fileName, bool attachToCursor, TPlatine& board) {
  TMakro* m = nullptr;
  try {
    m = project_->ImportMacroFile(fileName, board);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return nullptr;
  }
  BoardEditor& e = view_->EditorOf(board);
  // The selection is cut down to the new macro because the Cut below works on the selection.
  e.SelectAll(false);
  e.SelectItem(*m, true);
  if (attachToCursor && &board == ActiveBoard) {
    // Cut and paste: the macro hangs on the mouse until it is placed.
    e.Cut();
    PasteInto(e, ClipboardStream);
    // The pointer from before the cut is given up, and the macro is looked up again by its
    // selection.
    m = nullptr;
    for (TBauteil* i : board.Items)
      if (auto* mm = dynamic_cast<TMakro*>(i); mm && mm->Selected) m = mm;
  }
  panel_->RootDesign->RefreshTransparency();
  UpdateEditButtons();
  return m;
}
