/*
 * Converts a value to a percentage and then to an LED index, counted from 1 at the 100 % end, so a
 * rising value lowers the index. SetWert and SetLEDProzent set the target; the shown index jumps
 * there when the matching interval is 0 and otherwise follows through AttackStep and DecayStep.
 * ShowLevel turns the index into lit flags, which Paint draws at the places LedRect computes.
 */
#include "panel/controls/FP_LEDbar.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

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
    // NaN fails both comparisons and leaves p at 0; a huge or infinite q is caught before the
    // conversion to int.
    Extended q = (x - (Extended)Von) / span * 100;
    if (q >= 100) p = 100;
    else if (q > 0) p = (int)RoundHalfEven(q);
  }
  SetLEDProzent(p);
}

void TLEDBAR::SetLEDProzent(int p) {
  p = std::clamp(p, 0, 100);
  LEDProzent = (int16_t)p;
  int n = LEDAnzahl;
  // With 10 LEDs, 100 % gives 1, 55 % gives 45 * 10 / 100 + 1 = 5, and 0 % gives 11, one past the
  // last LED, so the bar is dark.
  int t = (100 - p) * n / 100 + 1;
  // Needs the old target, so it must stay ahead of the assignment below. The peak follows a rise
  // or a repeated level and stays put on a fall.
  if (t <= TargetIndex) PeakIndex = (int16_t)t;
  TargetIndex = (int16_t)t;
  // With an interval of 0 no timer step would bring the shown index to the target, so it jumps
  // here.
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
    // x is the percentage at the lower end of LED i. With 10 LEDs and limits 40, 60 and 80, LEDs
    // 10 to 7 get ZoneColor1, 6 and 5 ZoneColor2, 4 and 3 ZoneColor3, 2 and 1 ZoneColor4. The
    // colour is kept per LED, so changed zones need another call of SetLEDAnzahl.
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
    // A held peak stays lit above the bar; in dot mode it has no effect. k = LEDAnzahl + 1 is
    // valid and lights nothing but the peak.
    bool lit = LEDModus == Balken ? (i >= k || (i == PeakIndex && LEDPeakHold)) : i == k;
    TLed& led = Leds[(size_t)i - 1];
    if (led.Lit == lit) continue;
    led.Lit = lit;
    InvalidateRect(LedRect(i - 1));
  }
}

