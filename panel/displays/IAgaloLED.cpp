/*
 * Composes the lit and unlit faces of a lamp in several shapes, with gap, two bevelled borders and
 * free rotation. Setters that affect size or outline recompute the box and polygons; face settings
 * just drop the cached bitmaps. Both faces are composed together when one is first asked for,
 * normally from Paint. The control's size normally follows from lamp size, frame margin and angle,
 * and SetBounds reverses that calculation at right angles. The glow is not part of the cached
 * faces: ApplyGlow adds it to a bitmap the caller supplies.
 */
#include "panel/displays/IAgaloLED.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int Nearest(double x) { return (int)RoundHalfEven((long double)x); }

// Shifts the three channels by the same amount and stops at the ends: with 64, a channel of 200
// becomes 255 and not 264.
TBitmap ShiftedCopy(const TBitmap& src, int delta) {
  TBitmap out(src.Width(), src.Height());
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      TColor c = src.ColorAt(x, y);
      auto ch = [delta](int v) { return std::clamp(v + delta, 0, 255); };
      out.SetPixel(x, y, PixelOf(RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)))));
    }
  return out;
}

std::vector<TPointF> ToF(const std::vector<TPoint>& pts) {
  std::vector<TPointF> out;
  out.reserve(pts.size());
  for (const TPoint& p : pts) out.push_back({(double)p.X, (double)p.Y});
  return out;
}

// The pseudo-random grain: a fixed-seed generator, so a face composed twice looks the same.
struct Grain {
  uint32_t s = 0x2545F491u;
  int Next(int range) {
    // The low bits of such a generator repeat after short periods, so the result is taken from the
    // bits above the lowest eight. The state advances even when the range is empty.
    s = s * 1664525u + 1013904223u;
    return range > 0 ? (int)((s >> 8) % (uint32_t)range) : 0;
  }
};

}  // namespace

TColor LightenColor32(TColor c) {
  return RGB(std::min(255, GetRValue(c) + 32), std::min(255, GetGValue(c) + 32),
             std::min(255, GetBValue(c) + 32));
}
TColor DarkenColor32(TColor c) {
  return RGB(std::max(0, GetRValue(c) - 32), std::max(0, GetGValue(c) - 32),
             std::max(0, GetBValue(c) - 32));
}

// The 24 x 14 is provisional: FitBounds replaces it with the box computed from the lamp's own
// settings.
TIAgaloLED::TIAgaloLED() {
  StoreBounds(Left(), Top(), 24, 14);
  FitBounds();
  FacesChanged();
}

// Width of the frame on one side. A border counts only while its style is not none: gap 1 and
// inner depth 2 without an outer border give 3.
int TIAgaloLED::FrameMargin() const {
  int m = gap_;
  if (innerStyle_ != iablsNone) m += innerDepth_;
  if (outerStyle_ != iablsNone) m += outerDepth_;
  return m;
}

// The angle is kept in tenths of a degree, so 900 is a quarter turn.
double TIAgaloLED::Theta() const { return angle_ * kPi / 1800.0; }

// True near multiples of 90 degrees. The tolerance absorbs rounding in sine and cosine but is
// finer than one step of the angle, whose sine is about 0.0017.
bool TIAgaloLED::RightAngle() const {
  double t = Theta();
  return std::fabs(std::cos(t)) < 1e-4 || std::fabs(std::sin(t)) < 1e-4;
}

// Pass true when the setting changes the size or the outline, so the polygons are rebuilt as well;
// colours and textures need just new faces.
void TIAgaloLED::Changed(bool fit) {
  if (fit) FitBounds();
  FacesChanged();
  Invalidate();
}

