#pragma once
// The front-panel window, without any widget.
//
// `TFrontplatteModel` holds what the one front-panel window knows and decides: its options, the
// root design and the design shown (the root or a macro's sub-panel), the panel pages (tabs), run
// and edit mode with the tool buttons they show, the keys it takes, its record in the project
// stream (WindowRecord.cpp) and the panel settings files (PanelSettings.cpp). The widget window
// (ui/Frontpl.h) shows it and carries out what needs widgets: file dialogs, printing, the
// clipboard, icons, window flags. Headless programs load and save projects through the model
// alone.
//
// The main window's side: create the window (or the model), point the events at its own
// handlers, call `SetRunMode` at start and stop and `ShowDesign` after every mode switch, stream
// the design (`RootDesign->SaveDesign`/`LoadDesign`) and then the window record
// (`WriteToProject`/`ReadFromProject`), and the settings operations around a run.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/framework/Design.h"
#include "services/Globals.h"

class TIniFile;

// Registers the element classes of the front panel by name: the design, the decorations and
// every element library that added its registration.
void RegisterFrontPanelClasses();

enum class TBorderStyle : uint8_t { bsNone, bsSingle, bsSizeable, bsToolWindow, bsSizeToolWin };
enum TWindowState : int { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };
enum class TPanelTool : uint8_t { Open, Save, Print, Copy, Internal, HW, Dlg, Hint, Help };

// What the window shows in the current mode (`UpdateToolButtons`).
struct TToolState {
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  bool MinMaxButtons = true;
  bool OpenBtn = false, SaveBtn = false, PrintBtn = false, CopyBtn = false, InternalBtn = false;
  bool HWBtn = false, DlgBtn = false, HintBtn = false, HelpBtn = false;
  bool StatusbarVisible = true;
  bool SplitterVisible = false;
  // The tab control's popup menu ("FPopup") is offered.
  bool TabPopup = true;
  friend bool operator==(const TToolState&, const TToolState&) = default;
};

// Left, Top, Width, Height of a window.
struct TWindowBounds {
  int Left = 10, Top = 10, Width = 600, Height = 400;
  friend bool operator==(const TWindowBounds&, const TWindowBounds&) = default;
};

// The hint box: a panel with lines of text, shown near the cursor.
class THintBox : public TPanelControl {
public:
  THintBox();
  std::string_view ClassName() const override { return "THintBox"; }
  const std::string& HintText() const { return text_; }
  // Stores the text and sizes the box to its lines (a single trailing CR is dropped).
  void SetHintText(const std::string& text);
  const std::vector<std::string>& Lines() const { return lines_; }
  // Text extent in the box's font ("Arial", 12 px); the view installs the real measure, the
  // default counts 7 x 14 pixels per character.
  std::function<TSize(const std::string&)> MeasureText;
  void Paint(TCanvas& canvas) override;

private:
  std::string text_;
  std::vector<std::string> lines_;
};

class TFrontplatteModel {
public:
  // The creation of the window: defaults, the class registrations, the root design with one page,
  // edit mode, the root shown.
  TFrontplatteModel();
  ~TFrontplatteModel();
  TFrontplatteModel(const TFrontplatteModel&) = delete;
  TFrontplatteModel& operator=(const TFrontplatteModel&) = delete;

  // ---- fields ----
  int WebPublishMode = 0;  // 0 never, 1 only at run time, 2 always
  // The link to the web-server program is up (its client keeps it); not saved.
  bool WebLinkUp = false;
  TWindowBounds SubDesignBounds;
  std::string IconFile;
  bool Shown = false;
  bool FullScreen = false;
  double PrintScale = 1.0;
  int PrintZoom = 100;
  bool PrintBlackWhite = false;
  bool PrintCentre = true;
  int PrinterIndex = -1;
  int PrintOrientation = 0;
  bool PrintBackground = false;
  TPoint PrintOffset, PreviewOffset;
  std::string PrintHeadline;
  std::vector<std::string> PrintComment;
  int ToolbarMode = 0;  // 0 open, 1 auto, 2 closed
  TWindowBounds NormalBounds;
  TWindowBounds WindowBounds;  // the window's bounds now (the view keeps them current)
  int WindowState = wsNormal;
  bool RunMode = false;
  std::string Title;
  std::string Caption;  // the window caption
  bool SaveBtnOption = true, OpenBtnOption = true, HelpBtnOption = false, DlgBtnOption = true;
  bool SmallTitle = false, Sizeable = false, AutoSave = false, HintBtnOption = false;
  bool PrintBtnOption = true, CopyBtnOption = true, HWBtnOption = false, InternalBtnOption = false;
  std::string HelpFile;
  bool ShowHint = true;     // the window shows hints
  bool HintBtnDown = true;  // the hint tool button
  TSize ScreenSize{1024, 768};
  // The project's path, kept by the main window (empty: not saved yet).
  std::string ProjectFile;
  // The file name the open dialog holds (the last settings file chosen there).
  std::string LastSettingsFile;

