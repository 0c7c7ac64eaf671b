/*
 * Shows a value as a coloured bar or a moving mark whose position is kept in pixels. SetWert makes
 * a percentage, SetLEDProzent turns it into TargetLevel, and Level either jumps there or is moved
 * by AttackTick and DecayTick. Paint clears the inside and lets DrawLevel draw up to Level. Pixel
 * positions depend on size and orientation, so SetBounds, loading and the dialog finish by calling
 * SetWert again.
 */
#include "panel/controls/FP_Leuchtbalken.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {

// Segment lines are lighter than the unlit colour, so the grid shows on the empty part too.
constexpr TColor kUnlit = RGB(128, 128, 128);
constexpr TColor kSegment = RGB(192, 192, 192);

}  // namespace

TLeuchtbalken::TLeuchtbalken() : TFP_Element(Row) {
  SetColor(ProgramSettings().PanelColor);
  // The base call asks for exactly 160, where this class's SetBounds would round to 161. SetWert
  // follows because it needs the size.
  TFP_Element::SetBounds(Left(), Top(), 16, 160);
  SetWert(0);
}

int TLeuchtbalken::BarLength() const {
  int fw = FrameWidth();
  return (Upright() ? Height() : Width()) - 2 * fw - 2;
}

int TLeuchtbalken::LevelToPixel(int p) const {
  // For LBoben and LBlinks 100 % lies at the low pixel. With height 161 and no frame the length is
  // 159, so 100 % gives 1, 50 % gives 80 and 0 % gives 160.
  double f =
      (LEDOrientation == LBoben || LEDOrientation == LBlinks) ? (100 - p) / 100.0 : p / 100.0;
  return FrameWidth() + (int)(BarLength() * f) + 1;
}

bool TLeuchtbalken::Above(int a, int b) const {
  // True if pixel a stands for a higher level than b, whichever way the bar grows; equal pixels
  // give false.
  return (LEDOrientation == LBoben || LEDOrientation == LBlinks) ? a < b : a > b;
}

void TLeuchtbalken::SetWert(Extended x) {
  Wert = x;
  long double span = std::fabs((long double)Bis - (long double)Von);
  int p;
  if (span == 0) p = x > (Extended)Von ? 100 : 0;  // an empty range: full above it, empty otherwise
  else {
    long double q = (x - (long double)Von) / span * 100;
    // NaN becomes 0 and an infinite quotient goes to the end it points at. The clamp then keeps
    // the conversion to int in range.
    if (!std::isfinite((double)q)) q = q > 0 ? 100 : 0;
    q = std::clamp(q, -1.0L, 101.0L);
    p = (int)RoundHalfEven(q);
  }
  SetLEDProzent(std::clamp(p, 0, 100));
}

void TLeuchtbalken::SetLEDProzent(int p) {
  p = std::clamp(p, 0, 100);
  LEDProzent = p;
  TargetLevel = LevelToPixel(p);
  // Compares pixels, not percentages, so a change too small to move a pixel counts as no move.
  // With a nonzero time Level stays, and the ticks bring it to the target.
  bool rise = Above(TargetLevel, Level);
  if ((rise && attack_ == 0) || (!rise && decay_ == 0) || TargetLevel == Level) {
    Level = TargetLevel;
  }
  Invalidate();
}

void TLeuchtbalken::SetLEDModus(TModus m) {
  LEDModus = m;
  SetLEDProzent(LEDProzent);
}

void TLeuchtbalken::SetLEDOrientation(TOrientation o) {
  if (o == LEDOrientation) return;
  LEDOrientation = o;
  // The same percentage lies at another pixel now, so the target is computed again.
  SetWert(Wert);
}

void TLeuchtbalken::SetLEDAttack(int ms) {
  attack_ = std::clamp(ms, 0, 65535);
  Invalidate();
}

void TLeuchtbalken::SetLEDDecay(int ms) {
  decay_ = std::clamp(ms, 0, 65535);
  Invalidate();
}

void TLeuchtbalken::AttackTick() {
  if (attack_ == 0 || !Above(TargetLevel, Level)) return;
  // A tenth of the distance, at least 1 pixel: 45 to go moves 4. The sign follows the pixel
  // direction, as a rise can mean a smaller or a larger coordinate.
  int step = std::max(1, std::abs(TargetLevel - Level) / 10);
  Level += TargetLevel > Level ? std::min(step, TargetLevel - Level)
                               : -std::min(step, Level - TargetLevel);
  Invalidate();
}

