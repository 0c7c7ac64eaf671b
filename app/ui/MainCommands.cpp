/*
 * Builds the main window's actions, menus and tool bars from two static tables and keeps their
 * enabled state and some of their texts current. `CreateActions` turns the rows of `Commands` into
 * `commands_`, index for index, and connects the handlers; `CreateMenus` then places those actions
 * by name, so it has to run second. A click reaches a row's handler directly or through another
 * row named in `Same`, and editing handlers pass a common check for a running simulation first.
 * `RefreshCommands` asks `CommandEnabled` about the selection, clipboard, boards and panel and
 * switches the rows that share a condition. `TranslateCommands` renews the texts that rows compute
 * themselves.
 */
#include "app/ui/MainCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <QToolTip>
#include <string_view>

#include "app/MainTexts.h"
#include "app/ui/BoardView.h"
#include "app/ui/ToolIcons.h"
#include "core/BoardEditor.h"
#include "core/BT_Makro.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/ui/Dlg_Hersteller.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/ui/Frontpl.h"
#include "platform/Shell.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {
using When = TCommandWhen;
using Group = TCommandGroup;

// Gives the zoom buttons, which have no mouse position to zoom at, a fixed point in viewport
// pixels. The halves are integers, so a viewport 801 wide and 600 high gives 400, 300.
TPoint ViewCentre(BoardView& view) {
  return TPoint{view.viewport()->width() / 2, view.viewport()->height() / 2};
}
}  // namespace