void TIAgaloLED::SetLedClass(TIALedClass v) {
  if (v == ledClass_) return;
  ledClass_ = v;
  Changed(true);
}
void TIAgaloLED::SetInnerBorderStyle(TIABorderLedStyle v) {
  if (v == innerStyle_) return;
  innerStyle_ = v;
  Changed(true);
}
void TIAgaloLED::SetOuterBorderStyle(TIABorderLedStyle v) {
  if (v == outerStyle_) return;
  outerStyle_ = v;
  Changed(true);
}
// Brings the angle into -1799..1800 before comparing, so 2700 is stored as -900 and a full extra
// turn counts as no change.
void TIAgaloLED::SetAngle(int v) {
  while (v > 1800) v -= 3600;
  while (v < -1799) v += 3600;
  if (v == angle_) return;
  angle_ = v;
  Changed(true);
}
// A negative value is ignored, not raised to zero; the depth and size setters below behave the
// same way.
void TIAgaloLED::SetGap(int v) {
  if (v < 0 || v == gap_) return;
  gap_ = v;
  Changed(true);
}
void TIAgaloLED::SetInnerBorderDepth(int v) {
  if (v < 0 || v == innerDepth_) return;
  innerDepth_ = v;
  Changed(true);
}
void TIAgaloLED::SetOuterBorderDepth(int v) {
  if (v < 0 || v == outerDepth_) return;
  outerDepth_ = v;
  Changed(true);
}
void TIAgaloLED::SetLedWidth(int v) {
  if (v < 0 || v == ledWidth_) return;
  ledWidth_ = v;
  Changed(true);
}
void TIAgaloLED::SetLedHeight(int v) {
  if (v < 0 || v == ledHeight_) return;
  ledHeight_ = v;
  Changed(true);
}
void TIAgaloLED::SetBorderColor(TColor v) {
  if (v == borderColor_) return;
  borderColor_ = v;
  Changed(false);
}
void TIAgaloLED::SetGapColor(TColor v) {
  if (v == gapColor_) return;
  gapColor_ = v;
  Changed(false);
}
void TIAgaloLED::SetLedPlasticColor(TColor v) {
  if (v == plasticColor_) return;
  plasticColor_ = v;
  Changed(false);
}
void TIAgaloLED::SetLedPlasticSubsMode(TIAglSubstanceMode v) {
  if (v == plasticMode_) return;
  plasticMode_ = v;
  Changed(false);
}
void TIAgaloLED::SetBorderSubsMode(TIAglSubstanceMode v) {
  if (v == borderMode_) return;
  borderMode_ = v;
  Changed(false);
}
void TIAgaloLED::SetLedOn(bool v) {
  if (v == ledOn_) return;
  ledOn_ = v;
  Changed(false);
}
void TIAgaloLED::SetLedPlasticDepth(int v) {
  if (v < 1 || v > 10 || v == plasticDepth_) return;
  plasticDepth_ = v;
  Changed(false);
}
void TIAgaloLED::SetGaloON(bool v) {
  if (v == galoOn_) return;
  // Set only on the change from on to off, when glow may still be visible around the lamp. The
  // next Paint clears it.
  glowErasePending_ = galoOn_ && !v;
  galoOn_ = v;
  Invalidate();
}
// Glow settings repaint without FacesChanged, because the cached faces do not contain the glow.
void TIAgaloLED::SetGaloSize(int v) {
  if (v < 0 || v > 49 || v == galoSize_) return;
  galoSize_ = v;
  Invalidate();
}
void TIAgaloLED::SetGaloIntensity(int v) {
  if (v < 1 || v > 10 || v == galoIntensity_) return;
  galoIntensity_ = v;
  Invalidate();
}

// The lighter and darker copies for the bevels are made once here. An empty bitmap clears all
// three, and painting goes back to the plain colours.
void TIAgaloLED::SetBorderSubstance(const TBitmap& bmp) {
  if (bmp.Empty()) {
    borderSubstance_.Clear();
    lightBorderSubstance_.Clear();
    darkBorderSubstance_.Clear();
  } else {
    borderSubstance_ = bmp;
    lightBorderSubstance_ = ShiftedCopy(bmp, 64);
    darkBorderSubstance_ = ShiftedCopy(bmp, -64);
  }
  Changed(false);
}

void TIAgaloLED::SetLedPlasticSubstance(const TBitmap& bmp) {
  if (bmp.Empty()) plasticSubstance_.Clear();
  else plasticSubstance_ = bmp;
  Changed(false);
}

