/*
 * Draws the horizontal and vertical scales of a chart, on screen and in print, and chooses the
 * spacing of their labels. SetRange stores the range and calls ComputeStep, which tries steps
 * until the distance between two labels, measured with XToPixel or YToPixel, suits the present
 * size of the scale. Paint and PrintTo both walk the multiples of the resulting Step, so a change
 * of size or time mode takes effect on the spacing only after ComputeStep has run again. Mouse
 * events are handed on to the handlers in Mouse.
 */
#include "panel/recorders/Schreiber_Axes.h"

#include <cmath>

#include "core/Geometry.h"
#include "panel/recorders/ChartMath.h"

namespace {

TFont AxisFont(int height, TColor color) {
  TFont f;
  f.Name = "ARIAL";
  f.Height = height;
  f.Color = color;
  return f;
}

// The first multiple of `step` not below `low`.
double FirstMultiple(double low, double step) {
  // Rounding gives the nearest multiple, which may lie below `low`, hence the correction: for low
  // 12 and step 5 it finds 10 and moves on to 15.
  double v = (double)RoundHalfEven((long double)low / step) * step;
  if (v < low) v += step;
  return v;
}

}  // namespace

// ============================================================================ TXScale

TXScale::TXScale() { SetCursor(crSizeWE); }

void TXScale::SetRange(double xLow, double xHigh) {
  XLow = xLow;
  XHigh = xHigh;
  ComputeStep();
}

// XLow falls on pixel -1 and XHigh on Width() - 2. Positions too far out for a pixel coordinate
// give kXSentinel instead of an overflowing conversion.
int TXScale::XToPixel(double x) const {
  long double v = ((long double)x - XLow) * (Width() - 1) / ((long double)XHigh - XLow);
  if (OutOfPixelRange(v)) return kXSentinel;
  return (int)RoundHalfEven(v) - 1;
}

void TXScale::ComputeStep() {
  double s = 1;
  const double range = std::fabs(XHigh - XLow);
  // Width of a step in pixels. The subtraction is done in long long because the sentinel could
  // overflow an int.
  auto px = [&](double st) { return (long long)XToPixel(XLow + st) - XToPixel(XLow); };
  // Moves the step by powers of ten until it is 50 to 500 pixels wide, giving up after 21 turns.
  auto passes = [&] {
    for (int i = 0; i < 21; ++i) {
      if (px(s) < 50) s *= 10;
      if (px(s) > 500) s /= 10;
      long long p = px(s);
      if (p >= 50 && p <= 500) break;
    }
  };
  if (TimeMode == tmNone) {
    if (range > s) {
      do s *= 10;
      while (range >= s);
    } else {
      do s /= 10;
      while (!(range > s));
    }
    passes();
    // Refines the power of ten to 1, 2 or 5 times a decade. With 301 pixels for 0 to 10, a step of
    // 10 is 300 pixels wide; that is over 200, so it becomes 2, which is 60 pixels.
    if (px(s) > 200) s /= 5;
    if (px(s) > 80) s /= 2;
  } else if (range > 1) {
    if (px(s) > 500) s /= 10;
    if (px(s) > 250) s /= 5;
    if (px(s) > 100) s /= 2;
    // Takes the ladder entries in order until one is at least 50 pixels wide; from then on the
    // condition is false and the rest is skipped.
    for (int i = 0; i < 24; ++i)
      if (px(s) < 50) s = kTimeLadder[i];
    if (px(s) < 50) s = 172800000;
  } else {
    do s /= 10;
    while (!(range > s));
    passes();
    if (px(s) > 250) s /= 5;
    if (px(s) > 100) s /= 2;
  }
  Step = s;
}

std::string TXScale::Label(double v) const {
  switch (TimeMode) {
    case tmNone: return ChartNumber(v, 2);
    case tmZeit:
      // Both ends must lie within a minute of zero for plain numbers: 0 to 59 is labelled in
      // numbers, 0 to 60 in durations throughout.
      if (XLow > -60 && XLow < 60 && XHigh > -60 && XHigh < 60) return ChartNumber(v, 2);
      return FormatDuration(v);
    case tmUhrzeit: return SecondsToTimeText(true, StartZeit, v);
  }
  return {};
}

