#include "panel/controls/FP_Leuchtbalken.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {

constexpr TColor kUnlit = RGB(128, 128, 128);
constexpr TColor kSegment = RGB(192, 192, 192);


}  // namespace

TLeuchtbalken::TLeuchtbalken() : TFP_Element(Row) {
  SetColor(PanelColor);
  TFP_Element::SetBounds(Left(), Top(), 16, 160);
  SetWert(0);
}

int TLeuchtbalken::BarLength() const {
  int fw = FrameWidth();
  return (Upright() ? Height() : Width()) - 2 * fw - 2;
}

int TLeuchtbalken::LevelToPixel(int p) const {
  double f = (LEDOrientation == LBoben || LEDOrientation == LBlinks) ? (100 - p) / 100.0 : p / 100.0;
  return FrameWidth() + (int)(BarLength() * f) + 1;
}

bool TLeuchtbalken::Above(int a, int b) const {
  return (LEDOrientation == LBoben || LEDOrientation == LBlinks) ? a < b : a > b;
}

void TLeuchtbalken::SetWert(Extended x) {
  Wert = x;
  long double span = std::fabs((long double)Bis - (long double)Von);
  int p;
  if (span == 0)
    p = x > (Extended)Von ? 100 : 0;  // an empty range: full above it, empty otherwise
  else {
    long double q = (x - (long double)Von) / span * 100;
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
  int step = std::max(1, std::abs(TargetLevel - Level) / 10);
  Level += TargetLevel > Level ? std::min(step, TargetLevel - Level) : -std::min(step, Level - TargetLevel);
  Invalidate();
}

void TLeuchtbalken::DecayTick() {
  if (decay_ == 0 || !Above(Level, TargetLevel)) return;
  int step = std::max(1, std::abs(TargetLevel - Level) / 10);
  Level += TargetLevel > Level ? std::min(step, TargetLevel - Level) : -std::min(step, Level - TargetLevel);
  Invalidate();
}

void TLeuchtbalken::Band(TCanvas& canvas, int from, int to, TColor c) {
  int fw = FrameWidth();
  int across0 = fw + 1, across1 = (Upright() ? Width() : Height()) - fw - 2;
  int a = std::min(from, to), b = std::max(from, to);
  canvas.Brush = TBrush{c, TBrushStyle::bsSolid};
  canvas.Pen = TPen{c, 1};
  if (Upright())
    canvas.FillRect(TRect{across0, a, across1 + 1, b + 1});
  else
    canvas.FillRect(TRect{a, across0, b + 1, across1 + 1});
}

void TLeuchtbalken::DrawLevel(TCanvas& canvas, int y) {
  if (y == LastDrawn) return;
  int P = LEDProzent;
  if (LEDModus == Balken) {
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
    Band(canvas, LevelToPixel(100), y, kUnlit);
  } else {
    Band(canvas, LastDrawn - 2, LastDrawn + 1, kUnlit);
    TColor c = P > Threshold3 ? BarColor4 : P > Threshold2 ? BarColor3 : P > Threshold1 ? BarColor2 : BarColor1;
    Band(canvas, y - 2, y + 1, c);
  }
  int fw = FrameWidth(), L = BarLength();
  int across1 = (Upright() ? Width() : Height()) - fw - 1;
  canvas.Pen = TPen{kSegment, 1};
  for (int h = 0; h <= L / 4; ++h) {
    int at = fw + 1 + 4 * h;
    if (Upright())
      canvas.Line(fw + 1, at, across1, at);
    else
      canvas.Line(at, fw + 1, at, across1);
  }
  LastDrawn = y;
}

void TLeuchtbalken::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  int fw = FrameWidth();
  canvas.Brush = TBrush{kUnlit, TBrushStyle::bsSolid};
  canvas.Pen = TPen{kUnlit, 1};
  canvas.Rectangle(TRect{fw + 1, fw + 1, Width() - fw - 1, Height() - fw - 1});
  LastDrawn = Level - 1;
  DrawLevel(canvas, Level);
}

void TLeuchtbalken::SetBounds(int left, int top, int width, int height) {
  if (resizing_) {
    TFP_Element::SetBounds(left, top, width, height);
    return;
  }
  resizing_ = true;
  if (Upright())
    height = height / 4 * 4 + 1;
  else
    width = width / 4 * 4 + 1;
  TFP_Element::SetBounds(left, top, width, height);
  resizing_ = false;
  SetWert(Wert);
}

