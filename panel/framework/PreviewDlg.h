#pragma once
// The shared print preview and the printout inscription dialog, as their owners see them, and
// the printer and clipboard seams that print-outs go through.
//
// `TPreviewDlgModel` holds everything the preview shows and edits (check boxes, size scroll bar,
// picture offset, headline and comment lines) and its behaviour apart from the widgets: paper
// fitting, dragging the picture, the events it fires. The owner fills it, hooks the events, runs
// it through `RunPreviewDlg` and reads it back. The Qt form (ui/PreviewDlg) is installed by the
// program; tests install a scripted runner.
#include <functional>
#include <string>
#include <vector>

#include "core/Canvas.h"

// Modal results of the preview.
inline constexpr int kPreviewOk = 1;  // accept the settings without printing
inline constexpr int kPreviewCancel = 2;
inline constexpr int kPreviewPrint = 6;

class TPreviewDlgModel {
public:
  // ---- the controls ----
  std::string Headline;                   // the inscription dialog's headline (at most 40)
  std::vector<std::string> CommentLines;  // its memo
  bool Centre = true;                     // CB_Mitte
  bool Mono = false;                      // CB_SW
  bool Background = true;                 // cb_Hintergrund
  int ZoomPos = 100;                      // ZoomScroller, 0..200
  TPoint PictureOffset{0, 0};
  bool Dragging = false;
  TPoint LastMouse{0, 0};
  // Owners without a background or an inscription hide those controls.
  bool ShowBackground = true;
  bool ShowInscription = true;
  bool ShowMono = true;

  // ---- events ----
  // Draw the print-out into the paint box: `box` is its size in pixels.
  std::function<void(TCanvas& canvas, TSize box)> OnPaint;
  std::function<void()> OnBeschriftungChange;
  std::function<void()> OnZoomChange;

  void SetHeadline(const std::string& text) { Headline = text.substr(0, 40); }

  // The paper inside a panel of `panel` pixels for a page of w x h: the page's proportions,
  // 5 pixels from the panel's edge on the side that limits it.
  static TRect FitPaper(TSize page, TSize panel);

  // ---- behaviour the form calls ----
  // Press on the paint box: centring goes off and the drag begins.
  void MousePress(TPoint p);
  // Returns true when the picture moved (the form repaints).
  bool MouseMove(TPoint p);
  void MouseRelease() { Dragging = false; }
  void ZoomChanged(int position);
  // The inscription dialog closed with OK.
  void InscriptionAccepted(const std::string& headline, const std::vector<std::string>& lines);
};

// The texts of both dialogs in the current language.
struct TPreviewDlgTexts {
  std::string Caption, Setup, Size, Max, Min, Inscription, Mono, Centre, Background, Cancel, Ok,
      Print;
  std::string TextCaption, Headline, Comment, Finished;
};
TPreviewDlgTexts PreviewDlgTexts();

// Runs the preview modally, as the desktop's dialog of the model; the modal result. Without
// one (headless): cancel.
int RunPreviewDlg(TPreviewDlgModel& model);

// ---- the printer ----
class TPrinterSeam {
public:
  virtual ~TPrinterSeam() = default;
  virtual int PrinterCount() = 0;
  // -1 = the default printer.
  virtual int PrinterIndex() = 0;
  virtual void SetPrinterIndex(int index) = 0;
  // 0 portrait, 1 landscape.
  virtual int Orientation() = 0;
  virtual void SetOrientation(int orientation) = 0;
  virtual std::string PrinterName() = 0;
  // The printable page in device pixels.
  virtual TSize PageSize() = 0;
  // Begins a document titled `title`, lets `paint` draw the page, ends the document. False
  // when printing failed (the platform reported it).
  virtual bool PrintPage(const std::string& title,
                         const std::function<void(TCanvas&, TSize page)>& paint) = 0;
  // The platform's printer setup dialog; true when confirmed.
  virtual bool Setup() { return false; }
};
// The desktop's printer, or null (nothing can be printed).
TPrinterSeam* Printer();

// After the preview's OK: the printer and orientation chosen, and the dialog's centring, mono and
// background choices, into the print settings of an element (fields named as below).
template <class S>
void TakePrintChoices(S& s, const TPreviewDlgModel& dlg) {
  if (TPrinterSeam* p = Printer()) {
    s.PrintOrientation = p->Orientation();
    s.PrinterIndex = p->PrinterIndex();
  }
  s.PrintCentred = dlg.Centre;
  s.PrintMono = dlg.Mono;
  s.PrintBackground = dlg.Background;
}

// ---- the clipboard ----
// A bitmap of `Size` that `Paint` draws, for the clipboard: the desktop takes it as the dialog
// of this model.
struct TClipboardBitmap {
  TSize Size;
  std::function<void(TCanvas&)> Paint;
};
// Puts the bitmap on the clipboard. Headless nothing happens.
void CopyBitmapToClipboard(TSize size, const std::function<void(TCanvas&)>& paint);