void TXScale::Paint(TCanvas& canvas) {
  canvas.Font = AxisFont(12, TextColor);
  canvas.Pen = TPen{TextColor, 1};
  canvas.Brush.Style = TBrushStyle::bsClear;
  // Written this way round so that a NaN step is refused too.
  if (!(Step > 0)) return;
  for (double v = FirstMultiple(XLow, Step); v <= XHigh; v += Step) {
    int x = XToPixel(v);
    canvas.Line(x, 0, x, 2);
    std::string text = Label(v);
    int w = canvas.TextWidth(text);
    if (x - w / 2 >= 0) canvas.TextOut(x - w / 2, 2, text);
    if (TimeMode == tmUhrzeit && v > 0) {
      std::string date = SecondsToDateText(StartZeit, v);
      int dw = canvas.TextWidth(date);
      if (x - dw / 2 >= 0) canvas.TextOut(x - dw / 2, 12, date);
    }
    if (v + Step == v) break;  // a step too small for the value cannot advance
  }
}

TColor TXScale::ParentColor() const { return Parent() ? Parent()->Color() : Color(); }

// Repeats Paint at scale `f` with the origin at left and top. The scale spans the full W * f here,
// without the one-pixel shift of XToPixel. `mono` prints in black and suppresses the background.
void TXScale::PrintTo(TCanvas& canvas, int left, bool background, bool mono, int top,
                      double f) const {
  const double W = Width(), H = Height();
  const int ox = (int)RoundHalfEven(left * f), oy = (int)RoundHalfEven(top * f);
  auto X = [&](double v) {
    return PrintCoord(((long double)v - XLow) * W * f / ((long double)XHigh - XLow));
  };
  auto R = [&](double v) { return (int)RoundHalfEven(v * f); };
  canvas.Font = AxisFont(R(11), mono ? clBlack : TextColor);
  if (background && !mono) {
    canvas.Pen = TPen{ParentColor(), 1, TPenStyle::psClear};
    canvas.Brush = TBrush{ParentColor()};
    canvas.FillRect(TRect{ox + X(XLow), oy, ox + X(XHigh), oy + R(H)});
  }
  canvas.Pen = TPen{mono ? clBlack : TextColor, 1};
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (!(Step > 0)) return;
  const double limit = f * W;
  for (double v = FirstMultiple(XLow, Step); v <= XHigh; v += Step) {
    int x = X(v);
    canvas.Line(ox + x, oy, ox + x, oy + R(2));
    std::string text = Label(v);
    int w = canvas.TextWidth(text);
    // A label that would stick out on either side is left out whole; its tick is still drawn.
    if (x - w / 2 >= 0 && x - w / 2 + w <= limit) canvas.TextOut(ox + x - w / 2, oy + R(2), text);
    if (TimeMode == tmUhrzeit) {
      std::string date = SecondsToDateText(StartZeit, v);
      int dw = canvas.TextWidth(date);
      if (x - dw / 2 >= 0 && x - dw / 2 + dw <= limit)
        canvas.TextOut(ox + x - dw / 2, oy + R(15), date);
    }
    if (v + Step == v) break;
  }
}

void TXScale::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (Mouse.Down) Mouse.Down(b, s, x, y);
}
void TXScale::MouseMove(TShiftState s, int x, int y) {
  if (Mouse.Move) Mouse.Move(s, x, y);
}
void TXScale::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (Mouse.Up) Mouse.Up(b, s, x, y);
}

// ============================================================================ TYScale

TYScale::TYScale() {
  SetCursor(crSizeNS);
  SetBounds(0, 0, 30, Height());
}

void TYScale::SetRange(double yLow, double yHigh) {
  YLow = yLow;
  YHigh = yHigh;
  ComputeStep();
}

// Pixels count downwards, so YHigh is at 5 and YLow at H - 20: with a height of 225, the middle of
// the range is at 105.
int TYScale::YToPixel(double y) const {
  const int H = Height();
  long double v = H - 25 - ((long double)y - YLow) * (H - 25) / ((long double)YHigh - YLow) + 5;
  if (OutOfPixelRange(v)) return kYSentinel;
  return (int)RoundHalfEven(v);
}

