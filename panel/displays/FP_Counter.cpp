/*
 * Implements a counter element with a row of digit drums and ten hotkeys. TZiffern holds the
 * count, the preset and the number of digits and draws the drums; TCounter sets the rules for
 * them. A new count goes through SetCZaehlerstand, which wraps it into range, and then
 * UpdateDigits, which repaints the drums that changed. The element's width is not free: FitWidth
 * derives it from the height and the number of digits. Records carry the preset and the look,
 * while the saved settings carry the running count.
 */
#include "panel/displays/FP_Counter.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/Geometry.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "services/Desktop.h"

namespace {
constexpr int kHotkeys = 10;
}  // namespace

// ============================================================================================
// TZiffern

TZiffern::TZiffern(TCounter& owner) : owner_(owner) {
  Font.Name = "ARIAL";
  Font.Style = 1;
}

// Left edge of drum i, or the right border for i equal to Stellen. Each edge is rounded from the
// full width, so rounding errors do not add up: 100 wide with 3 digits gives 0, 33, 67 and 100.
int TZiffern::CellX(int i) const { return (int)RoundHalfEven((long double)Width() / Stellen * i); }

// The text always has Stellen characters, padded with zeros or cut on the left: with 3 digits, 7
// shows as 007 and 12345 as 345.
std::string TZiffern::CellText() const {
  std::string t = std::to_string(Zaehlerstand);
  if ((int)t.size() < Stellen) t.insert(0, (size_t)(Stellen - (int)t.size()), '0');
  return t.substr(t.size() - (size_t)Stellen);
}

void TZiffern::UpdateDigits() {
  std::string text = std::to_string(Zaehlerstand);
  if ((int)text.size() < Stellen) text.insert(0, (size_t)(Stellen - (int)text.size()), '0');
  // On the first call, or after the number of digits has grown, the old text is too short to
  // compare drum by drum, so everything is repainted.
  if ((int)ShownText.size() < Stellen) {
    ShownText = text;
    Invalidate();
    return;
  }
  // Compared drum by drum as the drums show them (the last `Stellen` digits).
  std::string before = ShownText.substr(ShownText.size() - (size_t)Stellen);
  ShownText = text;
  std::string now = CellText();
  // Going from 0129 to 0130 repaints the last two drums.
  for (int i = 0; i < Stellen; ++i)
    if (now[(size_t)i] != before[(size_t)i])
      InvalidateRect(TRect{CellX(i), 0, CellX(i + 1), Height()});
}

