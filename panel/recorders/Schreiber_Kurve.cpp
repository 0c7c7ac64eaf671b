/*
 * Maps a curve's points to pixels and draws them on screen in full, as the newest segments only,
 * or scaled for print. Screen drawing goes through XToPixel and YToPixel, while PrintTo has its
 * own scaled mapping. All of them rely on the size and range having been set beforehand.
 */
#include "panel/recorders/Schreiber_Kurve.h"

#include <cmath>

#include "core/Geometry.h"
#include "panel/framework/FP_Element.h"
#include "panel/recorders/ChartMath.h"

int TKurve::XToPixel(double x) const {
  // XLow lands on pixel -1 and XHigh on Width - 2; with Width 101 and range 0..10, x = 5 gives 50
  // - 1 = 49.
  long double v = ((long double)x - XLow) * (Width - 1) / ((long double)XHigh - XLow);
  if (OutOfPixelRange(v)) return kXSentinel;
  return (int)RoundHalfEven(v) - 1;
}

int TKurve::YToPixel(double y) const {
  // Pixels count downwards, so YLow maps to Height - 1 and YHigh to 0.
  long double v = Height - 1 - ((long double)y - YLow) * (Height - 1) / ((long double)YHigh - YLow);
  if (OutOfPixelRange(v)) return kYSentinel;
  return (int)RoundHalfEven(v);
}

void TKurve::Paint(TCanvas& canvas) const {
  if (Points.size() <= 1) return;
  // A copy: the owner may append while the curve is drawn.
  std::vector<const ChartPoint*> pts = Points;
  canvas.Pen = TPen{Color, PenWidth};
  std::vector<TPoint> px;
  px.reserve(pts.size());
  for (const ChartPoint* p : pts) px.push_back(TPoint{XToPixel(p->X), YToPixel(p->Y)});
  canvas.Polyline(px.data(), (int)px.size());
}

void TKurve::DrawLast(TCanvas& canvas, int n) const {
  size_t count = Points.size();
  // N segments need N + 1 points: with 10 points and n = 3, indices 6 to 9 are drawn. Negative n
  // is refused before the cast would make it huge.
  if (n < 0 || count < (size_t)n + 1) return;
  canvas.Pen = TPen{Color, PenWidth};
  std::vector<TPoint> px;
  px.reserve((size_t)n + 1);
  for (size_t i = count - (size_t)n - 1; i < count; ++i)
    px.push_back(TPoint{XToPixel(Points[i]->X), YToPixel(Points[i]->Y)});
  canvas.Polyline(px.data(), (int)px.size());
}

void TKurve::PrintTo(TCanvas& canvas, int left, bool mono, int top, double f) const {
  if (Points.size() < 2) return;
  const double W = Width, H = Height;
  auto X = [&](double v) {
    return PrintCoord(((long double)v - XLow) * W * f / ((long double)XHigh - XLow));
  };
  auto Y = [&](double v) {
    return PrintCoord(H * f - ((long double)v - YLow) * H * f / ((long double)YHigh - YLow));
  };
  const int ox = (int)RoundHalfEven(left * f), oy = (int)RoundHalfEven(top * f);
  TCanvasExtras* extras = CanvasExtras(canvas);
  if (extras)
    extras->SetClipRect(
        TRect{ox, oy, (int)RoundHalfEven((left + W) * f), (int)RoundHalfEven((top + H) * f)});
  canvas.Pen = TPen{mono ? clBlack : Color, (int)RoundHalfEven((PenWidth + 1) * f)};
  // Segments are drawn singly so that an unmappable point drops only the segments touching it.
  for (size_t i = 1; i < Points.size(); ++i) {
    int x1 = X(Points[i - 1]->X), y1 = Y(Points[i - 1]->Y), x2 = X(Points[i]->X),
        y2 = Y(Points[i]->Y);
    if (x1 == kPrintSentinel || y1 == kPrintSentinel || x2 == kPrintSentinel ||
        y2 == kPrintSentinel)
      continue;
    canvas.Line(ox + x1, oy + y1, ox + x2, oy + y2);
  }
  canvas.Pen.Width = 1;
  if (extras) extras->ResetClip();
}
