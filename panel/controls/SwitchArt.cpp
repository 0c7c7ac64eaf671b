/*
 * Paints switch pictures from filled shapes and keeps each finished bitmap in a cache.
 * SwitchPicture splits a number into colour, type and state; Draw then makes a bitmap of the size
 * for that type, picks a palette and calls one painter. The painters scale nearly everything from
 * the bitmap's width and height, so one painter serves several types of different size. They also
 * read the file-wide kSamples, which Draw has to set before it calls them.
 */
#include "panel/controls/SwitchArt.h"

#include <cmath>
#include <map>

namespace {

constexpr TColor kPanel = RGB(212, 208, 200);
// Background of the pictures drawn with their top-left colour left out.
constexpr TColor kKey = RGB(255, 0, 255);
// Edge smoothing: the keyed pictures are drawn without it, so no edge pixel mixes with the key.
int kSamples = 4;

struct Palette {
  TColor Main, Light, Dark, Lit;
};

// The index is the hundreds digit of the colour base counted from 12100, so 12300 gives 123 - 121
// = 2, yellow. Index 0, black/white, takes the default branch.
Palette PaletteOf(int colour) {
  switch (colour) {
    case 1: return {RGB(20, 150, 40), RGB(110, 220, 120), RGB(5, 70, 15), RGB(120, 255, 120)};
    case 2: return {RGB(225, 190, 0), RGB(255, 240, 120), RGB(130, 105, 0), RGB(255, 255, 150)};
    case 3: return {RGB(200, 20, 20), RGB(255, 120, 110), RGB(100, 5, 5), RGB(255, 110, 90)};
    case 4: return {RGB(20, 70, 200), RGB(110, 160, 255), RGB(5, 25, 100), RGB(140, 200, 255)};
    default: return {RGB(45, 45, 45), RGB(140, 140, 140), RGB(10, 10, 10), RGB(250, 250, 235)};
  }
}

using P = std::vector<TPointF>;

void Disc(TBitmap& b, double cx, double cy, double r, TColor c) {
  FillEllipse(b, cx, cy, r, r, c, kSamples);
}

// A disc shaded from a light top-left to a darker bottom-right.
void ShadedDisc(TBitmap& b, double cx, double cy, double r, TColor light, TColor dark) {
  const int rings = 6;
  for (int i = 0; i < rings; ++i) {
    double t = (double)i / rings;
    // Each ring shrinks by up to 0.85 r but shifts by only 0.25 r on each axis, so it stays inside
    // the one before. The last ring, t = 5/6, has a radius of about 0.29 r and lies about 0.21 r
    // up and to the left.
    double rr = r * (1 - t * 0.85);
    double off = r * 0.25 * t;
    Disc(b, cx - off, cy - off, rr, MixColor(dark, light, t));
  }
}

// A thick segment from (x0, y0) to (x1, y1).
void Bar(TBitmap& b, double x0, double y0, double x1, double y1, double w, TColor c) {
  double dx = x1 - x0, dy = y1 - y0, l = std::sqrt(dx * dx + dy * dy);
  // A segment without length has no direction, and the next line would divide by zero.
  if (l <= 0) return;
  // (nx, ny) is the normal of the segment, half the width long. From (0, 0) to (10, 0) with w = 4
  // it is (0, 2), so the corners are (0, 2), (10, 2), (10, -2) and (0, -2), in order round the
  // outline.
  double nx = -dy / l * w / 2, ny = dx / l * w / 2;
  FillPolygon(b, P{{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}},
              c, kSamples);
}

void Hexagon(TBitmap& b, double cx, double cy, double r, TColor c) {
  P pts;
  for (int i = 0; i < 6; ++i) {
    // Starting at 30 degrees puts a corner at the top and one at the bottom, with upright sides
    // left and right.
    double a = M_PI / 6 + i * M_PI / 3;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  FillPolygon(b, pts, c, kSamples);
}

// Flip switch: a nut with a lever up (on) or down (off) ending in a coloured ball.
void FlipSwitch(TBitmap& b, bool on, const Palette& p, bool plate) {
  double w = b.Width(), h = b.Height(), cx = w / 2, cy = h / 2;
  double s = std::min(w, h);
  if (plate) FillRoundRect(b, 1, 1, w - 1, h - 1, s * 0.12, RGB(150, 150, 150), kSamples);
  if (plate) FillRoundRect(b, 2, 2, w - 2, h - 2, s * 0.1, RGB(200, 200, 200), kSamples);
  Hexagon(b, cx, cy, s * 0.34, RGB(90, 90, 90));
  ShadedDisc(b, cx, cy, s * 0.27, RGB(235, 235, 235), RGB(120, 120, 120));
  // y grows downwards, so 0.1 h is near the top edge.
  double tipY = on ? h * 0.1 : h * 0.9;
  Bar(b, cx, cy, cx, tipY, s * 0.2, RGB(70, 70, 70));
  Bar(b, cx - s * 0.02, cy, cx - s * 0.02, tipY, s * 0.08, RGB(200, 200, 200));
  // The ball's centre is drawn back from the tip towards the nut so that the ball is not cut off.
  // At 27 x 40 and on, the tip is at y = 4, the centre at 6.16 and the radius 3.78, which leaves
  // the ball's top at 2.38.
  ShadedDisc(b, cx, tipY + (on ? s * 0.08 : -s * 0.08), s * 0.14, p.Light, p.Dark);
}

// Square push switch: a bezel with a coloured cap, sunk in while on.
void SquareButton(TBitmap& b, bool on, const Palette& p) {
  double w = b.Width(), h = b.Height();
  FillRectF(b, 0, 0, w, h, RGB(60, 60, 60), kSamples);
  FillRectF(b, 1, 1, w - 1, h - 1, RGB(150, 150, 150), kSamples);
  double in = on ? 3.5 : 2.5;
  // While off, this dark square reaches two pixels further right and down than the light one
  // painted next, which leaves a shadow: at 20 x 20 it spans 2.5 to 18.5, the light one 2.5 to
  // 16.5. While on, both span 3.5 to 16.5 and no shadow shows.
  FillRectF(b, in, in, w - in + (on ? 0 : 1), h - in + (on ? 0 : 1), on ? p.Dark : RGB(40, 40, 40),
            kSamples);
  FillRectF(b, in, in, w - in - (on ? 0 : 1), h - in - (on ? 0 : 1), on ? p.Lit : p.Light,
            kSamples);
  FillRectF(b, in + 1.5, in + 1.5, w - in - 1.5, h - in - 1.5, on ? p.Light : p.Main, kSamples);
}

// Rocker: a frame with a tilted rocker; its upper half is pressed while on.
void Rocker(TBitmap& b, bool on, const Palette& p, int style) {
  double w = b.Width(), h = b.Height();
  double r = std::min(w, h) * 0.08;
  FillRoundRect(b, 0, 0, w, h, r * 1.5, RGB(70, 70, 70), kSamples);
  FillRoundRect(b, w * 0.04, h * 0.03, w * 0.96, h * 0.97, r, RGB(30, 30, 30), kSamples);
  double l = w * 0.12, rr = w * 0.88, t = h * 0.08, bb = h * 0.92, mid = h / 2;
  // The "O" is hollowed out by a smaller ellipse in the colour of the lower half, which is the
  // light side while on and the dark side while off.
  TColor body = style == 0 ? RGB(60, 60, 60) : p.Main;
  TColor lightSide = style == 0 ? RGB(120, 120, 120) : p.Light;
  TColor darkSide = style == 0 ? RGB(25, 25, 25) : p.Dark;
  FillRoundRect(b, l, t, rr, bb, r, body, kSamples);
  // The raised half catches the light, the pressed half lies in shadow.
  if (on) {
    FillRoundRect(b, l, t, rr, mid, r, darkSide, kSamples);
    FillRoundRect(b, l + 2, mid, rr - 2, bb - 2, r, lightSide, kSamples);
    FillRectF(b, l, mid - 1, rr, mid + 1, MixColor(darkSide, clBlack, 0.4), kSamples);
  } else {
    FillRoundRect(b, l + 2, t + 2, rr - 2, mid, r, lightSide, kSamples);
    FillRoundRect(b, l, mid, rr, bb, r, darkSide, kSamples);
    FillRectF(b, l, mid - 1, rr, mid + 1, MixColor(darkSide, clBlack, 0.4), kSamples);
  }
  double cx = w / 2;
  TColor mark = style == 0 ? RGB(235, 235, 235) : MixColor(p.Light, clWhite, 0.6);
  switch (style) {
    case 0:  // "I" above, "O" below
      Bar(b, cx, h * 0.2, cx, h * 0.36, w * 0.07, mark);
      FillEllipse(b, cx, h * 0.72, w * 0.1, h * 0.07, mark, kSamples);
      FillEllipse(b, cx, h * 0.72, w * 0.055, h * 0.04, on ? lightSide : darkSide, kSamples);
      break;
    case 1:  // one mark on the upper half
      Bar(b, cx, h * 0.2, cx, h * 0.36, w * 0.05, mark);
      break;
    default: {  // a lens lit while on
      double ly = h * 0.25;
      FillRoundRect(b, w * 0.3, ly - h * 0.06, w * 0.7, ly + h * 0.06, w * 0.05, RGB(20, 20, 20),
                    kSamples);
      TColor lens = on ? p.Lit : MixColor(p.Dark, RGB(40, 40, 40), 0.5);
      FillRoundRect(b, w * 0.32, ly - h * 0.05, w * 0.68, ly + h * 0.05, w * 0.04, lens, kSamples);
      // The highlight is blended over the lens, so it has to come after it.
      if (on)
        FillRoundRect(b, w * 0.36, ly - h * 0.035, w * 0.5, ly - h * 0.01, 1, clWhite, kSamples,
                      0.6);
      if (style == 3) Bar(b, cx, h * 0.66, cx, h * 0.8, w * 0.06, mark);
    }
  }
}

// Rotary switch: a ribbed knob whose pointer stands left (off) or right (on) of the top.
void Rotary(TBitmap& b, bool on, const Palette& p, bool bar) {
  double w = b.Width(), h = b.Height(), cx = w / 2, cy = h / 2, s = std::min(w, h);
  FillRectF(b, 0, 0, w, h, kPanel, 1);
  for (int i = 0; i < 2; ++i) {
    // With y pointing down, -135 degrees is up-left and -45 is up-right. These two fixed marks
    // start at 0.38 s, just outside the knob's radius of 0.36 s, so the knob painted later does
    // not cover them.
    double a = (i == 0 ? -135 : -45) * M_PI / 180;
    Bar(b, cx + std::cos(a) * s * 0.38, cy + std::sin(a) * s * 0.38, cx + std::cos(a) * s * 0.48,
        cy + std::sin(a) * s * 0.48, s * 0.05, RGB(40, 40, 40));
  }
  double a = (on ? -45 : -135) * M_PI / 180;
  if (bar) {
    Disc(b, cx, cy, s * 0.36, RGB(70, 70, 70));
    ShadedDisc(b, cx, cy, s * 0.33, RGB(200, 200, 200), RGB(110, 110, 110));
    // The grip runs through the centre and a little further on the pointer's side. The dark, wider
    // bar goes first and stays visible as a rim round the coloured one.
    Bar(b, cx - std::cos(a) * s * 0.3, cy - std::sin(a) * s * 0.3, cx + std::cos(a) * s * 0.33,
        cy + std::sin(a) * s * 0.33, s * 0.2, p.Dark);
    Bar(b, cx - std::cos(a) * s * 0.28, cy - std::sin(a) * s * 0.28, cx + std::cos(a) * s * 0.31,
        cy + std::sin(a) * s * 0.31, s * 0.13, p.Main);
  } else {
    Disc(b, cx, cy, s * 0.36, p.Dark);
    ShadedDisc(b, cx, cy, s * 0.32, p.Light, p.Main);
  }
  Bar(b, cx, cy, cx + std::cos(a) * s * 0.3, cy + std::sin(a) * s * 0.3, s * 0.06, clWhite);
}

// Round push button: a ring bezel with a domed cap, sunk in and brighter while on.
void RoundButton(TBitmap& b, bool on, const Palette& p) {
  double w = b.Width(), h = b.Height(), cx = w / 2, cy = h / 2, s = std::min(w, h);
  ShadedDisc(b, cx, cy, s * 0.48, RGB(230, 230, 230), RGB(90, 90, 90));
  Disc(b, cx, cy, s * 0.38, RGB(40, 40, 40));
  // The pressed cap is slightly smaller and sits a pixel further down and right than the raised
  // one, which makes it look sunk in.
  if (on) ShadedDisc(b, cx + 0.5, cy + 0.5, s * 0.33, p.Lit, p.Main);
  else ShadedDisc(b, cx - 0.5, cy - 0.5, s * 0.35, p.Light, p.Dark);
}

TBitmap Draw(int colour, int type, bool on) {
  TSize size = SwitchPictureSize(type, on);
  if (size.cx <= 0) return {};
  // These types do not fill their whole rectangle, so what is left keeps the key colour and can be
  // left out when drawing.
  bool keyed = type == 0 || type == 4 || type == 10;
  // Set on every call, because the value left by the previous picture may belong to the other
  // kind.
  kSamples = keyed ? 1 : 4;
  TBitmap b(size.cx, size.cy, keyed ? kKey : kPanel);
  Palette p = PaletteOf(colour);
  switch (type) {
    case 0: FlipSwitch(b, on, p, false); break;
    case 1: SquareButton(b, on, p); break;
    case 2: Rocker(b, on, p, 1); break;
    case 3: Rotary(b, on, p, false); break;
    case 4: FlipSwitch(b, on, p, false); break;
    case 5: Rocker(b, on, p, 0); break;
    case 6: Rocker(b, on, p, 1); break;
    case 7: Rocker(b, on, p, 2); break;
    case 8: Rocker(b, on, p, 3); break;
    case 9: Rotary(b, on, p, true); break;
    case 10: RoundButton(b, on, p); break;
  }
  // The top-left pixel names the colour to leave out, so it is forced to the key whatever the
  // painter put there.
  if (keyed) b.SetPixel(0, 0, PixelOf(kKey));
  b.Touch();
  return b;
}

}  // namespace

TSize SwitchPictureSize(int type, bool on) {
  static const TSize sizes[11] = {{20, 20},   {20, 20},   {25, 34},  {40, 40}, {27, 40}, {100, 144},
                                  {102, 143}, {102, 143}, {65, 104}, {50, 50}, {33, 33}};
  if (type < 0 || type > 10) return {};
  // The lit picture of type 8 is one pixel wider than the table's 65, so callers must ask for the
  // size with the state.
  if (type == 8 && on) return {66, 104};
  return sizes[type];
}

TBitmap SwitchPicture(int number) {
  static std::map<int, TBitmap> cache;
  // Integer division strips the type and state: 12307 gives base 12300 and rest 7, hence type 3
  // and, 7 being odd, on. The largest rest with a picture is 21, type 10 on.
  int base = number / 100 * 100;
  if (base < 12100 || base > 12500) return {};
  int rest = number - base;
  int type = rest / 2;
  if (type > 10) return {};
  // Only numbers that passed the range checks get here, so the cache holds at most 5 x 11 x 2 =
  // 110 pictures.
  auto it = cache.find(number);
  if (it == cache.end())
    it = cache.emplace(number, Draw(base / 100 - 121, type, rest % 2 == 1)).first;
  return it->second;
}
