#pragma once
#include "services/Desktop.h"
// The main window: owner of the boards, the front panel's model, the settings and the project.
// It starts the program (language, standalone mode, settings, class registry, the main board),
// opens a project named on the command line, drives the simulation and, when closed, asks to
// save and writes its settings back. A standalone program (the executable under another name)
// never shows it: it loads "comp.mod", starts at once and ends with its front panel.
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/AppPrompt.h"
#include "app/AppSettings.h"
#include "app/MainProject.h"
#include "app/ProjectSession.h"
#include "app/SimulationDriver.h"
#include "services/ValueStream.h"

class TByte_Dlg;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;
class BoardView;
class BoardEditor;
class TMakro;
class QTabBar;
class TBibo;
class QLineEdit;
class QListWidget;
class QCheckBox;
class QToolButton;
struct TQuickFindIndex;
struct TBiboPage;
enum class TPlatineMode;
class TPlatine;
class TIniFile;
class THexEditorModel;
class TKorrekturtabelleDlg;
class TPinPortDlg;
class TFrontplatteModel;
class TWebLinkClient;
class TBauteilPin;
class FrontPanelRecord;

// How the program was started.
struct TStartup {
  std::string ExecutablePath;       // decides standalone mode
  std::vector<std::string> Params;  // command-line parameters without the program name
  // The desktop's locale name; it chooses the language when "SPRACHE.INI" is missing. Empty:
  // German without that file, and nothing is written.
  std::string LocaleName;
};

enum class TCommandWhen : uint8_t;
class TDefault_Dlg;
class TDlgSprache;
class TFormat_Dlg;
class TPropDialog;

class TForm1 : public QMainWindow, public SimulationHost, public AppPrompt, public TDesktop {
  Q_OBJECT
public:
  // Creates the front-panel window and hands out its model; without a factory the main window
  // keeps a model of its own and shows no panel window (tests, headless use).
  using PanelWindowFactory = std::function<QWidget*(TFrontplatteModel*& model)>;
  static PanelWindowFactory CreatePanelWindow;

  // FormCreate. `prompt` answers the questions instead of message boxes and file dialogs (tests).
  explicit TForm1(const TStartup& startup, AppPrompt* prompt = nullptr);
  ~TForm1() override;

  // FormShow: settings, the command line, the front panel; a standalone program loads and
  // starts its project (and closes when it cannot). Call once after construction.
  void FormShow();

  // ---- fields of the main window ----
  std::unique_ptr<TPlatine> MainBoard;
  TPlatine* ActiveBoard = nullptr;
  std::vector<TPlatine*> Boards;
  TMemoryStream ClipboardStream;
  std::unique_ptr<TIniFile> Settings;
  std::unique_ptr<TIniFile> HardwareLinks;
  TMainSettings Options;
  std::string LibraryFolder;
  bool AutoStart = false;
  bool StartArmed = false;
  TBauteilPin* HoverPin = nullptr;

  TFrontplatteModel& FrontPanel() { return *panel_; }
  MainProject& Project() { return *project_; }
  ProjectSession& Session() { return *session_; }
  SimulationDriver& Driver() { return *driver_; }
  BoardView& View() { return *view_; }
  QWidget* PanelWindow() const { return panelWindow_; }
  QLabel* StatusLabel() const { return status_; }
  QLabel* HintBox() const { return hintBox_; }
  // The folder of the macro page (DIRECTORIES MACROS; the folder of the last macro file saved).
  const std::string& MacroFolder() const;
  // Dialogs created with the main window.
  TDefault_Dlg* PropertyDialog() const { return defaultDlg_; }
  TDlgSprache* LanguageDialog() const { return dlgSprache_; }
  TFormat_Dlg* ReducedFormatDialog() const { return formatDlg_; }
  bool StandaloneProgram() const;
  // The close was put off until the running simulation has stopped.
  bool ClosePending() const { return closeTimer_.isActive(); }

