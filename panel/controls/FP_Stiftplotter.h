#pragma once
// The pen plotter: a sheet of paper with an optional cartesian or polar grid on which a pen,
// moved by the plotter block in every step, draws lines in the colour and width the block
// chooses. The drawing stays until the paper is cleared, or fades toward the paper colour step
// by step. A small marker shows the pen. The paper can be copied to the clipboard, saved as a
// JPEG or BMP file and printed with a headline and comment lines.
//
// The paper is a picture the model draws itself (lines, grid, captions), so the drawing is the
// same on the screen, in the exports and headless.
#include <string>
#include <vector>

#include "panel/framework/Bitmap.h"
#include "panel/framework/FP_Element.h"

// A text to write onto a picture at (X, Y) in a font, on an opaque background: the widget side
// writes it, run as `Desktop().RunDialog(request, 0)`; without a desktop that does, pictures get
// no text.
struct TBitmapText {
  TBitmap& Bitmap;
  int X, Y;
  TFont Font;
  TColor Background;
  std::string Text;
};

// The pen marker: a small filled circle in front of the paper.
class TPenMarker : public TPanelControl {
public:
  TPenMarker();
  std::string_view ClassName() const override { return "TPenMarker"; }
  TColor Fill = 0x00FFFF;
  void SetFill(TColor c);
  void Paint(TCanvas& canvas) override;
};

class TStiftplotter : public TFP_Element {
public:
  static const TElementClass Row;
  // 192 x 192, white paper, cartesian grid, range -10..10 in both directions.
  TStiftplotter();

  // ---- fields ----
  // The paper, with what the pen drew on it: made when it is first needed (shown, drawn on,
  // exported) at the element's size, never while a record is read.
  const TBitmap& Sheet() const;
  TBitmap& Sheet();
  bool GridInFront = false;
  bool CentreLineX = true, CentreLineY = true;
  TColor TextColor = 0;
  TColor GridColor = 0xC0C0C0;
  // Captions of x minimum, x maximum, y minimum, y maximum as last shown.
  std::string RangeCaptions[4];
  int GridKind = 1;  // 0 none, 1 cartesian, 2 polar
  bool CaptionTop = true, CaptionBottom = true, CaptionRight = true, CaptionLeft = true;
  int ExportFormat = 0;  // 0 JPEG, 1 BMP
  std::string UnitX = "V", UnitY = "V";
  Extended PenX = 0, PenY = 0;
  TPoint PenPixel{0, 0}, LastPixel{0, 0};
  bool PenDown = false;
  uint8_t PenRed = 0, PenGreen = 0, PenBlue = 0;
  uint8_t PenWidth = 1;
  uint8_t FadeLevel = 0;
  Extended XMin = -10, YMin = -10, XMax = 10, YMax = 10;
  TPenMarker PenMarker;
  bool LastPixelValid = false;

  // Print settings.
  Extended ZoomFactor = 0.5L;
  int ZoomPos = 120;
  TPoint PictureOffset{0, 0}, PreviewOffset{0, 0};
  std::string Headline;
  std::vector<std::string> InscriptionLines;
  bool PrintMono = false, PrintCentred = true, PrintBackground = false;
  int PrinterIndex = -1;
  int PrintOrientation = 0;

  // ---- for the plotter block ----
  // Draws from the last point to the pen when it is down and both lie in the range.
  void MovePen();
  void ClearPaper();
  // Blends the paper toward its colour by FadeLevel / 255 and draws the grid again.
  void FadeStep();
  // The pen colour as a colour value.
  TColor PenColor() const { return RGB(PenRed, PenGreen, PenBlue); }

  // ---- the paper ----
  // The paint box: the inner area of the element.
  TRect PaperRect() const { return InnerRect(); }
  void PaintPaper();
  void PaintGrid();
  void PaintRangeCaptions();
  // A copy of the paper (the picture that is exported, copied and printed).
  TBitmap PaperCopy() const { return Sheet(); }

  // ---- exports ----
  // False when the file could not be written.
  bool ExportToFile(const std::string& nativePath);
  // The name SaveAuto gives the file (without folder).
  std::string AutoFileName() const;
  // The paper into the program's "Data" folder under AutoFileName; the native path, empty when
  // it could not be written.
  std::string SaveAuto();
  void CopyToClipboard();
  // Asks for a file name and exports to it.
  void SaveAs();

  // ---- printing ----
  static Extended ZoomOf(int position);
  void ZoomChanged(int position) { ZoomFactor = ZoomOf(position); }
  void PrintPreview();
  void Print();
  // Where the print-out goes: onto the printer's page or into the preview's paint box.
  enum class TTarget { Printer, Preview };
  void RenderPrintout(TCanvas& canvas, TTarget target, TSize device,
                      TPoint* previewOffset = nullptr);

  // ---- menu and hotkeys ----
  struct TMenuItem {
    std::string Caption;
    int Tag;
  };
  std::vector<TMenuItem> PopupMenuItems() const;
  void MenuClick(int tag);
  void PenHotkeyDown(THotkey* hotkey);
  void PenHotkeyUp(THotkey* hotkey);

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  int EditProperties() override;
  void ResetContents() override { ClearPaper(); }
  static const TFieldTable<TStiftplotter>& Fields();

private:
  void ChoosePrinter();
  mutable TBitmap paper_;
  mutable bool paperPending_ = false;
  // The paper picture drawn stretched from (0, 0) in canvas units of size f.
  void DrawPaper(TCanvas& canvas, double f, TPoint offset);
  // The range and units the captions were made of.
  Extended captionRange_[4] = {};
  std::string captionUnits_[2];
  bool captionsValid_ = false;
  // The preview's "centre" box while the preview runs.
  const bool* previewCentre_ = nullptr;
};

// Lines on a picture as a device context draws them with a solid pen of `width` pixels (0 or 1:
// one pixel, both ends included; wider pens have round ends).
void DrawWideLine(TBitmap& bmp, int x0, int y0, int x1, int y1, int width, TColor color);
// The outline of the ellipse inside (l, t)..(r, b), right and bottom excluded, one pixel wide.
void DrawEllipseOutline(TBitmap& bmp, int l, int t, int r, int b, TColor color);
