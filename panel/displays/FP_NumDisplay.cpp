/*
 * Draws panel read-outs: numbers in fixed digit cells, free text as one string, an LED variant
 * that hands its text to a label control, and a single hexadecimal digit. A new number is stored
 * and marks the text stale; UpdateText formats it, scaled when AutoRange is set, and invalidates
 * the cells that differ from LastText. Paint then draws the cells inside the painted area, so both
 * methods must step x in the same way. CellWidth depends on the font and the format, which is why
 * record loading and the number dialogs call SetNDEinheit, which measures and updates, after those
 * are in place.
 */
#include "panel/displays/FP_NumDisplay.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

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
  // Comes last because it also measures CellWidth, which needs the font and the format options set
  // above.
  SetBounds(Left(), Top(), 160, 32);
}

// In the fallback a font height of -20 gives 12 per character, so a text of four characters is 48
// wide.
int TNumDisplay::TextWidthOf(const std::string& text) const {
  if (std::optional<TSize> s = MeasureElementText(Font, text)) return s->cx;
  // Headless without a font engine: a fixed pitch of 0.6 of the character height.
  return (int)text.size() * (std::abs(Font.Height) * 6 / 10);
}

// The cell fits the widest digit plus a tenth, so the digits keep their places while the value
// changes. With the fallback width of 12, 13.2 rounds to 13. In hexadecimal format a wide letter
// can enlarge the cell, but gets no extra tenth.
void TNumDisplay::MeasureDigitCell() {
  CellWidth = 0;
  for (char c = '0'; c <= '9'; ++c) {
    int w = (int)RoundHalfEven(TextWidthOf(std::string(1, c)) * 1.1L);
    CellWidth = std::max(CellWidth, w);
  }
  if (Format.Options.Has(TFormatOption::Hexadecimal))
    for (char c = 'A'; c <= 'F'; ++c)
      CellWidth = std::max(CellWidth, TextWidthOf(std::string(1, c)));
}

void TNumDisplay::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  MeasureDigitCell();
}

// The thresholds rise and each match overwrites the one before, so the order matters: 1500 with
// unit V passes every step up to 1000 and ends as 1.5 kV. The tests use the magnitude and the
// scaling uses v, so -0.0025 becomes -2.5 mV.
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
  // Magnitudes up to 1e-12 count as zero and show the plain unit. This has to follow the pico
  // default, which it replaces.
  if (a <= 1e-12L) ScaledValue = 0, PrefixedUnit = u;
}

// The list grows to 32 areas; the next one replaces them all with the client rectangle, and
// collecting goes on from that single entry.
void TNumDisplay::InvalidateArea(const TRect& r) {
  // Nobody may clear the list (a headless run): past a few areas it stands for the whole face.
  if (dirty_.size() < kMaxDirty) dirty_.push_back(r);
  else dirty_.assign(1, ClientRect());
  InvalidateRect(r);
}

void TNumDisplay::UpdateText() {
  // From here on a new value marks the text stale again and asks for another repaint.
  textStale_ = false;
  if (AutoRange) {
    ApplyAutoRange();
    DisplayText = Format.FormatValue(ScaledValue);
  } else {
    DisplayText = Format.FormatValue(NDValue);
  }
  int fw = FrameWidth();
  // Starts half a cell before the frame edge, so the first step lands half a cell inside it. With
  // fw = 3 and CellWidth = 13 the cells begin at 10, 23, 36 and so on, exactly as in Paint.
  int x = fw - CellWidth / 2;
  // A different length moves the unit and may leave old characters behind, so the whole inner area
  // is repainted. x then jumps to the last character, where the loop would also have left it.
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
  // One blank cell separates text and unit: with the numbers above, the fifth character begins at
  // 62 and the unit at 88. The area runs on to the frame, so a longer old unit is wiped too.
  x += 2 * CellWidth;
  if (ShownUnit() != LastUnit) InvalidateArea(TRect{x, fw, Width() - fw - 1, Height() - fw - 1});
  // Kept for the next comparison, so these must be stored after the areas have been worked out.
  LastText = DisplayText;
  LastUnit = ShownUnit();
  TextChanged();
}

// Formatting waits. While textStale_ is set, further values are just stored, so ten values before
// the next update cost one Invalidate and one formatting, that of the last value. announcing_ is
// true just for the duration of the Invalidate call.
void TNumDisplay::SetNDValue(double v) {
  NDValue = v;
  if (textStale_) return;
  textStale_ = true;
  announcing_ = true;
  Invalidate();
  announcing_ = false;
}