  // ---- commands ----
  // The front panel's printout through the print preview (its print button and Drucken2).
  void PrintPanelWithPreview(class TFrontplatte& fp, const class QImage& snapshot);
  // Prints the active board through the print preview.
  void Drucken1Click();
  // The parts list of the active board in its window (also when a check box there changes).
  void SB_SListClick();
  class TSList* PartsListWindow();
  // The about box; instead of showing it modally (tests): receives it.
  void InfoClick();
  std::function<void(class TInfoDlg& dlg)> OnInfoDialog;
  // The list of supported hardware (a library outside the program).
  void UntersttzeHardware1Click();
  // The update dialog, and the check at start when OPTIONS UpdateInfo is set.
  void InternetUpdate1Click();
  void CheckUpdateAtStart();
  void PrepareUpdater(class TIUpdater& dlg);
  // Instead of showing the update dialog modally (tests).
  std::function<void(class TIUpdater& dlg)> OnUpdateDialog;
  // The hardware connections dialog on a temporary copy of the devices' settings; from the
  // front panel the blocks stop meanwhile.
  void Hardwareverbindungen1Click();
  void HardwareDialogFromPanel();
  // Instead of showing the hardware dialog modally (tests): its result.
  std::function<int(class THardware_Dlg& dlg)> OnHardwareDialog;
  // The object list of the active board, shown modally; from the front panel's configuration
  // button the blocks stop meanwhile.
  void Anwendung1Click();
  void ObjectListFromPanel();
  class TObjektliste* ObjectList();
  // Instead of showing the object list modally (tests).
  std::function<void(class TObjektliste& list)> OnObjectList;
  // The standalone program builder's dialog.
  void CompilierenClick();
  // Instead of showing the builder modally (tests): receives the prepared dialog.
  std::function<void(class TCompiler& dlg)> OnCompilerDialog;
  void StartSimulation();
  void StartByKey();
  void StopByKey();
  void SB_StopClick();
  void cbSpeedChange(int index);
  void ShowFrontPanel();
  // The editing controls (menus, edit tool bar, boards) on or off.
  void SetEditingEnabled(bool running);
  // Edit commands and tool buttons after a selection, mode or clipboard change.
  void UpdateEditButtons();
  // Every open board gets the mode of the pressed mode button.
  void SetBoardModes(TPlatineMode mode);
  // Reads a circuit stream onto the board, hanging on the mouse; a read error is reported.
  void PasteInto(BoardEditor& editor, TStream& stream);
  // The board's popup menu at a screen position.
  void ShowBoardPopup(QPoint global);
  // Instead of opening the popup (tests): receives the prepared menu.
  std::function<void(QMenu* menu)> OnBoardPopup;
  // ---- macro windows and files ----
  // Shows a macro's inner board as a tab (selects its tab when open).
  void OpenMacroWindow(TMakro& macro);
  // The board of tab `index` becomes the active board; its design is shown on the front panel.
  void ShowBoardTab(int index);
  void Makrofensterschliessen1Click();
  void MakroSpeichern1Click();
  void Makroimportieren1Click();
  void MacroNameChanged(TMakro& macro);
  // Reads a macro file as a new macro on `board`; attached, it hangs on the mouse. A read error
  // is reported and adds nothing.
  TMakro* ImportMacroFile(const std::string& fileName, bool attachToCursor, TPlatine& board);
  QTabBar* BoardTabs() const { return TabSet; }

  // ---- library column ----
  TBibo* Library() const { return bibo_; }
  // Shows page `row` of the page table (the start page without one).
  void ShowLibraryPage(int row = 16);
  // The row shown, -1 on the macro page.
  int LibraryRow() const { return libraryRow_; }
  void SB_BiboPlusClick();
  void SB_BiboMinusClick();
  // The macro page: one entry per macro file of the macro folder.
  void MakroClick();
  // Deletes the macro file of the last macro clicked on the macro page (after asking).
  void Del1Click();
  void BuildQuickFindIndex();
  // The titles quick find lists for a text.
  std::vector<std::string> QuickFind(const std::string& text) const;
  // Creates the block of a quick-find title, hanging on the mouse on the active board.
  void SearchAddClick(const std::string& title);