  TPanelControl ScrollBox;    // holds the design shown and the hint box
  TPanelControl HiddenPanel;  // the parking panel
  std::unique_ptr<TDesign> RootDesign;
  TDesign* ShownDesign = nullptr;
  TDesign* ShownSubDesign = nullptr;
  TPanelControl* SubDesignParent = nullptr;
  bool ShownDesignAligned = true;  // the design shown fills the scroll box
  THintBox HintBox;
  TPanelTabs Tabs;
  bool TabsVisible = false;
  TToolState ToolState;

  // ---- the main window's events ----
  std::function<void(uint16_t& key)> OnCloseRequest;  // Esc, and closing while running
  std::function<void(uint16_t& key)> OnF9;
  std::function<void()> OnCloseQueryStandalone;
  std::function<void()> OnHardware;
  std::function<void()> OnConfig;
  // Keys for the hotkey-receive blocks (down: true for a press).
  std::function<void(uint16_t key, TShiftState shift, bool down)> OnHotkeyBlocks;

  // ---- what the widget window carries out ----
  std::function<void()> OnCaptionChanged;
  std::function<void()> OnToolStateChanged;  // ToolState, TabsVisible
  std::function<void()> OnGeometryChanged;   // WindowBounds, WindowState (set by the model)
  std::function<void()> OnOptionsChanged;    // ShowHint, PanelColor, HintBtnDown
  // Loads the window icon from a native path ("" = the application's icon); false when it
  // cannot be read.
  std::function<bool(const std::string& nativePath)> OnLoadIcon;
  // Open, Save, Print and Copy need widgets.
  std::function<void(TPanelTool tool)> OnToolRequest;
  // Prints the panel at once, without preview (the activation message).
  std::function<void()> OnPrintNow;
  std::function<void(int mode)> OnWebPublishModeChanged;

  // ---- modes ----
  bool Editing() const { return !RunMode && !ProgramSettings().StandaloneMode; }
  void SetRunMode(bool running);
  void UpdateToolButtons();
  // Every design below `design` disabled or enabled, in or out of edit mode.
  void SetDesignEditing(bool editing, TDesign& design);
  void ShowDesign(TDesign& design);
  // The scroll box got a new client size.
  void ClientResized(int width, int height);

  // ---- elements and pages ----
  void ClearElements();
  void CheckeFrontplattenNummern();
  void TabChanged();
  void NewPage();
  // False (and a message) when the page holds elements or is the only one.
  bool DeletePage();
  bool CanMovePageLeft() const;
  bool CanMovePageRight() const;
  void MovePageLeft();
  void MovePageRight();
  // The activation message: panel number 1..4095 in bits 0-11, bit 12 = print.
  void ActivatePanel(uint32_t lparam);

  // ---- tools and keys ----
  bool ToolVisible(TPanelTool tool) const;
  // A tool button or its function key; nothing while the button is hidden.
  void ToolClick(TPanelTool tool);
  void KeyDown(uint16_t& key, TShiftState shift);
  void KeyUp(uint16_t& key, TShiftState shift);
  // The window property dialog; true on OK.
  bool SetupDialog();
  void HelpBtnClick();
  void SetIcon(const std::string& path);
  void SetWebPublishMode(int mode);
  // ---- web pages (WebPublish.cpp) ----
  // `RootDesignName` and every qualified name refreshed under "MainModul".
  void RefreshWebNames();
  // Whether the page exists: `panel` is one of the pages and, with a web name, a published
  // element of that name lies on it.
  bool PublishesPage(int panel, const std::string& webName);
  // The page header, then the root design's page of `panel` (one element's with a web name).
  void BuildPanelPage(int panel, const std::string& webName, THtmlLines& lines);
  // The body colour, the title, the links of the pages (with more than one) and the help link.
  void WritePageHeader(int panel, THtmlLines& lines);
  void SetTitle(const std::string& title);
  // Closing: false while running (the main window is asked instead) or in standalone mode.
  bool CloseQuery();
  bool Close();

