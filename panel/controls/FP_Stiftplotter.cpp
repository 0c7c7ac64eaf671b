/*
 * Keeps a pen drawing in an off-screen bitmap and puts that one picture on the screen, the
 * clipboard, into image files and onto the print-out. Sheet() is the way to the bitmap: a change
 * of size only drops it and sets paperPending_, and the next call of Sheet() makes it with frame,
 * grid and captions. In each step MovePen turns the pen value into a pixel and draws from
 * LastPixel, while FadeStep pales what is there and restores the grid. Printing maps element units
 * to device pixels in RenderPrintout, and the preview leaves in PictureOffset the position that
 * Print uses.
 */
#include "panel/controls/FP_Stiftplotter.h"

#include "panel/framework/ElementDialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/Geometry.h"
#include "panel/framework/ElementFiles.h"
#include "panel/framework/PreviewDlg.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Translate.h"

namespace {
int R(long double v) { return (int)RoundHalfEven(v); }

// The right and bottom edges are excluded. Clamping to the bitmap lets callers pass edges outside
// it, such as H - 2 on a sheet one pixel high, and a rectangle left without area draws nothing.
void FillRectOn(TBitmap& bmp, int l, int t, int r, int b, TColor c) {
  l = std::max(l, 0);
  t = std::max(t, 0);
  r = std::min(r, bmp.Width());
  b = std::min(b, bmp.Height());
  const uint32_t p = PixelOf(c);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) bmp.SetPixel(x, y, p);
}

TFont CaptionFont(TColor color) {
  TFont f;
  f.Name = "Arial";
  f.Height = -12;
  f.Color = color;
  return f;
}

// Gives a zero size where text can't be measured, so callers can place a caption without a check
// of their own.
TSize TextSize(const TFont& font, const std::string& text) {
  return MeasureElementText(font, text).value_or(TSize{0, 0});
}
}  // namespace

void DrawWideLine(TBitmap& bmp, int x0, int y0, int x1, int y1, int width, TColor color) {
  if (width <= 1) {
    DrawLine(bmp, x0, y0, x1, y1, color);
    return;
  }
  // Pixels whose centres lie within half the width of the segment. An odd width centres the
  // line on the pixels of its ends, an even one on the corner between two pixels, so that the
  // line is exactly `width` pixels across.
  const bool odd = width % 2 == 1;
  // At width 3 and x = 50 the axis is 50.5 and half is 1, so the pixel centres 49.5, 50.5 and 51.5
  // are hit. At width 2 the axis is 50.0 and half is 1, which hits 49.5 and 50.5, the columns 49
  // and 50.
  const double off = odd ? 0.5 : 0.0, half = odd ? (width - 1) / 2.0 : width / 2.0;
  const double ax = x0 + off, ay = y0 + off, bx = x1 + off, by = y1 + off;
  const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  // Only the box around the segment is searched, one pixel larger on each side for rounding and
  // cut to the bitmap, so a short stroke on a large sheet stays cheap.
  const int l = std::max(0, (int)std::floor(std::min(ax, bx) - half) - 1);
  const int t = std::max(0, (int)std::floor(std::min(ay, by) - half) - 1);
  const int r = std::min(bmp.Width() - 1, (int)std::ceil(std::max(ax, bx) + half) + 1);
  const int b = std::min(bmp.Height() - 1, (int)std::ceil(std::max(ay, by) + half) + 1);
  const uint32_t p = PixelOf(color);
  const double limit = half * half;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // u is the place of the nearest point on the segment, 0 at the start and 1 at the end.
      // Clamping it measures pixels beyond an end from that end, which makes the ends round. A
      // segment of no length has u = 0 and becomes a dot.
      double u = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
      u = std::clamp(u, 0.0, 1.0);
      double ex = ax + u * dx - px, ey = ay + u * dy - py, d = ex * ex + ey * ey;
      // Squared distances save the root. The tolerance makes an odd width include pixels exactly
      // on the limit and an even width exclude them on both sides, whatever the rounding of the
      // doubles.
      if (odd ? d <= limit + 1e-9 : d < limit - 1e-9) bmp.SetPixel(x, y, p);
    }
}