// The unit is cut to 255 characters, the length its record field holds. Passing the current unit
// is useful too: it measures the cell and renews the text after a change of font or format.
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
  // The upper limit is the one that record loading and the number dialogs apply: 15 becomes 12.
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
  // The formatted text is the same on and off, but the LED display builds its caption from this
  // state and has to blank or restore it.
  UpdateText();
  Invalidate();
}

void TNumDisplay::SetNDUserText(const std::string& text) {
  NDUserText = text;
  // A unit no real unit equals: the next update repaints everything.
  LastUnit = std::string(7, '\xA7');
  // An empty LastText differs in length from any text that is not empty, which makes UpdateText
  // invalidate the whole inner area.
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
  // The text has to be current before drawing starts, because the cell loop below reads
  // DisplayText.
  MakeText();
  TFP_Element::Paint(canvas);
  int fw = FrameWidth();
  TRect inner{fw, fw, Width() - fw, Height() - fw};
  if (!GetBisteTransparent() && !BackgroundFollowsPanel)
    GradientRect(canvas, inner, HintergrundFarbe, RunState().GradientEnabled, true,
                 ScaleColor(HintergrundFarbe, 0.92));
  if (!NDEingeschaltet || LedDrawsText) return;
  TCanvasExtras* clip = CanvasExtras(canvas);
  // The clip keeps wide text off the bevel and is released at the end. Without canvas extras the
  // text is drawn unclipped.
  if (clip) clip->SetClipRect(inner);
  int y = fw + Height() / 10 - 2;
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (TextMode || Format.Options.Has(TFormatOption::Unformatted)) {
    std::string text =
        Format.Options.Has(TFormatOption::Unformatted) ? Format.FormatText(NDUserText) : NDUserText;
    int x;
    // Alignment is 0 for left, 1 for right and centred otherwise. A text 150 wide centred in a
    // display of 100 would begin at -25; the limit below moves it back to the left margin.
    if (Alignment == 0) x = canvas.TextWidth("I") + fw;
    else if (Alignment == 1) x = Width() - fw - canvas.TextWidth(text) - canvas.TextWidth("I");
    else x = Width() / 2 - canvas.TextWidth(text) / 2;
    // A text wider than the display keeps its beginning: it is cut on the right only.
    x = std::max(x, canvas.TextWidth("I") + fw);
    canvas.TextOut(x, y, text);
  } else {
    int x = fw - CellWidth / 2;
    // A glyph may reach into the next cell: a cell is drawn when it or its neighbour is painted.
    auto needed = [&](int left, int right) {
      // With cells of 13 and a painted area from 36 to 49, the cells at 23, 36 and 49 are drawn,
      // while those at 10 and 62 just miss the strict comparisons.
      return right + CellWidth > area.Left && left - CellWidth < area.Right;
    };
    // Each character takes a full cell. A comma or point is set a quarter cell further right, 3
    // pixels in a cell of 13.
    for (char c : DisplayText) {
      x += CellWidth;
      char s[2] = {c, 0};
      if (needed(x, x + CellWidth))
        canvas.TextOut(c == ',' || c == '.' ? x + CellWidth / 4 : x, y, s);
    }
    if (needed(x + 2 * CellWidth, Width())) canvas.TextOut(x + 2 * CellWidth, y, ShownUnit());
  }
  if (clip) clip->ResetClip();
}