void TZiffern::Paint(TCanvas& canvas) {
  canvas.Font = Font;
  canvas.Font.Height = Height();
  canvas.Font.Color = DigitColor;
  canvas.Brush =
      TBrush{owner_.HintergrundFarbe, Transparent ? TBrushStyle::bsClear : TBrushStyle::bsSolid};
  canvas.Pen = TPen{owner_.Color(), 1};
  std::string digits = CellText();
  for (int i = 0; i < Stellen; ++i) {
    // An opaque drum is filled first, which wipes the old digit. The brush is then cleared so that
    // the text does not paint its own background.
    if (!Transparent) {
      canvas.Brush = TBrush{owner_.HintergrundFarbe};
      canvas.Rectangle(TRect{CellX(i), 0, CellX(i + 1), Height()});
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    char s[2] = {digits[(size_t)i], 0};
    canvas.TextOut(CellX(i) + 1, 0, s);
    if (!Transparent && i > 0) {
      canvas.Pen = TPen{owner_.Color(), 1};
      // The separator sits one pixel left of the drum's edge, so the first drum has none.
      canvas.Line(CellX(i) - 1, 0, CellX(i) - 1, Height());
    }
  }
}

// ============================================================================================
// TCounter

TCounter::TCounter() : TFP_Element(Row), ziffern_(std::make_unique<TZiffern>(*this)) {
  SetBevelOuter(bvLowered);
  SetBevelInner(bvLowered);
  HintergrundFarbe = clBlack;
  ziffern_->SetParent(this);
  ziffern_->SetEnabled(false);
  for (int i = 0; i < kHotkeys; ++i) {
    auto h = std::make_unique<THotkey>();
    h->OnKeyDown = [this](THotkey* k) { HotkeyAction(k); };
    Hotkeys.push_back(std::move(h));
  }
  // The position in this list is the hotkey's Action number, which the cases in HotkeyAction must
  // match.
  HotkeyActions = std::make_unique<std::vector<std::string>>(
      std::vector<std::string>{" ---", "= NUL", "= RST", "= INC", "= DEC"});
  // The height of 32 counts; the width passed here is replaced by FitWidth.
  SetBounds(Left(), Top(), Width(), 32);
  ziffern_->UpdateDigits();
}

TCounter::~TCounter() = default;

// Highest count for the number of digits, 999 for three. SetCStellen allows at most 8 digits,
// which keeps the product within an int.
int TCounter::MaxCount() const {
  int m = 1;
  for (int i = 0; i < ziffern_->Stellen; ++i) m *= 10;
  return m - 1;
}

// Wraps like a mechanical counter: with 3 digits, 1000 becomes 0 and -1 becomes 999. It wraps to
// the ends and not by remainder, so 1005 becomes 0 as well. The count already held returns early
// without a range check.
void TCounter::SetCZaehlerstand(int n) {
  if (n == ziffern_->Zaehlerstand) return;
  int max = MaxCount();
  if (n > max) n = 0;
  if (n < 0) n = max;
  ziffern_->Zaehlerstand = n;
  ziffern_->UpdateDigits();
}

// The count is left alone even if it no longer fits; the drums then show its last digits until the
// count is set again.
void TCounter::SetCStellen(int n) {
  ziffern_->Stellen = (int16_t)std::clamp(n, 1, 8);
  FitWidth();
  ziffern_->UpdateDigits();
  ziffern_->Invalidate();
}

void TCounter::AlignZiffern() {
  TRect r = InnerRect();
  ziffern_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// Sets the element's width so that each drum holds one digit. The digits are aligned first because
// the font height comes from their height, and again at the end because the width has changed. The
// flag stops a nested call while the bounds are being set.
void TCounter::FitWidth() {
  if (fitting_) return;
  fitting_ = true;
  AlignZiffern();
  TFont f = ziffern_->Font;
  f.Name = "ARIAL";
  f.Height = ziffern_->Height();
  ziffern_->Font = f;
  std::optional<TSize> digit = MeasureElementText(f, "5");
  // If the text cannot be measured, a digit is taken as six tenths of the height, 18 for a height
  // of 30.
  int five = digit ? digit->cx : ziffern_->Height() * 6 / 10;
  // Each drum gets 2 pixels beyond the digit. A digit 14 wide, six drums and a frame of 2 give 16
  // * 6 + 4 - 1 = 99.
  int w = (five + 2) * ziffern_->Stellen + 2 * FrameWidth() - 1;
  TFP_Element::SetBounds(Left(), Top(), w, Height());
  AlignZiffern();
  fitting_ = false;
}

void TCounter::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  if (ziffern_) FitWidth();
}

void TCounter::Paint(TCanvas& canvas) { TFP_Element::Paint(canvas); }

void TCounter::SetBisteTransparent(bool v) {
  TFP_Element::SetBisteTransparent(v);
  ziffern_->Transparent = v;
  ziffern_->Invalidate();
}

void TCounter::HotkeyAction(THotkey* hotkey) {
  // A null hotkey counts as action 0 and does nothing.
  switch (hotkey ? hotkey->Action : 0) {
    case 1: SetCZaehlerstand(0); break;
    case 2: SetCZaehlerstand(ziffern_->Preset); break;
    case 3: Increment(); break;
    case 4: Decrement(); break;
    default: break;
  }
}

void TCounter::SaveSettings(TIniFile& ini, const std::string& prefix) {
  ini.WriteInteger(SettingsSection(prefix), "Count", GetCZaehlerstand());
}

bool TCounter::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  bool ok = true;
  // The check only asks whether a count is stored and leaves the counter untouched. A real load
  // without a stored count falls back to the preset and still returns true.
  if (checkOnly) ok = ini.ValueExists(section, "Count");
  else SetCZaehlerstand(ini.ReadInteger(section, "Count", ziffern_->Preset));
  Invalidate();
  return ok;
}

