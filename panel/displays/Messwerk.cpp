/*
 * Draws an analogue pointer meter as an arc, a flat scale, an upright scale or a corner quadrant.
 * One angle drives it: ScalePoint turns the angle into a point on the scale and TipPoint into the
 * pointer's end, both starting from PivotPoint. InertiaStep moves CurrentAngle towards TargetAngle
 * and hands the tip to DrawPointer, which only records it and invalidates the old and new areas;
 * Paint then draws face, scale, texts and pointer. Paint reuses the text positions stored by
 * LayoutTexts, so that must run after a size change.
 */
#include "panel/displays/Messwerk.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/GrundBT.h"

namespace {
constexpr long double kPi = 3.14159265358979323846264338327950288L;
int Nearest(long double x) { return (int)RoundHalfEven(x); }
int Trunc(long double x) { return (int)x; }
// For the straight scales: the angle as a fraction of a quarter turn away from pi, so pi gives 0
// and 5/4 pi gives 0.5.
long double F(long double a) { return (a - kPi) / (kPi / 2); }
long double C(long double a) { return a - kPi / 4; }
}  // namespace

tmesswerk::tmesswerk() {
  for (TMeterText* t : {&UnitText, &MinText, &MaxText, &CaptionText}) {
    t->Font.Name = "Arial";
    t->Font.Style = 1;
  }
}

// The pivot may lie outside the control, which flattens the arc: in the default layout a height of
// 100 puts it at y = 150. The corner layouts keep it inside, a tenth of the width from the side.
TPoint tmesswerk::PivotPoint() const {
  int w = Width(), h = Height();
  switch (Layout) {
    case 2: return TPoint{-(w / 2), h / 2};
    case 3: return TPoint{w + w / 2, h / 2};
    case 4: return TPoint{Nearest(w / 10.0L), Nearest(h - 1.25L * h / 10)};
    case 5: return TPoint{Nearest(w - w / 10.0L), Nearest(h - 1.25L * h / 10)};
    case 6: return TPoint{Nearest(w / 10.0L), Nearest(1.25L * h / 10)};
    case 7: return TPoint{Nearest(w - w / 10.0L), Nearest(1.25L * h / 10)};
    default: return TPoint{w / 2, h + h / 2};
  }
}

// Point at distance `d` from the pivot for angle `a`. In the default layout pi points straight up
// and larger angles lean left. In layouts 1 to 3 the angle moves the point along a straight line
// and `d` only shifts that line, three pixels for each unit.
TPoint tmesswerk::ScalePoint(long double d, long double a) const {
  TPoint p = PivotPoint();
  int w = Width(), h = Height();
  long double e = 3 * d, g = 0.6L * d;
  switch (Layout) {
    case 1:
      return TPoint{p.X - Nearest(0.8L * w * F(a)), p.Y - Nearest(e) + Nearest(20.0L * h / 8)};
    case 2:
      return TPoint{Nearest(e) + p.X - Nearest(20.0L * w / 8), p.Y - Nearest(0.8L * h * F(a))};
    case 3:
      return TPoint{p.X + Nearest(20.0L * w / 8) - Nearest(e), p.Y - Nearest(0.8L * h * F(a))};
    case 4: return TPoint{p.X + Trunc(g * std::sin(C(a))), p.Y + Trunc(g * std::cos(C(a)))};
    case 5: return TPoint{p.X - Trunc(g * std::sin(C(a))), p.Y + Trunc(g * std::cos(C(a)))};
    case 6: return TPoint{p.X + Trunc(g * std::sin(C(a))), p.Y - Trunc(g * std::cos(C(a)))};
    case 7: return TPoint{p.X - Trunc(g * std::sin(C(a))), p.Y - Trunc(g * std::cos(C(a)))};
    default: return TPoint{p.X + Trunc(std::sin(a) * d), p.Y + Trunc(std::cos(a) * d)};
  }
}