// What a new size means depends on the angle. At right angles it is converted into a lamp size; at
// other angles the box follows from the lamp, so the position is taken and a different size is
// not.
void TIAgaloLED::SetBounds(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == Width() && height == Height()) {
    StoreBounds(left, top, width, height);
    return;
  }
  // While FitBounds stores its computed box, the size must not be converted back into lamp
  // dimensions.
  if (building_) {
    StoreBounds(left, top, width, height);
    return;
  }
  if (RightAngle()) {
    StoreBounds(left, top, width, height);
    int m = FrameMargin();
    // Upright or upside down, width belongs to width. With a margin of 3, a 30 x 20 box gives a
    // lamp of 24 x 14; after a quarter turn the same box gives width 14 and height 24.
    if (std::fabs(std::fabs(std::cos(Theta())) - 1.0) < 1e-4) {
      ledWidth_ = std::max(0, width - 2 * m);
      ledHeight_ = std::max(0, height - 2 * m);
    } else {
      ledWidth_ = std::max(0, height - 2 * m);
      ledHeight_ = std::max(0, width - 2 * m);
    }
    // A box too small for the frame is enlarged here: width 4 with margin 3 leaves a lamp width of
    // 0 and a box width of 6.
    FitBounds();
    FacesChanged();
    Invalidate();
  } else if (width == boxWidth_ && height == boxHeight_) {
    StoreBounds(left, top, width, height);
  } else {
    // Refused: the box of the rotated frame stays.
    StoreBounds(left, top, boxWidth_, boxHeight_);
  }
}

// Computes the bounding box of the rotated frame. A 30 x 20 frame at 45 degrees needs 0.7071 * 50
// = 35.36, so 35 pixels each way. The box has to be stored before BuildGeometry, which centres the
// polygons on Width and Height.
void TIAgaloLED::FitBounds() {
  double t = Theta();
  int m = FrameMargin();
  double fw = 2.0 * m + ledWidth_, fh = 2.0 * m + ledHeight_;
  boxWidth_ = Nearest(std::fabs(std::cos(t) * fw) + std::fabs(std::sin(t) * fh));
  boxHeight_ = Nearest(std::fabs(std::sin(t) * fw) + std::fabs(std::cos(t) * fh));
  building_ = true;
  StoreBounds(Left(), Top(), boxWidth_, boxHeight_);
  building_ = false;
  BuildGeometry();
}

// Builds the face unrotated, with the frame's top left corner as origin. Offset depends on the
// order of these points, so the two methods have to change together.
TIAxyPoly TIAgaloLED::MakeFacePoly() const {
  double m = FrameMargin();
  double W = ledWidth_, H = ledHeight_;
  int Wi = ledWidth_, Hi = ledHeight_;
  TIAxyPoly p;
  switch (ledClass_) {
    case ialcRect: p = {{m, m}, {m + W, m}, {m + W, m + H}, {m, m + H}}; break;
    case ialcRound: {
      // The number of points grows with the larger side: 24 x 14 gives 48 points, 7.5 degrees
      // apart, clockwise from the top. The 1 prevents a division by zero for an empty lamp.
      int n = std::max({Wi, Hi, 1});
      for (int i = 0; i < 2 * n; ++i) {
        double a = i * kPi / n;
        p.push_back({m + W / 2 + std::sin(a) * W / 2, m + H / 2 - std::cos(a) * H / 2});
      }
      break;
    }
    case ialcRomb:
      p = {{m + Wi / 2, m}, {m + W, m + Hi / 2}, {m + Wi / 2, m + H}, {m, m + Hi / 2}};
      break;
    case ialcHalfCircle: {
      int n = std::max({Wi, Hi, 1});
      for (int i = 0; i < 2 * n; ++i) {
        // Dividing by 2n - 1 makes the last point land exactly at the bottom. The two corners
        // added afterwards coincide with the arc's ends, but Offset moves them to the left as
        // well, which closes the frame along the straight side.
        double a = i * kPi / (2 * n - 1);
        p.push_back({m + std::sin(a) * W, m + H / 2 - std::cos(a) * H / 2});
      }
      p.push_back({m, m + H});
      p.push_back({m, m});
      break;
    }
    case ialcTriangle: p = {{m + Wi / 2, m}, {m + W, m + H}, {m, m + H}}; break;
    case ialcTrapezium:
      p = {{m + Wi / 4, m}, {m + 3 * Wi / 4, m}, {m + W, m + H}, {m, m + H}};
      break;
  }
  return p;
}