// The table is built on the first call and stays the same afterwards, so a row's index can stand
// for its action in `commands_`. Handlers are plain function pointers: their lambdas can't capture
// anything and get the window, and for `Edit` the editor, as arguments. A row's place here doesn't
// decide its place in a menu; `CommandLists` does that.
const std::vector<TForm1::TCommand>& TForm1::Commands() {
  using W = TForm1;
  // clang-format off
  static const std::vector<TCommand> rows{
      // File
      {.Name = "DateiNeuBtn", .Keys = "Ctrl+N",
       .Run = [](W& w) { w.session_->NewCommand(); }},
      {.Name = "ffnen2", .Keys = "Ctrl+L",
       .Run = [](W& w) { w.session_->OpenCommand(); }},
      {.Name = "Speichern1", .Keys = "Ctrl+S", .When = When::MainBoardShown,
       .Run = [](W& w) { w.session_->Save(); }},
      {.Name = "Speichernals1", .When = When::MainBoardShown,
       .Run = [](W& w) { w.session_->SaveAs(); }},
      {.Name = "Beispiele1", .Keys = "Ctrl+B",
       .Run = [](W& w) { w.session_->ExamplesCommand(); }},
      {.Name = "Makroimportieren1", .Keys = "Ctrl+J",
       .Run = [](W& w) { w.Makroimportieren1Click(); }},
      {.Name = "MakroSpeichern1", .Keys = "Ctrl+M",
       .Run = [](W& w) { w.MakroSpeichern1Click(); }},
      {.Name = "Compilieren", .Hidden = true,
       .Run = [](W& w) { w.CompilierenClick(); }},
      {.Name = "tb_Compile", .Icon = &CompileIcon, .Hidden = true,
       .Same = "Compilieren"},
      {.Name = "Drucken1", .Keys = "Ctrl+P", .Run = [](W& w) { w.Drucken1Click(); }},
      {.Name = "ToolButton4", .Icon = &PrintIcon, .Same = "Drucken1"},
      {.Name = "Beenden1", .Run = [](W& w) { w.close(); }},

      // Edit: the board's editing commands.
      {.Name = "Ausschneiden1", .Keys = "Ctrl+X", .When = When::Selection,
       .Edit = [](W&, BoardEditor& e) { e.Cut(); }},
      {.Name = "Kopieren1", .Keys = "Ctrl+C", .When = When::Selection,
       .Edit = [](W&, BoardEditor& e) { e.Copy(); }},
      {.Name = "Einfgen1", .Keys = "Ctrl+V", .When = When::Clipboard,
       .Edit = [](W& w, BoardEditor& e) { w.PasteInto(e, w.ClipboardStream); }},
      {.Name = "Duplizieren1", .Keys = "Ctrl+D", .When = When::Selection,
       .Edit =
           [](W& w, BoardEditor& e) {
             // Duplicating is the pair of calls behind `Kopieren1` and `Einfgen1`, run in that
             // order, because the paste needs what the copy has just put on the clipboard.
             e.Copy();
             w.PasteInto(e, w.ClipboardStream);
             // Passes the main board's current setting through its setter again after the paste;
             // the setting itself doesn't change.
             w.MainBoard->SetShowBlockStates(w.MainBoard->ShowBlockStates != 0);
           }},
      {.Name = "Allesauswhlen1", .Keys = "Ctrl+A", .When = When::BoardItems,
       .Edit = [](W&, BoardEditor& e) { e.SelectAll(true); }},
      {.Name = "Lschen1", .Keys = "Del", .When = When::Selection,
       .Edit = [](W&, BoardEditor& e) { e.DeleteSelected(); }},
      {.Name = "Nachvornesetzen1", .Keys = "Shift+PgUp",
       .When = When::Selection, .Edit = [](W&, BoardEditor& e) { e.BringToFront(); }},
      {.Name = "Nachhintensetzen1", .Keys = "Shift+PgDown",
       .When = When::Selection, .Edit = [](W&, BoardEditor& e) { e.SendToBack(); }},
      {.Name = "Aufrumen1", .Keys = "Ctrl+Del", .When = When::BoardItems,
       .Edit = [](W&, BoardEditor& e) { e.TidyUp(); }},

      // The board's popup menu
      {.Name = "Ausschneiden2", .When = When::Selection, .Same = "Ausschneiden1"},
      {.Name = "Kopieren", .When = When::Selection, .Same = "Kopieren1"},
      {.Name = "Einfgen", .When = When::Clipboard, .Same = "Einfgen1"},
      {.Name = "Duplizieren", .When = When::Selection, .Same = "Duplizieren1"},
      {.Name = "Lschen2", .When = When::Selection, .Same = "Lschen1"},
      {.Name = "NachVorn", .When = When::Selection, .Same = "Nachvornesetzen1"},
      {.Name = "NachHinten", .When = When::Selection, .Same = "Nachhintensetzen1"},
      {.Name = "Tauschen", .When = When::SingleBlock,
       .Edit = [](W&, BoardEditor& e) { e.MirrorSelected(); }},
      {.Name = "Eigenschaften", .When = When::Properties,
       .Edit = [](W&, BoardEditor& e) { e.EditSelectedProperties(); }},
      {.Name = "Bearbeiten2", .When = When::SingleMacro,
       .Run =
           [](W& w) {
             // `SingleMacro` is also true while the simulation runs, and `Run` handlers don't get
             // the running check that `Edit` handlers have, so this one tests for it itself.
             if (RunState().SimRunning) return;
             // Looks through the shown board's items in order and opens the first selected macro;
             // other items fail the cast and are passed over.
             for (TBauteil* i : w.ActiveBoard->Items)
               if (auto* m = dynamic_cast<TMakro*>(i); m && m->Selected) {
                 w.OpenMacroWindow(*m);
                 return;
               }
           }},
      {.Name = "Hilfe2",
       .Run =
           [](W& w) {
             // Without an editor the cast below gets null and yields null, so the click does
             // nothing. The same happens when the selected item isn't a `TIOBauteil`.
             BoardEditor* e = w.view_->Editor();
             if (auto* b = dynamic_cast<TIOBauteil*>(e ? e->SingleSelectedItem() : nullptr))
               ShowHelpTopic(b->HelpContext);
           }},
      {.Name = "HerstellerDatenblattVertrieb1",
       .Run =
           [](W& w) {
             BoardEditor* e = w.view_->Editor();
             auto* hw = dynamic_cast<TBTHardware*>(e ? e->SingleSelectedItem() : nullptr);
             // Needs a hardware block that has its `Device` set, as the device is passed on by
             // reference.
             if (hw && hw->Device) ShowManufacturerInfo(*hw->Device, w.HardwareLinks.get(), &w);
           }},

      // Edit tool bar: clipboard, modes, text tool, zoom.
      {.Name = "ToolButton6", .Symbol = "X", .When = When::Selection,
       .Same = "Ausschneiden1"},
      {.Name = "ToolButton7", .Symbol = "C", .When = When::Selection,
       .Same = "Kopieren1"},
      {.Name = "ToolButton8", .Symbol = "V", .When = When::Clipboard,
       .Same = "Einfgen1"},
      {.Name = "ToolButton12", .Symbol = "D", .When = When::Selection,
       .Same = "Duplizieren1"},
      {.Name = "ToolButton9", .Symbol = "Del", .When = When::Selection,
       .Same = "Lschen1"},
      {.Name = "StandardBtn", .Symbol = "\xE2\x86\x96",  // arrow
       .Group = Group::Mode, .Checked = true, .Run = [](W& w) { w.SetBoardModes(TPlatineMode::pmSelect); }},
      {.Name = "LineBtn", .Symbol = "\xE2\x94\x94",  // wire corner
       .Group = Group::Mode, .Run = [](W& w) { w.SetBoardModes(TPlatineMode::pmWire); }},
      {.Name = "ZoomBtn", .Symbol = "\xF0\x9F\x94\x8D",  // magnifier
       .Group = Group::Mode, .Run = [](W& w) { w.SetBoardModes(TPlatineMode::pmZoom); }},
      {.Name = "ToolButton15", .Symbol = "T",
       .Edit = [](W&, BoardEditor& e) { e.SetMode(TPlatineMode::pmText); }},
      {.Name = "tb_ZoomPlus", .Symbol = "+",
       .Edit = [](W& w, BoardEditor& e) { e.ZoomInAt(ViewCentre(*w.view_)); }},
      {.Name = "tb_ZoomMinus", .Symbol = "-",
       .Edit = [](W& w, BoardEditor& e) { e.ZoomOutAt(ViewCentre(*w.view_)); }},
      {.Name = "tb_ZoomAll", .Symbol = "[ ]",
       .Edit = [](W&, BoardEditor& e) { e.ZoomAll(); }},
      {.Name = "tb_ZoomObjects", .Symbol = "[*]", .When = When::BoardItems,
       .Edit = [](W&, BoardEditor& e) { e.ZoomToItems(false); }},
      {.Name = "tb_ZoomMarked", .Symbol = "[#]", .When = When::Selection,
       .Edit = [](W&, BoardEditor& e) { e.ZoomToItems(true); }},

      // Front panel
      {.Name = "Eigenschaften1", .Keys = "Ctrl+F", .When = When::RootPanelShown,
       .Run = [](W& w) { w.panel_->SetupDialog(); }},
      // F12 works in both states, whatever the menu bar's state.
      {.Name = "FPAnzeigen", .Keys = "F12", .OnWindow = true,
       .Run = [](W& w) { w.ShowFrontPanel(); }},
      {.Name = "NeueFrontplatteerzeugen1", .Keys = "Ctrl+O",
       .When = When::RootPanelShown,
       .Run =
           [](W& w) {
             // The page is made first, so that the front panel is shown with the new page already
             // in it.
             w.panel_->NewPage();
             w.ShowFrontPanel();
           }},
      {.Name = "Lschen3", .When = When::SeveralPanelPages,
       .Run =
           [](W& w) {
             // Repeats the `SeveralPanelPages` condition at the moment of the click, because the
             // enabled state is only as fresh as the last `RefreshCommands`. The last page
             // therefore stays.
             if (w.panel_->Tabs.Count() > 1) w.panel_->DeletePage();
           }},
      // The front panel's printout through its preview, once the panel window offers one.
      {.Name = "Drucken2", .When = When::PanelPrintable,
       .Run =
           [](W& w) {
             // The window pointer can be null, and `qobject_cast` passes null through. `OnPrint`
             // is tested again here since it may have changed after the menu state was set.
             if (auto* fp = qobject_cast<TFrontplatte*>(w.panelWindow_.data()); fp && fp->OnPrint)
               fp->PrintBtnClick(true);
           }},
      {.Name = "Zwischenablage1",
       .Run =
           [](W& w) {
             if (auto* fp = qobject_cast<TFrontplatte*>(w.panelWindow_.data())) fp->CopyBtnClick();
           }},

      // Options
      {.Name = "Raster", .Keys = "Ctrl+G", .Checkable = true,
       .Toggled =
           [](W& w, bool on) {
             // This handler does the work for both grid switches. Checking `SB_Raster` runs its
             // handler, which checks `Raster` and so leads here; setting `SB_Raster` again changes
             // nothing, `toggled` isn't emitted for an unchanged state, and the chain ends.
             w.MainBoard->ShowGrid = on ? 1 : 0;
             w.Command("SB_Raster")->setChecked(on);
             w.view_->viewport()->update();
           }},
      {.Name = "Stueckliste", .Run = [](W& w) { w.SB_SListClick(); }},
      {.Name = "ToolButton17", .Icon = &PartsListIcon, .Same = "Stueckliste"},
      {.Name = "Hinweistexte", .Checkable = true, .Checked = true,
       .Toggled =
           [](W& w, bool on) {
             w.Options.Hint = on;
             // A tool tip already on the screen would otherwise stay after hints are switched off.
             if (!on) QToolTip::hideText();
           }},

      // Configuration: object list and hardware dialog.
      {.Name = "Anwendung1", .Keys = "Ctrl+I",
       .Caption = [] { return ConfigurationCaption("Anwendung"); }, .Run = [](W& w) { w.Anwendung1Click(); }},
      {.Name = "tb_Config", .Icon = &ObjectListIcon,
       .Hint = [] { return ConfigurationHint("Anwendung"); }, .Same = "Anwendung1"},
      {.Name = "Hardware2", .Keys = "Ctrl+H",
       .Caption = [] { return ConfigurationCaption("Hardware"); },
       .Run = [](W& w) { w.Hardwareverbindungen1Click(); }},
      {.Name = "tb_ConfigHW", .Icon = &HardwareIcon,
       .Hint = [] { return ConfigurationHint("Hardware"); }, .Same = "Hardware2"},

      // Window: the macro windows.
      {.Name = "naechstes1", .Keys = "Ctrl+Tab", .When = When::SeveralBoards,
       .Run =
           [](W& w) {
             QTabBar* tabs = w.TabSet;
             // Steps to the next tab and wraps at the end: with three tabs, index 2 gives (2 + 1)
             // % 3 = 0. The test for more than one tab also keeps the divisor from being zero.
             if (tabs->count() > 1) tabs->setCurrentIndex((tabs->currentIndex() + 1) % tabs->count());
           }},
      {.Name = "Makrofensterschliessen1", .Keys = "Ctrl+F4",
       .When = When::MacroBoardShown, .Run = [](W& w) { w.Makrofensterschliessen1Click(); }},

      // Help
      {.Name = "Index", .Keys = "Ctrl+F1; F1", .Run = [](W& w) { w.ShowHelpIndex(); }},
      {.Name = "UntersttzeHardware1",
       .Run = [](W& w) { w.UntersttzeHardware1Click(); }},
      {.Name = "InternetUpdate1", .Run = [](W& w) { w.InternetUpdate1Click(); }},
      {.Name = "Forum",
       .Run =
           [](W& w) {
             // The page comes from the settings, with the built-in address as fallback when no
             // entry exists.
             std::string page = w.Settings->ReadString(kInternetSection, "SupportPage", kDefaultSupportPage);
             // The German literal in the message is split after `\xF6` because a hex escape takes
             // in all hex digits that follow, and the next letters are two f's.
             if (!shell::Shell().Open(page))
               w.ShowError(ByLanguage("Die Seite kann nicht ge\xF6" "ffnet werden: ", "Cannot open the page: ",
                                      "Impossible d'ouvrir la page : ") + page);
           }},
      {.Name = "Info", .Run = [](W& w) { w.InfoClick(); }},

      // Simulation
      // The click returns before the run begins: the start follows from the event loop.
      {.Name = "SB_Start", .Symbol = "Start", .Group = Group::Run,
       .Run =
           [](W& w) {
             // Arms the start before it is queued. The queued call tests the flag again, so
             // clearing it in the meantime cancels the start. With the window as context object,
             // the call is dropped if the window is destroyed first.
             w.StartArmed = true;
             QMetaObject::invokeMethod(&w, [&w] {
               if (w.StartArmed) w.StartSimulation();
             }, Qt::QueuedConnection);
           }},
      {.Name = "SB_Stop", .Symbol = "Stop", .Group = Group::Run,
       .Run = [](W& w) { w.SB_StopClick(); }},
      {.Name = "SB_HILO", .Symbol = "Hi/Lo", .Checkable = true,
       .Toggled =
           [](W& w, bool on) {
             // The field is set in either state, so the choice is kept while nothing runs. The
             // setter and the raising of the panel follow only during a run, unlike `SB_Status`,
             // which calls its setter each time.
             w.MainBoard->ShowWireStates = on ? 1 : 0;
             if (RunState().SimRunning) {
               w.MainBoard->SetShowWireStates(on);
               w.RaisePanel();
             }
           }},
      {.Name = "SB_Status", .Symbol = "Status", .Checkable = true,
       .Toggled =
           [](W& w, bool on) {
             w.MainBoard->ShowBlockStates = on ? 1 : 0;
             w.MainBoard->SetShowBlockStates(on);
             w.RaisePanel();
           }},
      {.Name = "SB_Front", .Icon = &ShowPanelIcon,
       .Caption = []() -> std::string {
         // Computed anew at each call, so `TranslateCommands` picks up a changed language. The
         // bytes are Windows-1252 and go through `Qt1252` before Qt gets them.
         return ByLanguage("Frontplatte anzeigen", "Show front panel", "Afficher le panneau de contr\xF4le");
       },
       .Run = [](W& w) { w.ShowFrontPanel(); }},

      // Main tool bar
      {.Name = "ToolButton1", .Same = "DateiNeuBtn"},
      {.Name = "ToolButton2", .Same = "ffnen2"},
      {.Name = "ToolButton3", .Same = "Speichern1"},
      {.Name = "SB_Raster", .Checkable = true,
       .Toggled = [](W& w, bool on) { w.Command("Raster")->setChecked(on); }},
      {.Name = "tb_Frontplatte", .Icon = &PanelPropertiesIcon,
       .Caption = []() -> std::string {
         return ByLanguage("Frontplatte: Eigenschaften...", "Front panel: properties...",
                           "Panneau de contr\xF4le : propri\xE9t\xE9s...");
       },
       .Hint = [] { return ConfigurationHint("Frontplatte"); }, .Same = "Eigenschaften1"},
      // The switch of the board's component hints (stored as OPTIONS COMPONENTHINT).
      {.Name = "HintBtn", .Symbol = "?", .Checkable = true, .Checked = true,
       .Toggled = [](W& w, bool on) { w.Options.ComponentHint = on; }},

      // F9 and Escape while the main window is active.
      {.Name = nullptr, .Keys = "F9", .OnWindow = true, .KeyRepeat = true, .Run = [](W& w) { w.StartByKey(); }},
      {.Name = nullptr, .Keys = "Esc", .OnWindow = true, .KeyRepeat = true, .Run = [](W& w) { w.StopByKey(); }},
  };
  // clang-format on
  return rows;
}