void DrawEllipseOutline(TBitmap& bmp, int l, int t, int r, int b, TColor color) {
  if (r <= l || b <= t) return;
  // Centre and radii are those of the pixel indices: a box from 0 to 10 gives centre 4.5 and
  // radius 4.5, so the outline touches columns 0 and 9 and stays inside the excluded edge.
  const double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0, rx = (r - l - 1) / 2.0,
               ry = (b - t - 1) / 2.0;
  const uint32_t p = PixelOf(color);
  // One step moves at most half a pixel along the larger radius, so the outline has no gaps:
  // radius 50 gives a step of 0.01. The lower bound of 1 avoids a division by zero for a box of
  // one pixel.
  const double step = 0.5 / std::max(1.0, std::max(rx, ry));
  for (double a = 0; a < 2 * M_PI; a += step)
    bmp.SetPixel((int)std::lround(cx + rx * std::cos(a)), (int)std::lround(cy + ry * std::sin(a)),
                 p);
}

// =============================================================================================
// TPenMarker

TPenMarker::TPenMarker() { SetBounds(1, 1, 7, 7); }

void TPenMarker::SetFill(TColor c) {
  // MovePen calls this in every step, so an unchanged colour must not cause a repaint.
  if (c == Fill) return;
  Fill = c;
  Invalidate();
}

void TPenMarker::Paint(TCanvas& canvas) {
  canvas.Pen = TPen{clBlack};
  canvas.Brush = TBrush{Fill};
  canvas.Ellipse(ClientRect());
}

// =============================================================================================
// TStiftplotter

TStiftplotter::TStiftplotter() : TFP_Element(Row) {
  SetBevelInner(bvLowered);
  SetBevelOuter(bvNone);
  SetBevelWidth(1);
  SetBorderWidth(0);
  TabStop = false;
  PenMarker.SetParent(this);
  BackgroundFollowsPanel = false;
  HintergrundFarbe = clWhite;
  SetColor(clWhite);
  // The position of a label in this list is the action number that PenHotkeyDown and PenHotkeyUp
  // test: 1 is RST, 2 SAV, 3 PRT and 4 CPY. Labels and cases must be changed together.
  MakeHotkeys(
      10, {" ---", "= RST", "= SAV", "= PRT", "= CPY"}, [this](THotkey* k) { PenHotkeyDown(k); },
      [this](THotkey* k) { PenHotkeyUp(k); });
  SetBounds(Left(), Top(), 192, 192);
  ClearPaper();
}

void TStiftplotter::SetBounds(int left, int top, int width, int height) {
  // The old size is kept so that a mere move leaves the drawing alone. The comparison uses the
  // size the base class really took, not the one asked for.
  const int w = Width(), h = Height();
  TFP_Element::SetBounds(left, top, width, height);
  // The paper takes the new size.
  if (Width() != w || Height() != h || (paper_.Empty() && !paperPending_)) ClearPaper();
}

// Throws the drawing away and breaks the line: with LastPixelValid false, the next pen position is
// not joined to the one before the clearing.
void TStiftplotter::ClearPaper() {
  const TRect r = PaperRect();
  const int w = std::max(0, r.Width()), h = std::max(0, r.Height());
  LastPixelValid = false;
  if (!paperPending_ && !paper_.Empty() && paper_.Width() == w && paper_.Height() == h) {
    // A fresh sheet of the same size, drawn in place (a step allocates nothing).
    paper_.SetSize(w, h, HintergrundFarbe);
    PaintPaper();
  } else {
    // Another size: the sheet is made when it is first needed.
    paper_.Clear();
    paperPending_ = true;
  }
  Invalidate();
}

const TBitmap& TStiftplotter::Sheet() const {
  if (paperPending_) {
    // The flag must fall before PaintPaper runs, because PaintPaper calls Sheet() itself and would
    // otherwise come back here without end.
    paperPending_ = false;
    auto& self = const_cast<TStiftplotter&>(*this);
    const TRect r = PaperRect();
    self.paper_.SetSize(std::max(0, r.Width()), std::max(0, r.Height()), HintergrundFarbe);
    self.PaintPaper();
  }
  return paper_;
}

TBitmap& TStiftplotter::Sheet() {
  // The const overload does the making, so both ways to the sheet share one place that handles a
  // pending sheet.
  static_cast<const TStiftplotter&>(*this).Sheet();
  return paper_;
}

