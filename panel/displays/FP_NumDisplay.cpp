#include "panel/displays/FP_NumDisplay.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "core/GrundBT.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr int kMaxDigits = 12;
constexpr size_t kMaxDirty = 32;
}  // namespace

// ============================================================================================
// TNumDisplay

TNumDisplay::TNumDisplay(const TElementClass& row) : TFP_Element(row) {
  HintergrundFarbe = 0xC0C0C0;
  SetBevelOuter(bvLowered);
  SetBevelWidth(2);
  Font.Name = "Arial";
  Font.Height = -20;
  Font.Style = 1;  // bold
  Font.Color = clBlack;
  Format.Options = TFormatOptions{TFormatOption::Float};
  Format.Digits = 6;
  Format.Decimals = 2;
  TabStop = false;
  SetBounds(Left(), Top(), 160, 32);
}

int TNumDisplay::TextWidthOf(const std::string& text) const {
  if (MeasureElementText) return MeasureElementText(Font, text).cx;
  // Headless without a font engine: a fixed pitch of 0.6 of the character height.
  return (int)text.size() * (std::abs(Font.Height) * 6 / 10);
}

void TNumDisplay::MeasureDigitCell() {
  CellWidth = 0;
  for (char c = '0'; c <= '9'; ++c) {
    int w = (int)RoundHalfEven(TextWidthOf(std::string(1, c)) * 1.1L);
    CellWidth = std::max(CellWidth, w);
  }
  if (Format.Options.Has(TFormatOption::Hexadecimal))
    for (char c = 'A'; c <= 'F'; ++c) CellWidth = std::max(CellWidth, TextWidthOf(std::string(1, c)));
}

void TNumDisplay::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  MeasureDigitCell();
}

void TNumDisplay::ApplyAutoRange() {
  long double v = NDValue, a = std::fabs(v);
  const std::string& u = NDEinheit;
  ScaledValue = (double)(v / 1e-12L);
  PrefixedUnit = "p" + u;
  if (a >= 1e-9L) ScaledValue = (double)(v / 1e-9L), PrefixedUnit = "n" + u;
  if (a >= 1e-6L) ScaledValue = (double)(v / 1e-6L), PrefixedUnit = "\xB5" + u;
  if (a >= 0.001L) ScaledValue = (double)(v / 0.001L), PrefixedUnit = "m" + u;
  if (a >= 1) ScaledValue = (double)v, PrefixedUnit = u;
  if (a >= 1000) ScaledValue = (double)(v / 1000.0L), PrefixedUnit = "k" + u;
  if (a >= 1e6L) ScaledValue = (double)(v / 1e6L), PrefixedUnit = "M" + u;
  if (a >= 1e9L) ScaledValue = (double)(v / 1e9L), PrefixedUnit = "G" + u;
  if (a <= 1e-12L) ScaledValue = 0, PrefixedUnit = u;
}

void TNumDisplay::InvalidateArea(const TRect& r) {
  // Nobody may clear the list (a headless run): past a few areas it stands for the whole face.
  if (dirty_.size() < kMaxDirty)
    dirty_.push_back(r);
  else
    dirty_.assign(1, ClientRect());
  InvalidateRect(r);
}

void TNumDisplay::UpdateText() {
  if (AutoRange) {
    ApplyAutoRange();
    DisplayText = Format.FormatValue(ScaledValue);
  } else {
    DisplayText = Format.FormatValue(NDValue);
  }
  int fw = FrameWidth();
  int x = fw - CellWidth / 2;
  if (DisplayText.size() != LastText.size()) {
    InvalidateArea(TRect{fw, fw, Width() - fw - 1, Height() - fw - 1});
    x += CellWidth * (int)DisplayText.size();
  } else {
    for (size_t i = 0; i < DisplayText.size(); ++i) {
      x += CellWidth;
      if (DisplayText[i] != LastText[i])
        InvalidateArea(TRect{x, fw, x + CellWidth, Height() - fw - 1});
    }
  }
  x += 2 * CellWidth;
  if (ShownUnit() != LastUnit) InvalidateArea(TRect{x, fw, Width() - fw - 1, Height() - fw - 1});
  LastText = DisplayText;
  LastUnit = ShownUnit();
  TextChanged();
}

void TNumDisplay::SetNDValue(double v) {
  NDValue = v;
  UpdateText();
}

void TNumDisplay::SetNDEinheit(const std::string& unit) {
  NDEinheit = unit.substr(0, 255);
  MeasureDigitCell();
  UpdateText();
}

void TNumDisplay::SetNDFormat(TFormatOptions options) {
  Format.Options = options;
  Invalidate();
  UpdateText();
}