// Describes each menu and bar in display order; bars and menus are created in the order of the
// lists. A plain name is resolved by `Command`, so one without a row in `Commands`, such as
// `SaveBibo1`, is looked up among the window's child actions. Set either `Menu` or `Bar` in a
// list, since `CreateMenus` stores the new object through that member pointer.
const std::vector<TForm1::TCommandList>& TForm1::CommandLists() {
  using W = TForm1;
  // clang-format off
  static const std::vector<TCommandList> lists{
      {.Name = "Datei1",
       .Items = {"DateiNeuBtn", "ffnen2", "Speichern1", "Speichernals1", "Beispiele1", "-", "Makroimportieren1",
                 "MakroSpeichern1", "-N3", "Compilieren", "-", "Drucken1", "-HistoryTrenner", "History", "-",
                 "SaveBibo1", "LoadBibo1", "Beenden1"},
       .Menu = &W::Datei1, .AboutToShow = [](W& w) { w.UpdateFileMenu(); }},
      {.Name = "Bearbeiten1",
       .Items = {"Ausschneiden1", "Kopieren1", "Einfgen1", "Duplizieren1", "Allesauswhlen1", "Lschen1", "-",
                 "Nachvornesetzen1", "Nachhintensetzen1", "-", "Aufrumen1"},
       .Menu = &W::Bearbeiten1, .AboutToShow = [](W& w) { w.UpdateEditButtons(); }},
      {.Name = "Frontplatte1",
       .Items = {"Eigenschaften1", "FPAnzeigen", "-", "NeueFrontplatteerzeugen1", "Lschen3", "-", "Drucken2",
                 "Zwischenablage1"},
       .Menu = &W::Frontplatte1, .ToolTips = true, .AboutToShow = [](W& w) { w.UpdateFrontPanelMenu(); }},
      {.Name = "Option", .Items = {"Raster", "Stueckliste", "Hinweistexte"}, .Menu = &W::Option,
       .AboutToShow =
           [](W& w) {
             // Takes the check marks from the real settings just before the menu opens. If this
             // changes a mark, its `Toggled` handler runs and writes the same value back.
             w.Command("Raster")->setChecked(w.MainBoard->ShowGrid != 0);
             w.Command("Hinweistexte")->setChecked(w.Options.Hint);
           }},
      {.Name = "Konfiguration1", .Items = {"Anwendung1", "Hardware2"}, .Menu = &W::Konfiguration1,
       .ToolTips = true},
      {.Name = "Fenster1", .Items = {"naechstes1", "Makrofensterschliessen1"}, .Menu = &W::Fenster1,
       .AboutToShow = [](W& w) { w.RefreshCommands({When::MacroBoardShown, When::SeveralBoards}); }},
      {.Name = "Hilfe1", .Items = {"Index", "UntersttzeHardware1", "InternetUpdate1", "Forum", "-", "Info"},
       .Menu = &W::Hilfe1},
      {.Name = "ToolBar1",
       .Items = {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton4", "-", "SB_Raster", "tb_Frontplatte",
                 "HintBtn", "-", "tb_Config", "tb_ConfigHW", "tb_Compile", "ToolButton17", "-", "ToolButton6",
                 "ToolButton7", "ToolButton8", "ToolButton12", "ToolButton9", "-", "StandardBtn", "LineBtn",
                 "ZoomBtn", "ToolButton15", "-", "tb_ZoomPlus", "tb_ZoomMinus", "tb_ZoomAll", "tb_ZoomObjects",
                 "tb_ZoomMarked"},
       .Bar = &W::ToolBar1, .Title = "ToolBar1"},
      {.Name = "BauteilMenu",
       .Items = {"Ausschneiden2", "Kopieren", "Einfgen", "Duplizieren", "Lschen2", "-", "NachVorn",
                 "NachHinten", "Tauschen", "-", "Eigenschaften", "Bearbeiten2", "-", "Hilfe2",
                 "HerstellerDatenblattVertrieb1"},
       .Menu = &W::BauteilMenu, .Popup = true},
      {.Name = "SimToolBar", .Items = {"SB_Start", "SB_Stop", "=cbSpeed", "SB_HILO", "SB_Status", "SB_Front"},
       .Bar = &W::SimToolBar, .Title = "Simulation"},
  };
  // clang-format on
  return lists;
}

