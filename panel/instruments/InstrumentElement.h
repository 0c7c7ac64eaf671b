#pragma once
// What the oscilloscope's and the logic analyser's front-panel elements share: an empty framed
// area their block's form fills and follows in size, ten hotkeys that run the instrument's
// actions (one action prints when its key is released) and the web name.
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/instruments/InstrumentForm.h"

class TInstrumentElement : public TFP_Element {
public:
  // The docked form (not owned; the block frees it); null for an element without a block.
  virtual TInstrumentForm* DockedForm() const = 0;

  // Runs one hotkey action on the form (the key-down actions).
  virtual void RunAction(int action) = 0;
  void HotkeyAction(THotkey* hotkey);
  void HotkeyRelease(THotkey* hotkey);

  void SetBounds(int left, int top, int width, int height) override;

  // ---- web ----
  std::string GetWebName() const;

protected:
  // 320 x 192, lowered outer bevel, ten hotkeys offering `actions`; the release of a hotkey with
  // the action `printAction` prints the form.
  TInstrumentElement(const TElementClass& row, std::vector<std::string> actions, int printAction);
  // `form` fills the client area.
  void DockForm(TInstrumentForm& form);

private:
  int printAction_;
};