void TLEDBAR::DecayStep() {
  // Moves a tenth of the distance, at least 1: 25 to go moves 2, 5 to go moves 1. The step cannot
  // pass the target.
  if (ShownIndex < TargetIndex)
    ShownIndex = (int16_t)(ShownIndex + std::max((TargetIndex - ShownIndex) / 10, 1));
  // Runs even without a move, so a peak that changed since the last step still reaches the lit
  // flags.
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
  bool upright = UprightBar(LEDOrientation);
  int len = upright ? b - t : r - l;
  // For an inner length of 160, 10 LEDs and gap 2, c is (160 - 18) / 10 = 14, and the 2 pixels
  // left over give o = 1, which centres the row. The first LED spans 1 to 15, the next starts at
  // 17.
  int c = (len - g * (n - 1)) / n;
  int o = (len - c * n - g * (n - 1)) / 2;
  // LED 0 is the 100 % end: top or left for LBoben and LBlinks, the opposite end otherwise.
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

const TFieldTable<TLEDBAR>& TLEDBAR::Fields() {
  using F = TFieldOf<TLEDBAR>;
  using T = TLEDBAR;
  // For a row that sets nothing itself: EditProperties takes the committed count and passes it to
  // SetLEDAnzahl.
  auto none = [](T&, int) {};
  static const TFieldTable<TLEDBAR> table{
      {
          F::RawColour("ZoneColor2", &T::ZoneColor2).ColourRow("Farbe"),
          F::RawColour("ZoneColor3", &T::ZoneColor3).ColourRow("Farbe"),
          F::RawColour("ZoneColor4", &T::ZoneColor4).ColourRow("Farbe"),
          F::RawColour("ZoneColor1", &T::ZoneColor1).ColourRow("Farbe"),
          F::RawInt16("ZoneLimit1", &T::ZoneLimit1).SpinRow("Grenze", 1, 100, 64),
          F::RawInt16("ZoneLimit2", &T::ZoneLimit2).SpinRow("Grenze", 1, 100, 64),
          F::RawInt16("ZoneLimit3", &T::ZoneLimit3).SpinRow("Grenze", 1, 100, 64),
          // Files before version 40 knew no gap: their circles stood 2 apart, and shape 2 was
          // the rectangle (see the finish).
          F::RawByte("LedShape", [](const T& t) { return t.LedShape; })
              .Check(0, 5)
              .ComboRow(
                  "Form",
                  [] {
                    // The list index becomes LedShape, so the order must match its numbers 0 to 5.
                    std::string tri = Translate("Dreieck") + " ";
                    return std::vector<std::string>{
                        Translate("Kreis"),    Translate("Rechteck"),    tri + Translate("Auf"),
                        tri + Translate("Ab"), tri + Translate("Links"), tri + Translate("Rechts")};
                  },
                  120)
              .RowSets<int>([](T& t, int v) { t.LedShape = (uint8_t)std::clamp(v, 0, 5); }),
          F::RawInt16("LEDAnzahl", [](const T& t) { return t.LEDAnzahl; })
              .SpinRow("Anzahl", 3, kMaxLeds, 64)
              .RowSets<int>(none),
          BarModeField<T>().RowSets<int>(
              [](T& t, int m) { t.SetLEDModus(m == 1 ? Punkt : Balken); }),
          F::RawByte("LEDPeakHold", [](const T& t) { return t.LEDPeakHold ? 1 : 0; }),
          F::RawInt16("LEDAttack", [](const T& t) { return t.attack_; })
              .SpinRow("Anstiegszeit", 0, 10, 64)
              .RowSets<int>(&T::SetLEDAttack),
          F::RawInt16("LEDDecay", [](const T& t) { return t.decay_; })
              .SpinRow("Abfallzeit", 0, 10, 64)
              .RowSets<int>(&T::SetLEDDecay),
          BarOrientationField<T>(),
          F::RawInt16("Reserved", [](const T&) { return 0; }),
          BarFromField<T, Extended>(),
          BarToField<T>(),
          F::RawInt16("LedGap", [](const T& t) { return t.LedGap; })
              .Since(40)
              .SpinRow("Abstand", 0, 50, 64)
              .RowSets<int>([](T& t, int v) { t.LedGap = (int16_t)v; }),
          // Shown as it stands, not taken (the bar holds its peaks as it did).
          F::DialogOnly("PeakHoldRow", [](const T& t) { return t.LEDPeakHold; })
              .CheckRow("Peak hold")
              .Verbatim(),
      },
      {},
      [](T& t, const TStagedFields& s) {
        int shape = (int)s.Int("LedShape"), gap = (int)s.Int("LedGap");
        if (s.Version() < 40) {
          gap = shape == 0 ? 2 : 0;
          if (shape == 2) shape = 1;
        }
        t.LedShape = (uint8_t)shape;
        t.LedGap = (int16_t)gap;
        t.SetLEDPeakHold(s.Int("LEDPeakHold") != 0);
        t.SetLEDAttack((int)s.Int("LEDAttack"));
        t.SetLEDDecay((int)s.Int("LEDDecay"));
        t.SetLEDAnzahl((int)s.Int("LEDAnzahl"));
      }};
  return table;
}

const TElementFields* TLEDBAR::ClassFields() const { return ElementFields<TLEDBAR>(); }

int TLEDBAR::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TLEDBAR> rows(*this, Fields());
  for (const char* name :
       {"Von", "LEDOrientation", "LEDModus", "LEDAttack", "LEDDecay", "PeakHoldRow"})
    rows.Add(s, name);
  s.AddCaptionProp("LEDs");
  rows.Add(s, "LEDAnzahl").SetCaption(Translate("Anzahl") + " [LEDs]");
  rows.Add(s, "LedGap");
  rows.Add(s, "LedShape");
  AddBarZoneRows(s, rows, {"ZoneColor1", "ZoneColor2", "ZoneColor3", "ZoneColor4"},
                 {"ZoneLimit1", "ZoneLimit2", "ZoneLimit3"});
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  if (result != mrOk || !rows.Commit()) return result;
  const TStagedFields& v = rows.Committed();
  auto newOrient = (TOrientation)std::clamp((int)v.Int("LEDOrientation"), 0, 3);
  bool wasUpright = UprightBar(LEDOrientation), upright = UprightBar(newOrient);
  // A turned bar swaps its sides, 16 x 160 becoming 160 x 16; the axes are compared before the new
  // orientation is stored.
  if (wasUpright != upright) SetBounds(Left(), Top(), Height(), Width());
  LEDOrientation = newOrient;
  // Called even for an unchanged count, because it also applies the zone colours and limits to the
  // LEDs.
  SetLEDAnzahl((int)v.Int("LEDAnzahl"));
  Extended lo = FieldFloat(*v.Find("Von")), hi = FieldFloat(*v.Find("Bis"));
  // An empty, reversed or nearly empty range leaves the previous one in force.
  if (hi - lo > 1e-4L) {
    Von = (double)lo;
    Bis = (double)hi;
  }
  // The index depends on range and count, so the value is mapped again.
  SetWert(Wert);
  Invalidate();
  return result;
}