// Works in two passes: the first creates the actions, the second connects them. It appends to
// `commands_` and counts on index i meaning row i, so it may run only once for a window.
void TForm1::CreateActions() {
  modeGroup_ = new QActionGroup(this);
  runGroup_ = new QActionGroup(this);
  runGroup_->setExclusive(true);
  for (const TCommand& c : Commands()) {
    // German texts from the text table; `TranslateMainWindow` sets the current language's.
    const TMainWindowText* text = c.Name ? FindMainWindowText(c.Name) : nullptr;
    // A named row that the text table doesn't know starts with an empty text, to be filled by its
    // symbol or by `TranslateCommands`.
    auto* a = new QAction(text ? Qt1252(text->German) : QString(), this);
    if (c.Name) a->setObjectName(c.Name);
    // Holding a shortcut runs its command once.
    a->setAutoRepeat(c.KeyRepeat);
    // One string can hold several shortcuts: "Ctrl+F1; F1" gives two, and either one triggers the
    // action.
    if (c.Keys) a->setShortcuts(QKeySequence::listFromString(c.Keys));
    if (c.Icon) a->setIcon(c.Icon());
    // Comes after the table text and replaces it, so a row with a symbol shows the symbol.
    if (c.Symbol) a->setText(c.Symbol);
    if (c.Hidden) a->setVisible(false);
    // Members of a group must be checkable, or the group could not hold one of them checked.
    if (c.Checkable || c.Group != TCommandGroup::None) a->setCheckable(true);
    if (c.Group == TCommandGroup::Mode) modeGroup_->addAction(a);
    if (c.Group == TCommandGroup::Run) runGroup_->addAction(a);
    // Done before any handler is connected, so the initial check marks of rows such as `HintBtn`
    // don't run their `Toggled` handlers. The option values have to be set elsewhere.
    if (c.Checked) a->setChecked(true);
    // A shortcut works only while its action belongs to a widget. The F9 and Esc rows are in no
    // menu or bar, so without this their keys would do nothing.
    if (c.OnWindow) addAction(a);
    commands_.push_back(a);
  }
  // The handlers once every command exists: some run another.
  for (size_t i = 0; i < commands_.size(); ++i) {
    const TCommand& c = Commands()[i];
    QAction* a = commands_[i];
    // Forwards the click to the other row's action instead of calling its handler. The target's
    // own enabled state therefore counts too: triggering a disabled action has no effect.
    if (c.Same) connect(a, &QAction::triggered, Command(c.Same), &QAction::trigger);
    // The lambda keeps a copy of the function pointer, so it doesn't depend on the loop's
    // variables after this function returns.
    if (c.Run) connect(a, &QAction::triggered, this, [this, run = c.Run] { run(*this); });
    if (c.Edit)
      connect(a, &QAction::triggered, this, [this, edit = c.Edit] {
        // Checked at the time of the click, because rows such as `tb_ZoomPlus` have no condition
        // of their own and `Properties` or `SingleBlock` can hold during a run. Past this line the
        // handler can rely on an editor being there.
        if (RunState().SimRunning || !view_->Editor()) return;
        edit(*this, *view_->Editor());
        // The handler may have changed the selection, the clipboard or the items, on which the
        // enabled states depend, so they are renewed after it and not before.
        UpdateEditButtons();
        view_->viewport()->update();
      });
    // `toggled` also fires when code changes the check mark, whereas `triggered` needs a click, a
    // shortcut or `trigger`. Checking a mode button from code thus doesn't run its `Run` handler.
    if (c.Toggled)
      connect(a, &QAction::toggled, this,
              [this, toggled = c.Toggled](bool on) { toggled(*this, on); });
  }
  for (int i = 0; i < 4; ++i) {
    // Object names count from one and the index from zero: `History1` is `History[0]` and opens
    // recent file 0.
    std::string name = "History" + std::to_string(i + 1);
    const TMainWindowText* text = FindMainWindowText(name.c_str());
    History[i] = new QAction(text ? Qt1252(text->German) : QString(), this);
    History[i]->setObjectName(name.c_str());
    History[i]->setAutoRepeat(false);
    connect(History[i], &QAction::triggered, this, [this, i] { session_->OpenRecent(i); });
  }
}