void TYScale::ComputeStep() {
  double s = 1;
  const double range = std::fabs(YHigh - YLow);
  auto d = [&](double st) { return std::llabs((long long)YToPixel(YLow + st) - YToPixel(YLow)); };
  if (range > 1) {
    do s *= 10;
    while (range >= s);
  } else {
    do s /= 10;
    while (!(range > s));
  }
  long long dd = d(s);
  // A step of exactly 20 or 200 pixels is neither changed nor accepted, so the turn limit is what
  // ends the loop then.
  for (int i = 0; i < 21; ++i) {
    if (dd < 20) s *= 10;
    if (dd > 200) s /= 10;
    dd = d(s);
    if (!(dd <= 20 || dd >= 200)) break;
  }
  // With a height of 175 and a range of 0 to 10, a step of 10 is 150 pixels; it is divided by 5
  // and ends as 2, 30 pixels apart.
  if (dd > 100) s /= 5;
  dd = d(s);
  if (dd > 40) s /= 2;
  Step = s;
}

void TYScale::Paint(TCanvas& canvas) {
  const int W = Width(), H = Height();
  canvas.Pen = TPen{Color(), 1};
  canvas.Brush = TBrush{Color()};
  canvas.Rectangle(TRect{0, 0, W, H});
  canvas.Font = AxisFont(12, TextColor);
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (!(Step > 0)) return;
  for (double v = FirstMultiple(YLow, Step); v <= YHigh; v += Step) {
    // Near zero the label shows 0, and the loop goes on from an exact 0.
    if ((YHigh - YLow) / 100000 > std::fabs(v)) v = 0;
    std::string text = ChartNumber(v, 4);
    int y = YToPixel(v);
    // The text starts 10 pixels above its value, so labels close to the top are dropped, among
    // them one exactly at YHigh, which is at 5.
    if (y > 8) canvas.TextOut(W - canvas.TextWidth(text) - 1, y - 10, text);
    if (v + Step == v) break;
  }
}

void TYScale::PrintTo(TCanvas& canvas, int left, bool background, bool mono, int top,
                      double f) const {
  const double W = Width(), H = Height();
  const int ox = (int)RoundHalfEven(left * f), oy = (int)RoundHalfEven(top * f);
  // Omits the 5 pixels YToPixel adds, so YHigh is at 0 and YLow at (H - 25) * f; the text offset
  // below is smaller than in Paint for that reason.
  auto Y = [&](double v) {
    return PrintCoord((H - 25) * f -
                      ((long double)v - YLow) * (H - 25) * f / ((long double)YHigh - YLow));
  };
  if (background && !mono) {
    canvas.Pen = TPen{PrintBackColor, 1, TPenStyle::psClear};
    canvas.Brush = TBrush{PrintBackColor};
    canvas.FillRect(TRect{ox, oy + Y(YHigh), ox + (int)(W * f), oy + (int)RoundHalfEven(H * f)});
  }
  canvas.Font = AxisFont((int)RoundHalfEven(10 * f), mono ? clBlack : TextColor);
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (!(Step > 0)) return;
  for (double v = FirstMultiple(YLow, Step); v <= YHigh; v += Step) {
    std::string text = ChartNumber(v, 4);
    int y = Y(v);
    if (y > 8)
      canvas.TextOut(ox + (int)(W * f) - canvas.TextWidth(text) - (int)RoundHalfEven(f),
                     oy + y - (int)RoundHalfEven(4 * f), text);
    if (v + Step == v) break;
  }
}

// The handler gets the coordinates as received, in pixels and not in axis values.
void TYScale::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (Mouse.Down) Mouse.Down(b, s, x, y);
}
void TYScale::MouseMove(TShiftState s, int x, int y) {
  if (Mouse.Move) Mouse.Move(s, x, y);
}
void TYScale::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (Mouse.Up) Mouse.Up(b, s, x, y);
}
