/*
 * Keeps the visible range of a chart, converts between data and pixels with it, and draws
 * background, grid, zero lines and annotation leaders for the screen, the scroll strip and print.
 * A range comes in through SetRange, which also derives the grid steps and moves the labels; the
 * paint methods then read these without changing them. A finished rubber band ends in the same
 * SetRange, while a double click adds a label. A label keeps its place in data units and reports
 * moves and deletion through callbacks; a label marked as deleted is freed later, on a timer tick.
 */
#include "panel/recorders/Schreiber_Raster.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "panel/recorders/ChartMath.h"
#include "services/Desktop.h"

namespace {

// Rounds to the nearest multiple first and steps up once if that lies below the range. With low
// -1.2 and step 2, -0.6 rounds to -1, giving -2, and one more step gives 0. The step must not be
// zero.
long double FirstMultiple(long double low, long double step) {
  long double v = (long double)RoundHalfEven(low / step) * step;
  if (v < low) v += step;
  return v;
}

// A span of zero falls under the lower limit too, which keeps the divisions by XHigh - XLow and
// YHigh - YLow defined.
bool SpanOutside(long double span) { return span < 1e-15L || span > 1e15L; }

// Lines at positions far outside the area are left out: they would fall outside anyway.
bool Near(int v, int size) { return v >= -size - 2 && v <= 2 * size + 2; }

}  // namespace

// ============================================================================ TKommentar

TKommentar::TKommentar() {
  Font.Name = "Arial";
  Font.Height = 12;
  Font.Color = clBlack;
  SetColor(clWhite);
}

void TKommentar::SetCaption(const std::string& text) {
  caption_ = text;
  AutoSize();
  Invalidate();
}

void TKommentar::SetFont(const TFont& font) {
  Font = font;
  AutoSize();
  Invalidate();
}

void TKommentar::AutoSize() {
  // If the text can't be measured, 7 pixels a character and the font height plus 3 are used: ten
  // characters at height 12 give 70 by 15.
  TSize sz = MeasureElementText(Font, caption_)
                 .value_or(TSize{(int)caption_.size() * 7, std::abs(Font.Height) + 3});
  SetBounds(Left(), Top(), sz.cx, sz.cy);
}

void TKommentar::Paint(TCanvas& canvas) {
  canvas.Brush = TBrush{Color()};
  canvas.FillRect(ClientRect());
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(0, 0, caption_);
}

void TKommentar::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  Dragging = true;
  GrabPoint = TPoint{x, y};
}

void TKommentar::MouseMove(TShiftState s, int x, int y) {
  if (!Dragging) return;
  // The flag is looked at only during a drag, so it waits for the first move of one, swallows it
  // and ends that drag. Otherwise the label could jump after a double click.
  if (SkipNextMove) {
    SkipNextMove = false;
    Dragging = false;
    return;
  }
  // The position is relative to the label, which itself moves, so the offset from the grab point
  // is added to the current place. Grabbed at 5 and now at 9, the label goes 4 pixels right.
  SetBounds(Left() + x - GrabPoint.X, Top() + y - GrabPoint.Y, Width(), Height());
}

void TKommentar::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  Dragging = false;
  if (OnPosChange) OnPosChange(*this);
}

void TKommentar::DblClick() {
  SkipNextMove = true;
  if (!Desktop().HasDialog<TKommentarDlgValues>()) {
    Dragging = false;
    return;
  }
  TKommentarDlgValues v{caption_, (double)PointX, (double)PointY, Font};
  int result = Desktop().RunDialog(v, 2);
  // The dialog works on the label's own font: a font chosen stays, whatever the result.
  SetFont(v.LabelFont);
  if (result == 1) {
    SetCaption(v.Text);
    PointX = v.PointX;
    PointY = v.PointY;
    if (OnPosChange) OnPosChange(*this);
  } else if (result == 5) {
    // The label is only marked here. This method still runs on it and writes Dragging below, so
    // the object has to outlive the callback.
    Deleted = true;
    if (OnDelete) OnDelete(*this);
  }
  Dragging = false;
}

// ============================================================================ TRaster

TRaster::TRaster() {
  SetCursor(crCross);
  // The tick runs the same method as a label's OnDelete; the timer's state tells the two calls
  // apart.
  DeleteTimer.OnTimer = [this] { DeleteMarkedAnnotation(); };
}

TRaster::~TRaster() { Annotations.clear(); }

