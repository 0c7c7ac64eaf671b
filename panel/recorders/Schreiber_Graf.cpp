/*
 * Builds the chart from its child controls and keeps one visible range consistent across the plot
 * area, both axes and the curves. Zoom steps, axis drags and the rubber band all compute new ends
 * and pass them to SetZoomRange, which limits, checks and distributes them; the callers then
 * invalidate what changed. The axes forward their mouse events through callbacks set in the
 * constructor, and both drag handlers share LastMouse. A size change runs Layout before Resize,
 * because the label positions and steps depend on the new plot size.
 */
#include "panel/recorders/Schreiber_Graf.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kAxisWidth = 30;
constexpr int kStripHeight = 25;
constexpr TColor kUnitGrey = 0x808080;
}  // namespace

// ============================================================================ TChartLabel

TChartLabel::TChartLabel() {
  Font.Name = "Arial";
  Font.Style = 1;  // bold
  Font.Color = kUnitGrey;
}

void TChartLabel::SetCaption(const std::string& text) {
  caption_ = text;
  AutoSize();
  Invalidate();
}

void TChartLabel::SetFont(const TFont& font) {
  Font = font;
  AutoSize();
  Invalidate();
}

// When the text cannot be measured, the size is estimated from the font height and the byte count:
// height 12 gives 12 * 6 / 10 + 1 = 8 pixels per byte, so "mAh" becomes 24 by 14.
void TChartLabel::AutoSize() {
  TSize sz = MeasureElementText(Font, caption_)
                 .value_or(TSize{(int)caption_.size() * (std::abs(Font.Height) * 6 / 10 + 1),
                                 std::abs(Font.Height) + 2});
  SetBounds(Left(), Top(), sz.cx, sz.cy);
}

void TChartLabel::Paint(TCanvas& canvas) {
  canvas.Brush = TBrush{Color()};
  canvas.FillRect(ClientRect());
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(0, 0, caption_);
}

// ============================================================================ TGraf

TGraf::TGraf() {
  SetBevelOuter(bvRaised);
  SetBevelInner(bvLowered);
  SetBorderWidth(4);
  SetBevelWidth(1);

  PlotPanel.SetParent(this);
  Raster.SetParent(&PlotPanel);
  Raster.Curves = &Curves;
  Raster.OnChange = [this] { RasterChanged(); };
  YScale.SetParent(this);
  YScale.Mouse.Down = [this](TMouseButton b, TShiftState s, int x, int y) {
    YAxisMouseDown(b, s, x, y);
  };
  YScale.Mouse.Move = [this](TShiftState s, int x, int y) { YAxisMouseMove(s, x, y); };
  YScale.Mouse.Up = [this](TMouseButton b, TShiftState s, int x, int y) {
    YAxisMouseUp(b, s, x, y);
  };
  AxisStrip.SetParent(&PlotPanel);
  XScale.SetParent(&AxisStrip);
  XScale.Mouse.Down = [this](TMouseButton b, TShiftState s, int x, int y) {
    XAxisMouseDown(b, s, x, y);
  };
  XScale.Mouse.Move = [this](TShiftState s, int x, int y) { XAxisMouseMove(s, x, y); };
  XScale.Mouse.Up = [this](TMouseButton b, TShiftState s, int x, int y) {
    XAxisMouseUp(b, s, x, y);
  };
  XUnitLabel.SetParent(&PlotPanel);
  YUnitLabel.SetParent(&PlotPanel);
  XUnitLabel.SetCaption("t");
  YUnitLabel.SetCaption("mAh");
  CursorLine.SetParent(&PlotPanel);
  CursorLine.SetColor(clGreen);
  CursorLine.SetVisible(false);

  SetBackColor(Color());
  SetTimeMode(tmZeit);
  SetBounds(5, 5, 200, 100);
  // Comes after the chart's own SetBounds, since Raster has its height only once Layout has run.
  // Later layouts keep the line's Left and renew only its height.
  CursorLine.SetBounds(10, 0, 1, Raster.Height());
}

TGraf::~TGraf() {
  // Annotations are children of the plot panel: they go before it.
  Raster.Annotations.clear();
}

void TGraf::SetBackColor(TColor c) {
  PlotPanel.SetColor(c);
  AxisStrip.SetColor(c);
  YScale.SetColor(c);
  XUnitLabel.SetColor(c);
  YUnitLabel.SetColor(c);
  Raster.Invalidate();
}

// The mode is held in three places, so assigning the TimeMode field directly would leave the axis
// and the plot area on the old one. Nothing is repainted here.
void TGraf::SetTimeMode(TTimeMode mode) {
  TimeMode = mode;
  XScale.TimeMode = mode;
  Raster.TimeMode = mode;
}

void TGraf::SetStartZeit(TDateTime t) {
  StartZeit = t;
  XScale.StartZeit = t;
  Raster.StartZeit = t;
}

