#include "panel/controls/FP_LEDbar.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "panel/controls/FP_PanelLED.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

TLEDBAR::TLEDBAR() : TFP_Element(Row) {
  SetBounds(Left(), Top(), 16, 160);
  SetLEDAnzahl(10);
}

void TLEDBAR::SetWert(Extended x) {
  Wert = x;
  Extended span = std::fabs((Extended)Bis - (Extended)Von);
  // An empty range (or a value that is no number) shows the minimum.
  int p = 0;
  if (span > 0) {
    Extended q = (x - (Extended)Von) / span * 100;
    if (q >= 100)
      p = 100;
    else if (q > 0)
      p = (int)RoundHalfEven(q);
  }
  SetLEDProzent(p);
}

void TLEDBAR::SetLEDProzent(int p) {
  p = std::clamp(p, 0, 100);
  LEDProzent = (int16_t)p;
  int n = LEDAnzahl;
  int t = (100 - p) * n / 100 + 1;
  if (t <= TargetIndex) PeakIndex = (int16_t)t;
  TargetIndex = (int16_t)t;
  if (attack_ == 0 && ShownIndex > t) {
    ShowLevel(t);
    ShownIndex = (int16_t)t;
  }
  if (decay_ == 0 && ShownIndex < t) {
    ShowLevel(t);
    ShownIndex = (int16_t)t;
  }
}

// The view takes the timer intervals from the model whenever it hears of a change.
void TLEDBAR::SetLEDAttack(int ms) {
  ms = std::max(ms, 0);
  if (ms == attack_) return;
  attack_ = ms;
  Invalidate();
}

void TLEDBAR::SetLEDDecay(int ms) {
  ms = std::max(ms, 0);
  if (ms == decay_) return;
  decay_ = ms;
  Invalidate();
}

void TLEDBAR::SetLEDPeakHold(bool on) {
  LEDPeakHold = on;
  SetLEDProzent(LEDProzent);
}

void TLEDBAR::SetLEDModus(TModus m) {
  LEDModus = m;
  SetLEDProzent(LEDProzent);
}

void TLEDBAR::SetLEDOrientation(TOrientation o) {
  if (o != LEDOrientation) LEDOrientation = o;
}

void TLEDBAR::SetLEDAnzahl(int n) {
  n = std::clamp(n, 3, kMaxLeds);
  LEDAnzahl = (int16_t)n;
  for (int i = 1; i <= n; ++i) {
    double x = (double)(n - i) * 100.0 / n;
    TColor c = x < ZoneLimit1   ? ZoneColor1
               : x < ZoneLimit2 ? ZoneColor2
               : x < ZoneLimit3 ? ZoneColor3
                                : ZoneColor4;
    Leds[(size_t)i - 1].Color = c;
  }
  Invalidate();
}

void TLEDBAR::ShowLevel(int k) {
  for (int i = LEDAnzahl; i >= 1; --i) {
    bool lit = LEDModus == Balken ? (i >= k || (i == PeakIndex && LEDPeakHold)) : i == k;
    TLed& led = Leds[(size_t)i - 1];
    if (led.Lit == lit) continue;
    led.Lit = lit;
    InvalidateRect(LedRect(i - 1));
  }
}

void TLEDBAR::DecayStep() {
  if (ShownIndex < TargetIndex)
    ShownIndex = (int16_t)(ShownIndex + std::max((TargetIndex - ShownIndex) / 10, 1));
  ShowLevel(ShownIndex);
}

void TLEDBAR::AttackStep() {
  if (ShownIndex > TargetIndex)
    ShownIndex = (int16_t)(ShownIndex - std::max((ShownIndex - TargetIndex) / 10, 1));
  ShowLevel(ShownIndex);
}

TRect TLEDBAR::LedRect(int j) const {
  int fw = FrameWidth();
  int l = fw, t = fw, r = Width() - fw, b = Height() - fw;
  int n = LEDAnzahl, g = LedGap;
  bool upright = LEDOrientation == LBoben || LEDOrientation == LBunten;
  int len = upright ? b - t : r - l;
  int c = (len - g * (n - 1)) / n;
  int o = (len - c * n - g * (n - 1)) / 2;
  int k = (LEDOrientation == LBoben || LEDOrientation == LBlinks) ? j : n - j - 1;
  int from = o + k * (c + g);
  if (upright) {
    if (LedShape == 0) return TRect{(Width() - c) / 2, t + from, (c + Width()) / 2, t + from + c};
    return TRect{l, t + from, r, t + from + c};
  }
  if (LedShape == 0) return TRect{l + from, (Height() - c) / 2, l + from + c, (c + Height()) / 2};
  return TRect{l + from, t, l + from + c, b};
}

void TLEDBAR::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  TFont none;
  for (int j = 0; j < LEDAnzahl; ++j) {
    const TLed& led = Leds[(size_t)j];
    canvas.Pen = TPen{RGB(0xC0, 0xC0, 0xC0), 1};
    canvas.Brush = TBrush{led.Lit ? led.Color : RGB(0x80, 0x80, 0x80)};
    DrawLEDShape(canvas, LedRect(j), LedShape, none, std::string());
  }
}