// Wipes the whole sheet, pen lines included, then lays frame, grid and captions over it in that
// order. To renew the grid and keep the drawing, call PaintGrid alone.
void TStiftplotter::PaintPaper() {
  const int W = Sheet().Width(), H = Sheet().Height();
  if (W <= 0 || H <= 0) return;
  // The rectangle (1, 1)..(W, H) in a 2-pixel pen: its edges cover the two outer pixels.
  FillRectOn(Sheet(), 0, 0, W, H, HintergrundFarbe);
  FillRectOn(Sheet(), 0, 0, W, 2, GridColor);
  FillRectOn(Sheet(), 0, H - 2, W, H, GridColor);
  FillRectOn(Sheet(), 0, 0, 2, H, GridColor);
  FillRectOn(Sheet(), W - 2, 0, W, H, GridColor);
  PaintGrid();
}

// Draws over what is on the sheet without wiping it, so it can be repeated after a fade or before
// a paint. Grid lines and captions then cover pen lines they cross.
void TStiftplotter::PaintGrid() {
  const int W = Sheet().Width(), H = Sheet().Height();
  if (W <= 0 || H <= 0) return;
  // The last pixel index, not the size, is divided, so that the line for i = 20 still falls on the
  // sheet. With W = 191, w is 190 and the lines for i = 0, 10 and 20 stand at 0, 95 and 190.
  const int w = W - 1, h = H - 1;
  if (CentreLineY) DrawWideLine(Sheet(), R(w / 2.0L), 0, R(w / 2.0L), h, 2, GridColor);
  if (CentreLineX) DrawWideLine(Sheet(), 0, R(h / 2.0L), w, R(h / 2.0L), 2, GridColor);
  if (GridKind == 1) {
    for (int i = 0; i <= 20; ++i) {
      int x = R((long double)w * i / 20), y = R((long double)h * i / 20);
      DrawLine(Sheet(), x, 0, x, h, GridColor);
      DrawLine(Sheet(), 0, y, w, y, GridColor);
    }
  } else if (GridKind == 2) {
    // Each ring is one twentieth of the sheet further in on every side, which gives ten rings. At
    // i = 10 opposite sides meet, the box is empty and DrawEllipseOutline draws nothing.
    for (int i = 0; i <= 10; ++i)
      DrawEllipseOutline(Sheet(), R((long double)w * i / 20), R((long double)h * i / 20),
                         R(w - (long double)w * i / 20), R(h - (long double)h * i / 20), GridColor);
  }
  Sheet().Touch();
  PaintRangeCaptions();
}

void TStiftplotter::PaintRangeCaptions() {
  TDesktop& desktop = Desktop();
  // Text is written by the desktop's handler for TBitmapText. Without one, the sheet keeps its
  // lines and simply has no captions.
  if (!desktop.HasDialog<TBitmapText>()) return;
  const int W = Sheet().Width(), H = Sheet().Height();
  const TFont font = CaptionFont(TextColor);
  auto out = [&](int x, int y, const std::string& text) {
    TBitmapText request{Sheet(), x, y, font, HintergrundFarbe, text};
    desktop.RunDialog(request, 0);
  };
  // RangeCaptions holds x minimum, x maximum, y minimum, y maximum, so the top caption is entry 3
  // and the bottom one entry 2. The offset of 3 from the middle keeps the texts beside the centre
  // lines instead of on them.
  if (CaptionLeft) out(3, H / 2 + 3, RangeCaptions[0]);
  if (CaptionRight) out(W - TextSize(font, RangeCaptions[1]).cx - 3, H / 2 + 3, RangeCaptions[1]);
  if (CaptionTop) out(W / 2 + 3, 3, RangeCaptions[3]);
  if (CaptionBottom) out(W / 2 + 3, H - TextSize(font, RangeCaptions[2]).cy - 3, RangeCaptions[2]);
  Sheet().Touch();
}

