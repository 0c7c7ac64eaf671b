/*
 * Shows a voltage as the colour of a plastic LED face that fills a panel element. SetIstSpannung
 * limits the voltage, switches the lamp on and lets LampColor derive the face colour from
 * BaseColor and NennSpannung; SetNennSpannung takes the same path with the voltage at nominal.
 * Record loading and the dialog stage the face settings and apply them together. They hold
 * aligned_ false meanwhile, so a resize does not move the face, then set it again and call
 * AlignLed.
 */
#include "panel/displays/FP_Lampe.h"

#include "services/FieldBinding.h"

#include <algorithm>
#include <cmath>

#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {
constexpr int kMinSide = 16;
int Nearest(long double x) { return (int)RoundHalfEven(x); }
}  // namespace

// led_ must exist before SetBounds runs, since AlignLed places it. BaseColor is read back from the
// control, so the lamp starts with the colour its face already has.
TPLampe::TPLampe() : TFP_Element(Row), led_(std::make_unique<TIAgaloLED>()) {
  led_->SetParent(this);
  led_->SetLedPlasticDepth(1);
  led_->SetEnabled(false);
  BaseColor = led_->LedPlasticColor();
  SetBounds(Left(), Top(), 32, 32);
}

TPLampe::~TPLampe() = default;

// Leaves the face where it is while aligned_ is false, so code that clears the flag has to set it
// and call this again at the end.
void TPLampe::AlignLed() {
  if (!aligned_ || !led_) return;
  TRect r = InnerRect();
  led_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// The element is resized before AlignLed asks for its inner rectangle. A request for 10 x 40
// becomes 16 x 40.
void TPLampe::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, std::max(width, kMinSide), std::max(height, kMinSide));
  AlignLed();
}

TColor TPLampe::LampColor(TColor base, Extended u, Extended n) {
  int r = GetRValue(base), g = GetGValue(base), b = GetBValue(base);
  // Without a positive nominal voltage there is no ratio: the lamp shows its base colour.
  if (!(n > 0)) return base;
  // With n = 5, u = 3 gives f = 0.6 and a channel of 200 becomes 120. A ratio under one half drops
  // straight to 0.3, so u = 2 gives 60 and not 80.
  if (u <= n) {
    Extended f = u / n;
    if (f < 0.5L) f = 0.3L;
    auto ch = [f](int c) { return std::max(0, Nearest(c * f)); };
    return RGB(ch(r), ch(g), ch(b));
  }
  // The brightest channel sets the headroom. Base (155, 50, 0) has h = 100; u = 7.5 at n = 5 gives
  // e = 0.5, so each channel rises by 50 to (205, 100, 50). A base with a channel at 255 has h = 0
  // and keeps its colour here.
  int h = std::min({255 - r, 255 - g, 255 - b});
  Extended e = (u - n) / n;
  auto ch = [h, e](int c) { return std::min(255, Nearest(h * e + c)); };
  return RGB(ch(r), ch(g), ch(b));
}

void TPLampe::SetIstSpannung(Extended u) {
  u = std::fabs(u);
  if (u > 2 * NennSpannung) u = 2 * NennSpannung;
  // NaN fails this comparison and becomes 0, and so does the negative limit that a negative
  // nominal voltage produces.
  if (!(u >= 0)) u = 0;
  if (u == LastVoltage) return;
  LastVoltage = u;
  IstSpannung = u;
  Eingeschaltet = true;
  led_->StoreLedOn(true);
  led_->SetLedPlasticColor(LampColor(BaseColor, u, NennSpannung));
  led_->Invalidate();
}

void TPLampe::SetNennSpannung(Extended u) {
  NennSpannung = u;
  SetIstSpannung(u);
  led_->Invalidate();
}

// LastVoltage stays as it is, so after switching off here a repeat of the same voltage leaves the
// lamp off, while a different one switches it on.
void TPLampe::SetEingeschaltet(bool v) {
  if (v == Eingeschaltet) return;
  Eingeschaltet = v;
  led_->StoreLedOn(v);
  led_->Invalidate();
}

void TPLampe::Paint(TCanvas& canvas) {
  // The lamp face is a child control: it paints itself above the element.
  TFP_Element::Paint(canvas);
}

