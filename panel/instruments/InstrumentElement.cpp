/*
 * Frames a docked instrument form, keeps it as large as the client area and turns ten hotkeys into
 * actions. A key press hands the key's Action to the derived RunAction; a release prints through
 * the docked form, but only when the key carries printAction_. Without a docked form, resizing and
 * printing skip it.
 */
#include "panel/instruments/InstrumentElement.h"

#include <algorithm>

TInstrumentElement::TInstrumentElement(const TElementClass& row, std::vector<std::string> actions,
                                       int printAction)
    : TFP_Element(row), printAction_(printAction) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(1);
  for (int i = 0; i < 10; ++i) {
    auto h = std::make_unique<THotkey>();
    h->OnKeyDown = [this](THotkey* k) { HotkeyAction(k); };
    h->OnKeyUp = [this](THotkey* k) { HotkeyRelease(k); };
    Hotkeys.push_back(std::move(h));
  }
  HotkeyActions = std::make_unique<std::vector<std::string>>(std::move(actions));
  // No form is docked yet (and the derived part does not exist).
  TFP_Element::SetBounds(Left(), Top(), 320, 192);
}

void TInstrumentElement::DockForm(TInstrumentForm& form) {
  form.SetParent(this);
  form.SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TInstrumentElement::SetBounds(int left, int top, int width, int height) {
  // The base call comes first, because the client size read below follows from the new bounds.
  TFP_Element::SetBounds(left, top, width, height);
  if (TInstrumentForm* f = DockedForm()) f->SetBounds(0, 0, ClientWidth(), ClientHeight());
}

void TInstrumentElement::HotkeyAction(THotkey* hotkey) {
  if (hotkey) RunAction(hotkey->Action);
}

void TInstrumentElement::HotkeyRelease(THotkey* hotkey) {
  TInstrumentForm* f = DockedForm();
  if (hotkey && hotkey->Action == printAction_ && f) f->PrintNow();
}

std::string TInstrumentElement::GetWebName() const { return ::GetWebName(*this); }