void TStiftplotter::MovePen() {
  // NaN needs its own test, since every comparison with it is false and it would pass as inside
  // the range. A reversed range has no inside, so the pen then never draws.
  if (PenX < XMin || PenY < YMin || PenX > XMax || PenY > YMax || std::isnan(PenX) ||
      std::isnan(PenY)) {
    LastPixelValid = false;  // the line breaks; the marker stays
    return;
  }
  const long double W = Sheet().Width(), H = Sheet().Height();
  const long double dx = XMax - XMin, dy = YMax - YMin;
  // A range of no width puts the pen on its lower edge.
  long double px = dx != 0 ? W * (PenX - XMin) / dx : 0,
              py = dy != 0 ? H - H * (PenY - YMin) / dy : H;
  PenPixel = TPoint{R(px), R(py)};
  const TPoint fw{FrameWidth(), FrameWidth()};
  if (!(PenPixel == LastPixel)) {
    // LastPixel follows the pen even while it is up, so a stroke starts at the pixel where the pen
    // stood before the step that draws.
    if (PenDown && LastPixelValid) {
      DrawWideLine(Sheet(), LastPixel.X, LastPixel.Y, PenPixel.X, PenPixel.Y, PenWidth, PenColor());
      Sheet().Touch();
      // Sheet pixels are shifted by the frame width to element coordinates, and the box grows by
      // half the pen plus one pixel. PenWidth 5 gives 3. The further + 1 is there because right
      // and bottom are excluded.
      const int grow = 1 + PenWidth / 2;
      InvalidateRect(TRect{std::min(LastPixel.X, PenPixel.X) - grow + fw.X,
                           std::min(LastPixel.Y, PenPixel.Y) - grow + fw.Y,
                           std::max(LastPixel.X, PenPixel.X) + grow + 1 + fw.X,
                           std::max(LastPixel.Y, PenPixel.Y) + grow + 1 + fw.Y});
    }
    if (PenMarker.Visible())
      PenMarker.SetBounds(PenPixel.X - 3 + fw.X, PenPixel.Y - 3 + fw.Y, 7, 7);
    LastPixel = PenPixel;
    LastPixelValid = true;
  }
  // The captions are made again only for another range or unit (a step allocates nothing).
  const Extended range[4] = {XMin, XMax, YMin, YMax};
  // Numbers and units are compared first because making the texts costs strings. captionsValid_
  // forces the first pass, when captionRange_ holds nothing real yet.
  if (!captionsValid_ ||
      !std::equal(std::begin(range), std::end(range), std::begin(captionRange_)) ||
      captionUnits_[0] != UnitX || captionUnits_[1] != UnitY) {
    std::copy(std::begin(range), std::end(range), std::begin(captionRange_));
    captionUnits_[0] = UnitX;
    captionUnits_[1] = UnitY;
    captionsValid_ = true;
    const std::string captions[4] = {ValueToText(XMin) + UnitX, ValueToText(XMax) + UnitX,
                                     ValueToText(YMin) + UnitY, ValueToText(YMax) + UnitY};
    // A range that changed but still reads the same, because the texts round alike, keeps the
    // sheet.
    if (!std::equal(std::begin(captions), std::end(captions), std::begin(RangeCaptions))) {
      std::copy(std::begin(captions), std::end(captions), std::begin(RangeCaptions));
      // A new range starts a new sheet.
      if (FadeLevel == 0) ClearPaper();
    }
  }
  if (PenMarker.Visible()) PenMarker.SetFill(PenColor());
}

void TStiftplotter::FadeStep() {
  // The level is tested before Sheet() is called, so a plotter that doesn't fade doesn't make a
  // pending sheet here.
  if (FadeLevel == 0 || Sheet().Empty()) return;
  const int level = FadeLevel;
  const int pr = GetRValue(HintergrundFarbe), pg = GetGValue(HintergrundFarbe),
            pb = GetBValue(HintergrundFarbe);
  uint32_t* px = Sheet().Bits();
  const size_t n = (size_t)Sheet().Width() * (size_t)Sheet().Height();
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = px[i];
    int r = (int)((p >> 16) & 0xFF), g = (int)((p >> 8) & 0xFF), b = (int)(p & 0xFF);
    // Each channel moves level / 255 of its distance to the paper: at level 51 a channel at 0 goes
    // to 51 on paper of 255, then to 51 + 204 * 51 / 255 = 91. Division cuts toward zero, so a
    // channel can't overshoot, and level 255 reaches the paper in one step.
    r += (pr - r) * level / 255;
    g += (pg - g) * level / 255;
    b += (pb - b) * level / 255;
    px[i] = 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
  }
  // The fade has paled the grid and captions along with the lines, so they are drawn again at full
  // colour.
  PaintGrid();
  Invalidate();
}