// In the default layout the pointer is about 1.18 times the height long. With a height of 112 the
// pivot is at y = 168, so an upright pointer of about 132 pixels ends near y = 36.
TPoint tmesswerk::TipPoint(long double a) const {
  TPoint p = PivotPoint();
  int w = Width(), h = Height();
  int q = Nearest(0.8L * h);
  switch (Layout) {
    case 1: return TPoint{p.X - Nearest(0.8L * w * F(a)), Nearest(h / 3.0L)};
    case 2: return TPoint{Nearest(2.0L * w / 3), Nearest(0.8L * h * F(a)) + p.Y};
    case 3: return TPoint{Nearest(w - 2.0L * w / 3), Nearest(0.8L * h * F(a)) + p.Y};
    case 4: return TPoint{p.X - Trunc(std::cos(C(a)) * q), p.Y - Trunc(std::sin(C(a)) * q)};
    case 5: return TPoint{p.X + Trunc(std::cos(C(a)) * q), p.Y - Trunc(std::sin(C(a)) * q)};
    case 6: return TPoint{p.X + Trunc(std::sin(C(a)) * q), p.Y - Trunc(std::cos(C(a)) * q)};
    case 7: return TPoint{p.X - Trunc(std::sin(C(a)) * q), p.Y - Trunc(std::cos(C(a)) * q)};
    default: {
      long double l = h + h / 5.6L;
      return TPoint{p.X + Trunc(std::sin(a) * l), p.Y + Trunc(std::cos(a) * l)};
    }
  }
}

long double tmesswerk::TickAngle(int j) const {
  int n = ScaleDivisions;
  if (n <= 0) return kLow;
  if (ScaleMode != 1 && ScaleMode != 2) return kLow - (kPi / 2) * j / n;
  // Runs from 0 at the first tick to 1 at the last. Nine divisions give log10 of 1, 2, 3 up to 10,
  // so tick 1 stands at 0.301 of the sweep.
  long double l = std::log10(9.0L * j / n + 1);
  // In layouts 2 to 5 ScalePoint and TipPoint run in opposite directions: in layout 2 a larger
  // angle moves a tick up but the tip down. Logarithmic spacing is uneven, so here the ticks must
  // start from the other end to match the pointer.
  bool mirrored = Layout >= 2 && Layout <= 5;
  bool fromLow = (ScaleMode == 1) != mirrored;
  return fromLow ? kLow - l * kPi / 2 : kHigh + l * kPi / 2;
}

// Replays the count from tick 0, because `k` restarts at each major tick. With MajorStart 3 and
// MajorStep 5, ticks 2, 7 and 12 are major. DrawScale applies the same rule in its own loop;
// change both together.
bool tmesswerk::IsMajorTick(int j) const {
  if (MajorStart <= 0) return false;
  int k = 0;
  bool major = false;
  for (int i = 0; i <= j; ++i) {
    ++k;
    major = i + 1 == MajorStart || (k == MajorStep && i + 1 > MajorStart);
    if (major) k = 0;
  }
  return major;
}

void tmesswerk::DrawScale(TCanvas& canvas) {
  if (ScaleMode == 3) return;
  int r = R();
  long double b = ScaleRadius();
  canvas.Pen = TPen{InkColor, 1};
  TPoint p = ScalePoint(b, kHigh);
  canvas.MoveTo(p.X, p.Y);
  for (int i = 1; i <= 100; ++i) {
    p = ScalePoint(b, kHigh + (kPi / 2) * i / 100);
    canvas.LineTo(p.X, p.Y);
  }
  // ScalePoint triples distances in the straight layouts, so the offset is smaller there: with r =
  // 100 it is 4, drawn as 12 pixels, against 10 on the arc.
  long double m = (Layout >= 1 && Layout <= 3) ? b - r / 25 : b - r / 10;
  canvas.Pen = TPen{MirrorColor, 2};
  p = ScalePoint(m, kHigh);
  canvas.MoveTo(p.X, p.Y);
  for (int i = 1; i <= 50; ++i) {
    p = ScalePoint(m, kHigh + (kPi / 2) * i / 50);
    canvas.LineTo(p.X, p.Y);
  }
  canvas.Pen = TPen{InkColor, 1};
  TPoint a = ScalePoint(b, kLow), e = ScalePoint(b + (MajorStart == 1 ? r / 7 : r / 12), kLow);
  canvas.Line(a.X, a.Y, e.X, e.Y);
  // Without divisions there is no tick spacing: only the end tick is drawn.
  int n = ScaleDivisions;
  if (n <= 0) return;
  int k = 0;
  for (int j = 0; j <= n; ++j) {
    ++k;
    bool major = MajorStart > 0 && (j + 1 == MajorStart || (k == MajorStep && j + 1 > MajorStart));
    if (major) k = 0;
    long double ang = TickAngle(j);
    TPoint from = ScalePoint(b, ang), to = ScalePoint(b + (major ? r / 7 : r / 12), ang);
    canvas.Line(from.X, from.Y, to.X, to.Y);
  }
}

