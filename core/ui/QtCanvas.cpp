/*
 * Draws shapes, fills and text on a QPainter in logical units, turning the pen, brush and font
 * attributes into Qt objects at the time of drawing. SetMapping stores the origins and extents and
 * also makes them the painter's world transform; pen widths, line ends, outlines and point
 * conversion take their scale from the stored values, so the two must change together. The
 * composition mode stays on the painter between calls: outlines take it from the pen, while fills
 * and text set plain painting for themselves. Pens, device resolution, font ratios and text
 * extents are cached.
 */
#include "core/ui/QtCanvas.h"

#include <QtGui/QFontMetricsF>
#include <QtGui/QLinearGradient>
#include <QtGui/QPaintDevice>
#include <QtGui/QPolygon>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Cp1252.h"

namespace {
QString ToQString(std::string_view s) {
  std::string u = cp1252::ToUtf8(s);
  return QString::fromUtf8(u.data(), (qsizetype)u.size());
}

// Rounds like the device mapping of a GDI context: halves away from zero.
int RoundMap(double v) { return (int)std::lround(v); }

// Cell height (ascent + descent) per em of a family; GDI's positive font heights are cell heights.
double CellPerEm(const QString& family) {
  // Measured once per family at 1000 pixels per em, large enough that rounding hardly affects the
  // ratio.
  static std::map<QString, double> cache;
  auto it = cache.find(family);
  if (it != cache.end()) return it->second;
  QFont f(family);
  f.setPixelSize(1000);
  QFontMetricsF fm(f);
  double r = (fm.ascent() + fm.descent()) / 1000.0;
  // Written as a negated range test so that a NaN also ends up at 1.15.
  if (!(r > 0.5 && r < 3.0)) r = 1.15;
  cache.emplace(family, r);
  return r;
}
}  // namespace

TColor ResolveSystemColor(TColor c) {
  if (c >= 0) return c;
  // Default colours of the classic system colour indexes (the low byte of a system colour).
  static const TColor table[] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
      RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
      RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
      RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
      RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};
  // Only the low byte selects the entry: a negative colour ending in 5 gives white. The table ends
  // at index 30, and higher indexes give black.
  unsigned idx = (unsigned)c & 0xFFu;
  return idx < sizeof(table) / sizeof(table[0]) ? table[idx] : clBlack;
}

QColor QtCanvas::ToQColor(TColor c) {
  // Must come before the channels are split, since the bytes of a system colour hold an index and
  // not red, green and blue.
  c = ResolveSystemColor(c);
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QtCanvas::QtCanvas(QPainter& painter) : painter_(painter) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  ResetMapping();
}

void QtCanvas::SetMapping(TPoint windowOrg, TSize windowExt, TPoint viewportOrg,
                          TSize viewportExt) {
  wOrg_ = windowOrg;
  vOrg_ = viewportOrg;
  // The window extent is a divisor in ScaleX and ScaleY, so a zero becomes 1. A zero viewport
  // extent is kept and gives scale 0, which DeviceToLogical guards against.
  wExt_ = TSize{windowExt.cx ? windowExt.cx : 1, windowExt.cy ? windowExt.cy : 1};
  vExt_ = viewportExt;
  // QTransform applies the last added step first: a point is moved by the window origin, then
  // scaled, then moved to the viewport origin. The extents have to be stored by now because the
  // scale is read from them.
  QTransform t;
  t.translate(vOrg_.X, vOrg_.Y);
  t.scale(ScaleX(), ScaleY());
  t.translate(-wOrg_.X, -wOrg_.Y);
  transform_ = t;
  painter_.setWorldTransform(transform_);
}

void QtCanvas::ResetMapping() { SetMapping({0, 0}, {1, 1}, {0, 0}, {1, 1}); }

void QtCanvas::SetBoardMapping(int pixels, TPoint origin) {
  SetMapping({0, 0}, {254, 254}, origin, {pixels, pixels});
}

TPoint QtCanvas::LogicalToDevice(TPoint p) const {
  // The origin is added after rounding, so moving the viewport shifts all points by the same whole
  // pixels. With 254 units on 20 pixels and an origin of 5, logical 127 gives 10 + 5 = 15.
  return TPoint{RoundMap((p.X - wOrg_.X) * ScaleX()) + vOrg_.X,
                RoundMap((p.Y - wOrg_.Y) * ScaleY()) + vOrg_.Y};
}