// Moves the points outwards by d and keeps their number and order, so that point i of one ring
// faces point i of the next.
TIAxyPoly TIAgaloLED::Offset(const TIAxyPoly& poly, double d) const {
  TIAxyPoly out = poly;
  int di = (int)d;
  auto move = [&](size_t i, double dx, double dy) {
    if (i < out.size()) {
      out[i].X += dx;
      out[i].Y += dy;
    }
  };
  switch (ledClass_) {
    case ialcRect: move(0, -d, -d), move(1, d, -d), move(2, d, d), move(3, -d, d); break;
    case ialcRound: {
      size_t n = out.size() / 2;
      for (size_t i = 0; i < out.size(); ++i) {
        double a = i * kPi / (double)n;
        move(i, std::sin(a) * d, -std::cos(a) * d);
      }
      break;
    }
    case ialcHalfCircle: {
      size_t arc = out.size() - 2;
      for (size_t i = 0; i < arc; ++i) {
        double a = i * kPi / (double)(arc - 1);
        move(i, std::sin(a) * d, -std::cos(a) * d);
      }
      move(arc, -d, d);
      move(arc + 1, -d, -d);
      break;
    }
    case ialcRomb: move(0, 0, -d), move(1, d, 0), move(2, 0, d), move(3, -d, 0); break;
    case ialcTriangle: move(0, 0, -d), move(1, d, d), move(2, -d, d); break;
    case ialcTrapezium:
      // The upper corners move sideways by half the distance in whole pixels: 1 for a depth of 3.
      move(0, -(di / 2), -d), move(1, di / 2, -d), move(2, d, d), move(3, -d, d);
      break;
  }
  return out;
}

// Turns counterclockwise on screen, as y points down, and brings the frame's centre to the
// control's centre. For a 30 x 20 frame at 900, the corner (0, 0) goes to (0, 30) and (30, 0) goes
// to (0, 0).
void TIAgaloLED::RotatePolygon(TIAxyPoly& poly) const {
  double t = Theta(), c = std::cos(t), s = std::sin(t);
  int m = FrameMargin();
  double fw = 2.0 * m + ledWidth_, fh = 2.0 * m + ledHeight_;
  double cx = Width() / 2.0 - (c * fw / 2 + s * fh / 2);
  double cy = Height() / 2.0 - (-s * fw / 2 + c * fh / 2);
  for (TPointF& p : poly) {
    double x = p.X, y = p.Y;
    p.X = cx + c * x + s * y;
    p.Y = cy - s * x + c * y;
  }
}

TIAglPoly TIAgaloLED::RoundPolygon(const TIAxyPoly& poly) {
  TIAglPoly out;
  out.reserve(poly.size());
  for (const TPointF& p : poly) out.push_back({Nearest(p.X), Nearest(p.Y)});
  return out;
}

// The rings grow outwards from the face, and a border without a style repeats the ring inside it,
// so the point counts stay equal. Rotation comes last because Offset works along the unrotated
// axes.
void TIAgaloLED::BuildGeometry() {
  facePoly_ = MakeFacePoly();
  gapPoly_ = Offset(facePoly_, gap_);
  innerPoly_ = innerStyle_ == iablsNone ? gapPoly_ : Offset(gapPoly_, innerDepth_);
  outerPoly_ = outerStyle_ == iablsNone ? innerPoly_ : Offset(innerPoly_, outerDepth_);
  for (TIAxyPoly* p : {&facePoly_, &gapPoly_, &innerPoly_, &outerPoly_}) RotatePolygon(*p);
  facePoints_ = RoundPolygon(facePoly_);
  gapPoints_ = RoundPolygon(gapPoly_);
  innerPoints_ = RoundPolygon(innerPoly_);
  outerPoints_ = RoundPolygon(outerPoly_);
  // The view takes the new outline as the control's shape.
  Notify(TControlChange::Bounds);
}