// Sets the font height before measuring, since the size depends on it. If no measurement is
// available the size is estimated: four characters at 20 pixels give 48 x 23.
void tmesswerk::MeasureText(TMeterText& t, int pixelHeight) {
  t.Font.Height = -std::max(1, pixelHeight);
  TSize sz =
      MeasureElementText(t.Font, t.Text)
          .value_or(TSize{(int)t.Text.size() * pixelHeight * 6 / 10, pixelHeight * 115 / 100});
  t.Width = sz.cx;
  t.Height = sz.cy;
}

// Each text is measured before it is placed, because centring and right alignment use its new
// Width and Height.
void tmesswerk::LayoutTexts() {
  int w = Width(), h = Height();
  auto centred = [&](TMeterText& t) { t.Left = w / 2 - t.Width / 2; };
  auto vcentred = [&](TMeterText& t) { t.Top = h / 2 - t.Height / 2; };
  switch (Layout) {
    case 0:
      MeasureText(UnitText, h / 6);
      UnitText.Top = h * 12 / 20;
      centred(UnitText);
      MeasureText(MinText, h / 10);
      MinText.Top = h * 12 / 14;
      MinText.Left = w / 13;
      MeasureText(MaxText, h / 10);
      MaxText.Top = h * 12 / 14;
      MaxText.Left = w - w / 13 - MaxText.Width;
      MeasureText(CaptionText, h / 9);
      CaptionText.Top = h / 9;
      centred(CaptionText);
      break;
    case 1:
      MeasureText(UnitText, h / 6);
      UnitText.Top = Nearest(16.0L * h / 20);
      centred(UnitText);
      MeasureText(MinText, Nearest(h / 8.0L));
      MinText.Top = Nearest(h / 20.0L);
      MinText.Left = w / 13;
      MeasureText(MaxText, Nearest(h / 8.0L));
      MaxText.Top = Nearest(h / 20.0L);
      MaxText.Left = w - w / 13 - MaxText.Width;
      MeasureText(CaptionText, Nearest(h / 8.0L));
      CaptionText.Top = Nearest(h / 20.0L);
      centred(CaptionText);
      break;
    case 2:
    case 3:
      MeasureText(UnitText, h / 30 + 4);
      vcentred(UnitText);
      UnitText.Left = Nearest(16.0L * w / 20);
      MeasureText(MinText, Nearest(h / 30.0L + 4));
      MinText.Top = h - MinText.Height;
      MinText.Left = Nearest(w / 4.0L);
      MeasureText(MaxText, Nearest(h / 30.0L + 4));
      MaxText.Top = 0;
      MaxText.Left = Nearest(w / 4.0L);
      MeasureText(CaptionText, Nearest(h / 30.0L + 4));
      vcentred(CaptionText);
      CaptionText.Left = Nearest(w / 20.0L);
      break;
    default: {
      // The corner meters: the unit in the open quarter, the limits and caption in the corners.
      bool bottom = Layout == 4 || Layout == 5;
      bool left = Layout == 4 || Layout == 6;
      MeasureText(UnitText, h / 6);
      UnitText.Top = Nearest((bottom ? 2.0L * h / 3 : h / 3.0L) - UnitText.Height / 2.0L);
      UnitText.Left = Nearest((left ? w / 3.0L : 2.0L * w / 3) - UnitText.Width / 2.0L);
      MeasureText(MinText, h / 12);
      MeasureText(MaxText, h / 12);
      MeasureText(CaptionText, h / 9);
      MinText.Top = Nearest((long double)h - MinText.Height);
      MaxText.Top = 2;
      // The caption goes into the corner opposite the pivot, the two limits into the corners
      // beside it.
      switch (Layout) {
        case 4:
          MinText.Left = Nearest((long double)w - MinText.Width - 2);
          MaxText.Left = 2;
          CaptionText.Top = 2;
          CaptionText.Left = Nearest((long double)w - CaptionText.Width - 2);
          break;
        case 5:
          MinText.Left = 2;
          MaxText.Left = Nearest((long double)w - MaxText.Width - 2);
          CaptionText.Top = 2;
          CaptionText.Left = 2;
          break;
        case 6:
          MinText.Left = 2;
          MaxText.Left = Nearest((long double)w - MaxText.Width - 3);
          CaptionText.Top = Nearest((long double)h - CaptionText.Height);
          CaptionText.Left = Nearest((long double)w - CaptionText.Width - 3);
          break;
        default:
          MinText.Left = Nearest((long double)w - MinText.Width - 3);
          MaxText.Left = 2;
          CaptionText.Top = Nearest((long double)h - CaptionText.Height);
          CaptionText.Left = 2;
          break;
      }
      break;
    }
  }
  Invalidate();
}

