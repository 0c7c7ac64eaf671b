/*
 * Previews and prints an instrument's page, paints its tool panel from plain control models and
 * writes parts of its web form. Preview and printer share one route: a mapping is worked out from
 * the target size, the canvas is wrapped in a TMappedCanvas and the derived PaintPage draws on it
 * in form pixels. PreviewMapping stores the origin that PrinterMapping later reads, so a printed
 * page follows the last preview. The dialog edits the zoom position, and ZoomChanged must follow
 * to bring PrintZoom up to date.
 */
#include "panel/instruments/InstrumentForm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Geometry.h"
#include "panel/framework/PreviewDlg.h"
#include "services/Translate.h"

// ============================================================================================
// TMappedCanvas

TPoint TMappedCanvas::Map(TPoint p) const {
  // The origin is added before scaling, so it counts in form pixels: with origin 10 and scale 0.5,
  // x = 20 lands at 15.
  return TPoint{(int)RoundHalfEven(((long double)p.X + map_.OriginX) * map_.Scale),
                (int)RoundHalfEven(((long double)p.Y + map_.OriginY) * map_.Scale)};
}

TRect TMappedCanvas::Map(const TRect& r) const {
  TPoint a = Map(TPoint{r.Left, r.Top}), b = Map(TPoint{r.Right, r.Bottom});
  return TRect{a.X, a.Y, b.X, b.Y};
}

// Copies pen, brush and font to the target in scaled form. The drawing methods call it first,
// since callers set the attributes on this canvas and the target would otherwise draw with its old
// ones.
void TMappedCanvas::Sync() {
  target_.Pen = Pen;
  // A pen never gets thinner than one unit: width 1 at scale 0.3 rounds to 0 and is raised to 1,
  // while width 2 at scale 3 becomes 6.
  target_.Pen.Width =
      std::max(1, (int)RoundHalfEven((long double)std::max(1, Pen.Width) * map_.Scale));
  target_.Brush = Brush;
  target_.Font = Font;
  target_.Font.Height = (int)RoundHalfEven((long double)Font.Height * map_.Scale);
  if (target_.Font.Height == 0) target_.Font.Height = Font.Height < 0 ? -1 : 1;
}

void TMappedCanvas::Line(int x1, int y1, int x2, int y2) {
  Sync();
  TPoint a = Map(TPoint{x1, y1}), b = Map(TPoint{x2, y2});
  target_.Line(a.X, a.Y, b.X, b.Y);
}

void TMappedCanvas::Polyline(const TPoint* pts, int n) {
  Sync();
  std::vector<TPoint> m((size_t)std::max(0, n));
  for (int i = 0; i < n; ++i) m[(size_t)i] = Map(pts[i]);
  target_.Polyline(m.data(), n);
}

void TMappedCanvas::Polygon(const TPoint* pts, int n) {
  Sync();
  std::vector<TPoint> m((size_t)std::max(0, n));
  for (int i = 0; i < n; ++i) m[(size_t)i] = Map(pts[i]);
  target_.Polygon(m.data(), n);
}

void TMappedCanvas::Rectangle(const TRect& r) {
  Sync();
  target_.Rectangle(Map(r));
}

void TMappedCanvas::Ellipse(const TRect& r) {
  Sync();
  target_.Ellipse(Map(r));
}

void TMappedCanvas::FillRect(const TRect& r) {
  Sync();
  target_.FillRect(Map(r));
}

void TMappedCanvas::GradientFill(const TRect& r, TColor c1, TColor c2, bool horizontal) {
  Sync();
  target_.GradientFill(Map(r), c1, c2, horizontal);
}

void TMappedCanvas::TextOut(int x, int y, std::string_view text) {
  Sync();
  TPoint p = Map(TPoint{x, y});
  target_.TextOut(p.X, p.Y, text);
}

// Measures with the scaled font on the target and divides the result back, so callers can lay out
// text in form pixels. A scale of 0 or less returns the raw size, which avoids a division by zero.
TSize TMappedCanvas::TextExtent(std::string_view text) {
  Sync();
  TSize s = target_.TextExtent(text);
  if (map_.Scale <= 0) return s;
  return TSize{(int)RoundHalfEven(s.cx / (long double)map_.Scale),
               (int)RoundHalfEven(s.cy / (long double)map_.Scale)};
}