int TRaster::XToPixel(long double x) const {
  // XLow lands on column 0 and XHigh on Width() - 1: at width 101 and range 0 to 10, x = 5 gives
  // 51 and so column 50. The 1 added here and taken off after rounding shifts which way exact
  // halves go.
  long double v = (Width() - 1) / (XHigh - XLow) * (x - XLow) + 1;
  // Converting a value too large for int would be undefined, so a fixed value is returned instead
  // of a column.
  if (OutOfPixelRange(v)) return kXSentinel;
  return (int)RoundHalfEven(v) - 1;
}

int TRaster::YToPixel(long double y) const {
  const int H = Height();
  // Rows count downwards, so YHigh lands on row 0 and YLow on row H - 1.
  long double v = H - 1 - (H - 1) / (YHigh - YLow) * (y - YLow);
  if (OutOfPixelRange(v)) return kYSentinel;
  return (int)RoundHalfEven(v);
}

long double TRaster::PixelToX(int column) const {
  // Column -1 gives XLow and column Width() - 2 gives XHigh. The multiplication comes first, which
  // keeps the division in long double.
  return (XHigh - XLow) * (column + 1) / (Width() - 1) + XLow;
}

long double TRaster::PixelToY(int row) const {
  const int H = Height();
  // Divides by the full height: row 0 gives YHigh, and row H, one below the last, gives YLow.
  return YLow - (YHigh - YLow) * (row - H) / H;
}

// Takes the limits of each axis in either order. If either span is unusable, both axes keep their
// old range. OnChange is not fired here; MouseUp does that after a zoom.
void TRaster::SetRange(long double xLow, long double xHigh, long double yLow, long double yHigh) {
  long double xl = std::min(xLow, xHigh), xh = std::max(xLow, xHigh);
  long double yh = std::max(yLow, yHigh), yl = std::min(yLow, yHigh);
  if (SpanOutside(xh - xl) || SpanOutside(yh - yl)) return;
  XLow = xl, XHigh = xh, YLow = yl, YHigh = yh;
  // The span is at least a thousandth of the lower limit's size: 1000 to 1000.5 is widened to 1000
  // to 1001.
  XHigh = std::max(XHigh, XLow + std::fabs(XLow) / 1000);
  YHigh = std::max(YHigh, YLow + std::fabs(YLow) / 1000);
  // The steps and the label places both depend on the limits, so they follow only after the
  // widening.
  ComputeGridStep();
  PlaceAnnotations();
}

// Finds a step per axis by measuring how many pixels a trial step covers, so the result depends on
// the control's size as well as on the range.
void TRaster::ComputeGridStep() {
  // ---- x ----
  long double s = 1;
  const long double xr = std::fabs(XHigh - XLow);
  auto px = [&](long double st) { return (long long)XToPixel(XLow + st) - XToPixel(XLow); };
  auto passes = [&] {
    // Scales by tens until a step covers 50 to 500 pixels. The limit of 21 rounds ends the search
    // where no step gets there.
    for (int i = 0; i < 21; ++i) {
      if (px(s) < 50) s *= 10;
      if (px(s) > 500) s /= 10;
      long long p = px(s);
      if (p >= 50 && p <= 500) break;
    }
  };
  if (TimeMode == tmNone) {
    if (s >= xr) {
      while (s >= xr) s /= 10;
    } else {
      do s *= 10;
      while (!(s > xr));
    }
    passes();
    // Thins out wide steps: a step of 10 covering 417 pixels becomes 2 (83 pixels) and then 1
    // (about 42).
    if (px(s) > 200) s /= 5;
    if (px(s) > 80) s /= 2;
  } else if (xr <= 1) {
    while (s >= xr) s /= 10;
    passes();
    if (px(s) > 250) s /= 5;
    if (px(s) > 100) s /= 2;
  } else {
    if (px(s) > 500) s /= 10;
    if (px(s) > 250) s /= 5;
    if (px(s) > 100) s /= 2;
    // An entry replaces the step only while the current one covers less than 50 pixels. Once one
    // is wide enough the rest change nothing; if none is, the last entry stays.
    for (double step : kTimeLadder)
      if (px(s) < 50) s = step;
    if (px(s) > 40) s /= 2;
  }
  XStep = s;

  // ---- y ----
  s = 1;
  const long double yr = std::fabs(YHigh - YLow);
  if (s >= yr) {
    while (s >= yr) s /= 10;
  } else {
    do s *= 10;
    while (!(s > yr));
  }
  // Rows fall as values rise, so the distance is taken without its sign.
  auto d = [&](long double st) {
    return std::llabs((long long)YToPixel(YLow + st) - YToPixel(YLow));
  };
  long long dd = d(s);
  // Only a distance strictly between 20 and 200 leaves the loop early. Exactly 20 or 200 is not
  // scaled either, and the round limit ends that case.
  for (int i = 0; i < 21; ++i) {
    if (dd < 20) s *= 10;
    if (dd > 200) s /= 10;
    dd = d(s);
    if (!(dd <= 20 || dd >= 200)) break;
  }
  // A step covering 150 pixels is divided by 5 and covers 30; one covering 90 is only halved, to
  // 45.
  if (dd > 100) s /= 5;
  dd = d(s);
  if (dd > 40) s /= 2;
  YStep = s;
}

