#include "panel/controls/FP_String_Eingabe.h"

#include "panel/controls/InputDialogRows.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

TFP_Str_Edit::TFP_Str_Edit() : TLineEditElement(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(1);
  SetBorderWidth(0);
  SetHintergrundFarbe(0);
  MakeHotkeys(5, {" ---", "= CLR", "= RST"}, [this](THotkey* k) { HotkeyPressed(k); });
  SetBounds(Left(), Top(), 160, 21);
  ShowAccepted();
}

void TFP_Str_Edit::AcceptInput() {
  CurrentText = EditText();
  FireSetWert();
  ShowAccepted();
}

void TFP_Str_Edit::HotkeyPressed(THotkey* hotkey) {
  if (hotkey->Action == 1) CurrentText.clear();
  if (hotkey->Action == 2) CurrentText = PresetText;
  SetEditText(CurrentText);
  FireSetWert();
  AcceptInput();
}

void TFP_Str_Edit::ApplyPreset() {
  CurrentText = PresetText;
  SetEditText(CurrentText);
  FireSetWert();
  AcceptInput();
}

void TFP_Str_Edit::ApplyWebSubmit(const std::string& text) {
  SetEditText(text);
  FireSetWert();
  AcceptInput();
}

void TFP_Str_Edit::SaveSettings(TIniFile& ini, const std::string& prefix) {
  ini.WriteString(SettingsSection(prefix), "Value", CurrentText);
}

bool TFP_Str_Edit::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  // A check changes nothing and fires nothing.
  if (checkOnly) return ini.ValueExists(section, "Value");
  CurrentText = ini.ReadString(section, "Value", "");
  SetEditText(CurrentText);
  AcceptInput();
  return true;
}

void TFP_Str_Edit::RecordFields(TRecordFields& f) {
  BaseRecord(f);
  int32_t width = Width(), height = Height();
  std::string preset = PresetText;
  TColor background = HintergrundFarbe, text = TextColor;
  f.Integer("Width", width);
  f.Integer("Height", height);
  CheckElementSize(f, width, height);
  f.String("PresetText", preset);
  f.RawColour("HintergrundFarbe", background);
  f.RawColour("TextColor", text);
  if (!f.Reading()) return;
  SetBounds(Left(), Top(), width, height);
  PresetText = preset;
  TextColor = text;
  SetHintergrundFarbe(background);
  SetEditText(PresetText);
  ShowAccepted();
  Invalidate();
}

int TFP_Str_Edit::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TColor text = TextColor, background = HintergrundFarbe;
  std::string preset = PresetText, hint = Hint();
  bool offersBackground = OffersBackgroundRow();
  s.AddColorProp(Translate("Farbe"), text);
  if (offersBackground) s.AddColorProp(Translate("Hintergrund"), background);
  s.AddEditProp(Translate("Vorgabe"), preset, 0, 190);
  AddHotkeyAndOptionRows(*this, s, hint);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  // The new colours reach the edit at the next accept.
  TextColor = text;
  if (offersBackground) TFP_Element::SetHintergrundFarbe(background);
  PresetText = preset;
  SetHint(hint);
  Invalidate();
  return result;
}