// Compares the text of the names and not the pointers, and skips rows without a name. The result
// can be null when neither a row nor a child action has the name.
QAction* TForm1::Command(const char* name) const {
  const std::vector<TCommand>& rows = Commands();
  // Bounded by the actions made so far, so a call during the first pass of `CreateActions` would
  // miss the later rows. That is why handlers are connected in the second pass.
  for (size_t i = 0; i < commands_.size(); ++i)
    if (rows[i].Name && std::string_view(rows[i].Name) == name) return commands_[i];
  // Reaches actions that have no row, such as the recent files and the named separators.
  return findChild<QAction*>(name);
}

// Needs the actions from `CreateActions`, as it resolves the names in the lists at once.
void TForm1::CreateMenus() {
  // Created before the lists are read, because the entry "=cbSpeed" finds the box by its object
  // name.
  cbSpeed = new QComboBox(this);
  cbSpeed->setObjectName("cbSpeed");
  cbSpeed->addItems({"Fast", "Slow"});
  // `activated` reports only choices made by the user; setting the index from code doesn't call
  // the handler. Index 0 is "Fast" and 1 is "Slow".
  connect(cbSpeed, qOverload<int>(&QComboBox::activated), this, &TForm1::cbSpeedChange);
  for (const TCommandList& list : CommandLists()) {
    QMenu* menu = nullptr;
    QToolBar* bar = nullptr;
    if (list.Bar) {
      // The member pointer stores the new bar in the window's own field, here and for menus below,
      // so other code can use fields such as `ToolBar1` once this has run.
      bar = this->*list.Bar = addToolBar(list.Title);
      bar->setObjectName(list.Name);
    } else {
      const TMainWindowText* text = FindMainWindowText(list.Name);
      menu = this->*list.Menu = list.Popup
                                    ? new QMenu(this)
                                    : menuBar()->addMenu(text ? Qt1252(text->German) : QString());
      menu->setObjectName(list.Name);
      if (list.ToolTips) menu->setToolTipsVisible(true);
      if (list.AboutToShow)
        connect(menu, &QMenu::aboutToShow, this, [this, f = list.AboutToShow] { f(*this); });
    }
    for (std::string_view item : list.Items) {
      // Reads the first character without a length test, so an empty entry isn't allowed in a
      // list.
      if (item.front() == '-') {
        QAction* s = menu ? menu->addSeparator() : bar->addSeparator();
        // A lone "-" stays nameless. "-N3" has three characters, so the two after the dash give
        // the name "N3".
        if (item.size() > 1)
          s->setObjectName(QString::fromLatin1(item.substr(1).data(), (int)item.size() - 1));
      } else if (item.front() == '=') {
        bar->addWidget(
            findChild<QWidget*>(QString::fromLatin1(item.substr(1).data(), (int)item.size() - 1)));
      } else if (item == "History") {
        // Puts the four recent-file actions in the menu one after another. There is no branch for
        // a bar, so "History" belongs only in a menu's list.
        for (QAction* h : History) menu->addAction(h);
      } else {
        QAction* a = Command(std::string(item).c_str());
        // Adding doesn't transfer ownership: the window stays the parent of the actions, and one
        // action could appear in several places.
        menu ? menu->addAction(a) : bar->addAction(a);
      }
    }
  }
  // Both separators exist only because the `Datei1` list names them. `N3` is used without a null
  // test, so its entry must remain in that list.
  N3 = findChild<QAction*>("N3");
  N3->setVisible(false);
  HistoryTrenner = findChild<QAction*>("HistoryTrenner");
  // Comes last, when the recent-file actions are in the menu and `HistoryTrenner` is set.
  UpdateRecentMenu();
}

