// Printing, preview and the clipboard copy of the recorder chart: one renderer, `PrintChart`,
// draws axes, plot area with annotations, headline, comment lines, curves and unit labels at a
// scale factor onto the printer's page, the preview's paint box or a bitmap.
#include <cmath>

#include "core/Geometry.h"
#include "panel/framework/PreviewDlg.h"
#include "panel/recorders/Schreiber_Graf.h"

namespace {
int R(double v) { return (int)RoundHalfEven(v); }
}  // namespace

// Logarithmic and falling: position 0 gives 10, 100 gives 1 and 200 gives 0.1.
double TGraf::PreviewZoomOf(int position) { return std::pow(10.0, (200 - position) / 100.0) / 10; }

void TGraf::ChoosePrinter() {
  TPrinterSeam* p = Printer();
  if (!p) return;
  // An index beyond the installed printers, such as one saved when there were more, falls back to
  // -1.
  p->SetPrinterIndex(PrinterIndex < p->PrinterCount() ? PrinterIndex : -1);
  p->SetOrientation(PrintOrientation);
}

void TGraf::PrintPreview() {
  ChoosePrinter();
  TPreviewDlgModel dlg;
  dlg.SetHeadline(Headline);
  dlg.CommentLines = CommentLines;
  dlg.Centre = PrintCentred;
  dlg.Mono = PrintMono;
  dlg.Background = PrintBackground;
  dlg.ZoomPos = PreviewZoomPos;
  dlg.PictureOffset = PreviewOffset;
  // Cancel changes nothing: what the callbacks stored while the dialog ran goes back.
  const std::string headline = Headline;
  const std::vector<std::string> comments = CommentLines;
  const double zoom = PreviewZoom;
  const TPoint printOffset = PrintOffset;
  dlg.OnPaint = [this, &dlg](TCanvas& canvas, TSize box) {
    PrintChart(canvas, TChartTarget::Preview, box, dlg.Mono, dlg.Background);
  };
  dlg.OnBeschriftungChange = [this, &dlg] {
    Headline = dlg.Headline;
    CommentLines = dlg.CommentLines;
  };
  dlg.OnZoomChange = [this, &dlg] { PreviewZoom = PreviewZoomOf(dlg.ZoomPos); };
  // PrintChart scales by the chart's PreviewZoom, not the dialog's position, so it must be set
  // before the first paint.
  PreviewZoom = PreviewZoomOf(dlg.ZoomPos);
  // While this is set, PrintChart takes centring and picture offset from the dialog instead of the
  // chart.
  preview_ = &dlg;
  int result = RunPreviewDlg(dlg);
  preview_ = nullptr;
  dlg.OnPaint = nullptr;
  dlg.OnBeschriftungChange = nullptr;
  if (result == kPreviewCancel) {
    Headline = headline;
    CommentLines = comments;
    PreviewZoom = zoom;
    // Every preview paint overwrites PrintOffset, so cancelling has to restore it. PreviewOffset
    // needs no copy, because the dialog worked on its own PictureOffset.
    PrintOffset = printOffset;
    return;
  }
  TakePrintChoices(*this, dlg);
  PreviewZoomPos = dlg.ZoomPos;
  PreviewZoom = PreviewZoomOf(dlg.ZoomPos);
  Headline = dlg.Headline;
  CommentLines = dlg.CommentLines;
  PreviewOffset = dlg.PictureOffset;
  // Printing comes last, since Print reads the chart's fields and not the dialog.
  if (result == kPreviewPrint) Print();
}

void TGraf::Print() {
  ChoosePrinter();
  TPrinterSeam* p = Printer();
  if (!p) return;
  p->PrintPage("Plot", [this](TCanvas& canvas, TSize page) {
    PrintChart(canvas, TChartTarget::Printer, page, PrintMono, PrintBackground);
  });
}

void TGraf::CopyChartToClipboard() {
  clipboardBitmap_ = true;
  // The bitmap has the chart's own size, and PrintChart keeps the factor at 1 for this target, so
  // neither PreviewZoom nor the offsets apply.
  TSize size{Width(), Height()};
  CopyBitmapToClipboard(size, [this, size](TCanvas& canvas) {
    PrintChart(canvas, TChartTarget::Clipboard, size, false, true);
  });
  clipboardBitmap_ = false;
}

