#include "panel/displays/FP_Counter.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/Geometry.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "services/UserPrompt.h"

namespace {
constexpr int kHotkeys = 10;
}  // namespace

// ============================================================================================
// TZiffern

TZiffern::TZiffern(TCounter& owner) : owner_(owner) {
  Font.Name = "ARIAL";
  Font.Style = 1;
}

int TZiffern::CellX(int i) const {
  return (int)RoundHalfEven((long double)Width() / Stellen * i);
}

std::string TZiffern::CellText() const {
  std::string t = std::to_string(Zaehlerstand);
  if ((int)t.size() < Stellen) t.insert(0, (size_t)(Stellen - (int)t.size()), '0');
  return t.substr(t.size() - (size_t)Stellen);
}

void TZiffern::UpdateDigits() {
  std::string text = std::to_string(Zaehlerstand);
  if ((int)text.size() < Stellen) text.insert(0, (size_t)(Stellen - (int)text.size()), '0');
  if ((int)ShownText.size() < Stellen) {
    ShownText = text;
    Invalidate();
    return;
  }
  // Compared drum by drum as the drums show them (the last `Stellen` digits).
  std::string before = ShownText.substr(ShownText.size() - (size_t)Stellen);
  ShownText = text;
  std::string now = CellText();
  for (int i = 0; i < Stellen; ++i)
    if (now[(size_t)i] != before[(size_t)i]) InvalidateRect(TRect{CellX(i), 0, CellX(i + 1), Height()});
}

void TZiffern::Paint(TCanvas& canvas) {
  canvas.Font = Font;
  canvas.Font.Height = Height();
  canvas.Font.Color = DigitColor;
  canvas.Brush = TBrush{owner_.HintergrundFarbe, Transparent ? TBrushStyle::bsClear : TBrushStyle::bsSolid};
  canvas.Pen = TPen{owner_.Color(), 1};
  std::string digits = CellText();
  for (int i = 0; i < Stellen; ++i) {
    if (!Transparent) {
      canvas.Brush = TBrush{owner_.HintergrundFarbe};
      canvas.Rectangle(TRect{CellX(i), 0, CellX(i + 1), Height()});
    }
    canvas.Brush.Style = TBrushStyle::bsClear;
    char s[2] = {digits[(size_t)i], 0};
    canvas.TextOut(CellX(i) + 1, 0, s);
    if (!Transparent && i > 0) {
      canvas.Pen = TPen{owner_.Color(), 1};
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
  HotkeyActions = std::make_unique<std::vector<std::string>>(
      std::vector<std::string>{" ---", "= NUL", "= RST", "= INC", "= DEC"});
  SetBounds(Left(), Top(), Width(), 32);
  ziffern_->UpdateDigits();
}

TCounter::~TCounter() = default;

int TCounter::MaxCount() const {
  int m = 1;
  for (int i = 0; i < ziffern_->Stellen; ++i) m *= 10;
  return m - 1;
}

void TCounter::SetCZaehlerstand(int n) {
  if (n == ziffern_->Zaehlerstand) return;
  int max = MaxCount();
  if (n > max) n = 0;
  if (n < 0) n = max;
  ziffern_->Zaehlerstand = n;
  ziffern_->UpdateDigits();
}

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

void TCounter::FitWidth() {
  if (fitting_) return;
  fitting_ = true;
  AlignZiffern();
  TFont f = ziffern_->Font;
  f.Name = "ARIAL";
  f.Height = ziffern_->Height();
  ziffern_->Font = f;
  int five = MeasureElementText ? MeasureElementText(f, "5").cx : ziffern_->Height() * 6 / 10;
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
  if (checkOnly)
    ok = ini.ValueExists(section, "Count");
  else
    SetCZaehlerstand(ini.ReadInteger(section, "Count", ziffern_->Preset));
  Invalidate();
  return ok;
}

void TCounter::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  int stellen = ziffern_->Stellen, h = Height(), w = Width();
  int32_t preset = ziffern_->Preset, color = ziffern_->DigitColor;
  f.RawInt16("Stellen", stellen);
  f.RawInt32("Preset", preset);
  f.RawInt16("Height", h);
  f.RawInt16("Width", w);
  CheckElementSize(f, w, h);
  if (f.Since(40)) f.Integer("DigitColor", color);
  if (!f.Reading()) return;
  if (!f.Since(40)) color = 0xFFFFFF;
  SetCStellen(stellen);
  ziffern_->Preset = preset;
  SetCZaehlerstand(preset);
  SetBounds(Left(), Top(), w, h);
  ziffern_->DigitColor = color;
  ziffern_->Invalidate();
}

int TCounter::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  int stellen = ziffern_->Stellen;
  std::string preset = std::to_string(ziffern_->Preset);
  TColor digit = ziffern_->DigitColor, back = HintergrundFarbe;
  std::string hint = Hint();
  s.AddSpinProp(Translate("Stellen"), stellen, 1, 8, 64);
  s.AddEditProp(Translate("Vorgabe"), preset, 8, 64);
  s.AddColorProp(Translate("Farbe"), digit);
  if (!BackgroundFollowsPanel) s.AddColorProp(Translate("Hintergrund"), back);
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  s.AddEditProp(Translate("Hinweistext"), hint, 0, 190);
  AddRuntimeEditableRow(s);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  ziffern_->DigitColor = digit;
  SetHintergrundFarbe(back);
  SetHint(hint);
  // A preset that is no whole number: the conversion error, digits and preset stay.
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(preset.c_str(), &end, 10);
  bool valid = !preset.empty() && end && *end == 0 && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
  if (!valid) {
    ShowUserError("'" + preset + "' " +
                  ByLanguage("ist kein g\xFCltiger Integerwert", "is not a valid integer value",
                             "n'est pas une valeur enti\xE8re correcte"));
    ziffern_->Invalidate();
    return result;
  }
  ziffern_->Preset = (int)v;
  SetCStellen(stellen);
  if (userEdit) SetCZaehlerstand(ziffern_->Preset);
  // Redraws every changed drum; a count beyond the new maximum ends at that maximum.
  SetCZaehlerstand(GetCZaehlerstand() + 1);
  SetCZaehlerstand(GetCZaehlerstand() - 1);
  ziffern_->Invalidate();
  return result;
}