// The new curve starts with the current plot size and range. The returned reference survives later
// additions, because the vector moves only the owning pointers.
TKurve& TGraf::AddCurve() {
  auto c = std::make_unique<TKurve>();
  c->SetSize(Raster.Width(), Raster.Height());
  c->SetRange((double)Raster.XLow, (double)Raster.XHigh, (double)Raster.YLow, (double)Raster.YHigh);
  Curves.push_back(std::move(c));
  return *Curves.back();
}

// Each end is clamped to its hard limit first, then reversed ends are swapped, so callers may pass
// them in either order.
void TGraf::SetZoomRange(double xLow, double xHigh, double yLow, double yHigh) {
  yHigh = std::min(yHigh, YLimitHigh);
  yLow = std::max(yLow, YLimitLow);
  xHigh = std::min(xHigh, XLimitHigh);
  xLow = std::max(xLow, XLimitLow);
  if (xLow > xHigh) std::swap(xLow, xHigh);
  if (yLow > yHigh) std::swap(yLow, yHigh);
  double xs = std::fabs(xHigh - xLow), ys = std::fabs(yHigh - yLow);
  // Written as a negated test so that NaN is refused too. A refused range leaves everything as it
  // was and OnZoomChanged is not called.
  if (!(xs >= 1e-15 && xs <= 1e15 && ys >= 1e-15 && ys <= 1e15)) return;
  // Keeps the span at no less than a ten-thousandth of the lower end's magnitude: with xLow =
  // 1000, an xHigh of 1000.01 is raised to 1000.1.
  xHigh = std::max(xHigh, xLow + std::fabs(xLow) / 10000);
  yHigh = std::max(yHigh, yLow + std::fabs(yLow) / 10000);
  Raster.SetRange(xLow, xHigh, yLow, yHigh);
  YScale.SetRange(yLow, yHigh);
  XScale.SetRange(xLow, xHigh);
  for (auto& c : Curves) c->SetRange(xLow, xHigh, yLow, yHigh);
  if (OnZoomChanged) OnZoomChanged();
}

// Halves the span around its centre: 0..10 becomes 2.5..7.5.
void TGraf::ZoomYIn() {
  double hi = (double)Raster.YHigh, lo = (double)Raster.YLow, c = (hi + lo) / 2;
  SetZoomRange((double)Raster.XLow, (double)Raster.XHigh, lo - (lo - c) / 2, hi - (hi - c) / 2);
  RepaintPlot();
  YScale.Invalidate();
}

// Widens the span by half around its centre, 0..10 to -2.5..12.5. It does not undo ZoomYIn
// exactly: 2.5..7.5 goes to 1.25..8.75.
void TGraf::ZoomYOut() {
  double hi = (double)Raster.YHigh, lo = (double)Raster.YLow, c = (hi + lo) / 2;
  SetZoomRange((double)Raster.XLow, (double)Raster.XHigh, lo + (lo - c) / 2, hi + (hi - c) / 2);
  RepaintPlot();
  YScale.Invalidate();
}

void TGraf::ZoomXIn() {
  double hi = (double)Raster.XHigh, lo = (double)Raster.XLow, c = (hi + lo) / 2;
  SetZoomRange(lo - (lo - c) / 2, hi - (hi - c) / 2, (double)Raster.YLow, (double)Raster.YHigh);
  RepaintPlot();
  XScale.Invalidate();
}

void TGraf::ZoomXOut() {
  double hi = (double)Raster.XHigh, lo = (double)Raster.XLow, c = (hi + lo) / 2;
  SetZoomRange(lo + (lo - c) / 2, hi + (hi - c) / 2, (double)Raster.YLow, (double)Raster.YHigh);
  RepaintPlot();
  XScale.Invalidate();
}

void TGraf::ScrollBy(int n) {
  // Without a usable sink, or when the shift would cover the whole plot width, a full repaint
  // replaces the scrolling.
  if (!SoftScroll || !Raster.ScrollSink || n <= 0 || n >= Raster.Width()) {
    RepaintPlot();
    XScale.Invalidate();
    return;
  }
  Raster.ScrollSink(n, [this, n](TCanvas& canvas) {
    // The strip background goes first, as the new curve segments are drawn over it.
    Raster.PaintScrollStrip(canvas, n);
    for (const auto& c : Curves)
      if (c->Points.size() > 1) c->DrawLast(canvas, n);
  });
  XScale.Invalidate();
}

// Raster already holds the new range; sending it through SetZoomRange applies the limits and
// brings axes and curves into line.
void TGraf::RasterChanged() {
  SetZoomRange((double)Raster.XLow, (double)Raster.XHigh, (double)Raster.YLow,
               (double)Raster.YHigh);
  RepaintPlot();
  RepaintAxes();
}

void TGraf::SetBounds(int left, int top, int width, int height) {
  TPanelControl::SetBounds(left, top, width, height);
  Layout();
  Resize();
}

