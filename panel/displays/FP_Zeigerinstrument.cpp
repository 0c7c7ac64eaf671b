#include "panel/displays/FP_Zeigerinstrument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Geometry.h"
#include "services/Formats.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"

namespace {
constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr TColor kInfoBk = 0xE1FFFF;  // the tooltip background
}  // namespace

TMeter::TMeter() : TFP_Element(Row), movement_(std::make_unique<tmesswerk>()) {
  SetBevelInner(bvLowered);
  SetBevelOuter(bvRaised);
  SetBevelWidth(1);
  SetBorderWidth(0);
  HintergrundFarbe = clWhite;
  movement_->SetParent(this);
  movement_->SetEnabled(false);
  SetBounds(Left(), Top(), 160, 96);
  UpdateTexts();
}

TMeter::~TMeter() = default;

std::string TMeter::LimitText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s = buf;
  // The exponent as "E+20" becomes "E20", "E-05" "E-5".
  size_t e = s.find('E');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    bool neg = !ex.empty() && ex[0] == '-';
    if (!ex.empty() && (ex[0] == '+' || ex[0] == '-')) ex.erase(0, 1);
    ex.erase(0, std::min(ex.find_first_not_of('0'), ex.size() - 1));
    s = mant + "E" + (neg ? "-" : "") + ex;
  }
  return LocalizeDecimalSeparator(s);
}

void TMeter::AlignMovement() {
  if (!movement_) return;
  TRect r = InnerRect();
  movement_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TMeter::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, std::max(width, 20), std::max(height, 20));
  AlignMovement();
  if (movement_) UpdateTexts();
}

void TMeter::SetMWert(double x) {
  tmesswerk& m = *movement_;
  m.FaceHidden = GetBisteTransparent() || BackgroundFollowsPanel;
  MWert = x;
  if (std::fabs(MLinks - MRechts) < 1e-6) return;
  long double angle;
  if (MLinks < MRechts) {
    long double s = (long double)MRechts - MLinks;
    if (!(x > MLinks)) MWert = MLinks;
    if (MWert >= MRechts) MWert = MRechts;
    long double v = MWert;
    switch (Characteristic) {
      case 1: angle = tmesswerk::kLow - std::log10((v - MLinks) * 9 / s + 1) * kPi / 2; break;
      case 2: angle = tmesswerk::kHigh + std::log10((MRechts - v) * 9 / s + 1) * kPi / 2; break;
      default: angle = tmesswerk::kLow - (v - MLinks) * (kPi / 2) / s; break;
    }
  } else {
    long double s = (long double)MLinks - MRechts;
    if (x >= MLinks) MWert = MLinks;
    if (!(MWert > MRechts)) MWert = MRechts;
    angle = tmesswerk::kHigh + ((long double)MWert - MRechts) / s * kPi / 2;
  }
  m.TargetAngle = (double)angle;
  if (m.Inertia == 0) m.DrawPointer(m.TipPoint(m.TargetAngle));
}

void TMeter::SetMLinks(double x) {
  if (std::fabs(x - MRechts) < 1e-16) return;
  MLinks = x;
  UpdateTexts();
  SetMWert(MWert);
  Invalidate();
}

void TMeter::SetMRechts(double x) {
  if (std::fabs(x - MLinks) < 1e-16) return;
  MRechts = x;
  UpdateTexts();
  SetMWert(MWert);
  Invalidate();
}

void TMeter::SetMEinheit(const std::string& text) {
  MEinheit = text.substr(0, 255);
  UpdateTexts();
  Invalidate();
}

void TMeter::SetCaption(const std::string& text) {
  movement_->CaptionText.Text = text;
  movement_->LayoutTexts();
  Invalidate();
}

void TMeter::SetMSkalenteile(int n) {
  movement_->ScaleDivisions = (int16_t)std::min(n, 100);
  movement_->Invalidate();
}

void TMeter::SetMGrossStart(int n) {
  movement_->MajorStart = (int16_t)std::min(n, 100);
  movement_->Invalidate();
}