// Returns the edge's direction in tenths of a degree with y pointing up. A sunken border adds half
// a turn, which swaps light and dark in IsShadowAngle. Two equal points give no direction of their
// own and return the base value.
int TIAgaloLED::EdgeDirection(TPoint a, TPoint b, TIABorderLedStyle style) {
  int d = style == iablsDown ? 1800 : 0;
  int dx = b.X - a.X, dy = a.Y - b.Y;
  if (dx == 0 && dy == 0) return d;
  if (dx == 0) return d + (dy > 0 ? 900 : -900);
  double s = std::abs(dx) + std::abs(dy);
  return d + Nearest(std::atan2(dy / s, dx / s) * 1800.0 / kPi);
}

// Dark covers roughly 135 to 315 degrees. Going clockwise round a raised frame, the top edge (0)
// and the left edge (900) are light, while the right (-900) and the bottom (1800) are dark, as if
// lit from the top left.
bool TIAgaloLED::IsShadowAngle(int d) {
  double phi = d * kPi / 1800.0;
  double limit = 1.0 / std::sqrt(2.0);
  if (std::sin(phi) > 0) return std::cos(phi) <= -limit;
  return std::cos(phi) <= limit;
}

void TIAgaloLED::FacesChanged() {
  if (!facesStale_) {
    // What was composed for the old settings goes now, not when the lamp is next shown.
    onImage_.Clear();
    offImage_.Clear();
  }
  facesStale_ = true;
  // Counts the changes, while composeCount_ counts how often the faces were really composed;
  // several changes before one paint cost a single composition.
  ++renderCount_;
}

void TIAgaloLED::EnsureFaces() const {
  // The faces are a cache of the settings: composing them changes nothing a caller can see.
  if (facesStale_) const_cast<TIAgaloLED*>(this)->RenderImages();
}

// The reference points to the cached bitmap itself, which the next face change empties.
const TBitmap& TIAgaloLED::OnImage() const {
  EnsureFaces();
  return onImage_;
}

const TBitmap& TIAgaloLED::OffImage() const {
  EnsureFaces();
  return offImage_;
}

void TIAgaloLED::RenderImages() {
  // RenderImage overwrites ledOn_ with the state it draws, so the lamp's real state is put back
  // afterwards.
  bool keep = ledOn_;
  RenderImage(offImage_, false);
  RenderImage(onImage_, true);
  ledOn_ = keep;
  facesStale_ = false;
  ++composeCount_;
}

// The mask holds one byte per pixel, row by row, in the size of img. Stretching relates the
// texture to the whole image, not to the masked part: column 39 of 40 reads column 9 of a texture
// 10 wide. The texture must not be empty, since tiling divides by its size.
void TIAgaloLED::PaintTexture(TBitmap& img, const std::vector<uint8_t>& mask, const TBitmap& tex,
                              TIAglSubstanceMode mode) const {
  int bw = img.Width(), bh = img.Height();
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      if (!mask[(size_t)y * (size_t)bw + (size_t)x]) continue;
      int tx, ty;
      if (mode == iasmStretch) {
        tx = std::min(tex.Width() - 1, x * tex.Width() / std::max(1, bw));
        ty = std::min(tex.Height() - 1, y * tex.Height() / std::max(1, bh));
      } else {
        tx = x % tex.Width();
        ty = y % tex.Height();
      }
      img.SetPixel(x, y, tex.Pixel(tx, ty));
    }
}

