#pragma once
// The front-panel element that holds the logic analyser: an empty framed area the analyser form
// fills, with its size in the record (from file version 3), channel names and trace colours in
// its dialog, ten hotkeys, 24 settings keys and a web page.
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/instruments/InstrumentForm.h"

class TMyAnalyser;

class TFP_Analyser : public TFP_Element {
public:
  static const TElementClass Row;
  // 320 x 192, black background, lowered outer bevel, ten hotkeys.
  TFP_Analyser();

  // The docked form (not owned; the block frees it).
  TMyAnalyser* AnalyserForm = nullptr;
  void SetAnalyserForm(TMyAnalyser* form);

  void HotkeyAction(THotkey* hotkey);
  void HotkeyRelease(THotkey* hotkey);
  void RunAction(int action);

  void SetBounds(int left, int top, int width, int height) override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TFP_Analyser>& Fields();
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void SetHintergrundFarbe(TColor c) override;

  // ---- web ----
  std::string GetWebName() const;
  std::vector<std::string> WriteHtmlPage(const TWebContext& web);
  std::vector<std::string> WriteHtmlBody(const TWebContext& web) { return WriteHtmlExtra(web); }
  std::vector<std::string> WriteHtmlExtra(const TWebContext& web);
  bool HandleWebAction(int code);
  void ApplyWebSubmit(const std::string& text);
};