const TFieldTable<TNumDisplay>& TNumDisplay::Fields() {
  using F = TFieldOf<TNumDisplay>;
  using T = TNumDisplay;
  // Built on the first call and shared by all displays. Entries without a setter, or with an empty
  // one, are taken up by the function at the end of the table, where the order of the steps can be
  // controlled.
  static const TFieldTable<TNumDisplay> table{
      {
          F::ShortString(
              "Font.Name", 31, [](const T& t) { return t.Font.Name; },
              [](T& t, std::string v) { t.Font.Name = std::move(v); })
              .FontRow("Schriftart", "FontSize"),
          F::RawInt16(
              "Font.Height", [](const T& t) { return t.Font.Height; },
              [](T& t, int v) { t.Font.Height = v; }),
          F::RawByte(
              "Font.Style", [](const T& t) { return t.Font.Style; },
              [](T& t, int v) { t.Font.Style = (uint8_t)(v & 0x0F); }),
          // Stored colours that name a system colour (negative) are not applied.
          F::RawColour(
              "Font.Color", [](const T& t) { return t.Font.Color; },
              [](T& t, TColor c) {
                if (c >= 0) t.Font.Color = c;
              })
              .ColourRow("Text"),
          F::RawColour("HintergrundFarbe", [](const T& t) { return t.HintergrundFarbe; }),
          F::RawByte(
              "AutoRange", [](const T& t) { return t.AutoRange ? 1 : 0; },
              [](T& t, int v) { t.AutoRange = v != 0; }),
          // The digits, the format and the unit are taken together, after the record.
          F::ShortString("NDEinheit", 255, &T::NDEinheit, [](T&, const std::string&) {})
              .TextRow("Einheit", 10, 64),
          F::RawByte("Format.Options", [](const T& t) { return t.Format.Options.Byte(); }),
          F::RawInt16("NDVorKomma", [](const T& t) { return t.NDVorKomma; }),
          F::RawInt16("NDNachKomma", [](const T& t) { return t.NDNachKomma; }),
          F::RawInt16("ClientWidth", &T::ClientWidth),
          F::RawInt16("ClientHeight", &T::ClientHeight),
          F::RawFormat("Format", [](const T& t) { return t.Format; })
              .Since(40)
              .FormatRow("Format")
              .RowSets<TFormat>([](T& t, TFormat f) { t.Format = std::move(f); }),
          // List order: left, centre, right.
          F::Integer("Alignment", &T::Alignment)
              .Check(0, 2)
              .Since(40)
              .ComboRow("Ausrichtung", {"Links", "Mitte", "Rechts"}, {0, 2, 1}, 80),
          // The dialog's rows: the font's size, its style bits as they are and the range flag.
          F::DialogOnly(
              "FontSize", [](const T& t) { return std::abs(t.Font.Height); },
              [](T& t, int size) { t.Font.Height = -size; }),
          F::DialogOnly(
              "FontStyle", [](const T& t) { return t.Font.Style; },
              [](T& t, int v) { t.Font.Style = (uint8_t)v; })
              .FontStyleRow("Stil"),
          F::DialogOnly("AutoRangeRow", &T::AutoRange).CheckRow("AutoRange").Verbatim(),
      },
      CheckStagedClientSize,
      [](T& t, const TStagedFields& s) {
        TColor back = (TColor)s.Int("HintergrundFarbe");
        // A negative value names a system colour and leaves the current background in place.
        if (back >= 0) t.SetHintergrundFarbe(back);
        // The format goes in first, because assigning it replaces the options and digit counts
        // that the separate fields set next. If the record has no format, the current one stays
        // and just those parts change.
        if (const TFieldValue* format = s.Find("Format")) t.Format = std::get<TFormat>(*format);
        t.Format.Options = TFormatOptions::FromByte((uint8_t)s.Int("Format.Options"));
        // A stored count of 15 becomes 12, and Format takes the limited value, so the two agree.
        t.NDVorKomma = (int16_t)std::min<int64_t>(s.Int("NDVorKomma"), kMaxDigits);
        t.NDNachKomma = (int16_t)std::min<int64_t>(s.Int("NDNachKomma"), kMaxDigits);
        t.Format.Digits = t.NDVorKomma;
        t.Format.Decimals = t.NDNachKomma;
        t.MeasureDigitCell();
        const TFieldValue* unit = s.Find("NDEinheit");
        // Measures the cell and formats the text now that font, options and digits are in place.
        t.SetNDEinheit(std::get<std::string>(*unit));
        SetStagedClientSize(t, s);
      }};
  return table;
}

const TElementFields* TNumDisplay::ClassFields() const { return ElementFields<TNumDisplay>(); }

