#pragma once
// One data series of the recorder chart and the point records it draws.
//
// A curve holds references to points its owner allocates and frees; the same record may sit in
// the owner's channel list and in the curve at once. The curve has the plot area's size (the
// chart keeps them equal) and maps with its own range, which the chart sets.
#include <string>
#include <vector>

#include "core/Canvas.h"

// 16 bytes: x (time in seconds for the y(t) recorder), then y.
struct ChartPoint {
  double X = 0;
  double Y = 0;
};
static_assert(sizeof(ChartPoint) == 16);

class TKurve {
public:
  double XLow = -1.2, XHigh = 11.2, YHigh = 11.2, YLow = -1.5;
  std::string Name = "Kurve";
  std::string Note;
  TColor Color = 0x0000FF;  // red
  int PenWidth = 0;
  std::vector<const ChartPoint*> Points;

  int Width = 0, Height = 0;  // the plot area's size
  void SetSize(int w, int h) { Width = w, Height = h; }

  void SetRange(double xLow, double xHigh, double yLow, double yHigh) {
    XLow = xLow, XHigh = xHigh, YLow = yLow, YHigh = yHigh;
  }
  int XToPixel(double x) const;
  int YToPixel(double y) const;

  // A polyline through every point in list order; nothing with at most one point.
  void Paint(TCanvas& canvas) const;
  // Only the newest N segments; nothing with fewer than N + 1 points.
  void DrawLast(TCanvas& canvas, int n) const;
  // The print variant: (left, top) in chart pixels, f device pixels per chart pixel.
  void PrintTo(TCanvas& canvas, int left, bool mono, int top, double f) const;
};
