#pragma once
// The front-panel window: the design shown in a scroll box, the panel pages as tabs, the tool
// bar of run mode, the grid and alignment tools of edit mode, the hint box, the panel's keys, the
// settings-file dialogs and the clipboard copy. What it knows and decides lives in its
// `TFrontplatteModel`; this widget shows it and carries out what needs widgets.
//
// The main window creates it once, right after itself:
//   auto* fp = new TFrontplatte();              // registers the element classes and views
//   fp->Model().OnCloseRequest = ...;            // Esc, closing while running
//   fp->Model().OnF9 = ...; OnHardware, OnConfig, OnCloseQueryStandalone, OnHotkeyBlocks
//   fp->Model().ProjectFile = path;              // kept current by the main window
// Simulation start:  fp->Model().SetRunMode(true);  fp->Model().ShowDesign(*ShownDesign); show
// Simulation stop:   fp->Model().SetRunMode(false); fp->Model().ShowDesign(...)
// Project file:      RootDesign->SaveDesign(...), then Model().WriteToProject(...); reading in
//                    the same order with LoadDesign and ReadFromProject.
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>

#include "panel/framework/FrontplModel.h"

class QButtonGroup;
class QFrame;
class QMenu;
class QPainter;
class QPrinter;
class QScrollArea;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class TControlView;

// The front panel's message box as a widget: without owner, modal for the application; mrYes /
// mrNo for Yes/No, mrOk for a notice. The main window's desktop shows front-panel messages with it.
int ShowPanelPrompt(const std::string& caption, const std::string& text, TPromptIcon icon,
                    TPromptButtons buttons);

class TFrontplatte : public QWidget {
  Q_OBJECT
public:
  explicit TFrontplatte(QWidget* parent = nullptr);
  ~TFrontplatte() override;

  TFrontplatteModel& Model() { return *model_; }

  // ---- components ----
  QWidget* NewToolPanel;
  QTabBar* TabControl1;
  QFrame* Splitter1;
  QToolBar* ToolBar1;
  QToolButton *OpenBtn, *SaveBtn, *PrintBtn, *CopyBtn, *InternalBtn, *HWBtn, *DlgBtn, *HintBtn,
      *HelpBtn;
  QScrollArea* ScrollBox;
  QWidget* Statusbar;
  QToolButton *SB_Raster, *SB_R4, *SB_R8, *SB_R16, *SB_R32, *SB_ZeichneRaster;
  QToolButton *SB_Left, *SB_Up, *SB_Down, *SB_Right;
  QToolButton *ar_Links_Btn, *ar_Rechts_Btn, *ar_Oben_Btn, *ar_Unten_Btn, *SpeedButton3,
      *SpeedButton4, *GridColorBtn;
  QMenu* FPopup;
  QTimer* Timer1;

  // Printing lies outside this window: the owner prints the snapshot it is given (the print
  // button and F5 with the preview, the activation message without).
  std::function<void(const QImage& snapshot, bool preview)> OnPrint;

  // The window's client image with the tool panel collapsed.
  QImage Snapshot();
  void CopyBtnClick();
  // The hint box at the cursor: a text to show, or an empty text to hide it.
  void ShowHintAtCursor(const std::string& text);
  // The icon picture of the web pages: the panel's own icon, else the application's, as a JPEG
  // file at the native path; false when it could not be written.
  bool SaveWindowIconJpeg(const std::string& nativePath);
  // With preview the snapshot goes to `OnPrint` (the preview dialog lives there); without, it
  // is printed at once (`PrintSnapshot`).
  void PrintBtnClick(bool preview = true);
  // Prints the snapshot on the printer of `PrinterIndex` (the default printer when the index is
  // beyond the installed ones) in `PrintOrientation`, document "FPL"; `printer` replaces that
  // choice (tests print to a file). False when the printer could not be used.
  bool PrintSnapshot(const QImage& snapshot, QPrinter* printer = nullptr);
  // The snapshot with its headline and comment lines on a printer page of `device` pixels, or
  // (preview) in the preview's paint box of that size, which is filled white first.
  void DrawPrintout(QPainter& painter, const QImage& snapshot, QSize device, bool preview);
  void SaveBtnClick();
  void OpenBtnClick();
  // A tick of the tool-bar collapse timer.
  void Timer1Timer();
  // The file dialogs (tests replace them): the chosen native path, empty when cancelled.
  std::function<std::string(const std::string& proposed)> AskSaveFile;
  std::function<std::string()> AskOpenFile;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  // Tab and Shift+Tab: the next or previous tab stop of the design shown, in the order the
  // elements came to it (what the widgets' own focus chain would take is left aside).
  bool focusNextPrevChild(bool next) override;

private:
  void BuildToolPanel();
  void BuildStatusbar();
  void SetCaptions();
  void ApplyToolState();
  void ApplyGeometry();
  void ApplyOptions();
  void SyncTabs();
  void StoreGeometry();
  void ScrollBoxResized();
  void GridChanged();
  void ShowTabPopup(const QPoint& pos);
  bool HandleKey(QKeyEvent* e, bool down);

  std::unique_ptr<TFrontplatteModel> model_;
  TControlView* scrollView_ = nullptr;
  QButtonGroup* sizeGroup_ = nullptr;
  bool applying_ = false;
  bool syncingTabs_ = false;
  bool firstResizeAfterShow_ = false;
  int borderKey_ = -1;
};
