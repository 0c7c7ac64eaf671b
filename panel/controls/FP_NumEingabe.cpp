#include "panel/controls/FP_NumEingabe.h"

#include "panel/controls/EntryCheck.h"
#include "panel/controls/InputDialogRows.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

TNumEingabe::TNumEingabe() : TLineEditElement(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(1);
  SetBorderWidth(0);
  SetHintergrundFarbe(0);
  MakeHotkeys(5, {" ---", "= NUL", "= RST"}, [this](THotkey* k) { HotkeyPressed(k); });
  SetBounds(Left(), Top(), 96, 21);
  ShowValue();
  ShowAccepted();
  // The edit shows the accepted value 0.
  Accepted = true;
}

void TNumEingabe::ShowValue() { SetEditText(" " + FormatValue(CurrentValue)); }

void TNumEingabe::AcceptInput() {
  CurrentValue = (double)ParseValue(EditText());
  ShowValue();
  FireSetWert();
  ShowAccepted();
  Accepted = true;
}

void TNumEingabe::OtherKeyDown(uint16_t key) {
  if (Accepted) SetEditText("");
  Accepted = false;
}

void TNumEingabe::HotkeyPressed(THotkey* hotkey) {
  if (hotkey->Action == 1) CurrentValue = 0;
  if (hotkey->Action == 2) CurrentValue = PresetValue;
  // Every action, also none, discards typing that was not accepted.
  ShowValue();
  FireSetWert();
  AcceptInput();
}

void TNumEingabe::ApplyPreset() {
  CurrentValue = PresetValue;
  ShowValue();
  FireSetWert();
  AcceptInput();
}

void TNumEingabe::ApplyWebSubmit(const std::string& text) {
  CurrentValue = (double)ParseValue(text);
  ShowValue();
  FireSetWert();
  AcceptInput();
}

void TNumEingabe::SaveSettings(TIniFile& ini, const std::string& prefix) {
  ini.WriteString(SettingsSection(prefix), "Value", EditText());
}

bool TNumEingabe::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  // A check changes nothing and fires nothing.
  if (checkOnly) return ini.ValueExists(section, "Value");
  SetEditText(" " + ini.ReadString(section, "Value", "0"));
  AcceptInput();
  return true;
}

void TNumEingabe::RecordFields(TRecordFields& f) {
  BaseRecord(f);
  int32_t width = Width(), height = Height();
  double preset = PresetValue;
  TColor background = HintergrundFarbe, text = TextColor;
  f.Integer("Width", width);
  f.Integer("Height", height);
  CheckElementSize(f, width, height);
  f.RawDouble("PresetValue", preset);
  f.RawColour("HintergrundFarbe", background);
  f.RawColour("TextColor", text);
  if (!f.Reading()) return;
  SetBounds(Left(), Top(), width, height);
  PresetValue = preset;
  TextColor = text;
  SetHintergrundFarbe(background);
  SetEditText(" " + FormatValue(PresetValue));
  ShowAccepted();
  Invalidate();
}

int TNumEingabe::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TColor text = TextColor, background = HintergrundFarbe;
  std::string preset = FormatValue(PresetValue), hint = Hint();
  bool offersBackground = OffersBackgroundRow();
  s.AddColorProp(Translate("Farbe"), text);
  if (offersBackground) s.AddColorProp(Translate("Hintergrund"), background);
  s.AddEditProp(Translate("Vorgabe"), preset, 0, 64);
  AddHotkeyAndOptionRows(*this, s, hint);
  TDialogRowsBackup backup(*this);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  double presetValue = 0;
  if (!ParseNumberEntry(preset, presetValue)) {
    backup.Restore();
    RefuseEntry(Hint(), preset);
    return mrCancel;
  }
  PresetValue = presetValue;
  TextColor = text;
  if (offersBackground) SetHintergrundFarbe(background);
  SetHint(hint);
  ShowAccepted();
  return result;
}