void TMeter::SetMGrossSchritt(int n) {
  movement_->MajorStep = (int16_t)std::min(n, 100);
  movement_->Invalidate();
}

void TMeter::SetMTraegheit(int n) {
  movement_->Inertia = (int16_t)std::min(n, 100);
  SetMWert(MWert);
}

void TMeter::SetFarbStil(TFarbStil style) {
  FarbStil = style;
  tmesswerk& m = *movement_;
  switch (style) {
    case schwarz:
      m.PointerColor = 0x808000;
      m.InkColor = 0xFFFFFF;
      m.FaceColor = clBlack;
      break;
    case gelb:
      m.PointerColor = 0x0000FF;
      m.InkColor = 0x808000;
      m.FaceColor = kInfoBk;
      break;
    default:
      m.FaceColor = 0xFFFFFF;
      m.PointerColor = 0x0000FF;
      m.InkColor = clBlack;
      break;
  }
  m.Invalidate();
}

void TMeter::UpdateTexts() {
  tmesswerk& m = *movement_;
  m.UnitText.Text = MEinheit;
  m.MinText.Text = LimitText(MLinks);
  m.MaxText.Text = LimitText(MRechts);
  m.LayoutTexts();
}

Extended TMeter::AspectRatio() const {
  int layout = movement_->Layout;
  if (layout == 0) return 5.0L / 3;
  if (layout <= 3) return -1;
  return 1;
}

void TMeter::SetBisteTransparent(bool v) {
  TFP_Element::SetBisteTransparent(v);
  movement_->FaceHidden = v || BackgroundFollowsPanel;
  movement_->Invalidate();
}

void TMeter::SetHintergrundFarbe(TColor c) {
  movement_->FaceHidden = GetBisteTransparent() || BackgroundFollowsPanel;
  movement_->FaceColor = c;
  movement_->Invalidate();
  TFP_Element::SetHintergrundFarbe(c);
}

void TMeter::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  tmesswerk& m = *movement_;
  double links = MLinks, rechts = MRechts;
  std::string unit = MEinheit, caption = m.CaptionText.Text.substr(0, 20);
  int inertia = m.Inertia, divisions = m.ScaleDivisions, start = m.MajorStart, step = m.MajorStep;
  int style = FarbStil, w = Width();
  int32_t ink = m.InkColor, pointer = m.PointerColor, mirror = m.MirrorColor, face = m.FaceColor;
  int32_t h = Height(), layout = m.Layout, characteristic = Characteristic, scale = m.ScaleMode;
  f.RawDouble("MLinks", links);
  f.RawDouble("MRechts", rechts);
  f.ShortString("MEinheit", unit, 255);
  f.ShortString("Caption", caption, 20);
  f.RawInt16("Inertia", inertia);
  f.RawInt16("ScaleDivisions", divisions);
  f.RawInt16("MajorStart", start);
  f.RawInt16("MajorStep", step);
  f.RawByte("FarbStil", style, TRange::Check(0, 2));
  f.RawInt16("Width", w);
  CheckElementSize(f, w, h);
  if (f.Since(3)) {
    f.RawColour("InkColor", ink);
    f.RawColour("PointerColor", pointer);
    f.RawColour("MirrorColor", mirror);
    f.RawColour("FaceColor", face);
    f.Integer("Height", h);
    CheckElementSize(f, w, h);
    f.Integer("Layout", layout, TRange::Check(0, 7));
    f.Integer("Characteristic", characteristic, TRange::Check(0, 2));
    f.Integer("ScaleMode", scale, TRange::Check(0, 3));
  }
  if (!f.Reading()) return;
  SetFarbStil((TFarbStil)style);
  if (f.Since(3)) {
    m.InkColor = ink;
    m.PointerColor = pointer;
    m.MirrorColor = mirror;
    m.FaceColor = face;
    m.Layout = (uint8_t)layout;
    Characteristic = (uint8_t)characteristic;
    m.ScaleMode = (uint8_t)scale;
    SetBounds(Left(), Top(), Width(), h);
  }
  // Both limits first: a new range may lie on the other side of the old one.
  MLinks = links;
  MRechts = rechts;
  SetMLinks(links);
  SetMRechts(rechts);
  SetMEinheit(unit);
  SetCaption(caption);
  SetMTraegheit(inertia);
  SetMSkalenteile(divisions);
  SetMGrossSchritt(step);
  SetMGrossStart(start);
  Extended ratio = AspectRatio();
  int height = ratio > 0 ? (int)RoundHalfEven((Extended)w / ratio) : Height();
  SetBounds(Left(), Top(), w, height);
}