  // ---- the hint box ----
  // `cursor` in the window's client coordinates; an empty text hides the box.
  void ShowHintBox(const std::string& text, TPoint cursor, int windowWidth);

  // ---- tool bar collapsing (25 px open, 2 px collapsed; the status bar 24 px) ----
  // At a tick of the collapse timer: the tool panel collapses.
  bool ToolPanelCollapses(bool cursorInside) const;
  // At a tick: the status bar's height.
  int StatusbarHeight(bool cursorInside) const;
  bool ToolPanelExpandsOnEnter() const;
  static double PrintScaleForZoom(int scrollPosition);

  // ---- where the printout of a snapshot goes (DrawPrintout) ----
  // Scale s and picture offset (ox, oy) in picture pixels; the picture is drawn at (s x ox,
  // s x oy) with s times its size, the headline above it and the comment lines below it.
  struct TPrintPlacement {
    double Scale = 1.0;
    TPoint Offset;
  };
  // On a printer page of `page` device pixels for a window of `window` pixels: `PrintOffset`.
  TPrintPlacement PrinterPlacement(TSize page, TSize window) const;
  // In the preview's paint box: `PreviewOffset` / s, or the centre of the box when `PrintCentre`
  // is set (then `PreviewOffset` follows); `PrintOffset` takes the offset.
  TPrintPlacement PreviewPlacement(TSize paintBox, TSize window, TSize picture);

  // ---- the window record in the project stream (WindowRecord.cpp) ----
  void WriteToProject(TStream& stream, TWriter& writer);
  // Throws EReadError for a broken record; the window is unchanged then.
  void ReadFromProject(TStream& stream, TReader& reader, uint8_t fileVersion);

  // ---- settings files (PanelSettings.cpp) ----
  void WriteWindowSettings(TIniFile& ini);
  void ReadWindowSettings(TIniFile& ini);
  // The automatic file of the project; false when it could not be written (`SettingsError`).
  bool SaveDefaultSettings(const std::string& projectPath);
  bool SaveDefaultWindowSettings(const std::string& projectPath);
  // Elements whose settings differ from the baseline were changed by the user while the panel
  // was edited: they keep what the user set instead of the file's values.
  void LoadDefaultSettings(const std::string& projectPath);
  // The baseline is what the automatic file holds for each element as far as this window knows:
  // taken when it is written or read, and when a project is opened (its elements hold what the
  // user last saved). Without one, every element takes the file's values.
  void NoteSettingsBaseline();
  // A new project: every element on it is the user's own (a stale file of an earlier unsaved
  // project names the same elements).
  void NoteEmptySettingsBaseline();
  void ForgetSettingsBaseline();
  // Writes the settings of the elements changed since the baseline into the automatic file (the
  // project is saved with them, and a reopened project must not get the old ones back at Start).
  bool SaveEditedSettings(const std::string& projectPath);
  // The name the save dialog proposes.
  std::string ProposedSettingsFileName() const;
  // A ".EST" file; false when it could not be written (a message says why).
  bool SaveSettingsFile(const std::string& nativePath);
  // True when the settings were applied.
  bool LoadSettingsFile(const std::string& nativePath);
  std::string SettingsError;

private:
  // Section names as INI files compare them: without regard to case.
  struct SectionLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using SettingsSnapshot =
      std::map<std::string, std::vector<std::pair<std::string, std::string>>, SectionLess>;
  SettingsSnapshot SnapshotSettings();
  // Sections of elements changed since the baseline, with their current values.
  SettingsSnapshot EditedSettings();
  std::optional<SettingsSnapshot> settingsBaseline_;
  void ApplyToolState(const TToolState& s);
  void Nudge(uint16_t key);
  void SetDesignTreeEnabled(TDesign& design, bool enabled);
};
