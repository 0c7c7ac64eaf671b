#include "panel/displays/FP_Lampe.h"

#include <algorithm>
#include <cmath>

#include "services/Props.h"
#include "services/RawRecord.h"
#include "services/Translate.h"

namespace {
constexpr int kMinSide = 16;
int Nearest(long double x) { return (int)RoundHalfEven(x); }
}  // namespace

TPLampe::TPLampe() : TFP_Element(Row), led_(std::make_unique<TIAgaloLED>()) {
  led_->SetParent(this);
  led_->SetLedPlasticDepth(1);
  led_->SetEnabled(false);
  BaseColor = led_->LedPlasticColor();
  SetBounds(Left(), Top(), 32, 32);
}

TPLampe::~TPLampe() = default;

void TPLampe::AlignLed() {
  if (!aligned_ || !led_) return;
  TRect r = InnerRect();
  led_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TPLampe::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, std::max(width, kMinSide), std::max(height, kMinSide));
  AlignLed();
}

TColor TPLampe::LampColor(TColor base, Extended u, Extended n) {
  int r = GetRValue(base), g = GetGValue(base), b = GetBValue(base);
  // Without a positive nominal voltage there is no ratio: the lamp shows its base colour.
  if (!(n > 0)) return base;
  if (u <= n) {
    Extended f = u / n;
    if (f < 0.5L) f = 0.3L;
    auto ch = [f](int c) { return std::max(0, Nearest(c * f)); };
    return RGB(ch(r), ch(g), ch(b));
  }
  int h = std::min({255 - r, 255 - g, 255 - b});
  Extended e = (u - n) / n;
  auto ch = [h, e](int c) { return std::min(255, Nearest(h * e + c)); };
  return RGB(ch(r), ch(g), ch(b));
}

void TPLampe::SetIstSpannung(Extended u) {
  u = std::fabs(u);
  if (u > 2 * NennSpannung) u = 2 * NennSpannung;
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

void TPLampe::RecordFields(TRecordFields& f) {
  // The face leaves its alignment while the record is applied.
  if (f.Reading()) aligned_ = false;
  TFP_Element::RecordFields(f);
  int32_t w = Width(), h = Height();
  f.Integer("Width", w, TRange::Check(0, 32767));
  f.Integer("Height", h, TRange::Check(0, 32767));
  CheckElementSize(f, w, h);
  TColor base = BaseColor;
  f.RawColour("BaseColor", base);
  int cls = led_->LedClass(), style = led_->OuterBorderStyle();
  int32_t angle = led_->Angle(), depth = led_->OuterBorderDepth();
  f.RawByte("LedClass", cls, TRange::Check(ialcRect, ialcTrapezium));
  f.Integer("Angle", angle);
  f.Integer("OuterBorderDepth", depth, kStoredBorderDepth);
  f.RawByte("OuterBorderStyle", style, TRange::Check(iablsUp, iablsNone));
  Extended nominal = NennSpannung;
  if (f.Since(3)) f.Float("NennSpannung", nominal);
  if (!f.Reading()) return;
  BaseColor = base;
  SetBounds(Left(), Top(), w, h);
  led_->SetLedClass((TIALedClass)cls);
  led_->SetAngle(angle);
  led_->SetOuterBorderDepth(depth);
  led_->SetOuterBorderStyle((TIABorderLedStyle)style);
  aligned_ = true;
  AlignLed();
  if (f.Since(3)) SetNennSpannung(nominal);
  Invalidate();
}

int TPLampe::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  std::string voltage = FormatValue(NennSpannung);
  TColor color = BaseColor;
  int shape = led_->LedClass();
  int angle = led_->Angle();
  int turn = angle / 900;
  while (turn < 0) turn += 4;
  int style = led_->OuterBorderStyle();
  int depth = led_->OuterBorderDepth();
  std::string hint = Hint();
  s.AddEditProp(Translate("Spannung") + " [V]", voltage, 0, 64);
  s.AddColorProp(Translate("Farbe"), color);
  s.AddComboProp(Translate("Form"), shape,
                 {Translate("Rechteck"), Translate("Kreis"), Translate("Raute"),
                  Translate("Halbkreis"), Translate("Dreieck"), Translate("Trapez")},
                 120);
  s.AddComboProp(Translate("Drehung"), turn, {"0\xB0", "90\xB0", "180\xB0", "270\xB0"}, 64);
  s.AddCaptionProp(Translate("Rand"));
  s.AddComboProp(Translate("Stil"), style,
                 {Translate("Erh\xF6hung"), Translate("Vertiefung"), Translate("Kein")}, 120);
  s.AddSpinProp(Translate("Breite"), depth, 0, 6, 64);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  SetHint(hint);
  BaseColor = color;
  led_->SetOuterBorderDepth(depth);
  // Twice, so that the colour is applied again even when the voltage stays.
  SetNennSpannung(ParseValue(voltage) + 1);
  SetNennSpannung(NennSpannung - 1);
  aligned_ = false;
  if (shape >= 0 && shape <= ialcTrapezium) led_->SetLedClass((TIALedClass)shape);
  if (turn >= 0 && turn <= 3) led_->SetAngle(turn * 900);
  if (style >= 0 && style <= iablsNone) led_->SetOuterBorderStyle((TIABorderLedStyle)style);
  aligned_ = true;
  AlignLed();
  Invalidate();
  return result;
}