void TRaster::Paint(TCanvas& canvas) {
  const int W = Width(), H = Height();
  canvas.Pen = TPen{GridColor, 1};
  canvas.Brush = TBrush{ParentColor()};
  // The filled rectangle erases everything below it, so it has to come before the grid, the zero
  // lines and the curves.
  canvas.Rectangle(TRect{0, 0, W, H});
  // FirstMultiple divides by the step, so a step of zero must not get that far.
  if (XStep > 0)
    for (long double v = FirstMultiple(XLow, XStep); v < XHigh; v += XStep) {
      int x = XToPixel(v);
      canvas.Line(x, 0, x, H);
      // With a step too small to change v at this precision the loop would never end.
      if (v + XStep == v) break;
    }
  const int xl = XToPixel(XLow), xh = XToPixel(XHigh);
  if (YStep > 0)
    for (long double v = FirstMultiple(YLow, YStep); v < YHigh; v += YStep) {
      int y = YToPixel(v);
      canvas.Line(xl, y, xh, y);
      if (v + YStep == v) break;
    }
  canvas.Pen = TPen{ZeroLineColor, 1};
  int x0 = XToPixel(0), y0 = YToPixel(0);
  // At a width of 100, columns -102 to 202 are still drawn.
  if (Near(x0, W)) canvas.Line(x0, YToPixel(YHigh), x0, YToPixel(YLow));
  if (Near(y0, H)) canvas.Line(xl, y0, xh, y0);
  for (const auto& k : Annotations) {
    int px = XToPixel(k->PointX), py = YToPixel(k->PointY);
    // The leader aims at the middle of the label, which paints itself as a control of its own.
    int cx = XToPixel(k->LabelX) + k->Width() / 2, cy = YToPixel(k->LabelY) + k->Height() / 2;
    if (Near(px, W) && Near(py, H)) canvas.Line(px, py, cx, cy);
  }
}

void TRaster::PaintPlot(TCanvas& canvas) {
  Paint(canvas);
  if (Curves)
    for (const auto& c : *Curves) c->Paint(canvas);
}

void TRaster::PaintScrollStrip(TCanvas& canvas, int n) {
  const int W = Width(), H = Height();
  // One column more than the shift, since the old right border has moved too: at width 200 and n =
  // 3 it went from column 199 to 196, where the strip begins.
  const int x1 = W - n - 1;
  canvas.Brush = TBrush{ParentColor()};
  canvas.FillRect(TRect{x1, 0, W, H});
  canvas.Pen = TPen{GridColor, 1};
  canvas.Line(x1, 0, W, 0);
  canvas.Line(x1, H - 1, W, H - 1);
  canvas.Line(W - 1, 0, W - 1, H);
  if (XStep > 0)
    for (long double v = FirstMultiple(XLow, XStep); v <= XHigh; v += XStep) {
      int x = XToPixel(v);
      // Lines left of the strip are already in the shifted picture, and the last column belongs to
      // the border.
      if (x >= x1 && x < W - 1) canvas.Line(x, 0, x, H + 1);
      if (v + XStep == v) break;
    }
  if (YStep > 0)
    for (long double v = (long double)RoundHalfEven(YLow / YStep) * YStep; v < YHigh; v += YStep) {
      int y = YToPixel(v);
      canvas.Line(x1, y, W, y);
      if (v + YStep == v) break;
    }
  canvas.Pen = TPen{ZeroLineColor, 1};
  if (XToPixel(0) == W - 2) canvas.Line(W - 2, YToPixel(YHigh), W - 2, YToPixel(YLow));
  int y0 = YToPixel(0);
  if (Near(y0, H)) canvas.Line(x1, y0, W, y0);
}