void TGraf::Layout() {
  // The frame is the border plus each visible bevel. With the constructor's values that is 4 + 1 +
  // 1 = 6, so a 200 by 100 chart leaves 188 by 88 inside and a plot area of 158 by 63.
  int fw = BorderWidth() + (BevelOuter() != bvNone ? BevelWidth() : 0) +
           (BevelInner() != bvNone ? BevelWidth() : 0);
  int w = std::max(0, Width() - 2 * fw), h = std::max(0, Height() - 2 * fw);
  YScale.SetBounds(fw, fw, kAxisWidth, h);
  PlotPanel.SetBounds(fw + kAxisWidth, fw, std::max(0, w - kAxisWidth), h);
  int pw = PlotPanel.Width(), ph = PlotPanel.Height();
  Raster.SetBounds(0, 0, pw, std::max(0, ph - kStripHeight));
  AxisStrip.SetBounds(0, std::max(0, ph - kStripHeight), pw, kStripHeight);
  XScale.SetBounds(0, 0, pw, kStripHeight);
  CursorLine.SetBounds(CursorLine.Left(), 0, 1, Raster.Height());
}

void TGraf::Resize() {
  // Grid steps, annotation positions and axis steps follow the new size.
  long double xl = Raster.XLow, xh = Raster.XHigh, yl = Raster.YLow, yh = Raster.YHigh;
  Raster.SetRange(xl, xh, yl, yh);
  XScale.SetRange(XScale.XLow, XScale.XHigh);
  YScale.SetRange(YScale.YLow, YScale.YHigh);
  int fh = Height() / 30 + 9;
  TFont f = YUnitLabel.Font;
  f.Height = fh;
  // SetFont resizes the label to its text, so both fonts must be set before the positions below
  // are computed from the label sizes.
  YUnitLabel.SetFont(f);
  f = XUnitLabel.Font;
  f.Height = fh;
  XUnitLabel.SetFont(f);
  YUnitLabel.SetBounds(3, 3, YUnitLabel.Width(), YUnitLabel.Height());
  XUnitLabel.SetBounds(Raster.Width() - XUnitLabel.Width() - 5,
                       Raster.Height() - XUnitLabel.Height() - 5, XUnitLabel.Width(),
                       XUnitLabel.Height());
}

// ---- axis dragging ----

void TGraf::YAxisMouseDown(TMouseButton b, TShiftState s, int x, int y) {
  // The y axis is locked only while AutoZoom is on as well; the x axis needs AxisLocked alone.
  if (AxisLocked && AutoZoom) return;
  if (b == mbLeft) YDragging = true;
  LastMouse = TPoint{x, y};
}

void TGraf::YAxisMouseMove(TShiftState s, int x, int y) {
  YScale.SetCursor(AxisLocked && AutoZoom ? crDefault : crSizeNS);
  if (!YDragging) return;
  int h = Raster.Height();
  if (h <= 0) return;
  double hi = (double)Raster.YHigh, lo = (double)Raster.YLow;
  // Converts the movement since the last event into axis units. On a height of 100 and a range of
  // 0..10, 10 pixels down give 1: a plain drag shows 1..11, with Shift -1..11.
  double delta = (y - LastMouse.Y) * (hi - lo) / h;
  if (s & ssShift) SetZoomRange((double)Raster.XLow, (double)Raster.XHigh, lo - delta, hi + delta);
  else SetZoomRange((double)Raster.XLow, (double)Raster.XHigh, lo + delta, hi + delta);
  RepaintPlot();
  YScale.Invalidate();
  // Each move is measured from the previous one, because the range it is scaled by has just
  // changed.
  LastMouse = TPoint{x, y};
}

void TGraf::YAxisMouseUp(TMouseButton b, TShiftState s, int x, int y) { YDragging = false; }

void TGraf::XAxisMouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (AxisLocked) return;
  if (b == mbLeft) XDragging = true;
  LastMouse = TPoint{x, y};
}

void TGraf::XAxisMouseMove(TShiftState s, int x, int y) {
  XScale.SetCursor(AxisLocked ? crDefault : crSizeWE);
  if (!XDragging) return;
  int w = Raster.Width();
  if (w <= 0) return;
  double hi = (double)Raster.XHigh, lo = (double)Raster.XLow;
  double delta = (x - LastMouse.X) * (hi - lo) / w;
  if (s & ssShift) {
    // Shift moves the ends towards each other when dragging right. The bounds on units per pixel
    // also reject a span that has turned negative, so ends dragged past each other are not swapped
    // into a valid range.
    double span = (hi - delta) - (lo + delta);
    double perPixel = span / w;
    if (perPixel > 1e-6 && perPixel < 1e6)
      SetZoomRange(lo + delta, hi - delta, (double)Raster.YLow, (double)Raster.YHigh);
  } else {
    SetZoomRange(lo - delta, hi - delta, (double)Raster.YLow, (double)Raster.YHigh);
  }
  RepaintPlot();
  XScale.Invalidate();
  LastMouse = TPoint{x, y};
}

void TGraf::XAxisMouseUp(TMouseButton b, TShiftState s, int x, int y) { XDragging = false; }
