/*
 * Turns a measured value into a pointer angle for an embedded meter movement and keeps that
 * movement's texts, colours and scale in step with the element. The range limits, unit, value and
 * characteristic live in the element; layout, inertia, scale divisions and ink colours live in the
 * movement. SetMWert is where the value meets the range, so the limit and inertia setters call it
 * again. A loaded record and a confirmed dialog both pass their values through these setters in a
 * deliberate order, because the angle depends on range and characteristic and the size depends on
 * the layout.
 */
#include "panel/displays/FP_Zeigerinstrument.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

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

// The movement has to exist before the body runs, since SetBounds and UpdateTexts write to it. The
// start size of 160 x 96 has the 5:3 ratio that AspectRatio gives for layout 0.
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

// Fifteen significant digits hide the binary rounding of a double, so 0.1 shows as 0.1 without a
// tail of digits. %G switches to an exponent for very large and very small values: 1E+20 is
// shortened to 1E20, and 1E-05 to 1E-5.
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
    // If the exponent were all zeros, find_first_not_of would return npos; the minimum then keeps
    // the last digit.
    ex.erase(0, std::min(ex.find_first_not_of('0'), ex.size() - 1));
    s = mant + "E" + (neg ? "-" : "") + ex;
  }
  return LocalizeDecimalSeparator(s);
}

// Reads InnerRect, so it has to run after the element's own size is stored.
void TMeter::AlignMovement() {
  if (!movement_) return;
  TRect r = InnerRect();
  movement_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// Neither side goes below 20, whatever the caller asks for. The movement follows the stored size,
// and the texts are laid out last because their place depends on it.
void TMeter::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, std::max(width, 20), std::max(height, 20));
  AlignMovement();
  if (movement_) UpdateTexts();
}

