#pragma once
// TCanvas on a QPainter: the board, the library browser, printouts and image exports draw
// through it. Drawing happens in logical units under a window-to-viewport mapping like the one
// of a GDI device context (window origin and extent, viewport origin and extent), so block
// symbols keep their board-unit numbers at every zoom.
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <QtGui/QTransform>

#include "core/Canvas.h"

class QtCanvas : public TCanvas {
public:
  // The painter must stay valid while the canvas is used; the canvas changes its pen, brush,
  // font and transform.
  explicit QtCanvas(QPainter& painter);

  // Device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg, per axis.
  void SetMapping(TPoint windowOrg, TSize windowExt, TPoint viewportOrg, TSize viewportExt);
  // One logical unit per device pixel, origins at 0.
  void ResetMapping();
  // The board's view mapping: 254 board units onto `pixels` pixels, board origin at `origin`.
  void SetBoardMapping(int pixels, TPoint origin = TPoint{0, 0});

  QPainter& Painter() { return painter_; }

  void Line(int x1, int y1, int x2, int y2) override;
  void Polyline(const TPoint* pts, int n) override;
  void Polygon(const TPoint* pts, int n) override;
  void Rectangle(const TRect& r) override;
  void Ellipse(const TRect& r) override;
  void FillRect(const TRect& r) override;
  void GradientFill(const TRect& r, TColor c1, TColor c2, bool horizontal) override;
  void TextOut(int x, int y, std::string_view text) override;
  TSize TextExtent(std::string_view text) override;
  // Text less than a pixel high is not drawn: a big board seen whole holds thousands of such
  // pin names. A solid background is still filled.
  bool DrawsText() const override;
  using TCanvas::LogicalToDevice;
  TPoint LogicalToDevice(TPoint p) const override;
  TRect ClipRect() const override;

  // Device pixels back to logical units (rounded).
  TPoint DeviceToLogical(TPoint p) const;

  // The Qt equivalents of the current attributes (public for the views that mix in own Qt code).
  static QColor ToQColor(TColor c);
  QPen CurrentPen() const;
  QBrush CurrentBrush() const;
  QFont CurrentFont() const;
  // The height of the current font's text cell in device pixels.
  double CellPixels() const;

private:
  QRectF OutlineRect(const TRect& r) const;
  void ApplyPen();
  void ApplyBrush();
  void ApplyPenMode();
  double ScaleX() const { return (double)vExt_.cx / wExt_.cx; }
  double ScaleY() const { return (double)vExt_.cy / wExt_.cy; }

  // The device's resolution, asked for once per device (a widget asks its screen).
  void DeviceDpi(int& x, int& y) const;
  // The pen made for the current one at the current scale: a board's paint sets the same few
  // pens for its lines by the ten thousand.
  QPen MadePen();

  QPainter& painter_;
  mutable const QPaintDevice* dpiDevice_ = nullptr;
  mutable int dpiX_ = 0, dpiY_ = 0;
  bool penMade_ = false;
  TPen madeFor_;
  double madeScale_ = 0;
  QPen made_;
  TPoint wOrg_{0, 0}, vOrg_{0, 0};
  TSize wExt_{1, 1}, vExt_{1, 1};
  QTransform transform_;
};

// A system colour (negative TColor) as an RGB value; ordinary colours pass unchanged.
TColor ResolveSystemColor(TColor c);
