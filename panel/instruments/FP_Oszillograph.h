#pragma once
// The front-panel element that holds the oscilloscope: an empty framed area the scope form
// fills, with its size in the record, ten hotkeys that operate the scope, the run-time settings
// in the panel settings files and a web page with an image map and a settings form.
#include <string>
#include <vector>

#include "panel/instruments/InstrumentElement.h"

class TOscillograph;

class TFP_Scope : public TInstrumentElement {
public:
  static const TElementClass Row;
  // 320 x 192, lowered outer bevel, ten hotkeys.
  TFP_Scope();

  // The docked form (not owned; the block frees it); null for an element without a block.
  TOscillograph* ScopeForm = nullptr;
  // Docks `form` filling the client area (null: none).
  void SetScopeForm(TOscillograph* form);
  TInstrumentForm* DockedForm() const override;

  // Runs one hotkey action on the form (the key-down actions 1..9; 10 prints on release).
  void RunAction(int action) override;

  const TElementFields* ClassFields() const override;
  static const TFieldTable<TFP_Scope>& Fields();
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;

  // ---- web ----
  // The detail page (the settings form when the element may be adjusted at run time; otherwise
  // empty: the panel block is written instead).
  // The settings form when adjustable at run time, else the element's block.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;
  // 4 slope, 6 manual trigger, 16 tool panel; true when the code was the scope's own.
  // 4 slope, 6 manual trigger, 16 tool panel; others go to the base.
  void HandleWebAction(int code) override;
  void ApplyWebSubmit(const std::string& text) override;
};