  // ---- SimulationHost ----
  void BeforeStart() override;
  void SetStatus(const std::string& text) override;
  void SetBusyCursor(bool busy) override;
  void EnterRunMode() override;
  void RepaintBoard() override;
  bool PanelAutoSave() const override;
  void LoadPanelSettings(const std::string& projectFile) override;
  void SavePanelSettings(const std::string& projectFile) override;
  void ApplyPresets() override;
  void RunModeEntered() override;
  void LeaveRunMode() override;
  void RunModeLeft() override;
  void UpdatePinHint() override;
  bool ModalDialogRunning() const override;
  void ReportError(const std::string& text) override;

  // ---- TDesktop: what the layers below see of the desktop (installed while the window lives) ----
  bool Prompt(const std::string& text, TUserPromptKind kind) override;
  void Warning(const std::string& title, const std::string& text) override;
  void HelpFailure(const std::string& text) override;
  int Message(const std::string& caption, const std::string& text, TPromptIcon icon,
              TPromptButtons buttons) override;
  void Status(const std::string& text) override;
  // The device fault shown on the status line (empty: none held).
  const std::string& HeldStatus() const { return heldStatus_; }
  void PanelHint(const std::string& text) override;
  void ProcessMessages() override;
  void Beep() override;
  TScreenPoint PointerPosition() override;
  void MovePointer(TScreenPoint p) override;
  void ShowPointer(bool visible) override;
  bool MeasureText(const TFont& font, const std::string& text, TSize& extent) override;
  TPrinterSeam* Printer() override;
  TPropDialog* SharedPropDialog() override;
  std::unique_ptr<TPropDialog> FreshPropDialog() override;

