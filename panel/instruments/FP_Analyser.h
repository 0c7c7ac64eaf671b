#pragma once
// The front-panel element that holds the logic analyser: an empty framed area the analyser form
// fills, with its size in the record (from file version 3), channel names and trace colours in
// its dialog, ten hotkeys, 24 settings keys and a web page.
#include <string>
#include <vector>

#include "panel/instruments/InstrumentElement.h"

class TMyAnalyser;

class TFP_Analyser : public TInstrumentElement {
public:
  static const TElementClass Row;
  // 320 x 192, black background, lowered outer bevel, ten hotkeys.
  TFP_Analyser();

  // The docked form (not owned; the block frees it).
  TMyAnalyser* AnalyserForm = nullptr;
  void SetAnalyserForm(TMyAnalyser* form);
  TInstrumentForm* DockedForm() const override;

  // Runs one hotkey action on the form (the key-down actions 1..8; 9 prints on release).
  void RunAction(int action) override;

  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TFP_Analyser>& Fields();
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  void SetHintergrundFarbe(TColor c) override;

  // ---- web ----
  // The settings form when adjustable at run time, else the element's block.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;
  // 4 slope, 6 manual trigger, 16 tool panel; others go to the base.
  void HandleWebAction(int code) override;
  void ApplyWebSubmit(const std::string& text) override;
};