// Answers from the current state and changes nothing. Without a view or an editor, the conditions
// on the selection, clipboard and items are false.
bool TForm1::CommandEnabled(TCommandWhen when) const {
  BoardEditor* e = view_ ? view_->Editor() : nullptr;
  // Separates conditions that a running simulation switches off from those that need only an
  // editor, such as `Properties`.
  bool editing = e && !RunState().SimRunning;
  switch (when) {
    case TCommandWhen::Always: return true;
    case TCommandWhen::Selection: return editing && e->HasSelection();
    case TCommandWhen::Clipboard: return editing && e->ClipboardHasData();
    case TCommandWhen::BoardItems: return editing && !e->Board.Items.empty();
    case TCommandWhen::Properties: return e && e->CanEditProperties();
    case TCommandWhen::SingleBlock: return e && e->SingleBlockSelected();
    case TCommandWhen::SingleMacro: return e && e->SingleMacroSelected();
    // Compares the board pointers, so exactly one of this condition and `MacroBoardShown` holds at
    // a time.
    case TCommandWhen::MainBoardShown: return ActiveBoard == MainBoard.get();
    case TCommandWhen::MacroBoardShown: return ActiveBoard != MainBoard.get();
    case TCommandWhen::SeveralBoards: return Boards.size() > 1;
    case TCommandWhen::PanelPrintable: {
      auto* fp = qobject_cast<TFrontplatte*>(panelWindow_.data());
      // Here the running state is tested directly, as printing the panel doesn't need a board
      // editor.
      return fp && fp->OnPrint && !RunState().SimRunning;
    }
    case TCommandWhen::RootPanelShown: return panel_->ShownDesign == panel_->RootDesign.get();
    case TCommandWhen::SeveralPanelPages: return panel_->Tabs.Count() > 1;
  }
  // Reached only by a value outside the enumeration; such a command stays enabled.
  return true;
}

// Callers name just the conditions that may have changed; rows with other conditions keep their
// state.
void TForm1::RefreshCommands(std::initializer_list<TCommandWhen> which) {
  for (TCommandWhen when : which) {
    // Evaluated once for each condition and then applied to its rows: `Selection`, for example,
    // switches `Ausschneiden1`, `Ausschneiden2` and `ToolButton6` together.
    bool on = CommandEnabled(when);
    // Looks only at a row's own `When`. A row with `Same` doesn't take over its target's
    // condition, so it has to state it again to be greyed out with it.
    for (size_t i = 0; i < commands_.size(); ++i)
      if (Commands()[i].When == when && Commands()[i].Name) commands_[i]->setEnabled(on);
  }
}

// Has to be called again after a language change, as the texts are fixed once set. Rows with
// neither function are left alone.
void TForm1::TranslateCommands() {
  for (size_t i = 0; i < commands_.size(); ++i) {
    const TCommand& c = Commands()[i];
    if (c.Caption) commands_[i]->setText(Qt1252(c.Caption()));
    // Independent of the caption: `tb_Config` has only a hint, so its text isn't touched here.
    if (c.Hint) commands_[i]->setToolTip(Qt1252(c.Hint()));
  }
}