// Holds x in the range and converts it to an angle within a quarter turn. The limits may be given
// in either order; with MLinks above MRechts the scale is linear and Characteristic has no effect.
void TMeter::SetMWert(double x) {
  tmesswerk& m = *movement_;
  m.FaceHidden = GetBisteTransparent() || BackgroundFollowsPanel;
  MWert = x;
  // With limits this close the divisions below would blow up, so the value is stored as given and
  // the pointer keeps its last target angle.
  if (std::fabs(MLinks - MRechts) < 1e-6) return;
  long double angle;
  if (MLinks < MRechts) {
    long double s = (long double)MRechts - MLinks;
    // Written as a negated comparison so that NaN, which fails every ordering test, lands on
    // MLinks and does not reach the angle.
    if (!(x > MLinks)) MWert = MLinks;
    if (MWert >= MRechts) MWert = MRechts;
    long double v = MWert;
    switch (Characteristic) {
      // Logarithmic up: the factor 9 and the added 1 map the range to 1..10, so the logarithm runs
      // from 0 to 1. In 0..100 the value 50 gives log10(5.5) = 0.74, which puts the pointer at
      // about three quarters of its travel.
      case 1: angle = tmesswerk::kLow - std::log10((v - MLinks) * 9 / s + 1) * kPi / 2; break;
      // Logarithmic down measures from the right limit: 50 in 0..100 lies 0.74 of the travel away
      // from kHigh, so the resolution is finest near MRechts.
      case 2: angle = tmesswerk::kHigh + std::log10((MRechts - v) * 9 / s + 1) * kPi / 2; break;
      // Linear: 25 in 0..100 moves the pointer a quarter of the quarter turn, 22.5 degrees, away
      // from kLow.
      default: angle = tmesswerk::kLow - (v - MLinks) * (kPi / 2) / s; break;
    }
  } else {
    long double s = (long double)MLinks - MRechts;
    if (x >= MLinks) MWert = MLinks;
    // Catches NaN in a reversed range, which ends up at MRechts here.
    if (!(MWert > MRechts)) MWert = MRechts;
    angle = tmesswerk::kHigh + ((long double)MWert - MRechts) / s * kPi / 2;
  }
  m.TargetAngle = (double)angle;
  // Without inertia the pointer is drawn at its target at once; otherwise this method leaves just
  // the new target behind.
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

// The cut at 255 matches the length of the MEinheit field in the record.
void TMeter::SetMEinheit(const std::string& text) {
  MEinheit = text.substr(0, 255);
  UpdateTexts();
  Invalidate();
}

// The movement takes the text at full length, while the record field saves no more than its first
// 20 characters.
void TMeter::SetCaption(const std::string& text) {
  movement_->CaptionText.Text = text;
  movement_->LayoutTexts();
  Invalidate();
}

// The cap at 100 is applied before the cast, so a large positive count cannot wrap round in the
// 16-bit field. The two setters below do the same.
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

// The value is set again so that a change to zero inertia brings the pointer to its target
// immediately.
void TMeter::SetMTraegheit(int n) {
  movement_->Inertia = (int16_t)std::min(n, 100);
  SetMWert(MWert);
}

// Overwrites pointer, ink and face colours but leaves the mirror colour alone. Colours chosen
// individually therefore have to be set after the style, as the record code does.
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

// Copies unit and limits to the movement before laying out, because the layout works on the texts
// it finds there. The caption is not touched; SetCaption handles it.
void TMeter::UpdateTexts() {
  tmesswerk& m = *movement_;
  m.UnitText.Text = MEinheit;
  m.MinText.Text = LimitText(MLinks);
  m.MaxText.Text = LimitText(MRechts);
  m.LayoutTexts();
}

// A positive result is width divided by height. Layouts 1 to 3 return -1, which the callers here
// take as a free shape; the layouts from 4 on are square.
Extended TMeter::AspectRatio() const {
  int layout = movement_->Layout;
  if (layout == 0) return 5.0L / 3;
  if (layout <= 3) return -1;
  return 1;
}

// The face is hidden for either of two reasons, so switching transparency off does not bring it
// back while the background follows the panel.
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

namespace {
// The position in the list is the stored number, so the order has to match the cases in SetMWert:
// 1 is up, 2 is down. The fourth name exists just for ScaleMode, whose range reaches 3.
std::vector<std::string> CharacteristicNames(bool withNone) {
  std::string log = Translate("Logarithmisch") + " ";
  std::vector<std::string> names{Translate("Linear"), log + Translate("Auf"),
                                 log + Translate("Ab")};
  if (withNone) names.push_back(Translate("Keine"));
  return names;
}
}  // namespace

const TFieldTable<TMeter>& TMeter::Fields() {
  using F = TFieldOf<TMeter>;
  using T = TMeter;
  // For rows whose value EditProperties applies itself. The three colour rows write straight to
  // the movement instead.
  auto none = [](T&, int) {};
  // The movement is set as a whole after the record and after the dialog, in its own order, so
  // most fields have no setter of their own.
  static const TFieldTable<TMeter> table{
      {
          F::RawDouble("MLinks", &T::MLinks, [](T&, double) {})
              .RangeRow("Bereich", "MRechts")
              .Shown([](const TFieldValue& v) { return FormatValue(FieldFloat(v)); },
                     [](const std::string& text, TFieldValue& out) {
                       out = (double)ParseValue(text);
                       return true;
                     }),
          F::RawDouble("MRechts", &T::MRechts, [](T&, double) {}),
          F::ShortString("MEinheit", 255, &T::MEinheit, [](T&, const std::string&) {})
              .TextRow("Einheit", 255, 64),
          F::ShortString("Caption", 20,
                         [](const T& t) { return t.movement_->CaptionText.Text.substr(0, 20); }),
          F::RawInt16("Inertia", [](const T& t) { return t.movement_->Inertia; })
              .SpinRow("Tr\xE4gheit", 0, 10, 64)
              .RowSets<int>(none),
          F::RawInt16("ScaleDivisions", [](const T& t) { return t.movement_->ScaleDivisions; })
              .SpinRow("Teilungen", 1, 100, 64)
              .RowSets<int>(none),
          F::RawInt16("MajorStart", [](const T& t) { return t.movement_->MajorStart; })
              .SpinRow("Start", 1, 100, 64)
              .RowSets<int>(none),
          F::RawInt16("MajorStep", [](const T& t) { return t.movement_->MajorStep; })
              .SpinRow("Abstand", 1, 100, 64)
              .RowSets<int>(none),
          F::RawByte("FarbStil", &T::FarbStil, [](T&, int) {}).Check(0, 2),
          F::RawInt16("Width", &T::Width),
          F::RawColour("InkColor", [](const T& t) { return t.movement_->InkColor; })
              .Since(3)
              .ColourRow("Skale")
              .RowSets<TColor>([](T& t, TColor c) { t.movement_->InkColor = c; }),
          F::RawColour("PointerColor", [](const T& t) { return t.movement_->PointerColor; })
              .Since(3)
              .ColourRow("Zeiger")
              .RowSets<TColor>([](T& t, TColor c) { t.movement_->PointerColor = c; }),
          F::RawColour("MirrorColor", [](const T& t) { return t.movement_->MirrorColor; })
              .Since(3)
              .ColourRow("Spiegel")
              .RowSets<TColor>([](T& t, TColor c) { t.movement_->MirrorColor = c; }),
          F::RawColour("FaceColor", [](const T& t) { return t.movement_->FaceColor; }).Since(3),
          F::Integer("Height", &T::Height).Since(3),
          F::Integer("Layout", [](const T& t) { return t.movement_->Layout; })
              .Check(0, 7)
              .Since(3)
              .ComboRow(
                  "Typ",
                  [] { return std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7"}; },
                  50)
              .Pictures(TPropImageList{"MeterBitmaps", 25, 25})
              .RowSets<int>(none),
          F::Integer("Characteristic", &T::Characteristic, [](T&, int) {})
              .Check(0, 2)
              .Since(3)
              .ComboRow(
                  "Charakteristik", [] { return CharacteristicNames(false); }, 120),
          F::Integer("ScaleMode", [](const T& t) { return t.movement_->ScaleMode; })
              .Check(0, 3)
              .Since(3)
              .ComboRow(
                  "Skale", [] { return CharacteristicNames(true); }, 120)
              .RowSets<int>(none),
      },
      {},
      [](T& t, const TStagedFields& s) {
        // The stored width with the present height, then (from version 3) with the stored one.
        int w = (int)s.Int("Width"), h = (int)s.Int("Height", t.Height());
        // Checked before this function changes anything, so a record with a refused size throws
        // without leaving the meter half loaded.
        if (!ElementSizeAllowed(w, t.Height()) || !ElementSizeAllowed(w, h))
          throw EReadError(kInvalidValueMsg);
        tmesswerk& m = *t.movement_;
        // The style comes first because it sets ink, pointer and face colours, which the stored
        // colours of a version 3 record then replace.
        t.SetFarbStil((TFarbStil)s.Int("FarbStil"));
        if (s.Version() >= 3) {
          m.InkColor = (TColor)s.Int("InkColor");
          m.PointerColor = (TColor)s.Int("PointerColor");
          m.MirrorColor = (TColor)s.Int("MirrorColor");
          m.FaceColor = (TColor)s.Int("FaceColor");
          m.Layout = (uint8_t)s.Int("Layout");
          t.Characteristic = (uint8_t)s.Int("Characteristic");
          m.ScaleMode = (uint8_t)s.Int("ScaleMode");
          t.SetBounds(t.Left(), t.Top(), t.Width(), h);
        }
        // Both limits first: a new range may lie on the other side of the old one.
        double links = (double)FieldFloat(*s.Find("MLinks")),
               rechts = (double)FieldFloat(*s.Find("MRechts"));
        // Going from 0..100 to 200..300 one limit at a time would pass through the reversed range
        // 200..100 and move the held value. With both fields already in place, each setter sees
        // the final range.
        t.MLinks = links;
        t.MRechts = rechts;
        t.SetMLinks(links);
        t.SetMRechts(rechts);
        t.SetMEinheit(std::get<std::string>(*s.Find("MEinheit")));
        t.SetCaption(std::get<std::string>(*s.Find("Caption")));
        t.SetMTraegheit((int)s.Int("Inertia"));
        t.SetMSkalenteile((int)s.Int("ScaleDivisions"));
        t.SetMGrossSchritt((int)s.Int("MajorStep"));
        t.SetMGrossStart((int)s.Int("MajorStart"));
        // The stored width leads here: 160 gives a height of 96 in layout 0 and 160 in a square
        // layout. The stored height survives where the shape is free.
        Extended ratio = t.AspectRatio();
        int height = ratio > 0 ? (int)RoundHalfEven((Extended)w / ratio) : t.Height();
        t.SetBounds(t.Left(), t.Top(), w, height);
      }};
  return table;
}

const TElementFields* TMeter::ClassFields() const { return ElementFields<TMeter>(); }

int TMeter::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TMeter> rows(*this, Fields());
  s.AddCaptionProp(Translate("Farbe"));
  for (const char* name : {"InkColor", "PointerColor", "MirrorColor"}) rows.Add(s, name);
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  s.AddCaptionProp(Translate("Messwerk"));
  for (const char* name : {"MLinks", "MEinheit", "Characteristic", "Inertia", "Layout"})
    rows.Add(s, name);
  s.AddCaptionProp(Translate("Skale"));
  for (const char* name : {"ScaleMode", "ScaleDivisions", "MajorStep", "MajorStart"})
    rows.Add(s, name);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  // A cancelled dialog or a failed commit ends here, before the values below are applied.
  if (result != mrOk || !rows.Commit()) return result;
  const TStagedFields& v = rows.Committed();
  tmesswerk& m = *movement_;
  SetMSkalenteile((int)v.Int("ScaleDivisions"));
  SetMGrossSchritt((int)v.Int("MajorStep"));
  SetMGrossStart((int)v.Int("MajorStart"));
  // Layout and characteristic are assigned before the limits, whose setters lay out the texts and
  // compute the angle from them.
  m.ScaleMode = (uint8_t)std::clamp<int64_t>(v.Int("ScaleMode"), 0, 3);
  m.Layout = (uint8_t)std::clamp<int64_t>(v.Int("Layout"), 0, 7);
  Characteristic = (uint8_t)std::clamp<int64_t>(v.Int("Characteristic"), 0, 2);
  SetMLinks((double)FieldFloat(*v.Find("MLinks")));
  SetMRechts((double)FieldFloat(*v.Find("MRechts")));
  SetMEinheit(std::get<std::string>(*v.Find("MEinheit")));
  SetMTraegheit((int)v.Int("Inertia"));
  Extended ratio = AspectRatio();
  if (ratio > 0) {
    // Unlike after loading, the shorter side is kept when the meter is wide: 200 x 96 in layout 0
    // becomes 160 x 96. Otherwise the width is kept, so 100 x 100 becomes 100 x 60.
    if (Width() > Height())
      SetBounds(Left(), Top(), (int)RoundHalfEven(ratio * Height()), Height());
    else SetBounds(Left(), Top(), Width(), (int)RoundHalfEven(Width() / ratio));
  }
  m.LayoutTexts();
  SetMWert(MWert);
  Invalidate();
  m.Invalidate();
  return result;
}