int TNumDisplay::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TNumDisplay> rows(*this, Fields());
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, "Font.Color");
  // Settled before the dialog opens, so the rows offered and the steps after the commit rest on
  // the same answer.
  const bool background = !GetBisteTransparent() && !BackgroundFollowsPanel;
  if (background) rows.Add(s, TFP_Element::Fields(), "Background");
  s.AddCaptionProp(Translate("Schriftart"));
  rows.Add(s, "Font.Name");
  rows.Add(s, "FontStyle");
  if (TextMode) {
    rows.Add(s, "Alignment");
  } else {
    s.AddCaptionProp(Translate("Anzeige"));
    for (const char* name : {"Format", "NDEinheit", "AutoRangeRow"}) rows.Add(s, name);
  }
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  if (result != mrOk || !rows.Commit()) return result;
  if (!background) SetHintergrundFarbe(HintergrundFarbe);
  if (!TextMode) {
    // The format row replaces Format as a whole, so the digit counts beside it are taken from it
    // again, limited to 12.
    NDVorKomma = (int16_t)std::min<int>(Format.Digits, kMaxDigits);
    NDNachKomma = (int16_t)std::min<int>(Format.Decimals, kMaxDigits);
    SetNDEinheit(std::get<std::string>(*rows.Committed().Find("NDEinheit")));
  } else {
    // Text mode offers no unit row to read from. Handing back the current unit still measures the
    // cells with the newly chosen font.
    SetNDEinheit(NDEinheit);
  }
  Invalidate();
  return result;
}

TTDisplay::TTDisplay() : TNumDisplay(Row) {
  // Makes Paint draw NDUserText as one string, and the dialog offer the alignment in place of the
  // number rows.
  TextMode = true;
  NDUserText = Translate("Text");
}

// ============================================================================================
// TLEDDisplay

TLEDDisplay::TLEDDisplay() : TNumDisplay(Row), label_(std::make_unique<TLMDLEDLabel>()) {
  TextMode = true;
  // The base class still paints bevel and background, then leaves the text to the label.
  LedDrawsText = true;
  // The digit count beside the format follows it, so a saved display reads back the same.
  Format.Digits = 4;
  NDVorKomma = 4;
  // Set directly, without formatting a value, so that TextChanged below has something to show. The
  // comma reaches the label as a point.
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
  // The label covers the whole element, so it follows each change of size.
  if (label_) label_->SetBounds(0, 0, Width(), Height());
}

std::string TLEDDisplay::LedCaption() const {
  std::string text =
      Format.Options.Has(TFormatOption::Unformatted) ? Format.FormatText(NDUserText) : DisplayText;
  if (AutoRange) {
    // A prefix adds one character, so equal lengths mean there is none: "1.50 kV" and "1.50 V "
    // come out equally long.
    text += " " + PrefixedUnit;
    // No prefix letter: one more blank keeps the digits in their places.
    if (PrefixedUnit.size() == NDEinheit.size()) text += " ";
  } else {
    text += " " + NDEinheit;
  }
  // When the display is off, each character turns into a blank and the caption keeps its length:
  // "1,50 V" becomes six blanks instead of "1.50 V".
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
  // Follows the base call, because MakeText runs in there and the caption has to match the text it
  // leaves.
  TextChanged();
}

void TLEDDisplay::SetBisteTransparent(bool v) {
  TNumDisplay::SetBisteTransparent(v);
  label_->SetTransparent(v);
}

void TLEDDisplay::SetHintergrundFarbe(TColor c) {
  // The label comes first: the base returns early on an unchanged colour, while the label or its
  // border may still hold a different one.
  if (label_) {
    if (label_->Color() != c) label_->SetColor(c);
    if (label_->BorderColor() != c) label_->SetBorderColor(c);
  }
  TNumDisplay::SetHintergrundFarbe(c);
}

const TFieldTable<TLEDDisplay>& TLEDDisplay::Fields() {
  using F = TFieldOf<TLEDDisplay>;
  using T = TLEDDisplay;
  // These values live in the label, not in the element. The dialog setters do nothing, so
  // EditProperties passes the committed values on itself.
  static const TFieldTable<TLEDDisplay> table{
      {
          // The dialog gives the label its sizes and colour after the display's other rows.
          F::Integer("Thickness", [](const T& t) { return t.label_->Thickness(); })
              .SpinRow("Dicke", 1, 255, 64)
              .RowSets<int>([](T&, int) {}),
          F::Integer("Vertsize", [](const T& t) { return t.label_->Vertsize(); })
              .SpinRow("H\xF6he", 1, 255, 64)
              .RowSets<int>([](T&, int) {}),
          F::Integer("Horzsize", [](const T& t) { return t.label_->Horzsize(); })
              .SpinRow("Breite", 1, 255, 64)
              .RowSets<int>([](T&, int) {}),
          F::Integer("InActiveColor", [](const T& t) { return t.label_->InActiveColor(); })
              .ColourRow("Inaktive Segmente")
              .RowSets<TColor>([](T&, TColor) {}),
      },
      {},
      [](T& t, const TStagedFields& s) {
        t.label_->SetThickness((int)s.Int("Thickness"));
        t.label_->SetVertsize((int)s.Int("Vertsize"));
        t.label_->SetHorzsize((int)s.Int("Horzsize"));
        t.label_->SetInActiveColor((TColor)s.Int("InActiveColor"));
        t.TextChanged();
      }};
  return table;
}