TPoint TMappedCanvas::LogicalToDevice(TPoint p) const { return target_.LogicalToDevice(Map(p)); }

TRect TMappedCanvas::ClipRect() const { return target_.ClipRect(); }

// ============================================================================================
// TInstrumentForm

TInstrumentForm::TInstrumentForm() {
  SetBevelOuter(bvNone);
  SetColor(clSilver);
}

// A higher position gives a smaller zoom, on a logarithmic scale: 0 gives 10, 100 gives 1 and 200
// gives 0.1.
double TInstrumentForm::ZoomFromPosition(int pos) {
  return std::pow(10.0, (200 - pos) / 100.0) / 10.0;
}

void TInstrumentForm::ZoomChanged() { PrintZoom = ZoomFromPosition(PrintZoomPos); }

// The tighter side of the page sets the scale. A 400 x 300 form on a 3000 x 2000 page has ratios
// 7.5 and 6.67, so the height rules, and two comment lines at 10 form pixels each make it 2000 /
// 320 = 6.25 at zoom 1. When the width rules, the comment lines do not count.
TPageMapping TInstrumentForm::PrinterMapping(int pageW, int pageH) const {
  double fw = std::max(1, Width()), fh = std::max(1, Height());
  int n = (int)PrintComment.size();
  TPageMapping m;
  if (pageW / fw >= pageH / fh) m.Scale = (float)(pageH / (fh + 10.0 * n) * PrintZoom);
  else m.Scale = (float)(pageW / fw * PrintZoom);
  m.OriginX = PageOriginX;
  m.OriginY = PageOriginY;
  return m;
}

TPageMapping TInstrumentForm::PreviewMapping(int pw, int ph, bool centre) {
  double fw = std::max(1, Width()), fh = std::max(1, Height());
  int n = (int)PrintComment.size();
  TPageMapping m;
  if (ph / fh > pw / fw) m.Scale = (float)(pw / fw * PrintZoom);
  else m.Scale = (float)(ph / (fh + 10.0 * n + 12) * PrintZoom);
  if (m.Scale <= 0) m.Scale = 1;
  // The drag offset is in preview pixels and the origin in form pixels: an offset of 30 at scale
  // 0.5 is an origin of 60.
  m.OriginX = (int)RoundHalfEven(PreviewOffsetX / (long double)m.Scale);
  m.OriginY = (int)RoundHalfEven(PreviewOffsetY / (long double)m.Scale);
  if (centre) {
    TRect d = DisplayRect();
    // Centres the screen alone, without the tool panel. With pw = 400, scale 0.5 and a screen 348
    // wide the origin is 400 - 174 = 226; written back as an offset it is 113, so the picture
    // stays put when centring is switched off.
    m.OriginX = (int)RoundHalfEven(pw / 2.0L / m.Scale - d.Width() / 2.0L);
    m.OriginY = (int)RoundHalfEven(ph / 2.0L / m.Scale - d.Height() / 2.0L);
    PreviewOffsetX = (int)RoundHalfEven((long double)m.OriginX * m.Scale);
    PreviewOffsetY = (int)RoundHalfEven((long double)m.OriginY * m.Scale);
  }
  PageOriginX = m.OriginX;
  PageOriginY = m.OriginY;
  return m;
}

void TInstrumentForm::PaintPreview(TCanvas& canvas, int pw, int ph, bool blackWhite,
                                   bool background, bool centre) {
  canvas.Pen = TPen{clWhite};
  canvas.Brush = TBrush{clWhite};
  canvas.FillRect(TRect{0, 0, pw, ph});
  TPageMapping m = PreviewMapping(pw, ph, centre);
  DrawOriginX = m.OriginX;
  DrawOriginY = m.OriginY;
  TMappedCanvas mapped(canvas, m);
  PaintPage(mapped, blackWhite, background);
}

namespace {
// Selects the stored printer when it still exists (else the default one) and the orientation.
TPrinterSeam* ChoosePrinter(int index, int orientation) {
  TPrinterSeam* printer = Printer();
  if (!printer) return nullptr;
  printer->SetPrinterIndex(index >= 0 && index < printer->PrinterCount() ? index : -1);
  printer->SetOrientation(orientation);
  return printer;
}
}  // namespace