const TFieldTable<TPLampe>& TPLampe::Fields() {
  using F = TFieldOf<TPLampe>;
  using T = TPLampe;
  // The face is set as a whole after the record and after the dialog (see EditProperties), so
  // its fields have no setter of their own.
  static const TFieldTable<TPLampe> table{
      {
          F::Integer("Width", &T::Width).Check(0, 32767),
          F::Integer("Height", &T::Height).Check(0, 32767),
          F::RawColour("BaseColor", &T::BaseColor).ColourRow("Farbe"),
          F::RawByte("LedClass", [](const T& t) { return t.led_->LedClass(); })
              .Check(ialcRect, ialcTrapezium)
              .ComboRow("Form", {"Rechteck", "Kreis", "Raute", "Halbkreis", "Dreieck", "Trapez"},
                        120)
              .RowSets<int>([](T&, int) {}),
          F::Integer("Angle", [](const T& t) { return t.led_->Angle(); }),
          F::Integer("OuterBorderDepth", [](const T& t) { return t.led_->OuterBorderDepth(); })
              .InRange(kStoredBorderDepth)
              .SpinRow("Breite", 0, 6, 64)
              .RowSets<int>([](T&, int) {}),
          F::RawByte("OuterBorderStyle", [](const T& t) { return t.led_->OuterBorderStyle(); })
              .Check(iablsUp, iablsNone)
              .ComboRow("Stil", {"Erh\xF6hung", "Vertiefung", "Kein"}, 120)
              .RowSets<int>([](T&, int) {}),
          F::Float("NennSpannung", [](const T& t) { return t.NennSpannung; })
              .Since(3)
              .IntRow("Spannung", 64)
              .Shown([](const TFieldValue& v) { return FormatValue(FieldFloat(v)); },
                     [](const std::string& text, TFieldValue& out) {
                       out = (Extended)ParseValue(text);
                       return true;
                     })
              .RowSets<Extended>([](T&, Extended) {}),
          // The turn in quarters, as the dialog lists it.
          F::DialogOnly("Turn",
                        [](const T& t) {
                          // Angles are in tenths of a degree. An angle of -900 gives -1, which
                          // becomes 3, the list entry for 270 degrees.
                          int turn = t.led_->Angle() / 900;
                          while (turn < 0) turn += 4;
                          return turn;
                        })
              .ComboRow(
                  "Drehung",
                  [] {
                    return std::vector<std::string>{"0\xB0", "90\xB0", "180\xB0", "270\xB0"};
                  },
                  64),
      },
      CheckStagedElementSize,
      [](T& t, const TStagedFields& s) {
        t.SetBounds(t.Left(), t.Top(), (int)s.Int("Width"), (int)s.Int("Height"));
        t.led_->SetLedClass((TIALedClass)s.Int("LedClass"));
        t.led_->SetAngle((int)s.Int("Angle"));
        t.led_->SetOuterBorderDepth((int)s.Int("OuterBorderDepth"));
        t.led_->SetOuterBorderStyle((TIABorderLedStyle)s.Int("OuterBorderStyle"));
        t.aligned_ = true;
        // The face is placed once, after the size and the border are set.
        t.AlignLed();
        if (const TFieldValue* u = s.Find("NennSpannung")) t.SetNennSpannung(FieldFloat(*u));
        t.Invalidate();
      }};
  return table;
}

void TPLampe::RecordFields(TRecordFields& f) {
  // The face leaves its alignment while the record is applied.
  if (f.Reading()) aligned_ = false;
  TFP_Element::RecordFields(f);
  f.Fields(*this, Fields());
}

int TPLampe::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TPLampe> rows(*this, Fields());
  rows.Add(s, "NennSpannung").SetCaption(Translate("Spannung") + " [V]");
  for (const char* name : {"BaseColor", "LedClass", "Turn"}) rows.Add(s, name);
  s.AddCaptionProp(Translate("Rand"));
  rows.Add(s, "OuterBorderStyle");
  rows.Add(s, "OuterBorderDepth");
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  if (result != mrOk || !rows.Commit()) return result;
  const TStagedFields& v = rows.Committed();
  led_->SetOuterBorderDepth((int)v.Int("OuterBorderDepth"));
  // Twice, so that the colour is applied again even when the voltage stays.
  SetNennSpannung(FieldFloat(*v.Find("NennSpannung")) + 1);
  // A staged 5 goes in as 6 and then as 5: the first call leaves LastVoltage at 6, so the second
  // passes the equality test and computes the colour from the new BaseColor.
  SetNennSpannung(NennSpannung - 1);
  aligned_ = false;
  int shape = (int)v.Int("LedClass"), turn = (int)v.Int("Turn"),
      style = (int)v.Int("OuterBorderStyle");
  // A choice outside its list leaves that property of the face unchanged. Turn 2 is set as 1800.
  if (shape >= 0 && shape <= ialcTrapezium) led_->SetLedClass((TIALedClass)shape);
  if (turn >= 0 && turn <= 3) led_->SetAngle(turn * 900);
  if (style >= 0 && style <= iablsNone) led_->SetOuterBorderStyle((TIABorderLedStyle)style);
  aligned_ = true;
  AlignLed();
  Invalidate();
  return result;
}