void TNumDisplay::SetNDVorKomma(int n) {
  NDVorKomma = (int16_t)std::min(n, kMaxDigits);
  MeasureDigitCell();
}

void TNumDisplay::SetNDNachKomma(int n) {
  NDNachKomma = (int16_t)std::min(n, kMaxDigits);
  MeasureDigitCell();
}

void TNumDisplay::SetNDEingeschaltet(bool v) {
  if (v == NDEingeschaltet) return;
  NDEingeschaltet = v;
  UpdateText();
  Invalidate();
}

void TNumDisplay::SetNDUserText(const std::string& text) {
  NDUserText = text;
  // A unit no real unit equals: the next update repaints everything.
  LastUnit = std::string(7, '\xA7');
  LastText.clear();
  Invalidate();
  TextChanged();
}

void TNumDisplay::SetBisteTransparent(bool v) { TFP_Element::SetBisteTransparent(v); }

void TNumDisplay::SetHintergrundFarbe(TColor c) {
  if (c == HintergrundFarbe) return;
  HintergrundFarbe = c;
  Invalidate();
}

void TNumDisplay::Paint(TCanvas& canvas) {
  // Only the cells inside the area being painted are drawn (a changed digit repaints one cell).
  const TRect area = canvas.ClipRect();
  TFP_Element::Paint(canvas);
  int fw = FrameWidth();
  TRect inner{fw, fw, Width() - fw, Height() - fw};
  if (!GetBisteTransparent() && !BackgroundFollowsPanel)
    GradientRect(canvas, inner, HintergrundFarbe, GradientEnabled, true,
                 ScaleColor(HintergrundFarbe, 0.92));
  if (!NDEingeschaltet || LedDrawsText) return;
  TCanvasExtras* clip = CanvasExtras(canvas);
  if (clip) clip->SetClipRect(inner);
  int y = fw + Height() / 10 - 2;
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (TextMode || Format.Options.Has(TFormatOption::Unformatted)) {
    std::string text =
        Format.Options.Has(TFormatOption::Unformatted) ? Format.FormatText(NDUserText) : NDUserText;
    int x;
    if (Alignment == 0)
      x = canvas.TextWidth("I") + fw;
    else if (Alignment == 1)
      x = Width() - fw - canvas.TextWidth(text) - canvas.TextWidth("I");
    else
      x = Width() / 2 - canvas.TextWidth(text) / 2;
    canvas.TextOut(x, y, text);
  } else {
    int x = fw - CellWidth / 2;
    // A glyph may reach into the next cell: a cell is drawn when it or its neighbour is painted.
    auto needed = [&](int left, int right) { return right + CellWidth > area.Left && left - CellWidth < area.Right; };
    for (char c : DisplayText) {
      x += CellWidth;
      char s[2] = {c, 0};
      if (needed(x, x + CellWidth)) canvas.TextOut(c == ',' || c == '.' ? x + CellWidth / 4 : x, y, s);
    }
    if (needed(x + 2 * CellWidth, Width())) canvas.TextOut(x + 2 * CellWidth, y, ShownUnit());
  }
  if (clip) clip->ResetClip();
}

void TNumDisplay::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  std::string fontName = Font.Name;
  int height = Font.Height, style = Font.Style;
  int32_t fontColor = Font.Color, back = HintergrundFarbe;
  int autoRange = AutoRange ? 1 : 0;
  std::string unit = NDEinheit;
  int options = Format.Options.Byte();
  int vor = NDVorKomma, nach = NDNachKomma, w = ClientWidth(), h = ClientHeight();
  f.ShortString("Font.Name", fontName, 31);
  f.RawInt16("Font.Height", height);
  f.RawByte("Font.Style", style);
  f.RawColour("Font.Color", fontColor);
  f.RawColour("HintergrundFarbe", back);
  f.RawByte("AutoRange", autoRange);
  f.ShortString("NDEinheit", unit, 255);
  f.RawByte("Format.Options", options);
  f.RawInt16("NDVorKomma", vor);
  f.RawInt16("NDNachKomma", nach);
  f.RawInt16("ClientWidth", w);
  f.RawInt16("ClientHeight", h);
  CheckElementSize(f, w, h);
  TFormat format = Format;
  int32_t align = Alignment;
  if (f.Since(40)) {
    f.Part("Format", [&] {
      if (f.Writing()) format.SaveToStream(f.Writer());
      if (f.Reading()) format.LoadFromStream(f.Reader());
    });
    f.Integer("Alignment", align, TRange::Check(0, 2));
  }
  if (!f.Reading()) return;
  Font.Name = fontName;
  Font.Height = height;
  Font.Style = (uint8_t)(style & 0x0F);
  if (fontColor >= 0) Font.Color = fontColor;
  if (back >= 0) SetHintergrundFarbe(back);
  AutoRange = autoRange != 0;
  if (f.Since(40)) {
    Format = format;
    Alignment = align;
  }
  Format.Options = TFormatOptions::FromByte((uint8_t)options);
  NDVorKomma = (int16_t)std::min(vor, kMaxDigits);
  NDNachKomma = (int16_t)std::min(nach, kMaxDigits);
  Format.Digits = NDVorKomma;
  Format.Decimals = NDNachKomma;
  MeasureDigitCell();
  SetNDEinheit(unit);
  SetBounds(Left(), Top(), w, h);
}