void TGraf::PrintChart(TCanvas& canvas, TChartTarget target, TSize device, bool mono,
                       bool background) {
  const int Hy = std::abs(YUnitLabel.Font.Height);
  const int n = (int)CommentLines.size();
  // The height including headline and comment lines, in chart pixels: three lines, Hy = 12 and a
  // height of 300 give 24 + 12 + 300 = 336.
  const int total = (n * Hy * 2) / 3 + Hy + Height();
  const double cw = std::max(1, Width()), ch = std::max(1, Height());
  double f = 1;
  TPoint o{0, 0};
  if (target == TChartTarget::Printer) {
    double sx = device.cx / cw, sy = device.cy / ch;
    // The tighter direction decides. When height is the limit, the full total is fitted instead of
    // the chart alone: a 400 by 300 chart on a 2000 by 1000 page has sx = 5 and sy = 3.33, so f is
    // 1000 / 336, about 2.98, times the zoom.
    f = sx < sy ? sx * PreviewZoom : (double)device.cy / std::max(1, total) * PreviewZoom;
    o = PrintOffset;
  } else if (target == TChartTarget::Preview) {
    double rx = device.cx / cw, ry = device.cy / ch;
    f = ry > rx ? rx * PreviewZoom : (double)device.cy / std::max(1, total) * PreviewZoom;
    if (!(f > 0)) f = 1;
    TPoint& offset = preview_ ? preview_->PictureOffset : PreviewOffset;
    // The stored preview offset is in device pixels, while o is in chart pixels: at f = 2, an
    // offset of 100 becomes 50.
    o = TPoint{R(offset.X / f), R(offset.Y / f)};
    canvas.Pen = TPen{clWhite, 1, TPenStyle::psClear};
    canvas.Brush = TBrush{clWhite};
    canvas.FillRect(TRect{0, 0, device.cx, device.cy});
    if (preview_ ? preview_->Centre : PrintCentred) {
      o.X = R(device.cx / 2.0 / f - (PlotPanel.Width() + YScale.Width()) / 2.0);
      o.Y = R(device.cy / 2.0 / f - PlotPanel.Height() / 2.0);
      // The centred position is written back in device pixels, so switching centring off leaves
      // the picture where it was.
      offset = TPoint{R(o.X * f), R(o.Y * f)};
    }
    // Kept in chart pixels, so the printer branch can use it at its own scale.
    PrintOffset = o;
  }
  if (!(f > 0)) f = 1;

  YScale.PrintBackColor = PlotPanel.Color();
  YScale.PrintTo(canvas, YScale.Left() + o.X + 2, background, mono, YScale.Top() + o.Y + 2, f);
  XScale.PrintTo(canvas, PlotPanel.Left() + o.X + 2, background, mono,
                 PlotPanel.Top() + AxisStrip.Top() + o.Y + 2, f);
  // rl and rt stay in chart pixels because the PrintTo methods scale them themselves; bx and by
  // are the same corner in device pixels for the direct drawing below.
  const int rl = PlotPanel.Left() + o.X + 2, rt = PlotPanel.Top() + o.Y + 2;
  Raster.PrintTo(canvas, rl, background, mono, rt, f);
  // From here on positions are relative to the plot area's top-left corner.
  const int bx = R(rl * f), by = R(rt * f);
  const double pw = PlotPanel.Width();

  // Headline above the plot area, fitted to the scaled plot width.
  if (!Headline.empty()) {
    canvas.Font = TFont{};
    canvas.Font.Name = YUnitLabel.Font.Name;
    canvas.Font.Color = clBlack;
    canvas.Font.Style = 1;
    canvas.Font.Height = R(Hy * f);
    int w = canvas.TextWidth(Headline);
    if (w > pw * f && w > 0) {
      // Shrinks in proportion: a headline twice as wide as the scaled plot gets half the font
      // height. The width is measured again because the centring needs the new value.
      canvas.Font.Height = R(canvas.Font.Height * pw * f / w);
      w = canvas.TextWidth(Headline);
    }
    int th = canvas.TextHeight(Headline);
    // One and a half text heights up leaves half a text height free between headline and plot.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(bx + R((pw * f - w) / 2), by - R(th * 1.5), Headline);
  }
  // Comment lines below the x axis; a line too wide shrinks the font for it and those after it.
  if (n > 0) {
    canvas.Font = TFont{};
    canvas.Font.Name = YUnitLabel.Font.Name;
    canvas.Font.Color = clBlack;
    canvas.Font.Height = R(2.0 * Hy / 3 * f);
    // This pass only measures. Drawing starts after it, so all lines share the final, smallest
    // height.
    for (const std::string& line : CommentLines) {
      int w = canvas.TextWidth(line);
      if (w > pw * f && w > 0) canvas.Font.Height = (int)(canvas.Font.Height * pw * f / w);
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    const int fh = canvas.Font.Height;
    for (int i = 0; i < n; ++i)
      canvas.TextOut(bx + R(YScale.Left() * f), by + R(fh * (i + 1) + PlotPanel.Height() * f),
                     CommentLines[(size_t)i]);
  }
  // Curves follow the plot area so they lie on top of it, and the unit labels come later so their
  // boxes cover the curves.
  for (const auto& c : Curves) c->PrintTo(canvas, rl, mono, rt, f);

  // Unit labels, boxed.
  canvas.Pen.Style = TPenStyle::psClear;
  canvas.Brush = TBrush{background && !mono ? PlotPanel.Color() : clWhite};
  TColor textColor = mono ? clBlack : XUnitLabel.Font.Color;
  auto boxed = [&](const TChartLabel& label, int x, int y) {
    canvas.Font = label.Font;
    canvas.Font.Color = textColor;
    canvas.Font.Height = R(label.Font.Height * f);
    TSize sz = canvas.TextExtent(label.Caption());
    canvas.FillRect(TRect{x, y, x + sz.cx, y + sz.cy});
    canvas.TextOut(x, y, label.Caption());
    return sz;
  };
  boxed(YUnitLabel, bx + R(3 * f), by + R(3 * f));
  {
    // The x label is anchored at its bottom right corner, so its scaled size must be known before
    // boxed can be given a top-left position.
    canvas.Font = XUnitLabel.Font;
    canvas.Font.Height = R(XUnitLabel.Font.Height * f);
    TSize sz = canvas.TextExtent(XUnitLabel.Caption());
    boxed(XUnitLabel, bx + R(pw * f) - sz.cx - R(5 * f),
          by + R(Raster.Height() * f) - sz.cy - R(5 * f));
  }
  canvas.Pen.Style = TPenStyle::psSolid;
}
