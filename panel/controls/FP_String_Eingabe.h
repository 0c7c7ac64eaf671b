#pragma once
// The text input: like the numeric input, but the accepted text is kept as typed.
#include "panel/controls/FP_LineEdit.h"

class TFP_Str_Edit : public TLineEditElement {
public:
  static const TElementClass Row;
  // 160 x 21, lowered bevel, black background, five hotkeys.
  TFP_Str_Edit();

  std::string PresetText;
  // The accepted text; changes only by accepting.
  std::string CurrentText;

  // CurrentText := the edit text (unchanged), fires OnSetWert.
  void AcceptInput() override;
  void ApplyWebSubmit(const std::string& text) override;

  void ApplyPreset() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TFP_Str_Edit>& Fields();
  int EditProperties() override;

private:
  void HotkeyPressed(THotkey* hotkey);
};