TPoint QtCanvas::DeviceToLogical(TPoint p) const {
  double sx = ScaleX(), sy = ScaleY();
  return TPoint{RoundMap((p.X - vOrg_.X) / (sx ? sx : 1)) + wOrg_.X,
                RoundMap((p.Y - vOrg_.Y) / (sy ? sy : 1)) + wOrg_.Y};
}

TRect QtCanvas::ClipRect() const {
  QRectF dev;
  if (painter_.hasClipping()) {
    dev = painter_.clipBoundingRect();  // logical already (clip lives in world coordinates)
    return TRect{(int)std::floor(dev.left()), (int)std::floor(dev.top()),
                 (int)std::ceil(dev.right()), (int)std::ceil(dev.bottom())};
  }
  QPaintDevice* d = painter_.device();
  int w = d ? d->width() : 0, h = d ? d->height() : 0;
  // The corners are sorted afterwards because a negative extent mirrors the axis and swaps them.
  // Without a device both corners are the same and the rectangle is empty.
  TPoint a = DeviceToLogical({0, 0}), b = DeviceToLogical({w, h});
  return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

QPen QtCanvas::CurrentPen() const {
  if (Pen.Style == TPenStyle::psClear) return QPen(Qt::NoPen);
  QPen p(ToQColor(Pen.Color));
  // Widths are logical units; anything thinner than one pixel is drawn one pixel wide.
  double devWidth = Pen.Width * std::min(std::fabs(ScaleX()), std::fabs(ScaleY()));
  // On a board mapping of 20 pixels per 254 units, width 12 comes to 0.94 pixels and turns
  // cosmetic, which ignores the transform; width 13 comes to 1.02 and is left for the transform to
  // scale.
  if (Pen.Width <= 1 || devWidth <= 1.0) {
    p.setWidth(0);
    p.setCosmetic(true);
  } else {
    p.setWidthF(Pen.Width);
  }
  switch (Pen.Style) {
    case TPenStyle::psDash: p.setStyle(Qt::DashLine); break;
    case TPenStyle::psDot: p.setStyle(Qt::DotLine); break;
    case TPenStyle::psDashDot: p.setStyle(Qt::DashDotLine); break;
    case TPenStyle::psDashDotDot: p.setStyle(Qt::DashDotDotLine); break;
    default: p.setStyle(Qt::SolidLine); break;
  }
  p.setCapStyle(Qt::RoundCap);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

QBrush QtCanvas::CurrentBrush() const {
  if (Brush.Style == TBrushStyle::bsClear) return QBrush(Qt::NoBrush);
  return QBrush(ToQColor(Brush.Color));
}

QFont QtCanvas::CurrentFont() const {
  QString family = ToQString(Font.Name.empty() ? std::string_view("Arial") : Font.Name);
  QFont f(family);
  int h = Font.Height;
  double em;
  // A negative height is the em size itself, a positive one the cell height: 23 in a family with
  // ratio 1.15 gives an em of 20. Zero stands for a cell of 16.
  if (h < 0) em = -h;
  else if (h > 0) em = h / CellPerEm(family);
  else em = 16.0 / CellPerEm(family);
  // Sizes are logical units; the point size is chosen so that the device's own DPI gives them.
  int dpiX = 0, dpiY = 0;
  DeviceDpi(dpiX, dpiY);
  double dpi = painter_.device() ? dpiY : 96.0;
  if (dpi <= 0) dpi = 96.0;
  // Qt turns points back into pixels with the device's DPI, so an em of 20 at 96 DPI is set as 15
  // points and comes out as 20 logical units. The lower limit is there because Qt rejects sizes of
  // zero or less.
  f.setPointSizeF(std::max(0.1, em * 72.0 / dpi));
  f.setBold(Font.Style & 1);
  f.setItalic(Font.Style & 2);
  f.setUnderline(Font.Style & 4);
  f.setStrikeOut(Font.Style & 8);
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

void QtCanvas::ApplyPenMode() {
  switch (Pen.Mode) {
    case TPenMode::pmXor:
      painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      break;
    case TPenMode::pmNotXor:
      painter_.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
      break;
    case TPenMode::pmNot: painter_.setCompositionMode(QPainter::RasterOp_NotDestination); break;
    default: painter_.setCompositionMode(QPainter::CompositionMode_SourceOver); break;
  }
}

QPen QtCanvas::MadePen() {
  const double scale = std::min(std::fabs(ScaleX()), std::fabs(ScaleY()));
  // The smaller scale is enough as a key because CurrentPen uses the mapping only through it.
  // penMade_ is needed for the first call, when Pen may happen to equal the default madeFor_.
  if (!penMade_ || !(Pen == madeFor_) || scale != madeScale_) {
    made_ = CurrentPen();
    madeFor_ = Pen;
    madeScale_ = scale;
    penMade_ = true;
  }
  return made_;
}

void QtCanvas::ApplyPen() {
  painter_.setPen(MadePen());
  // The mode belongs to the painter and not to the QPen, so it is set even when the pen comes from
  // the cache.
  ApplyPenMode();
}

void QtCanvas::ApplyBrush() { painter_.setBrush(CurrentBrush()); }

namespace {
// Lines stop one device pixel short of their end point and rectangles leave out their right and
// bottom edge, so shapes drawn edge to edge do not overlap: the convention every caller assumes.
QPointF ShortenedEnd(QPointF a, QPointF b, double sx, double sy) {
  // The length counts in device pixels along the longer axis. A horizontal line of 100 units at
  // scale 0.1 has 10 steps and ends at 90, one pixel short; below one step only the start remains.
  double steps = std::max(std::fabs((b.x() - a.x()) * sx), std::fabs((b.y() - a.y()) * sy));
  if (steps < 1.0) return a;
  return a + (b - a) * ((steps - 1.0) / steps);
}
}  // namespace

void QtCanvas::Line(int x1, int y1, int x2, int y2) {
  ApplyPen();
  QPointF a(x1, y1);
  QPointF e = ShortenedEnd(a, QPointF(x2, y2), std::fabs(ScaleX()), std::fabs(ScaleY()));
  if (e == a) painter_.drawPoint(a);
  else painter_.drawLine(a, e);
}

void QtCanvas::Polyline(const TPoint* pts, int n) {
  if (!pts || n < 2) return;
  ApplyPen();
  std::vector<QPointF> q((size_t)n);
  for (int i = 0; i < n; ++i) q[(size_t)i] = QPointF(pts[i].X, pts[i].Y);
  // Only the last point is pulled back; the inner corners stay where the segments join.
  q[(size_t)n - 1] =
      ShortenedEnd(q[(size_t)n - 2], q[(size_t)n - 1], std::fabs(ScaleX()), std::fabs(ScaleY()));
  painter_.drawPolyline(q.data(), n);
}

void QtCanvas::Polygon(const TPoint* pts, int n) {
  if (!pts || n < 2) return;
  ApplyPen();
  ApplyBrush();
  std::vector<QPointF> q((size_t)n);
  for (int i = 0; i < n; ++i) q[(size_t)i] = QPointF(pts[i].X, pts[i].Y);
  // The outline closes itself, so no end is shortened. Areas the outline encloses an even number
  // of times stay unfilled.
  painter_.drawPolygon(q.data(), n, Qt::OddEvenFill);
}

QRectF QtCanvas::OutlineRect(const TRect& r) const {
  // An outline runs along the inner pixels; the right and bottom edge stay outside.
  double px = 1.0 / std::max(1e-9, std::fabs(ScaleX())),
         py = 1.0 / std::max(1e-9, std::fabs(ScaleY()));
  if (Pen.Style == TPenStyle::psClear) px = py = 0;
  return QRectF(r.Left, r.Top, std::max(0.0, r.Width() - px), std::max(0.0, r.Height() - py));
}

void QtCanvas::Rectangle(const TRect& r) {
  ApplyPen();
  ApplyBrush();
  painter_.drawRect(OutlineRect(r));
}

void QtCanvas::Ellipse(const TRect& r) {
  ApplyPen();
  ApplyBrush();
  painter_.drawEllipse(OutlineRect(r));
}

void QtCanvas::FillRect(const TRect& r) {
  // An earlier outline may have left a raster operation on the painter.
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.fillRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush.Color));
}

void QtCanvas::GradientFill(const TRect& r, TColor c1, TColor c2, bool horizontal) {
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  QLinearGradient g(QPointF(r.Left, r.Top),
                    horizontal ? QPointF(r.Right, r.Top) : QPointF(r.Left, r.Bottom));
  g.setColorAt(0, ToQColor(c1));
  g.setColorAt(1, ToQColor(c2));
  painter_.fillRect(QRectF(r.Left, r.Top, r.Width(), r.Height()), QBrush(g));
}

double QtCanvas::CellPixels() const {
  const int h = Font.Height;
  // The reverse of CurrentFont's conversion: here a positive height is already the cell, and an em
  // is multiplied up to it.
  double cell = h > 0   ? h
                : h < 0 ? -h * CellPerEm(ToQString(Font.Name.empty() ? "Arial" : Font.Name))
                        : 16.0;
  // Whatever the painter's own transform adds to the mapping counts too.
  return cell * std::sqrt(std::fabs(painter_.combinedTransform().determinant()));
}

bool QtCanvas::DrawsText() const {
  // With a solid brush TextOut carries on at any size and draws the characters along with the
  // background.
  return Brush.Style == TBrushStyle::bsSolid || CellPixels() >= 1.0;
}

void QtCanvas::DeviceDpi(int& x, int& y) const {
  QPaintDevice* d = painter_.device();
  // With no device at the start the pointers match and the resolution stays 0, which CurrentFont
  // replaces with 96.
  if (d != dpiDevice_) {
    dpiDevice_ = d;
    dpiX_ = d ? d->logicalDpiX() : 0;
    dpiY_ = d ? d->logicalDpiY() : 0;
  }
  x = dpiX_;
  y = dpiY_;
}

void QtCanvas::TextOut(int x, int y, std::string_view text) {
  if (!DrawsText()) return;
  QFont f = CurrentFont();
  painter_.setFont(f);
  QFontMetricsF fm(f, painter_.device());
  QString s = ToQString(text);
  // Restoring brings back the transform, pen and mode; the font was set before saving and stays on
  // the painter.
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Moving before turning makes (x, y), the top left of the text cell, the pivot. An escapement of
  // 900 turns by 90 degrees.
  painter_.translate(x, y);
  // Escapement turns counter-clockwise on the screen, where y grows downwards.
  if (Font.Escapement) painter_.rotate(-Font.Escapement / 10.0);
  if (Brush.Style == TBrushStyle::bsSolid)
    painter_.fillRect(QRectF(0, 0, fm.horizontalAdvance(s), fm.ascent() + fm.descent()),
                      ToQColor(Brush.Color));
  painter_.setPen(QPen(ToQColor(Font.Color)));
  // Qt places text by its baseline, so the ascent moves the cell's top to y.
  painter_.drawText(QPointF(0, fm.ascent()), s);
  painter_.restore();
}

TSize QtCanvas::TextExtent(std::string_view text) {
  // One paint of a big board measures the same pin names thousands of times: the extent of a
  // text in a font on a device of a resolution is kept (what the font is made of, see
  // CurrentFont).
  QPaintDevice* d = painter_.device();
  int dpi[2] = {0, 0};
  DeviceDpi(dpi[0], dpi[1]);
  const int32_t height = Font.Height;
  // Just the four bits CurrentFont reads. Colour and escapement are left out of the key, as the
  // extent is that of the unturned text.
  const uint8_t style = Font.Style & 0x0F;
  std::string key;
  key.reserve(Font.Name.size() + text.size() + 16);
  // The zero byte ends the name; fixed-size fields follow and the text comes last, so different
  // inputs do not run together into one key.
  key.append(Font.Name).push_back('\0');
  key.append(reinterpret_cast<const char*>(dpi), sizeof dpi);
  key.append(reinterpret_cast<const char*>(&height), sizeof height);
  key.push_back((char)style);
  key.append(text);
  // One cache per thread, so no lock is needed.
  thread_local std::unordered_map<std::string, TSize> extents;
  if (auto it = extents.find(key); it != extents.end()) return it->second;
  QFontMetricsF fm(CurrentFont(), d);
  TSize r{RoundMap(fm.horizontalAdvance(ToQString(text))), RoundMap(fm.ascent() + fm.descent())};
  // The whole cache is dropped at 4096 entries to bound its memory; the result is already in r.
  if (extents.size() >= 4096) extents.clear();
  extents.emplace(std::move(key), r);
  return r;
}