void TLEDBAR::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int32_t c2 = ZoneColor2, c3 = ZoneColor3, c4 = ZoneColor4, c1 = ZoneColor1;
  int l1 = ZoneLimit1, l2 = ZoneLimit2, l3 = ZoneLimit3, shape = LedShape, count = LEDAnzahl;
  int modus = LEDModus, peak = LEDPeakHold ? 1 : 0, attack = attack_, decay = decay_;
  int orient = LEDOrientation, reserved = 0, gap = LedGap;
  double von = Von, bis = Bis;
  f.RawColour("ZoneColor2", c2);
  f.RawColour("ZoneColor3", c3);
  f.RawColour("ZoneColor4", c4);
  f.RawColour("ZoneColor1", c1);
  f.RawInt16("ZoneLimit1", l1);
  f.RawInt16("ZoneLimit2", l2);
  f.RawInt16("ZoneLimit3", l3);
  f.RawByte("LedShape", shape, TRange::Check(0, 5));
  f.RawInt16("LEDAnzahl", count);
  f.RawByte("LEDModus", modus, TRange::Check(0, 1));
  f.RawByte("LEDPeakHold", peak);
  f.RawInt16("LEDAttack", attack);
  f.RawInt16("LEDDecay", decay);
  f.RawByte("LEDOrientation", orient, TRange::Check(0, 3));
  f.RawInt16("Reserved", reserved);
  f.RawDouble("Von", von);
  f.RawDouble("Bis", bis);
  if (f.Since(40)) f.RawInt16("LedGap", gap);
  if (!f.Reading()) return;
  ZoneColor2 = c2;
  ZoneColor3 = c3;
  ZoneColor4 = c4;
  ZoneColor1 = c1;
  ZoneLimit1 = (int16_t)l1;
  ZoneLimit2 = (int16_t)l2;
  ZoneLimit3 = (int16_t)l3;
  if (!f.Since(40)) {
    gap = shape == 0 ? 2 : 0;
    if (shape == 2) shape = 1;
  }
  LedShape = (uint8_t)shape;
  LEDModus = (TModus)modus;
  LEDOrientation = (TOrientation)orient;
  Von = von;
  Bis = bis;
  LedGap = (int16_t)gap;
  SetLEDPeakHold(peak != 0);
  SetLEDAttack(attack);
  SetLEDDecay(decay);
  SetLEDAnzahl(count);
}

int TLEDBAR::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  std::string lower = FormatValue(Von), upper = FormatValue(Bis);
  int orient = LEDOrientation, modus = LEDModus, attack = attack_, decay = decay_;
  bool peak = LEDPeakHold;
  int count = LEDAnzahl, gap = LedGap, shape = LedShape;
  TColor c1 = ZoneColor1, c2 = ZoneColor2, c3 = ZoneColor3, c4 = ZoneColor4;
  int l1 = ZoneLimit1, l2 = ZoneLimit2, l3 = ZoneLimit3;
  std::string hint = Hint();
  s.AddRangeProp(Translate("Bereich"), lower, upper);
  s.AddComboProp(Translate("Orientierung"), orient,
                 {Translate("Auf"), Translate("Ab"), Translate("Rechts"), Translate("Links")}, 120);
  s.AddComboProp(Translate("Modus"), modus, {Translate("Balken"), Translate("Punkt")}, 120);
  s.AddSpinProp(Translate("Anstiegszeit"), attack, 0, 10, 64);
  s.AddSpinProp(Translate("Abfallzeit"), decay, 0, 10, 64);
  s.AddCheckProp("Peak hold", peak);
  s.AddCaptionProp("LEDs");
  s.AddSpinProp(Translate("Anzahl") + " [LEDs]", count, 3, kMaxLeds, 64);
  s.AddSpinProp(Translate("Abstand"), gap, 0, 50, 64);
  std::string tri = Translate("Dreieck") + " ";
  s.AddComboProp(Translate("Form"), shape,
                 {Translate("Kreis"), Translate("Rechteck"), tri + Translate("Auf"), tri + Translate("Ab"),
                  tri + Translate("Links"), tri + Translate("Rechts")},
                 120);
  s.AddCaptionProp(Translate("Farbe"));
  s.AddColorProp(Translate("Farbe") + " 1", c1);
  s.AddSpinProp(Translate("Grenze") + " 1 [%]", l1, 1, 100, 64);
  s.AddColorProp(Translate("Farbe") + " 2", c2);
  s.AddSpinProp(Translate("Grenze") + " 2 [%]", l2, 1, 100, 64);
  s.AddColorProp(Translate("Farbe") + " 3", c3);
  s.AddSpinProp(Translate("Grenze") + " 3 [%]", l3, 1, 100, 64);
  s.AddColorProp(Translate("Farbe") + " 4", c4);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  SetHint(hint);
  ZoneColor1 = c1;
  ZoneColor2 = c2;
  ZoneColor3 = c3;
  ZoneColor4 = c4;
  ZoneLimit1 = (int16_t)l1;
  ZoneLimit2 = (int16_t)l2;
  ZoneLimit3 = (int16_t)l3;
  SetLEDAttack(attack);
  SetLEDDecay(decay);
  SetLEDModus(modus == 1 ? Punkt : Balken);
  LedShape = (uint8_t)std::clamp(shape, 0, 5);
  auto newOrient = (TOrientation)std::clamp(orient, 0, 3);
  bool wasUpright = LEDOrientation == LBoben || LEDOrientation == LBunten;
  bool upright = newOrient == LBoben || newOrient == LBunten;
  if (wasUpright != upright) SetBounds(Left(), Top(), Height(), Width());
  LEDOrientation = newOrient;
  SetLEDAnzahl(count);
  LedGap = (int16_t)gap;
  Extended lo = ParseValue(lower), hi = ParseValue(upper);
  if (hi - lo > 1e-4L) {
    Von = (double)lo;
    Bis = (double)hi;
  }
  SetWert(Wert);
  Invalidate();
  return result;
}