void tmesswerk::SetBounds(int left, int top, int width, int height) {
  bool resized = width != Width() || height != Height();
  // The base call comes first: LayoutTexts reads the new Width and Height. A mere move keeps the
  // texts as they are.
  TPanelControl::SetBounds(left, top, width, height);
  if (resized) LayoutTexts();
}

// XORing this onto the plain background yields PointerColor: 0x0000FF on 0xFFFFFF gives 0xFFFF00
// here, and that XOR 0xFFFFFF is 0x0000FF again. Over ink or a gradient the shade differs.
TColor tmesswerk::XorColor() const {
  TColor back = FaceHidden ? ProgramSettings().PanelColor : FaceColor;
  return (PointerColor ^ back) & 0xFFFFFF;
}

// Two lines one pixel apart, as point pairs 0-1 and 2-3. The corner layouts shift the second line
// across the pointer's diagonal. Under the XOR pen a pixel covered by both lines would flip back
// to the background.
std::array<TPoint, 4> tmesswerk::PointerLines(TPoint tip) const {
  TPoint p = PivotPoint();
  int w = Width(), h = Height();
  switch (Layout) {
    case 1: return {TPoint{tip.X, h - 1}, tip, TPoint{tip.X + 1, h - 1}, TPoint{tip.X + 1, tip.Y}};
    case 2: return {TPoint{1, tip.Y}, tip, TPoint{1, tip.Y + 1}, TPoint{tip.X, tip.Y + 1}};
    case 3: return {TPoint{w, tip.Y}, tip, TPoint{w, tip.Y + 1}, TPoint{tip.X, tip.Y + 1}};
    case 4:
    case 7: return {p, tip, TPoint{p.X + 1, p.Y + 1}, TPoint{tip.X + 1, tip.Y + 1}};
    case 5:
    case 6: return {p, tip, TPoint{p.X + 1, p.Y - 1}, TPoint{tip.X + 1, tip.Y - 1}};
    default: return {p, tip, TPoint{p.X + 1, p.Y}, TPoint{tip.X + 1, tip.Y}};
  }
}