// Splits the ring into one quadrilateral per edge and sorts these into a light and a dark mask by
// the edge's direction. dirEdges needs at least as many points as the shorter of the two rings.
void TIAgaloLED::PaintBevel(TBitmap& img, const TIAglPoly& inner, const TIAglPoly& outer,
                            const TIAglPoly& dirEdges, TIABorderLedStyle style) const {
  int bw = img.Width(), bh = img.Height();
  std::vector<uint8_t> light((size_t)bw * (size_t)bh, 0), dark = light;
  size_t n = std::min(inner.size(), outer.size());
  for (size_t i = 0; i < n; ++i) {
    size_t j = (i + 1) % n;
    std::vector<TPointF> quad = ToF({inner[i], outer[i], outer[j], inner[j]});
    std::vector<uint8_t> m = PolygonMask(bw, bh, quad, 1);
    bool isDark = IsShadowAngle(EdgeDirection(dirEdges[i], dirEdges[j], style));
    std::vector<uint8_t>& into = isDark ? dark : light;
    for (size_t k = 0; k < m.size(); ++k)
      if (m[k]) into[k] = 1;
  }
  bool textured = borderSubstance_.Height() > 0 && lightBorderSubstance_.Height() > 0 &&
                  darkBorderSubstance_.Height() > 0;
  if (textured) {
    PaintTexture(img, light, lightBorderSubstance_, borderMode_);
    PaintTexture(img, dark, darkBorderSubstance_, borderMode_);
    return;
  }
  uint32_t lc = PixelOf(LightenColor32(borderColor_)), dc = PixelOf(DarkenColor32(borderColor_));
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      size_t k = (size_t)y * (size_t)bw + (size_t)x;
      // Dark is written after light, so it wins where neighbouring edges overlap at a corner.
      if (light[k]) img.SetPixel(x, y, lc);
      if (dark[k]) img.SetPixel(x, y, dc);
    }
}

void TIAgaloLED::RenderImage(TBitmap& img, bool on) {
  ledOn_ = on;
  int bw = Width(), bh = Height();
  img.SetSize(bw, bh, clBlack);
  if (bw <= 0 || bh <= 0) return;
  // Makes up for a border texture that was set without its lighter and darker copies.
  if (borderSubstance_.Height() > 0 &&
      (lightBorderSubstance_.Height() == 0 || darkBorderSubstance_.Height() == 0)) {
    lightBorderSubstance_ = ShiftedCopy(borderSubstance_, 64);
    darkBorderSubstance_ = ShiftedCopy(borderSubstance_, -64);
  }
  if (BackgroundBitmap && !BackgroundBitmap->Empty())
    for (int y = 0; y < std::min(bh, BackgroundBitmap->Height()); ++y)
      for (int x = 0; x < std::min(bw, BackgroundBitmap->Width()); ++x)
        img.SetPixel(x, y, BackgroundBitmap->Pixel(x, y));
  int k = on ? 2 : 1;
  int m = FrameMargin();
  // The face: brightest in the middle, falling off with the sum of the distances from the
  // centre, with a fine grain.
  bool textured = plasticSubstance_.Height() > 0;
  double A = bw / 2.0 - m, B = bh / 2.0 - m;
  // A greater plastic depth makes den smaller and the falloff steeper. For a 24 x 14 face, A is 12
  // and B is 7: depth 4 gives den 16.2 and a corner value near 149, while depth 10 gives den 12
  // and about 112.
  double v = plasticDepth_ / 20.0 * std::min(A, B);
  double den = A + B - 2 * v;
  double F = textured ? 127 : 90;
  // Started afresh for each image and used once per pixel, so the lit and unlit faces carry the
  // same grain.
  Grain grain;
  int cr = GetRValue(plasticColor_), cg = GetGValue(plasticColor_), cb = GetBValue(plasticColor_);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      double dist = std::fabs(x - bw / 2.0) + std::fabs(y - bh / 2.0);
      int b = 0;
      if (den != 0) {
        double val = 255 - dist * F / den;
        if (std::isfinite(val)) b = Nearest(val);
      }
      // The grain ranges from +15 down to 16 - 3 * depth: +4 at depth 4, -14 at depth 10, so
      // deeper plastic looks rougher and slightly darker.
      b += 15 - grain.Next(3 * plasticDepth_);
      b = std::clamp(b, 0, 255);
      int r, g, bl;
      if (textured) {
        int tx, ty;
        if (plasticMode_ == iasmStretch) {
          tx = std::min(plasticSubstance_.Width() - 1, x * plasticSubstance_.Width() / bw);
          ty = std::min(plasticSubstance_.Height() - 1, y * plasticSubstance_.Height() / bh);
        } else {
          tx = x % plasticSubstance_.Width();
          ty = y % plasticSubstance_.Height();
        }
        TColor t = plasticSubstance_.ColorAt(tx, ty);
        r = GetRValue(t), g = GetGValue(t), bl = GetBValue(t);
      } else {
        r = cr, g = cg, bl = cb;
      }
      // The unlit face has half the strength. A channel of 200 at brightness 165 becomes 129 when
      // lit and 64 when not.
      r = ((r * k) / 2) * b / 255;
      g = ((g * k) / 2) * b / 255;
      bl = ((bl * k) / 2) * b / 255;
      img.SetPixel(x, y, PixelOf(RGB(r, g, bl)));
    }
  // The gap ring.
  if (gap_ != 0) {
    std::vector<uint8_t> ring((size_t)bw * (size_t)bh, 0);
    size_t n = facePoints_.size();
    for (size_t i = 0; i < n; ++i) {
      size_t j = (i + 1) % n;
      std::vector<uint8_t> q = PolygonMask(
          bw, bh, ToF({facePoints_[i], gapPoints_[i], gapPoints_[j], facePoints_[j]}), 1);
      for (size_t p = 0; p < q.size(); ++p)
        if (q[p]) ring[p] = 1;
    }
    if (borderSubstance_.Height() > 0) {
      PaintTexture(img, ring, borderSubstance_, borderMode_);
    } else {
      uint32_t gc = PixelOf(gapColor_);
      for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
          if (ring[(size_t)y * (size_t)bw + (size_t)x]) img.SetPixel(x, y, gc);
    }
  }
  // The inner border is painted after the outer one and wins where their masks share pixels.
  if (outerStyle_ != iablsNone)
    PaintBevel(img, innerPoints_, outerPoints_, outerPoints_, outerStyle_);
  if (innerStyle_ != iablsNone)
    PaintBevel(img, gapPoints_, innerPoints_, innerPoints_, innerStyle_);
  img.Touch();
}

