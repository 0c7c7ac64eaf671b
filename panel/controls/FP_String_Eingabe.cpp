/*
 * Provides a one-line text entry whose typed text becomes the value CurrentText when it is
 * accepted. Hotkeys, the preset, a web submit and loaded settings put their text into the edit and
 * end in AcceptInput, which copies it back and fires the set event. The field table carries size,
 * preset and colours for records and the dialog; CurrentText is not in it and is kept through the
 * ini file.
 */
#include "panel/controls/FP_String_Eingabe.h"

#include "services/FieldBinding.h"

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
  // Stored before the event fires, so a handler that reads CurrentText gets the new text.
  CurrentText = EditText();
  FireSetWert();
  ShowAccepted();
}

// Action 1 empties the text and 2 takes the preset. With another action the last accepted text
// goes back into the edit, so typing not yet accepted is lost.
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
  // A missing "Value" reads as empty text, so loading then clears the element and still answers
  // true; callers who need to know ask with checkOnly first.
  CurrentText = ini.ReadString(section, "Value", "");
  SetEditText(CurrentText);
  AcceptInput();
  return true;
}

const TFieldTable<TFP_Str_Edit>& TFP_Str_Edit::Fields() {
  using F = TFieldOf<TFP_Str_Edit>;
  static const TFieldTable<TFP_Str_Edit> table{
      {
          F::Integer("Width", &TFP_Str_Edit::Width),
          F::Integer("Height", &TFP_Str_Edit::Height),
          F::String("PresetText", &TFP_Str_Edit::PresetText).TextRow("Vorgabe", 0, 190),
          // Set after the text colour, which the edit takes with it.
          F::RawColour("HintergrundFarbe",
                       [](const TFP_Str_Edit& e) { return e.HintergrundFarbe; }),
          F::RawColour("TextColor", &TFP_Str_Edit::TextColor).ColourRow("Farbe"),
          // The dialog's colour reaches the edit at the next accept.
          F::DialogOnly("Background", &TFP_Str_Edit::HintergrundFarbe,
                        [](TFP_Str_Edit& e, TColor c) { e.TFP_Element::SetHintergrundFarbe(c); })
              .ColourRow("Hintergrund"),
      },
      CheckStagedElementSize,
      [](TFP_Str_Edit& e, const TStagedFields& staged) {
        // Size and background are bound through getters, so their staged values are applied by
        // hand here. The preset is put into the edit without AcceptInput, so CurrentText keeps its
        // text.
        e.SetBounds(e.Left(), e.Top(), (int)staged.Int("Width"), (int)staged.Int("Height"));
        e.SetHintergrundFarbe((TColor)staged.Int("HintergrundFarbe"));
        e.SetEditText(e.PresetText);
        e.ShowAccepted();
        e.Invalidate();
      }};
  return table;
}

void TFP_Str_Edit::RecordFields(TRecordFields& f) {
  BaseRecord(f);
  f.Fields(*this, Fields());
}

int TFP_Str_Edit::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TFP_Str_Edit> rows(*this, Fields());
  rows.Add(s, "TextColor");
  if (OffersBackgroundRow()) rows.Add(s, "Background");
  rows.Add(s, "PresetText");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  // Leaving before Commit is what discards the edited rows when the dialog is cancelled.
  if (result != mrOk) return result;
  rows.Commit();
  Invalidate();
  return result;
}