void tmesswerk::InvalidatePointer(TPoint tip) {
  auto l = PointerLines(tip);
  int x1 = l[0].X, y1 = l[0].Y, x2 = x1, y2 = y1;
  for (TPoint q : l) {
    x1 = std::min(x1, q.X), y1 = std::min(y1, q.Y);
    x2 = std::max(x2, q.X), y2 = std::max(y2, q.Y);
  }
  // Right and Bottom are exclusive, so + 2 leaves a margin of one pixel. Clipping matters because
  // the pivot can lie far outside the control.
  TRect r{std::max(0, x1 - 1), std::max(0, y1 - 1), std::min(Width(), x2 + 2),
          std::min(Height(), y2 + 2)};
  if (r.Right > r.Left && r.Bottom > r.Top) InvalidateRect(r);
}

void tmesswerk::DrawPointer(TPoint tip) {
  if (PointerDrawn && tip == LastTip) return;
  Busy = true;
  // The old pointer's area shows the face again, the new one's the pointer: both are painted
  // on the next turn of the event loop.
  if (PointerDrawn) InvalidatePointer(LastTip);
  // LastTip may change only after the old pointer's area has been invalidated from it.
  LastTip = tip;
  Pivot = PivotPoint();
  DrawnFrom = Pivot;
  DrawnTo = tip;
  PointerDrawn = true;
  InvalidatePointer(tip);
  Busy = false;
}

void tmesswerk::InertiaStep() {
  if (Busy || Inertia == 0) return;
  // The distance is taken once, so the five steps are equal. Below 0.6 radians each step is twice
  // as large a share of it: with Inertia 5, a distance of 0.3 moves 5 * 0.02 = 0.1, while 1.2
  // moves 5 * 0.04 = 0.2.
  long double d = (long double)TargetAngle - CurrentAngle;
  long double t = Inertia;
  auto clamp = [this] { CurrentAngle = std::clamp(CurrentAngle, (double)kHigh, (double)kLow); };
  for (int i = 0; i < 5; ++i) {
    if (std::fabs(d) < 0.6L) {
      CurrentAngle = (double)(CurrentAngle + d / (t / 2) / 6);
      clamp();
    } else {
      clamp();
      CurrentAngle = (double)(CurrentAngle + d / t / 6);
    }
    DrawPointer(TipPoint(CurrentAngle));
  }
}

void tmesswerk::Paint(TCanvas& canvas) {
  Busy = true;
  Pivot = PivotPoint();
  if (!FaceHidden)
    GradientRect(canvas, ClientRect(), FaceColor, RunState().GradientEnabled, true,
                 ScaleColor(FaceColor, 1.08));
  DrawScale(canvas);
  canvas.Brush.Style = TBrushStyle::bsClear;
  auto text = [&](const TMeterText& t, const std::string& s) {
    canvas.Font = t.Font;
    canvas.Font.Color = InkColor;
    canvas.TextOut(t.Left, t.Top, s);
  };
  // The upright layouts append the unit to both limits and show no caption.
  if (Layout == 2 || Layout == 3) {
    text(MinText, MinText.Text + " " + UnitText.Text);
    text(MaxText, MaxText.Text + " " + UnitText.Text);
  } else {
    text(UnitText, UnitText.Text);
    text(CaptionText, CaptionText.Text);
    text(MinText, MinText.Text);
    text(MaxText, MaxText.Text);
  }
  // Without inertia the pointer jumps straight to the target, as InertiaStep then leaves
  // CurrentAngle alone.
  TPoint tip = TipPoint(Inertia != 0 ? CurrentAngle : TargetAngle);
  auto l = PointerLines(tip);
  canvas.Pen = TPen{XorColor(), 1, TPenStyle::psSolid, TPenMode::pmXor};
  canvas.Line(l[0].X, l[0].Y, l[1].X, l[1].Y);
  canvas.Line(l[2].X, l[2].Y, l[3].X, l[3].Y);
  canvas.Pen = TPen{InkColor, 1};
  // Recorded here too, so the next DrawPointer invalidates the pointer that was really painted.
  LastTip = tip;
  DrawnFrom = Pivot;
  DrawnTo = tip;
  PointerDrawn = true;
  Busy = false;
}