void TLeuchtbalken::DecayTick() {
  if (decay_ == 0 || !Above(Level, TargetLevel)) return;
  int step = std::max(1, std::abs(TargetLevel - Level) / 10);
  Level += TargetLevel > Level ? std::min(step, TargetLevel - Level)
                               : -std::min(step, Level - TargetLevel);
  Invalidate();
}

void TLeuchtbalken::Band(TCanvas& canvas, int from, int to, TColor c) {
  int fw = FrameWidth();
  // Both ends of the band are inclusive and may come in either order; the + 1 below allows for the
  // rectangle's excluded far edge.
  int across0 = fw + 1, across1 = (Upright() ? Width() : Height()) - fw - 2;
  int a = std::min(from, to), b = std::max(from, to);
  canvas.Brush = TBrush{c, TBrushStyle::bsSolid};
  canvas.Pen = TPen{c, 1};
  if (Upright()) canvas.FillRect(TRect{across0, a, across1 + 1, b + 1});
  else canvas.FillRect(TRect{a, across0, b + 1, across1 + 1});
}

void TLeuchtbalken::DrawLevel(TCanvas& canvas, int y) {
  if (y == LastDrawn) return;
  int P = LEDProzent;
  if (LEDModus == Balken) {
    // The zones follow the percentage, not the moving level, so during a slow fall to 30 % with
    // Threshold1 at 40 the whole bar is already BarColor1. Bands are painted from the top zone
    // down, and later ones cover earlier ones where they overlap.
    if (P > Threshold3) {
      Band(canvas, LevelToPixel(Threshold3), y, BarColor4);
      Band(canvas, LevelToPixel(Threshold2), LevelToPixel(Threshold3), BarColor3);
      Band(canvas, LevelToPixel(Threshold1), LevelToPixel(Threshold2), BarColor2);
      Band(canvas, LevelToPixel(0), LevelToPixel(Threshold1), BarColor1);
    } else if (P > Threshold2) {
      Band(canvas, LevelToPixel(Threshold2), y, BarColor3);
      Band(canvas, LevelToPixel(Threshold1), LevelToPixel(Threshold2), BarColor2);
      Band(canvas, LevelToPixel(0), LevelToPixel(Threshold1), BarColor1);
    } else if (P > Threshold1) {
      Band(canvas, LevelToPixel(Threshold1), y, BarColor2);
      Band(canvas, LevelToPixel(0), LevelToPixel(Threshold1), BarColor1);
    } else {
      Band(canvas, LevelToPixel(0), y, BarColor1);
    }
    // Must come after the colours: while Level lags behind a rise, the full lower bands reach past
    // y, and this covers them from the 100 % end to y.
    Band(canvas, LevelToPixel(100), y, kUnlit);
  } else {
    // Wipes the four pixels of the old mark before the new one is drawn.
    Band(canvas, LastDrawn - 2, LastDrawn + 1, kUnlit);
    TColor c = P > Threshold3   ? BarColor4
               : P > Threshold2 ? BarColor3
               : P > Threshold1 ? BarColor2
                                : BarColor1;
    Band(canvas, y - 2, y + 1, c);
  }
  int fw = FrameWidth(), L = BarLength();
  int across1 = (Upright() ? Width() : Height()) - fw - 1;
  canvas.Pen = TPen{kSegment, 1};
  // Drawn last, since the bands would cover the lines. One line every 4 pixels leaves segments of
  // 3.
  for (int h = 0; h <= L / 4; ++h) {
    int at = fw + 1 + 4 * h;
    if (Upright()) canvas.Line(fw + 1, at, across1, at);
    else canvas.Line(at, fw + 1, at, across1);
  }
  LastDrawn = y;
}

void TLeuchtbalken::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  int fw = FrameWidth();
  canvas.Brush = TBrush{kUnlit, TBrushStyle::bsSolid};
  canvas.Pen = TPen{kUnlit, 1};
  canvas.Rectangle(TRect{fw + 1, fw + 1, Width() - fw - 1, Height() - fw - 1});
  // Any value other than Level works here; an equal one would make DrawLevel return without
  // drawing.
  LastDrawn = Level - 1;
  DrawLevel(canvas, Level);
}

void TLeuchtbalken::SetBounds(int left, int top, int width, int height) {
  // While the flag is set, sizes pass through unrounded, which also ends any nested call.
  if (resizing_) {
    TFP_Element::SetBounds(left, top, width, height);
    return;
  }
  resizing_ = true;
  // The long side becomes a multiple of 4 plus 1, in step with the segment lines: 160 and 163 both
  // give 161.
  if (Upright()) height = height / 4 * 4 + 1;
  else width = width / 4 * 4 + 1;
  TFP_Element::SetBounds(left, top, width, height);
  resizing_ = false;
  SetWert(Wert);
}