  // ---- AppPrompt (message boxes and file dialogs, or the injected prompt) ----
  TPromptAnswer AskYesNoCancel(const std::string& caption, const std::string& text) override;
  void ShowError(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  bool ChooseOpenFile(const std::string& title, const std::string& filter,
                      const std::string& folder, std::string& fileName) override;
  bool ChooseSaveFile(const std::string& title, const std::string& filter,
                      const std::string& folder, std::string& fileName) override;

  // The program's exit status: non-zero when a standalone program could not read its project.
  int ExitCode() const { return exitCode_; }

signals:
  // The close was accepted and the program's data is gone (the event loop may end).
  void Closed();

protected:
  void closeEvent(QCloseEvent* event) override;
  // Swallows the tool tips of the main window's controls while hints are off; hides the front
  // panel's hint box when the cursor leaves the front-panel window.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ReleaseStatus();
  std::string heldStatus_;
  bool placingPanel_ = false;
  bool panelUnframed_ = false;  // shown, and not yet on the screen with its frame
  void InstallQtTranslations();
  // The hint of a command whose part of the program is still missing.
  std::string NotYetText() const;
  class QTranslator* qtTranslator_ = nullptr;
  // The commands, menus and tool bars (MainCommands.h): built from their rows.
  struct TCommand;
  struct TCommandList;
  static const std::vector<TCommand>& Commands();
  static const std::vector<TCommandList>& CommandLists();
  void CreateActions();
  void CreateMenus();
  // The action of a command row by its name (or another named action of the window).
  QAction* Command(const char* name) const;
  std::vector<QAction*> commands_;  // one per row of Commands(), in its order
  bool CommandEnabled(TCommandWhen when) const;
  // The commands enabled when one of `which` holds follow it.
  void RefreshCommands(std::initializer_list<TCommandWhen> which);
  void TranslateCommands();
  void CreateDialogs();
  void TranslateMainWindow();
  void UpdateFrontPanelMenu();
  void ShowHelpIndex();
  void ApplySettings();
  void WriteSettings();
  void UpdateRecentMenu();
  void UpdateFileMenu();
  void SetPanelVisible(bool visible);
  // Moves a shown front panel that covers the main window's menu bar or tool bars below them,
  // and one that lies on no screen onto the primary screen.
  void KeepPanelClearOfMenus();
  // Every window placed beyond the screen comes back to (50, 50), (70, 70), ...
  void KeepFormsOnScreen();
  void RaisePanel();
  void CloseFromPanel();
  bool FormCloseQuery();
  void FormDestroy();
  void SetHoverPin(TBauteilPin* pin, QPoint viewPos);
  void ShowBoardHint(const std::string& text, QPoint viewPos);
  std::string MainTabCaption() const;
  void RemoveBoardTab(int index);
  // An inner board goes with its macro: its tab (and those of macros inside it) close.
  void CloseBoardTab(TPlatine& inner);
  QString Qt1252(const std::string& s) const;
  // The user's documents folder (the desktop's, else the home folder), in stored form.
  static std::string DocumentsFolder();

  AppPrompt* prompt_ = nullptr;  // injected, or nil for the widget prompt
  int libraryMinWidth_ = 150;    // the library column's least width in this language
  TStartup startup_;
  std::unique_ptr<TFrontplatteModel> ownPanel_;
  TFrontplatteModel* panel_ = nullptr;
  std::unique_ptr<FrontPanelRecord> panelRecord_;
  std::unique_ptr<MainProject> project_;
  std::unique_ptr<ProjectSession> session_;
  std::unique_ptr<SimulationDriver> driver_;
  std::unique_ptr<TIniFile> speedSettings_;
  QPointer<QWidget> panelWindow_;
  BoardView* view_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* hintBox_ = nullptr;
  QTimer closeTimer_;
  // The front panel's web link and the ten-second check that starts it again.
  std::unique_ptr<TWebLinkClient> webLink_;
  QTimer webLinkTimer_;
  bool destroyed_ = false;
  // A standalone program read its project: only then is it written back at exit.
  bool standaloneLoaded_ = false;
  int exitCode_ = 0;
  int busy_ = 0;
  TDefault_Dlg* defaultDlg_ = nullptr;
  TDlgSprache* dlgSprache_ = nullptr;
  TFormat_Dlg* formatDlg_ = nullptr;
  TDesktop* previousDesktop_ = nullptr;

  // Components by their names.
  QMenu *Datei1 = nullptr, *Bearbeiten1 = nullptr, *Frontplatte1 = nullptr, *Option = nullptr,
        *Konfiguration1 = nullptr, *Fenster1 = nullptr, *Hilfe1 = nullptr;
  QAction *N3 = nullptr, *HistoryTrenner = nullptr;
  class TObjektliste* objectList_ = nullptr;
  class TSList* sList_ = nullptr;
  class TInfoDlg* splash_ = nullptr;
  QAction* History[4] = {};
  QToolBar *ToolBar1 = nullptr, *SimToolBar = nullptr;
  QActionGroup* runGroup_ = nullptr;
  QActionGroup* modeGroup_ = nullptr;
  QMenu* BauteilMenu = nullptr;
  QTabBar* TabSet = nullptr;
  void CreateLibrary(QWidget* parent);
  void TranslateLibrary();
  void FitLibraryColumn();
  TBibo* bibo_ = nullptr;
  QWidget* P_Bibo = nullptr;
  QToolButton* BiboButton = nullptr;
  QMenu* PopupBibo = nullptr;
  QAction* Del1 = nullptr;
  QAction* Makros1 = nullptr;
  QCheckBox* cb_NurText = nullptr;
  QLineEdit* MakroPathEdit = nullptr;
  QWidget* SearchPanel = nullptr;
  QLineEdit* SearchEdit = nullptr;
  QListWidget* SearchResultListbox = nullptr;
  QMenu* SearchPopup = nullptr;
  QAction* SearchAdd = nullptr;
  // Developer commands: write the main board as a library page, read a page for editing.
  QAction *SaveBibo1 = nullptr, *LoadBibo1 = nullptr;
  void SaveBibo1Click();
  void LoadBibo1Click();
  int libraryRow_ = 16;
  TMakro* macroToDelete_ = nullptr;
  std::string macroToDeleteFile_;
  std::unique_ptr<TQuickFindIndex> quickFind_;
  std::vector<TBiboPage> libraryPages_;
  bool switchingTabs_ = false;
  QComboBox* cbSpeed = nullptr;
};