// Uses PrintZoom and the page origin as they stand, and does nothing without a printer. The
// mapping waits for the callback, because the page size is known only there.
void TInstrumentForm::PrintNow() {
  TPrinterSeam* printer = ChoosePrinter(PrinterIndex, PrintOrientation);
  if (!printer) return;
  printer->PrintPage(PrintTitle(), [this](TCanvas& page, TSize size) {
    TPageMapping m = PrinterMapping(size.cx, size.cy);
    DrawOriginX = m.OriginX;
    DrawOriginY = m.OriginY;
    TMappedCanvas mapped(page, m);
    PaintPage(mapped, PrintBlackWhite, PrintBackground);
  });
}

void TInstrumentForm::ApplyPrintText(const std::string& headline,
                                     const std::vector<std::string>& lines) {
  PrintHeadline = headline;
  PrintComment = lines;
}

void TInstrumentForm::PrintBtnClick() {
  TPrinterSeam* printer = ChoosePrinter(PrinterIndex, PrintOrientation);
  TPreviewDlgModel dlg;
  dlg.SetHeadline(PrintHeadline);
  dlg.CommentLines = PrintComment;
  dlg.Centre = PrintCentre;
  dlg.Mono = PrintBlackWhite;
  dlg.Background = PrintBackground;
  dlg.ZoomPos = PrintZoomPos;
  dlg.PictureOffset = TPoint{PreviewOffsetX, PreviewOffsetY};
  // The painter takes the dragged offset from the dialog and hands it back afterwards, because
  // centring in PreviewMapping may replace it. The callbacks hold a reference to the local dlg, so
  // they must not be called after this method returns.
  dlg.OnPaint = [this, &dlg](TCanvas& canvas, TSize box) {
    PreviewOffsetX = dlg.PictureOffset.X;
    PreviewOffsetY = dlg.PictureOffset.Y;
    PaintPreview(canvas, box.cx, box.cy, dlg.Mono, dlg.Background, dlg.Centre);
    dlg.PictureOffset = TPoint{PreviewOffsetX, PreviewOffsetY};
  };
  dlg.OnBeschriftungChange = [this, &dlg] { ApplyPrintText(dlg.Headline, dlg.CommentLines); };
  dlg.OnZoomChange = [this, &dlg] {
    PrintZoomPos = dlg.ZoomPos;
    ZoomChanged();
  };
  // OnZoomChange alters the form while the dialog is open, so the old position is kept for a
  // cancel.
  int savedPos = PrintZoomPos;
  ZoomChanged();
  int result = RunPreviewDlg(dlg);
  if (result == kPreviewCancel) {
    PrintZoomPos = savedPos;
    ZoomChanged();
  } else {
    if (printer) {
      PrintOrientation = printer->Orientation();
      PrinterIndex = printer->PrinterIndex();
    }
    PrintCentre = dlg.Centre;
    PrintBlackWhite = dlg.Mono;
    PrintBackground = dlg.Background;
    PrintZoomPos = dlg.ZoomPos;
    ZoomChanged();
    ApplyPrintText(dlg.Headline, dlg.CommentLines);
    PreviewOffsetX = dlg.PictureOffset.X;
    PreviewOffsetY = dlg.PictureOffset.Y;
  }
  // Comes last, because PrintNow reads the form's stored settings and not the dialog.
  if (result == kPreviewPrint) PrintNow();
}

void TInstrumentForm::DblClick() {
  if (OnDisplayDblClick) OnDisplayDblClick();
}