const TFieldTable<TLeuchtbalken>& TLeuchtbalken::Fields() {
  using F = TFieldOf<TLeuchtbalken>;
  using T = TLeuchtbalken;
  // The spins offer 0..10; a time outside that range stays unless the user changes the spin.
  auto time = [](std::string_view name, std::string_view caption, int T::*member,
                 void (T::*set)(int)) {
    return F::DialogOnly(
               name, [member](const T& t) { return std::clamp(t.*member, 0, 10); },
               [member, set](T& t, int v) {
                 // A time of 500 shows as 10; leaving the row at 10 keeps 500, choosing 4 sets 4.
                 if (v != std::clamp(t.*member, 0, 10)) (t.*set)(v);
               })
        .SpinRow(caption, 0, 10, 64);
  };
  static const TFieldTable<TLeuchtbalken> table{
      {
          F::Integer("Width", &T::Width).Check(0, 32767),
          F::Integer("Height", &T::Height).Check(0, 32767),
          F::RawColour("BarColor2", &T::BarColor2).ColourRow("Farbe"),
          F::RawColour("BarColor3", &T::BarColor3).ColourRow("Farbe"),
          F::RawColour("BarColor4", &T::BarColor4).ColourRow("Farbe"),
          F::RawColour("BarColor1", &T::BarColor1).ColourRow("Farbe"),
          F::RawInt16("Threshold1", &T::Threshold1).SpinRow("Grenze", 1, 100, 64),
          F::RawInt16("Threshold2", &T::Threshold2).SpinRow("Grenze", 1, 100, 64),
          F::RawInt16("Threshold3", &T::Threshold3).SpinRow("Grenze", 1, 100, 64),
          BarModeField<T>(),
          // Times are unsigned 16-bit values.
          F::RawInt16("LEDAttack", [](const T& t) { return t.attack_; }),
          F::RawInt16("LEDDecay", [](const T& t) { return t.decay_; }),
          BarOrientationField<T>(),
          BarFromField<T, double>(),
          BarToField<T>(),
          time("Attack", "Anstiegszeit", &T::attack_, &T::SetLEDAttack),
          time("Decay", "Abfallzeit", &T::decay_, &T::SetLEDDecay),
      },
      CheckStagedElementSize,
      [](T& t, const TStagedFields& s) {
        // Keeps the stored size as it is, without rounding the long side.
        t.resizing_ = true;
        t.TFP_Element::SetBounds(t.Left(), t.Top(), (int)s.Int("Width"), (int)s.Int("Height"));
        t.resizing_ = false;
        // The field is read as a signed 16-bit value; the cast turns -1536 back into 64000.
        t.SetLEDAttack((uint16_t)s.Int("LEDAttack"));
        t.SetLEDDecay((uint16_t)s.Int("LEDDecay"));
        t.SetWert(t.Wert);
      }};
  return table;
}

const TElementFields* TLeuchtbalken::ClassFields() const { return ElementFields<TLeuchtbalken>(); }

int TLeuchtbalken::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TLeuchtbalken> rows(*this, Fields());
  for (const char* name : {"Von", "LEDOrientation", "LEDModus", "Attack", "Decay"})
    rows.Add(s, name);
  AddBarZoneRows(s, rows, {"BarColor1", "BarColor2", "BarColor3", "BarColor4"},
                 {"Threshold1", "Threshold2", "Threshold3"});
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  if (result != mrOk || !rows.Commit()) return result;
  const TStagedFields& v = rows.Committed();
  int orientation = (int)v.Int("LEDOrientation");
  if (orientation >= 0 && orientation <= 3) {
    bool wasUpright = Upright();
    TOrientation o = (TOrientation)orientation;
    bool upright = UprightBar(o);
    if (upright != wasUpright) {
      int w = Width(), h = Height();
      // Must precede SetBounds, which uses the orientation to pick the side to round. A bar of 16
      // x 161 becomes 161 x 16; under the old orientation the height would be rounded to 17.
      LEDOrientation = o;
      SetBounds(Left(), Top(), h, w);
    }
    LEDOrientation = o;
  }
  double von = (double)FieldFloat(*v.Find("Von")), bis = (double)FieldFloat(*v.Find("Bis"));
  // The range changes only if its end lies clearly above its start; otherwise the old one stays.
  if (bis > von + 0.0001) {
    Von = von;
    Bis = bis;
  }
  SetWert(Wert);
  Invalidate();
  return result;
}