void TRaster::PrintTo(TCanvas& canvas, int left, bool background, bool mono, int top,
                      double f) const {
  const double W = Width(), H = Height();
  // Scaled offset of the plot on the page. X and Y below give positions within the plot, so each
  // is added to ox or oy.
  const int ox = (int)RoundHalfEven(left * f), oy = (int)RoundHalfEven(top * f);
  auto X = [&](long double v) { return PrintCoord((v - XLow) * W * f / (XHigh - XLow)); };
  auto Y = [&](long double v) { return PrintCoord(H * f - H * f / (YHigh - YLow) * (v - YLow)); };
  TCanvasExtras* extras = CanvasExtras(canvas);
  // A canvas without these extras prints unclipped.
  if (extras)
    extras->SetClipRect(
        TRect{ox, oy, (int)RoundHalfEven((left + W) * f), (int)RoundHalfEven((top + H) * f)});
  if (background && !mono) {
    canvas.Brush = TBrush{ParentColor()};
    canvas.FillRect(TRect{ox + X(XLow), oy + Y(YHigh), ox + X(XHigh), oy + Y(YLow)});
  }
  canvas.Pen = TPen{mono ? clBlack : GridColor, 0};
  if (XStep > 0)
    for (long double v = FirstMultiple(XLow, XStep); v < XHigh; v += XStep) {
      int x = X(v);
      // A line on the left edge is left out; the frame drawn at the end covers that place.
      if (x > 0) canvas.Line(ox + x, oy + Y(YHigh), ox + x, oy + Y(YLow));
      if (v + XStep == v) break;
    }
  if (YStep > 0)
    for (long double v = FirstMultiple(YLow, YStep); v < YHigh; v += YStep) {
      int y = Y(v);
      canvas.Line(ox + X(XLow), oy + y, ox + X(XHigh), oy + y);
      if (v + YStep == v) break;
    }
  canvas.Pen = TPen{mono ? clBlack : ZeroLineColor, 0};
  if (XLow <= 0 && XHigh >= 0) canvas.Line(ox + X(0), oy + Y(YHigh), ox + X(0), oy + Y(YLow));
  if (YLow <= 0 && YHigh >= 0) canvas.Line(ox + X(XLow), oy + Y(0), ox + X(XHigh), oy + Y(0));
  for (const auto& k : Annotations) {
    // An annotation is printed only if its point lies strictly inside the range, wherever its
    // label stands.
    if (!(k->PointX > XLow && k->PointX < XHigh && k->PointY > YLow && k->PointY < YHigh)) continue;
    canvas.Pen = TPen{clBlack, 1};
    int cx = X(k->LabelX) + (int)RoundHalfEven(k->Width() * f / 2);
    int cy = Y(k->LabelY) + (int)RoundHalfEven(k->Height() * f / 2);
    canvas.Line(ox + X(k->PointX), oy + Y(k->PointY), ox + cx, oy + cy);
    // A copy is scaled, so the label on screen keeps its font size.
    TFont font = k->Font;
    font.Height = (int)RoundHalfEven(font.Height * f);
    canvas.Font = font;
    TSize sz = canvas.TextExtent(k->Caption());
    // Label and plot have the same parent, so the difference of their positions is the place
    // within the plot.
    int lx = ox + (int)RoundHalfEven((k->Left() - Left()) * f),
        ly = oy + (int)RoundHalfEven((k->Top() - Top()) * f);
    canvas.Brush = TBrush{clWhite};
    canvas.FillRect(TRect{lx, ly, lx + sz.cx, ly + sz.cy});
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(lx, ly, k->Caption());
  }
  // The frame comes last and without the clip, so that neither grid nor labels cover it.
  if (extras) extras->ResetClip();
  canvas.Pen = TPen{mono ? clBlack : GridColor, 1};
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Rectangle(TRect{ox + X(XLow), oy + Y(YHigh), ox + X(XHigh), oy + Y(YLow)});
}

std::string TRaster::XText(long double x, bool withPrefix) const {
  switch (TimeMode) {
    case tmNone: return (withPrefix ? "x=" : "") + ChartNumber(x, 4);
    case tmZeit:
      // The choice depends on the visible range and not on x, so all positions in one view read
      // alike: plain numbers within a minute of zero, durations beyond.
      if (XLow > -60 && XLow < 60 && XHigh > -60 && XHigh < 60)
        return (withPrefix ? "x=" : "") + ChartNumber(x, 4);
      return FormatDuration((double)x);
    case tmUhrzeit: return SecondsToTimeText(true, StartZeit, (double)x);
  }
  return {};
}

void TRaster::UpdateReadout(int column, int row) {
  long double x = PixelToX(column), y = PixelToY(row);
  if (TimeMode == tmNone) XReadout = "x = " + ChartNumber(x, 4);
  else XReadout = "t = " + XText(x, false);
  YReadout = "y = " + ChartNumber(y, 4);
  if (OnCursor) OnCursor();
}