int TMeter::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  tmesswerk& m = *movement_;
  TColor ink = m.InkColor, pointer = m.PointerColor, mirror = m.MirrorColor, back = HintergrundFarbe;
  std::string lower = FormatValue(MLinks), upper = FormatValue(MRechts), unit = MEinheit;
  int characteristic = Characteristic, inertia = m.Inertia, layout = m.Layout, scale = m.ScaleMode;
  int divisions = m.ScaleDivisions, step = m.MajorStep, start = m.MajorStart;
  std::string hint = Hint();
  std::string log = Translate("Logarithmisch") + " ";
  std::vector<std::string> chars{Translate("Linear"), log + Translate("Auf"), log + Translate("Ab")};
  s.AddCaptionProp(Translate("Farbe"));
  s.AddColorProp(Translate("Skale"), ink);
  s.AddColorProp(Translate("Zeiger"), pointer);
  s.AddColorProp(Translate("Spiegel"), mirror);
  if (OffersBackgroundRow()) s.AddColorProp(Translate("Hintergrund"), back);
  s.AddCaptionProp(Translate("Messwerk"));
  s.AddRangeProp(Translate("Bereich"), lower, upper);
  s.AddEditProp(Translate("Einheit"), unit, 255, 64);
  s.AddComboProp(Translate("Charakteristik"), characteristic, chars, 120);
  s.AddSpinProp(Translate("Tr\xE4gheit"), inertia, 0, 10, 64);
  s.AddImageComboProp(Translate("Typ"), layout, {"0", "1", "2", "3", "4", "5", "6", "7"}, 50,
                      TPropImageList{"MeterBitmaps", 25, 25});
  s.AddCaptionProp(Translate("Skale"));
  std::vector<std::string> scales = chars;
  scales.push_back(Translate("Keine"));
  s.AddComboProp(Translate("Skale"), scale, scales, 120);
  s.AddSpinProp(Translate("Teilungen"), divisions, 1, 100, 64);
  s.AddSpinProp(Translate("Abstand"), step, 1, 100, 64);
  s.AddSpinProp(Translate("Start"), start, 1, 100, 64);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  m.InkColor = ink;
  m.PointerColor = pointer;
  m.MirrorColor = mirror;
  // The face takes the edited background too, so the dialog's colour shows.
  if (OffersBackgroundRow()) SetHintergrundFarbe(back);
  SetHint(hint);
  SetMSkalenteile(divisions);
  SetMGrossSchritt(step);
  SetMGrossStart(start);
  m.ScaleMode = (uint8_t)std::clamp(scale, 0, 3);
  m.Layout = (uint8_t)std::clamp(layout, 0, 7);
  Characteristic = (uint8_t)std::clamp(characteristic, 0, 2);
  SetMLinks((double)ParseValue(lower));
  SetMRechts((double)ParseValue(upper));
  SetMEinheit(unit);
  SetMTraegheit(inertia);
  Extended ratio = AspectRatio();
  if (ratio > 0) {
    if (Width() > Height())
      SetBounds(Left(), Top(), (int)RoundHalfEven(ratio * Height()), Height());
    else
      SetBounds(Left(), Top(), Width(), (int)RoundHalfEven(Width() / ratio));
  }
  m.LayoutTexts();
  SetMWert(MWert);
  Invalidate();
  m.Invalidate();
  return result;
}