void TLEDDisplay::RecordFields(TRecordFields& f) {
  // The display's own fields come before those of the label, and this order has to be the same for
  // reading and writing.
  TNumDisplay::RecordFields(f);
  f.Fields(*this, Fields());
}

int TLEDDisplay::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TLEDDisplay> rows(*this, Fields());
  // The format, unit and range rows come from the base class table and the LED rows from this
  // class; one rows object commits both.
  const TFieldTable<TNumDisplay>& numbers = TNumDisplay::Fields();
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, "InActiveColor");
  const bool background = OffersBackgroundRow();
  if (background) rows.Add(s, TFP_Element::Fields(), "Background");
  s.AddCaptionProp("LED");
  for (const char* name : {"Vertsize", "Horzsize", "Thickness"}) rows.Add(s, name);
  s.AddCaptionProp(Translate("Anzeige"));
  for (const char* name : {"Format", "NDEinheit", "AutoRangeRow"}) rows.Add(s, numbers, name);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  if (result != mrOk || !rows.Commit()) return result;
  // The colour is unchanged for the base class, but this way the label and its border receive it
  // as well.
  if (!background) SetHintergrundFarbe(HintergrundFarbe);
  NDVorKomma = (int16_t)std::min<int>(Format.Digits, kMaxDigits);
  NDNachKomma = (int16_t)std::min<int>(Format.Decimals, kMaxDigits);
  const TStagedFields& v = rows.Committed();
  // Renews text and caption from the committed unit and format. The label settings follow from the
  // staged values, since their rows store nothing.
  SetNDEinheit(std::get<std::string>(*v.Find("NDEinheit")));
  label_->SetVertsize((int)v.Int("Vertsize"));
  label_->SetHorzsize((int)v.Int("Horzsize"));
  label_->SetThickness((int)v.Int("Thickness"));
  label_->SetInActiveColor((TColor)v.Int("InActiveColor"));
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

// Accepts any number and leaves the conversion to Paint. Setting 5 and then 20 with no repaint
// between them keeps the glyph that was shown before both.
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
  // Starts from a fresh font, so no attribute of an earlier drawing carries over.
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 1;
  // The digit grows with the element: a client height of 26 and a frame of 2 give 22.
  canvas.Font.Height = ClientHeight() - 2 * FrameWidth();
  canvas.Font.Color = ZeichenFarbe;
  // Values outside 0..15 keep the glyph shown before.
  if (Stand >= 0 && Stand <= 9) Glyph = (char)('0' + Stand);
  else if (Stand >= 10 && Stand <= 15) Glyph = (char)('A' + Stand - 10);
  // Stand 11 has set Glyph to B by now, while 16 has left it alone. The glyph is measured in the
  // font chosen above and centred in both directions.
  char s[2] = {Glyph, 0};
  TSize sz = canvas.TextExtent(s);
  canvas.TextOut((Width() - sz.cx) / 2, (Height() - sz.cy) / 2, s);
}

const TFieldTable<THexDisplay>& THexDisplay::Fields() {
  using F = TFieldOf<THexDisplay>;
  using T = THexDisplay;
  // The dialog's colour goes through SetZeichenFarbe, which repaints. A loaded record needs just
  // the one Invalidate at the end, as nothing is derived from these colours.
  static const TFieldTable<THexDisplay> table{
      {
          F::RawColour("ZeichenFarbe", &T::ZeichenFarbe)
              .ColourRow("Farbe")
              .RowSets<TColor>(&T::SetZeichenFarbe),
          F::RawColour("HintergrundFarbe", &T::HintergrundFarbe),
      },
      {},
      [](T& t, const TStagedFields&) { t.Invalidate(); }};
  return table;
}

const TElementFields* THexDisplay::ClassFields() const { return ElementFields<THexDisplay>(); }

int THexDisplay::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<THexDisplay> rows(*this, Fields());
  rows.Add(s, "ZeichenFarbe");
  if (!BackgroundFollowsPanel) rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  // No staged values have to be applied by hand here, unlike in the number displays. The dialog
  // result is returned whether or not the commit succeeds.
  if (result == mrOk) rows.Commit();
  return result;
}
