#pragma once
// The numeric input: the user types a number and accepts it; the element then holds it as
// `CurrentValue` and fires `OnSetWert`. The numeric input block drives its output from it.
#include "panel/controls/FP_LineEdit.h"

class TNumEingabe : public TLineEditElement {
public:
  static const TElementClass Row;
  // 96 x 21, lowered bevel, black background, five hotkeys.
  TNumEingabe();

  // True while the edit shows the accepted value: the next key typed starts a new number.
  bool Accepted = false;
  double CurrentValue = 0;
  double PresetValue = 0;

  // CurrentValue := the number at the start of the edit text; the edit shows it again with one
  // leading blank; fires OnSetWert.
  void AcceptInput() override;
  // A value sent from the web page's form.
  void ApplyWebSubmit(const std::string& text) override;

  void ApplyPreset() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TNumEingabe>& Fields();
  int EditProperties() override;

protected:
  void OtherKeyDown(uint16_t key) override;

private:
  void HotkeyPressed(THotkey* hotkey);
  void ShowValue();
};