// The caption is set before the bounds because it determines the size they reuse. The list owns
// the label; the returned reference stays valid until the label is erased, even when the list
// grows.
TKommentar& TRaster::AddAnnotationAt(int c, int r) {
  std::string text = XText(PixelToX(c), true) + " ; " + "y=" + ChartNumber(PixelToY(r), 4);
  auto k = std::make_unique<TKommentar>();
  TKommentar& ref = *k;
  // The label becomes a sibling of the plot, which is why Left() and Top() are added to its pixel
  // position.
  ref.SetParent(Parent());
  ref.SetCaption(text);
  ref.PointX = PixelToX(c);
  ref.PointY = PixelToY(r);
  ref.LabelX = PixelToX(c + 10);
  ref.LabelY = PixelToY(r + 10);
  ref.SetBounds(XToPixel(ref.LabelX) + Left(), YToPixel(ref.LabelY) + Top(), ref.Width(),
                ref.Height());
  ref.OnPosChange = [this](TKommentar& a) { AnnotationMoved(a); };
  ref.OnDelete = [this](TKommentar&) { DeleteMarkedAnnotation(); };
  Annotations.push_back(std::move(k));
  Invalidate();
  return ref;
}

// Counterpart of PlaceAnnotations: stores the dragged place in data units, so that the label
// follows later range changes. The annotated point stays as it is.
void TRaster::AnnotationMoved(TKommentar& k) {
  k.LabelY = PixelToY(k.Top() - Top());
  k.LabelX = PixelToX(k.Left() - Left());
  Invalidate();
}

void TRaster::DeleteMarkedAnnotation() {
  if (!DeleteTimer.Enabled()) {
    DeleteTimer.SetEnabled(true);
    return;
  }
  auto it = std::find_if(Annotations.begin(), Annotations.end(),
                         [](const auto& k) { return k->Deleted; });
  // Stopped before the early return, so the next call starts a new wait even if no label was
  // marked.
  DeleteTimer.SetEnabled(false);
  if (it == Annotations.end()) return;
  Annotations.erase(it);
  Invalidate();
}

void TRaster::ClearAnnotations() {
  Annotations.clear();
  Invalidate();
}

void TRaster::PlaceAnnotations() {
  for (const auto& k : Annotations)
    k->SetBounds(XToPixel(k->LabelX) + Left(), YToPixel(k->LabelY) + Top(), k->Width(),
                 k->Height());
}

void TRaster::SizeCurves() {
  if (Curves)
    for (const auto& c : *Curves) c->SetSize(Width(), Height());
}

void TRaster::SetBounds(int left, int top, int width, int height) {
  // Only the curves follow a new size here. Grid steps and label places also depend on it and are
  // worked out again by SetRange.
  TPanelControl::SetBounds(left, top, width, height);
  SizeCurves();
}

TRect TRaster::BandRect() const {
  return TRect{std::min(BandAnchor.X, BandPoint.X), std::min(BandAnchor.Y, BandPoint.Y),
               std::max(BandAnchor.X, BandPoint.X), std::max(BandAnchor.Y, BandPoint.Y)};
}

void TRaster::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  // Recorded before the checks, because DblClick gets no position and places its annotation here.
  lastMouse_ = TPoint{x, y};
  if (Locked || NoZoom || b != mbLeft) return;
  Banding = true;
  BandAnchor = BandPoint = TPoint{x, y};
  if (OnBandChanged) OnBandChanged();
}

void TRaster::MouseMove(TShiftState s, int x, int y) {
  lastMouse_ = TPoint{x, y};
  // Locked also stops the readout, while NoZoom stops only the band.
  if (Locked) return;
  UpdateReadout(x, y);
  if (!NoZoom && Banding) {
    BandPoint = TPoint{x, y};
    if (OnBandChanged) OnBandChanged();
  }
}

void TRaster::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (Locked || NoZoom || b != mbLeft || !Banding) return;
  BandPoint = TPoint{x, y};
  // Cleared before the callback, which reads it to decide whether to hide the band.
  Banding = false;
  if (OnBandChanged) OnBandChanged();
  TRect r = BandRect();
  r = TRect{r.Left - Left(), r.Top - Top(), r.Right - Left(), r.Bottom - Top()};
  long double x1 = PixelToX(r.Left), x2 = PixelToX(r.Right);
  long double y1 = PixelToY(r.Top), y2 = PixelToY(r.Bottom);
  // A click without a drag gives a span of 0, which SetRange refuses: the range stays, yet
  // OnChange still fires.
  SetRange(x1, x2, y2, y1);
  if (OnChange) OnChange();
}

void TRaster::DblClick() {
  if (Locked) return;
  AddAnnotationAt(lastMouse_.X, lastMouse_.Y);
}