const TFieldTable<TCounter>& TCounter::Fields() {
  using F = TFieldOf<TCounter>;
  using T = TCounter;
  static const TFieldTable<TCounter> table{
      {
          // The digits and the preset are taken together, after the record (see the finish);
          // the dialog takes them after every other row.
          F::RawInt16("Stellen", [](const T& t) { return t.ziffern_->Stellen; })
              .SpinRow("Stellen", 1, 8, 64)
              .RowSets<int>([](T&, int) {}),
          // A whole number as strtol reads it, of the 32-bit range.
          F::RawInt32("Preset", [](const T& t) { return t.ziffern_->Preset; })
              .IntRow("Vorgabe", 64, 8)
              .Shown([](const TFieldValue& v) { return std::to_string(FieldInt(v)); },
                     [](const std::string& text, TFieldValue& out) {
                       char* end = nullptr;
                       errno = 0;
                       long v = std::strtol(text.c_str(), &end, 10);
                       // The whole text must be used up, so 12a fails. The explicit limits are
                       // needed where long has 64 bits, as strtol then accepts values that do not
                       // fit an int.
                       if (text.empty() || !end || *end != 0 || errno != 0 || v < INT32_MIN ||
                           v > INT32_MAX)
                         return false;
                       out = (int64_t)v;
                       return true;
                     })
              .RowSets<int>([](T& t, int v) { t.ziffern_->Preset = v; }),
          F::RawInt16("Height", &T::Height),
          F::RawInt16("Width", &T::Width),
          F::Integer("DigitColor", [](const T& t) { return t.ziffern_->DigitColor; })
              .Since(40)
              .ColourRow("Farbe")
              .RowSets<TColor>([](T& t, TColor c) { t.ziffern_->DigitColor = c; }),
      },
      CheckStagedElementSize,
      [](T& t, const TStagedFields& s) {
        int preset = (int)s.Int("Preset");
        // The number of digits comes first because the count is checked against it: a preset of
        // 500 becomes count 500 with three digits but 0 with two. The preset itself is stored
        // unchanged.
        t.SetCStellen((int)s.Int("Stellen"));
        t.ziffern_->Preset = preset;
        t.SetCZaehlerstand(preset);
        // The recorded width is passed on, but FitWidth works it out again from the height and the
        // digits.
        t.SetBounds(t.Left(), t.Top(), (int)s.Int("Width"), (int)s.Int("Height"));
        // Records before version 40 have no digit colour and get white.
        t.ziffern_->DigitColor = s.Version() >= 40 ? (TColor)s.Int("DigitColor") : 0xFFFFFF;
        t.ziffern_->Invalidate();
      }};
  return table;
}

const TElementFields* TCounter::ClassFields() const { return ElementFields<TCounter>(); }

int TCounter::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TCounter> rows(*this, Fields());
  for (const char* name : {"Stellen", "Preset", "DigitColor"}) rows.Add(s, name);
  if (!BackgroundFollowsPanel) rows.Add(s, TFP_Element::Fields(), "Background");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, TFP_Element::Fields(), "Hint");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  std::string bad;
  if (!rows.Commit(&bad)) {
    // A preset that is no whole number: nothing is taken.
    ShowUserError("'" + bad + "' " +
                  ByLanguage("ist kein g\xFCltiger Integerwert", "is not a valid integer value",
                             "n'est pas une valeur enti\xE8re correcte"));
    ziffern_->Invalidate();
    return result;
  }
  // The row's own setter for the digits does nothing, so the committed value is applied here, once
  // the other rows are in place.
  SetCStellen((int)rows.Committed().Int("Stellen"));
  // In edit mode the counter shows its preset; otherwise the running count is kept.
  if (userEdit) SetCZaehlerstand(ziffern_->Preset);
  // Redraws every changed drum; a count beyond the new maximum ends at that maximum.
  SetCZaehlerstand(GetCZaehlerstand() + 1);
  // With two digits and a count of 500, the step up to 501 wraps to 0 and the step down to -1
  // wraps to 99. A count in range returns to its own value.
  SetCZaehlerstand(GetCZaehlerstand() - 1);
  ziffern_->Invalidate();
  return result;
}