int TNumDisplay::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TColor text = Font.Color, back = HintergrundFarbe;
  std::string fontName = Font.Name;
  int fontSize = std::abs(Font.Height);
  uint8_t style = Font.Style;
  TFormat format = Format;
  std::string unit = NDEinheit;
  bool autoRange = AutoRange;
  std::string hint = Hint();
  // Combo order: left, centre, right.
  int align = Alignment == 0 ? 0 : Alignment == 2 ? 1 : 2;
  s.AddCaptionProp(Translate("Farbe"));
  s.AddColorProp(Translate("Text"), text);
  if (!GetBisteTransparent() && !BackgroundFollowsPanel)
    s.AddColorProp(Translate("Hintergrund"), back);
  s.AddCaptionProp(Translate("Schriftart"));
  s.AddFontNameProp(Translate("Schriftart"), fontName, fontSize);
  s.AddFontStyleProp(Translate("Stil"), style);
  if (TextMode) {
    s.AddComboProp(Translate("Ausrichtung"), align,
                   {Translate("Links"), Translate("Mitte"), Translate("Rechts")}, 80);
  } else {
    s.AddCaptionProp(Translate("Anzeige"));
    s.AddFormatProp(Translate("Format"), format);
    s.AddEditProp(Translate("Einheit"), unit, 10, 64);
    s.AddCheckProp("AutoRange", autoRange);
  }
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  Font.Color = text;
  Font.Name = fontName;
  Font.Height = -fontSize;
  Font.Style = style;
  SetHintergrundFarbe(back);
  SetHint(hint);
  if (TextMode) {
    Alignment = align == 0 ? 0 : align == 1 ? 2 : 1;
  } else {
    Format = format;
    NDVorKomma = (int16_t)std::min<int>(Format.Digits, kMaxDigits);
    NDNachKomma = (int16_t)std::min<int>(Format.Decimals, kMaxDigits);
    AutoRange = autoRange;
  }
  SetNDEinheit(unit);
  Invalidate();
  return result;
}

TTDisplay::TTDisplay() : TNumDisplay(Row) {
  TextMode = true;
  NDUserText = Translate("Text");
}

// ============================================================================================
// TLEDDisplay

TLEDDisplay::TLEDDisplay() : TNumDisplay(Row), label_(std::make_unique<TLMDLEDLabel>()) {
  TextMode = true;
  LedDrawsText = true;
  // The digit count beside the format follows it, so a saved display reads back the same.
  Format.Digits = 4;
  NDVorKomma = 4;
  DisplayText = " 0,000";
  label_->SetParent(this);
  // Mouse input goes to the element (its double click opens the dialog).
  label_->SetEnabled(false);
  label_->SetTransparent(true);
  label_->SetActiveColor(0xFFFFFF);
  label_->SetInActiveColor(0x808080);
  label_->SetVertsize(5);
  label_->SetHorzsize(8);
  label_->SetBorderInnerWidth(3);
  label_->SetBorderColor(clBlack);
  label_->SetBounds(0, 0, Width(), Height());
  TextChanged();
}

TLEDDisplay::~TLEDDisplay() = default;

void TLEDDisplay::SetBounds(int left, int top, int width, int height) {
  TNumDisplay::SetBounds(left, top, width, height);
  if (label_) label_->SetBounds(0, 0, Width(), Height());
}

std::string TLEDDisplay::LedCaption() const {
  std::string text =
      Format.Options.Has(TFormatOption::Unformatted) ? Format.FormatText(NDUserText) : DisplayText;
  if (AutoRange) {
    text += " " + PrefixedUnit;
    // No prefix letter: one more blank keeps the digits in their places.
    if (PrefixedUnit.size() == NDEinheit.size()) text += " ";
  } else {
    text += " " + NDEinheit;
  }
  for (char& c : text) {
    if (c == ',') c = '.';
    if (!NDEingeschaltet) c = ' ';
  }
  return text;
}

void TLEDDisplay::TextChanged() {
  if (label_) label_->SetCaption(LedCaption());
}