// Composes the faces if they are stale. A canvas without the extras gets no bitmap, but the focus
// mark, a small red triangle at the top left, is still drawn when the parent has the focus.
void TIAgaloLED::Paint(TCanvas& canvas) {
  glowErasePending_ = false;
  if (TCanvasExtras* x = CanvasExtras(canvas)) x->DrawBitmap(0, 0, ledOn_ ? OnImage() : OffImage());
  if (Parent() && Parent()->Focused()) {
    canvas.Pen = TPen{clRed, 0};
    canvas.Brush = TBrush{clRed, TBrushStyle::bsSolid};
    TPoint pts[3] = {{3, 0}, {5, 5}, {0, 3}};
    canvas.Polygon(pts, 3);
  }
}

// Adds the plastic colour to what is already in the bitmap, strongest in the middle and fading to
// nothing at the ellipse that touches its sides. The bitmap's size sets the reach; galoSize_ is
// just tested for being above zero. At intensity 5 the centre value is 128, which adds 100 to a
// channel when the colour's own is 200.
void TIAgaloLED::ApplyGlow(TBitmap& area) const {
  if (!ledOn_ || !galoOn_ || galoSize_ <= 0 || area.Empty()) return;
  int w = area.Width(), h = area.Height();
  int cr = GetRValue(plasticColor_), cg = GetGValue(plasticColor_), cb = GetBValue(plasticColor_);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double dx = 2.0 * x / w - 1, dy = 2.0 * y / h - 1;
      double val = (255 - std::sqrt(dx * dx + dy * dy) * 255) * galoIntensity_ / 10.0;
      // In the corners, beyond the ellipse, the value is negative; the clamp keeps the glow from
      // darkening the background there.
      int o = std::isfinite(val) ? std::clamp(Nearest(val), 0, 255) : 0;
      TColor t = area.ColorAt(x, y);
      int r = std::min(255, GetRValue(t) + o * cr / 255);
      int g = std::min(255, GetGValue(t) + o * cg / 255);
      int b = std::min(255, GetBValue(t) + o * cb / 255);
      area.SetPixel(x, y, PixelOf(RGB(r, g, b)));
    }
  area.Touch();
}