void TLeuchtbalken::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int32_t w = Width(), h = Height();
  f.Integer("Width", w, TRange::Check(0, 32767));
  f.Integer("Height", h, TRange::Check(0, 32767));
  CheckElementSize(f, w, h);
  TColor c2 = BarColor2, c3 = BarColor3, c4 = BarColor4, c1 = BarColor1;
  f.RawColour("BarColor2", c2);
  f.RawColour("BarColor3", c3);
  f.RawColour("BarColor4", c4);
  f.RawColour("BarColor1", c1);
  int t1 = Threshold1, t2 = Threshold2, t3 = Threshold3;
  f.RawInt16("Threshold1", t1);
  f.RawInt16("Threshold2", t2);
  f.RawInt16("Threshold3", t3);
  int mode = LEDModus, attack = attack_, decay = decay_, orientation = LEDOrientation;
  f.RawByte("LEDModus", mode, TRange::Check(Balken, Punkt));
  f.RawInt16("LEDAttack", attack);
  f.RawInt16("LEDDecay", decay);
  f.RawByte("LEDOrientation", orientation, TRange::Check(LBoben, LBlinks));
  double von = Von, bis = Bis;
  f.RawDouble("Von", von);
  f.RawDouble("Bis", bis);
  if (!f.Reading()) return;
  BarColor2 = c2, BarColor3 = c3, BarColor4 = c4, BarColor1 = c1;
  Threshold1 = t1, Threshold2 = t2, Threshold3 = t3;
  LEDModus = (TModus)mode;
  LEDOrientation = (TOrientation)orientation;
  Von = von;
  Bis = bis;
  resizing_ = true;
  TFP_Element::SetBounds(Left(), Top(), w, h);
  resizing_ = false;
  // Times are unsigned 16-bit values.
  SetLEDAttack((uint16_t)attack);
  SetLEDDecay((uint16_t)decay);
  SetWert(Wert);
}

int TLeuchtbalken::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  std::string lower = FormatValue(Von), upper = FormatValue(Bis), hint = Hint();
  int orientation = LEDOrientation, mode = LEDModus;
  // The spins offer 0..10; a time outside that range stays unless the user changes the spin.
  int attack0 = std::clamp(attack_, 0, 10), decay0 = std::clamp(decay_, 0, 10);
  int attack = attack0, decay = decay0;
  TColor c1 = BarColor1, c2 = BarColor2, c3 = BarColor3, c4 = BarColor4;
  int t1 = Threshold1, t2 = Threshold2, t3 = Threshold3;
  std::string colour = Translate("Farbe"), limit = Translate("Grenze");
  s.AddRangeProp(Translate("Bereich"), lower, upper);
  s.AddComboProp(Translate("Orientierung"), orientation,
                 {Translate("Auf"), Translate("Ab"), Translate("Rechts"), Translate("Links")}, 120);
  s.AddComboProp(Translate("Modus"), mode, {Translate("Balken"), Translate("Punkt")}, 120);
  s.AddSpinProp(Translate("Anstiegszeit"), attack, 0, 10, 64);
  s.AddSpinProp(Translate("Abfallzeit"), decay, 0, 10, 64);
  s.AddCaptionProp(colour);
  s.AddColorProp(colour + " 1", c1);
  s.AddSpinProp(limit + " 1 [%]", t1, 1, 100, 64);
  s.AddColorProp(colour + " 2", c2);
  s.AddSpinProp(limit + " 2 [%]", t2, 1, 100, 64);
  s.AddColorProp(colour + " 3", c3);
  s.AddSpinProp(limit + " 3 [%]", t3, 1, 100, 64);
  s.AddColorProp(colour + " 4", c4);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  BarColor1 = c1, BarColor2 = c2, BarColor3 = c3, BarColor4 = c4;
  Threshold1 = t1, Threshold2 = t2, Threshold3 = t3;
  if (attack != attack0) SetLEDAttack(attack);
  if (decay != decay0) SetLEDDecay(decay);
  if (mode >= 0 && mode <= 1) LEDModus = (TModus)mode;
  if (orientation >= 0 && orientation <= 3) {
    bool wasUpright = Upright();
    TOrientation o = (TOrientation)orientation;
    bool upright = o == LBoben || o == LBunten;
    if (upright != wasUpright) {
      int w = Width(), h = Height();
      LEDOrientation = o;
      SetBounds(Left(), Top(), h, w);
    }
    LEDOrientation = o;
  }
  double von = (double)ParseValue(lower), bis = (double)ParseValue(upper);
  if (bis > von + 0.0001) {
    Von = von;
    Bis = bis;
  }
  SetHint(hint);
  SetWert(Wert);
  Invalidate();
  return result;
}