void TLEDDisplay::Paint(TCanvas& canvas) {
  TNumDisplay::Paint(canvas);
  TextChanged();
}

void TLEDDisplay::SetBisteTransparent(bool v) {
  TNumDisplay::SetBisteTransparent(v);
  label_->SetTransparent(v);
}

void TLEDDisplay::SetHintergrundFarbe(TColor c) {
  if (label_) {
    if (label_->Color() != c) label_->SetColor(c);
    if (label_->BorderColor() != c) label_->SetBorderColor(c);
  }
  TNumDisplay::SetHintergrundFarbe(c);
}

void TLEDDisplay::RecordFields(TRecordFields& f) {
  TNumDisplay::RecordFields(f);
  int32_t thick = label_->Thickness(), vert = label_->Vertsize(), horz = label_->Horzsize(),
          inactive = label_->InActiveColor();
  f.Integer("Thickness", thick);
  f.Integer("Vertsize", vert);
  f.Integer("Horzsize", horz);
  f.Integer("InActiveColor", inactive);
  if (!f.Reading()) return;
  label_->SetThickness(thick);
  label_->SetVertsize(vert);
  label_->SetHorzsize(horz);
  label_->SetInActiveColor(inactive);
  TextChanged();
}

int TLEDDisplay::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TColor inactive = label_->InActiveColor(), back = HintergrundFarbe;
  int vert = label_->Vertsize(), horz = label_->Horzsize(), thick = label_->Thickness();
  TFormat format = Format;
  std::string unit = NDEinheit;
  bool autoRange = AutoRange;
  std::string hint = Hint();
  s.AddCaptionProp(Translate("Farbe"));
  s.AddColorProp(Translate("Inaktive Segmente"), inactive);
  if (OffersBackgroundRow()) s.AddColorProp(Translate("Hintergrund"), back);
  s.AddCaptionProp("LED");
  s.AddSpinProp(Translate("H\xF6he"), vert, 1, 255, 64);
  s.AddSpinProp(Translate("Breite"), horz, 1, 255, 64);
  s.AddSpinProp(Translate("Dicke"), thick, 1, 255, 64);
  s.AddCaptionProp(Translate("Anzeige"));
  s.AddFormatProp(Translate("Format"), format);
  s.AddEditProp(Translate("Einheit"), unit, 10, 64);
  s.AddCheckProp("AutoRange", autoRange);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  SetHintergrundFarbe(back);
  SetHint(hint);
  Format = format;
  NDVorKomma = (int16_t)std::min<int>(Format.Digits, kMaxDigits);
  NDNachKomma = (int16_t)std::min<int>(Format.Decimals, kMaxDigits);
  AutoRange = autoRange;
  SetNDEinheit(unit);
  label_->SetVertsize(vert);
  label_->SetHorzsize(horz);
  label_->SetThickness(thick);
  label_->SetInActiveColor(inactive);
  Invalidate();
  return result;
}

// ============================================================================================
// THexDisplay

THexDisplay::THexDisplay() : TFP_Element(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(1);
  HintergrundFarbe = clBlack;
  SetBounds(Left(), Top(), 21, 26);
}

void THexDisplay::SetStand(int v) {
  Stand = v;
  Invalidate();
}

void THexDisplay::SetZeichenFarbe(TColor c) {
  ZeichenFarbe = c;
  Invalidate();
}

void THexDisplay::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 1;
  canvas.Font.Height = ClientHeight() - 2 * FrameWidth();
  canvas.Font.Color = ZeichenFarbe;
  // Values outside 0..15 keep the glyph shown before.
  if (Stand >= 0 && Stand <= 9)
    Glyph = (char)('0' + Stand);
  else if (Stand >= 10 && Stand <= 15)
    Glyph = (char)('A' + Stand - 10);
  char s[2] = {Glyph, 0};
  TSize sz = canvas.TextExtent(s);
  canvas.TextOut((Width() - sz.cx) / 2, (Height() - sz.cy) / 2, s);
}

void THexDisplay::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int32_t fg = ZeichenFarbe, bg = HintergrundFarbe;
  f.RawColour("ZeichenFarbe", fg);
  f.RawColour("HintergrundFarbe", bg);
  if (!f.Reading()) return;
  ZeichenFarbe = fg;
  HintergrundFarbe = bg;
  Invalidate();
}

int THexDisplay::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TColor fg = ZeichenFarbe, bg = HintergrundFarbe;
  std::string hint = Hint();
  s.AddColorProp(Translate("Farbe"), fg);
  if (!BackgroundFollowsPanel) s.AddColorProp(Translate("Hintergrund"), bg);
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  SetHint(hint);
  SetHintergrundFarbe(bg);
  SetZeichenFarbe(fg);
  return result;
}