void TStiftplotter::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  // The grid goes into the sheet itself, not just onto the canvas, so later exports and print-outs
  // show it over the pen lines as well.
  if (GridInFront) PaintGrid();
  const TRect r = PaperRect();
  if (TCanvasExtras* x = CanvasExtras(canvas)) x->DrawBitmap(r.Left, r.Top, Sheet());
}

// ---- exports ----

bool TStiftplotter::ExportToFile(const std::string& nativePath) {
  TBitmap copy = PaperCopy();
  // The folders must exist before the file is opened, as SaveAuto writes to a folder that nobody
  // may have made yet.
  paths::CreateParentFolders(nativePath);
  return ExportFormat == 1 ? SaveBitmapAsBmp(copy, nativePath) : SaveBitmapAsJpeg(copy, nativePath);
}

std::string TStiftplotter::AutoFileName() const {
  auto now = timing::Time().WallClock();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const TLocaleInfo& li = LocaleInfo();
  // std::tm counts years from 1900 and months from 0.
  const int Y = tm.tm_year + 1900, M = tm.tm_mon + 1, D = tm.tm_mday;
  std::string date =
      FormatDateTimePattern(li.ShortDateFormat, Y, M, D, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string time =
      FormatDateTimePattern(li.LongTimeFormat, Y, M, D, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string name = Hint() + " " + MakeValidFileName(date) + " " + MakeValidFileName(time);
  // This runs over the whole name, so a colon in the hint is replaced too: "Plot:1" becomes
  // "Plot.1".
  std::replace(name.begin(), name.end(), ':', '.');
  return name + (ExportFormat == 1 ? ".BMP" : ".JPG");
}

std::string TStiftplotter::SaveAuto() {
  std::string path = paths::ToNative(ProgramSettings().ProgramDir + "Data\\" + AutoFileName());
  return ExportToFile(path) ? path : std::string();
}

void TStiftplotter::CopyToClipboard() {
  TBitmap copy = PaperCopy();
  // The callback borrows the local copy by reference, so it may run only before this method
  // returns.
  CopyBitmapToClipboard(TSize{copy.Width(), copy.Height()}, [&copy](TCanvas& canvas) {
    if (TCanvasExtras* x = CanvasExtras(canvas)) x->DrawBitmap(0, 0, copy);
  });
}

void TStiftplotter::SaveAs() {
  const bool bmp = ExportFormat == 1;
  std::string name = AskSaveFileName(bmp ? "Bitmap (*.BMP)|*.BMP" : "JPEG (*.JPG)|*.JPG",
                                     bmp ? "BMP" : "JPG", bmp ? "*.BMP" : "*.JPG");
  // An empty name means that no file was chosen, and nothing is written.
  if (!name.empty()) ExportToFile(name);
}

// ---- printing ----

Extended TStiftplotter::ZoomOf(int position) {
  // The scale is logarithmic and falls as the position rises: position 0 gives 10, 100 gives 1,
  // 120 about 0.63 and 200 gives 0.1.
  return std::pow(10.0L, (200 - position) / 100.0L) / 10;
}

void TStiftplotter::ChoosePrinter() {
  TPrinterSeam* p = Printer();
  if (!p) return;
  // A stored index may point past the printers present now, so anything out of range is replaced
  // by -1.
  p->SetPrinterIndex(PrinterIndex >= 0 && PrinterIndex < p->PrinterCount() ? PrinterIndex : -1);
  p->SetOrientation(PrintOrientation);
}

void TStiftplotter::PrintPreview() {
  ChoosePrinter();
  TPreviewDlgModel dlg;
  dlg.ShowMono = false;
  dlg.ShowBackground = false;
  dlg.SetHeadline(Headline);
  dlg.CommentLines = InscriptionLines;
  dlg.Centre = PrintCentred;
  dlg.Mono = PrintMono;
  dlg.Background = PrintBackground;
  dlg.ZoomPos = ZoomPos;
  dlg.PictureOffset = PreviewOffset;
  // Cancel changes nothing: what the callbacks stored while the dialog ran goes back.
  const std::string headline = Headline;
  const std::vector<std::string> lines = InscriptionLines;
  const Extended zoom = ZoomFactor;
  const TPoint offset = PictureOffset;
  dlg.OnPaint = [this, &dlg](TCanvas& canvas, TSize box) {
    RenderPrintout(canvas, TTarget::Preview, box, &dlg.PictureOffset);
  };
  dlg.OnBeschriftungChange = [this, &dlg] {
    Headline = dlg.Headline;
    InscriptionLines = dlg.CommentLines;
  };
  dlg.OnZoomChange = [this, &dlg] { ZoomChanged(dlg.ZoomPos); };
  ZoomChanged(dlg.ZoomPos);
  // RenderPrintout reads the box through this pointer into the local dialog model, so it must be
  // null again before the model goes out of scope.
  previewCentre_ = &dlg.Centre;
  int result = RunPreviewDlg(dlg);
  previewCentre_ = nullptr;
  dlg.OnPaint = nullptr;
  dlg.OnBeschriftungChange = nullptr;
  dlg.OnZoomChange = nullptr;
  if (result == kPreviewCancel) {
    Headline = headline;
    InscriptionLines = lines;
    ZoomFactor = zoom;
    PictureOffset = offset;
    return;
  }
  TakePrintChoices(*this, dlg);
  ZoomPos = dlg.ZoomPos;
  ZoomChanged(dlg.ZoomPos);
  Headline = dlg.Headline;
  InscriptionLines = dlg.CommentLines;
  PreviewOffset = dlg.PictureOffset;
  // Printing comes last because Print uses the zoom, texts and printer choices stored just above,
  // and the PictureOffset the preview painting left.
  if (result == kPreviewPrint) Print();
}

void TStiftplotter::Print() {
  ChoosePrinter();
  TPrinterSeam* p = Printer();
  if (!p) return;
  p->PrintPage("Plot", [this](TCanvas& canvas, TSize page) {
    RenderPrintout(canvas, TTarget::Printer, page);
  });
}

void TStiftplotter::RenderPrintout(TCanvas& canvas, TTarget target, TSize device,
                                   TPoint* previewOffset) {
  const double W = std::max(1, Width()), H = std::max(1, Height());
  const int n = (int)InscriptionLines.size();
  double f;
  TPoint o = PictureOffset;
  if (target == TTarget::Printer) {
    // The tighter side sets the scale. A page of 4000 x 6000 for an element of 192 x 192 gives
    // 20.8 across and 31.25 down, so the width decides. Where the height decides, 10 units for
    // each comment line are set aside first.
    double s = device.cx / W >= device.cy / H ? device.cy / (H + 10.0 * n) : device.cx / W;
    f = s * (double)ZoomFactor;
  } else {
    const double PW = device.cx, PH = device.cy;
    const double zoom = (double)ZoomFactor;
    f = PH / H > PW / W ? PW / W * zoom : PH / (H + 10.0 * n + 12) * zoom;
    if (f <= 0) return;
    TPoint dialog = previewOffset ? *previewOffset : PreviewOffset;
    // The dialog's offset is in pixels of its box; divided by f it becomes element units, which
    // the printer can apply at its own scale. The return above keeps f from being zero here.
    o = TPoint{R(dialog.X / f), R(dialog.Y / f)};
    canvas.Brush = TBrush{clWhite};
    canvas.FillRect(TRect{0, 0, device.cx, device.cy});
    if (previewCentre_ && *previewCentre_) {
      // Half the box in units less half the element: a box 300 wide, W = 192 and f = 0.78125 give
      // 192 - 96 = 96 units, or 75 pixels each side of a picture 150 wide. The pixels go back to
      // the dialog so that its offset agrees with what is shown.
      o = TPoint{R(PW / 2 / f - W / 2), R(PH / 2 / f - H / 2)};
      if (previewOffset) *previewOffset = TPoint{R(o.X * f), R(o.Y * f)};
    }
    PictureOffset = o;
  }
  // One unit of the element is f device pixels; the picture starts at the offsets.
  auto X = [&](double x) { return R((x + o.X) * f); };
  auto Y = [&](double y) { return R((y + o.Y) * f); };
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush.Style = TBrushStyle::bsClear;
  TFont head;
  head.Name = "Arial";
  head.Style = 1;
  head.Height = -std::max(1, R(12 * f));
  canvas.Font = head;
  // The width can be measured only once the font is set. It is turned into units because X()
  // scales again.
  const int headWidthUnits = f > 0 ? R(canvas.TextExtent(Headline).cx / f) : 0;
  canvas.TextOut(X((Width() - headWidthUnits) / 2), Y(-18), Headline);
  TFont body = head;
  body.Style = 0;
  body.Height = -std::max(1, R(10 * f));
  canvas.Font = body;
  // Lines stand 10 units apart from the lower edge on, the same 10 units the scale set aside for
  // each.
  for (int i = 0; i < n; ++i)
    canvas.TextOut(X(0), Y(Height() + 10 * i), InscriptionLines[(size_t)i]);
  DrawPaper(canvas, f, o);
}

void TStiftplotter::DrawPaper(TCanvas& canvas, double f, TPoint o) {
  TCanvasExtras* x = CanvasExtras(canvas);
  if (!x || Sheet().Empty()) return;
  // Each edge is scaled and rounded by itself, like X() and Y() in RenderPrintout, so picture and
  // text keep their places to each other at any zoom.
  TRect dest{R(o.X * f), R(o.Y * f), R((Sheet().Width() + o.X) * f),
             R((Sheet().Height() + o.Y) * f)};
  x->StretchBitmap(dest, Sheet());
}

// ---- menu and hotkeys ----

std::vector<TStiftplotter::TMenuItem> TStiftplotter::PopupMenuItems() const {
  // The numbers are the cases of MenuClick and differ from the hotkey actions: 1 copies here,
  // while hotkey action 1 clears the paper.
  return {{Translate("Kopieren"), 1},
          {"Reset", 2},
          {ByLanguage("Speichern als...", "Save as...", "Sauvegarder..."), 3},
          {Translate("Drucken") + "...", 4}};
}

void TStiftplotter::MenuClick(int tag) {
  switch (tag) {
    case 1: CopyToClipboard(); break;
    case 2: ClearPaper(); break;
    case 3: SaveAs(); break;
    case 4: PrintPreview(); break;
    default: break;
  }
}

void TStiftplotter::PenHotkeyDown(THotkey* hotkey) {
  if (!hotkey) return;
  switch (hotkey->Action) {
    case 1: ClearPaper(); break;
    case 2: SaveAuto(); break;
    case 4: CopyToClipboard(); break;
    default: break;
  }
}

void TStiftplotter::PenHotkeyUp(THotkey* hotkey) {
  // Printing starts on release, and PenHotkeyDown leaves action 3 alone, so pressing and releasing
  // the key prints once.
  if (hotkey && hotkey->Action == 3) Print();
}

// ---- record and dialog ----

const TFieldTable<TStiftplotter>& TStiftplotter::Fields() {
  using F = TFieldOf<TStiftplotter>;
  using T = TStiftplotter;
  // The index is captured by value, so each of the four caption fields gets its own accessor for
  // one array entry.
  auto caption = [](int i) {
    return [i](const T& t) -> const std::string& { return t.RangeCaptions[i]; };
  };
  auto setCaption = [](int i) {
    return [i](T& t, std::string s) { t.RangeCaptions[i] = std::move(s); };
  };
  static const TFieldTable<TStiftplotter> table{
      {
          ClientWidthField<T>(),
          ClientHeightField<T>(),
          F::Boolean("GridInFront", &T::GridInFront).CheckRow("Raster im Vordergrund"),
          F::Boolean("CentreLineX", &T::CentreLineX).CheckRow("Mittellinie").Suffix(" [X]"),
          F::Boolean("CentreLineY", &T::CentreLineY).CheckRow("Mittellinie").Suffix(" [Y]"),
          F::RawColour("TextColor", &T::TextColor).ColourRow("Text"),
          F::RawColour(
              "HintergrundFarbe", [](const T& t) { return t.HintergrundFarbe; },
              [](T& t, TColor c) { t.SetHintergrundFarbe(c); }),
          F::RawColour("GridColor", &T::GridColor).ColourRow("Raster"),
          F::String("CaptionXMin", caption(0), setCaption(0)),
          F::String("CaptionXMax", caption(1), setCaption(1)),
          F::String("CaptionYMin", caption(2), setCaption(2)),
          F::String("CaptionYMax", caption(3), setCaption(3)),
          F::String("UnitX", &T::UnitX).TextRow("Einheit", 0, 64).Suffix(" [X]"),
          F::String("UnitY", &T::UnitY).TextRow("Einheit", 0, 64).Suffix(" [Y]"),
          F::Integer("GridKind", &T::GridKind)
              .Clamp(0, 2)
              .ComboRow("Raster", {"Kein", "Kartesisch", "Polar"}, 120),
          F::Integer("ExportFormat", &T::ExportFormat)
              .Clamp(0, 1)
              .ComboRow("Format", std::function<std::vector<std::string>()>([] {
                          return std::vector<std::string>{"JPEG (*.JPG)", "BITMAP (*.BMP)"};
                        }),
                        120),
          F::Boolean("CaptionTop", &T::CaptionTop).CheckRow("Oben"),
          F::Boolean("CaptionBottom", &T::CaptionBottom).CheckRow("Unten"),
          F::Boolean("CaptionRight", &T::CaptionRight).CheckRow("Rechts"),
          F::Boolean("CaptionLeft", &T::CaptionLeft).CheckRow("Links"),
          F::Integer(
              "PictureOffsetX", [](const T& t) { return t.PictureOffset.X; },
              [](T& t, int v) { t.PictureOffset.X = v; }),
          F::Integer(
              "PictureOffsetY", [](const T& t) { return t.PictureOffset.Y; },
              [](T& t, int v) { t.PictureOffset.Y = v; }),
          F::Integer(
              "PreviewOffsetX", [](const T& t) { return t.PreviewOffset.X; },
              [](T& t, int v) { t.PreviewOffset.X = v; }),
          F::Integer(
              "PreviewOffsetY", [](const T& t) { return t.PreviewOffset.Y; },
              [](T& t, int v) { t.PreviewOffset.Y = v; }),
          F::Integer("ZoomPos", &T::ZoomPos).Clamp(0, 200),
          F::Float("ZoomFactor", &T::ZoomFactor),
          F::String("Headline", &T::Headline),
          F::Boolean("PrintMono", &T::PrintMono),
          F::Boolean("PrintCentred", &T::PrintCentred),
          F::Boolean("PrintBackground", &T::PrintBackground),
          F::Integer("PrinterIndex", &T::PrinterIndex),
          F::Integer("PrintOrientation", &T::PrintOrientation),
          F::Lines("InscriptionLines", &T::InscriptionLines),
          F::DialogOnly("HintRow", &T::Hint, &T::SetHint).TextRow("Hinweistext", 0, 120),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) {
        // The size is set first, then the sheet is cleared so that the colours, grid and captions
        // just read take effect even when the size stayed the same.
        SetStagedClientSize(t, s);
        t.ClearPaper();
      }};
  return table;
}

const TElementFields* TStiftplotter::ClassFields() const { return ElementFields<TStiftplotter>(); }

int TStiftplotter::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  // Rows are looked up by the field names in Fields(), so a field renamed there must be renamed
  // here too. "Background" comes from the base class table.
  TFieldRows<TStiftplotter> rows(*this, Fields());
  rows.Add(s, "UnitX");
  rows.Add(s, "UnitY");
  s.AddCaptionProp(Translate("Bereich"));
  rows.Add(s, "CaptionTop");
  rows.Add(s, "CaptionBottom");
  rows.Add(s, "CaptionLeft");
  rows.Add(s, "CaptionRight");
  s.AddCaptionProp(Translate("Raster"));
  rows.Add(s, "GridKind");
  rows.Add(s, "CentreLineX");
  rows.Add(s, "CentreLineY");
  rows.Add(s, "GridInFront");
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, "GridColor");
  rows.Add(s, "TextColor");
  rows.Add(s, TFP_Element::Fields(), "Background");
  s.AddCaptionProp(Translate("Export"));
  rows.Add(s, "ExportFormat");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, "HintRow");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  // Only accepted and committed values clear the paper, and the drawing is lost with it. After a
  // cancel the drawing stays.
  if (result == mrOk && rows.Commit()) ClearPaper();
  Invalidate();
  return result;
}