// Paints groups first, then lists, checks and buttons, so that a frame does not cover the controls
// inside it. Entries with Visible off are skipped.
void TInstrumentForm::PaintToolPanel(TCanvas& canvas, const std::vector<const TFormGroup*>& groups,
                                     const std::vector<const TFormButton*>& buttons,
                                     const std::vector<const TFormList*>& lists,
                                     const std::vector<const TFormCheck*>& checks) {
  TRect panel{Width() - ToolPanelWidth, 0, Width(), Height()};
  canvas.Pen = TPen{Color()};
  canvas.Brush = TBrush{Color()};
  canvas.FillRect(panel);
  canvas.Font = TFont{};
  canvas.Font.Height = -11;
  for (const TFormGroup* g : groups) {
    if (!g->Visible) continue;
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Pen = TPen{clGray};
    canvas.Rectangle(TRect{g->Bounds.Left, g->Bounds.Top + 6, g->Bounds.Right, g->Bounds.Bottom});
    canvas.Pen = TPen{clWhite};
    canvas.Rectangle(
        TRect{g->Bounds.Left + 1, g->Bounds.Top + 7, g->Bounds.Right + 1, g->Bounds.Bottom + 1});
    canvas.Brush = TBrush{Color()};
    TSize sz = canvas.TextExtent(g->Caption);
    // Clears the frame line behind the caption with 2 pixels to spare on each side: for a group at
    // 4 and a caption 40 wide it wipes 10 to 54, and the text covers 12 to 52.
    canvas.FillRect(TRect{g->Bounds.Left + 6, g->Bounds.Top, g->Bounds.Left + 10 + sz.cx,
                          g->Bounds.Top + sz.cy});
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(g->Bounds.Left + 8, g->Bounds.Top - 1, g->Caption);
  }
  for (const TFormList* l : lists) {
    if (!l->Visible) continue;
    canvas.Pen = TPen{clGray};
    canvas.Brush = TBrush{l->Enabled ? clWhite : clSilver};
    canvas.Rectangle(l->Bounds);
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Color = clBlack;
    canvas.TextOut(l->Bounds.Left + 3, l->Bounds.Top + 3, l->Text());
  }
  for (const TFormCheck* c : checks) {
    if (!c->Visible) continue;
    canvas.Pen = TPen{clGray};
    canvas.Brush = TBrush{clWhite};
    TRect box{c->Bounds.Left, c->Bounds.Top + 3, c->Bounds.Left + 11, c->Bounds.Top + 14};
    canvas.Ellipse(box);
    if (c->Checked) {
      canvas.Brush = TBrush{clBlack};
      canvas.Ellipse(TRect{box.Left + 3, box.Top + 3, box.Right - 3, box.Bottom - 3});
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Color = clBlack;
    canvas.TextOut(c->Bounds.Left + 14, c->Bounds.Top + 1, c->Caption);
  }
  for (const TFormButton* b : buttons) {
    if (!b->Visible) continue;
    canvas.Pen = TPen{clGray};
    canvas.Brush = TBrush{Color()};
    canvas.Rectangle(b->Bounds);
    PaintButtonGlyph(canvas, *b);
  }
}

// ============================================================================================
// web helpers

void WriteHtmlSelect(std::vector<std::string>& lines, const TFormList& list, char letter,
                     const std::string& fieldName) {
  lines.push_back(
      "<select style=\"width:" + std::to_string((int)RoundHalfEven(1.5L * list.Bounds.Width())) +
      "px;\" name=\"" + HtmlEscape(fieldName) + "\">");
  // An entry's value is the letter and its index, such as T3 for letter T, which WebValueNumber
  // turns back into 3. With ItemIndex -1 no option is marked.
  for (size_t i = 0; i < list.Items.size(); ++i) {
    std::string line = "<option VALUE=\"" + std::string(1, letter) + std::to_string(i) + "\"";
    if ((int)i == list.ItemIndex) line += "selected";
    line += ">" + HtmlEscape(list.Items[i]);
    lines.push_back(line);
  }
  lines.push_back("</select> " + HtmlEscape(list.Hint) + "</BR>");
}

void BeginInstrumentWebForm(std::vector<std::string>& lines, TFP_Element& e) {
  e.WriteHtmlTitleRow(lines);
  lines.push_back("</BR>");
  lines.push_back("<form action=\"" + ProgramSettings().WebLinkPrefix + "/Submit\">");
}

void EndInstrumentWebForm(std::vector<std::string>& lines) {
  lines.push_back("<HR>");
  lines.push_back("</BR>");
  lines.push_back("<input type=\"submit\" value=\"" + HtmlEscape(Translate("Absenden")) + "\">");
  lines.push_back("</form>");
}

// The first character is skipped unchecked: T12 gives 12, while T, T1x and an empty text give 0. A
// failure therefore looks the same as a sent 0.
int WebValueNumber(const std::string& text) {
  if (text.size() < 2) return 0;
  std::string digits = text.substr(1);
  char* end = nullptr;
  long v = std::strtol(digits.c_str(), &end, 10);
  if (end == digits.c_str() || *end != 0) return 0;
  if (v < -2147483647L || v > 2147483647L) return 0;
  return (int)v;
}
