/*
 * Turns the edit's text into a number and back. AcceptInput is the centre: it parses the text,
 * writes the value back formatted, fires `OnSetWert` and restores the accepted colours. Hotkeys,
 * the preset and the web form set `CurrentValue` first, show it and then pass through AcceptInput
 * as well, so the edit must hold the new value before that call. `Accepted` decides whether the
 * next key starts a new number or continues the current one.
 */
#include "panel/controls/FP_NumEingabe.h"

#include "services/FieldBinding.h"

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
  // ShowValue marks a changed text as pending, so the accepted colours have to be set after it.
  ShowAccepted();
  Accepted = true;
}

void TNumEingabe::OtherKeyDown(uint16_t key) {
  // After an accepted " 12", typing 5 and 7 gives "57": the first key empties the edit before its
  // character is inserted, the second finds `Accepted` false. Cursor keys empty it too.
  if (Accepted) SetEditText("");
  Accepted = false;
}

void TNumEingabe::HotkeyPressed(THotkey* hotkey) {
  if (hotkey->Action == 1) CurrentValue = 0;
  if (hotkey->Action == 2) CurrentValue = PresetValue;
  // Every action, also none, discards typing that was not accepted.
  ShowValue();
  // `OnSetWert` fires here and again in AcceptInput, so a handler gets two calls for one hotkey.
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
  // The edit's text is saved, including typing not yet accepted, not `CurrentValue`.
  ini.WriteString(SettingsSection(prefix), "Value", EditText());
}

bool TNumEingabe::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  // A check changes nothing and fires nothing.
  if (checkOnly) return ini.ValueExists(section, "Value");
  SetEditText(" " + ini.ReadString(section, "Value", "0"));
  // Parses the loaded text and fires `OnSetWert`, so the listener learns the restored value.
  AcceptInput();
  return true;
}

const TFieldTable<TNumEingabe>& TNumEingabe::Fields() {
  using F = TFieldOf<TNumEingabe>;
  static const TFieldTable<TNumEingabe> table{
      {
          F::Integer("Width", &TNumEingabe::Width),
          F::Integer("Height", &TNumEingabe::Height),
          F::RawDouble("PresetValue", &TNumEingabe::PresetValue)
              .IntRow("Vorgabe", 64)
              .Shown(ShowEntryNumber, ReadEntryNumber),
          // Set after the text colour, which the edit takes with it.
          F::RawColour("HintergrundFarbe", [](const TNumEingabe& e) { return e.HintergrundFarbe; }),
          F::RawColour("TextColor", &TNumEingabe::TextColor).ColourRow("Farbe"),
      },
      CheckStagedElementSize,
      [](TNumEingabe& e, const TStagedFields& staged) {
        e.SetBounds(e.Left(), e.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        e.SetHintergrundFarbe((TColor)staged.Int("HintergrundFarbe"));
        e.SetEditText(" " + FormatValue(e.PresetValue));
        // Must follow both calls above: the background has to be set before it is shown, and
        // SetEditText may have marked the text as pending.
        e.ShowAccepted();
        e.Invalidate();
      }};
  return table;
}

void TNumEingabe::RecordFields(TRecordFields& f) {
  BaseRecord(f);
  f.Fields(*this, Fields());
}

int TNumEingabe::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TNumEingabe> rows(*this, Fields());
  rows.Add(s, "TextColor");
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, "PresetValue");
  AddHotkeyAndOptionRows(rows, *this, s);
  // Taken before the dialog opens, so that a refused entry can put the old values back.
  TDialogRowsBackup backup(*this);
  int result = d.ShowModal();
  if (result != mrOk) return result;
  std::string bad;
  if (!rows.Commit(&bad)) {
    backup.Restore();
    RefuseEntry(Hint(), bad);
    return mrCancel;
  }
  ShowAccepted();
  return result;
}
