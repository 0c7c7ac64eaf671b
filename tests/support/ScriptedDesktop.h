/*
 * Routes each desktop call either to a function the test has set or to the desktop that was
 * installed before. Construction installs the object and keeps what SetDesktop returned;
 * destruction puts that back, so nested instances must end in reverse order of creation. The
 * overrides look at their function member at the moment of the call, so a test may set or clear
 * one at any time. FindDialog has no such member and searches the chain of desktops for a runner
 * instead.
 */
#pragma once
// The one scripted desktop of the tests: installed while it lives, it answers what a test
// scripts and hands every operation left unscripted to the desktop it replaced (the main window's
// or the headless default).
//
//   TScriptedDesktop desk;
//   desk.OnPrompt = [&](const std::string& text, TUserPromptKind) { shown.push_back(text); return false; };
//   desk.SetDialog<TPinPortDlg>([](TPinPortDlg& d) { ...; return mrOk; });
//   desk.OnBusyWaitTurn = [&] { clock.AdvanceMs(1); };     // busy waits on simulated time
#include <functional>
#include <memory>
#include <string>

#include "services/Desktop.h"
#include "services/Props.h"

class TScriptedDesktop : public TDesktop {
public:
  // previous_ is declared last, so the function members are already built, and empty, when
  // SetDesktop makes this object reachable.
  TScriptedDesktop() : previous_(SetDesktop(this)) {}
  // The old desktop is back before the function members are destroyed.
  ~TScriptedDesktop() override { SetDesktop(previous_); }
  TScriptedDesktop(const TScriptedDesktop&) = delete;
  TScriptedDesktop& operator=(const TScriptedDesktop&) = delete;

  std::function<bool(const std::string& text, TUserPromptKind kind)> OnPrompt;
  std::function<void(const std::string& title, const std::string& text)> OnWarning;
  std::function<void(const std::string& text)> OnHelpFailure;
  std::function<int(const std::string& caption, const std::string& text, TPromptIcon icon,
                    TPromptButtons buttons)>
      OnMessage;
  std::function<void(const std::string& text)> OnStatus;
  std::function<void(const std::string& text)> OnPanelHint;
  std::function<void()> OnProcessMessages;
  std::function<void()> OnBeforePanelEdit;
  // The measured size travels back only through `extent`; the bool is passed to the caller as
  // returned.
  std::function<bool(const TFont& font, const std::string& text, TSize& extent)> OnMeasureText;
  std::function<void()> OnBusyWaitTurn;
  std::function<void()> OnBeep;
  std::function<TScreenPoint()> OnPointerPosition;
  std::function<void(TScreenPoint p)> OnMovePointer;
  std::function<void(bool visible)> OnShowPointer;
  std::function<void(int command, int32_t value)> OnPostWindowMessage;
  // The pointer is handed on as it is, so the test keeps the printer alive while it is in use.
  std::function<TPrinterSeam*()> OnPrinter;
  // The property dialogs (support/ScriptedPropDialog.h installs its scripted one through these).
  std::function<TPropDialog*()> OnSharedPropDialog;
  // The caller owns the result, so each call has to produce a dialog of its own.
  std::function<std::unique_ptr<TPropDialog>()> OnFreshPropDialog;

  bool Prompt(const std::string& text, TUserPromptKind kind) override {
    // What counts is whether the function is set, not what it returns: an OnPrompt giving false
    // answers false, and the previous desktop is not asked.
    return OnPrompt ? OnPrompt(text, kind) : Previous().Prompt(text, kind);
  }
  void Warning(const std::string& title, const std::string& text) override {
    OnWarning ? OnWarning(title, text) : Previous().Warning(title, text);
  }
  void HelpFailure(const std::string& text) override {
    OnHelpFailure ? OnHelpFailure(text) : Previous().HelpFailure(text);
  }
  int Message(const std::string& caption, const std::string& text, TPromptIcon icon,
              TPromptButtons buttons) override {
    return OnMessage ? OnMessage(caption, text, icon, buttons)
                     : Previous().Message(caption, text, icon, buttons);
  }
  void Status(const std::string& text) override {
    OnStatus ? OnStatus(text) : Previous().Status(text);
  }
  void PanelHint(const std::string& text) override {
    OnPanelHint ? OnPanelHint(text) : Previous().PanelHint(text);
  }
  void ProcessMessages() override {
    OnProcessMessages ? OnProcessMessages() : Previous().ProcessMessages();
  }
  bool MeasureText(const TFont& font, const std::string& text, TSize& extent) override {
    return OnMeasureText ? OnMeasureText(font, text, extent)
                         : Previous().MeasureText(font, text, extent);
  }
  void BeforePanelEdit() override {
    OnBeforePanelEdit ? OnBeforePanelEdit() : Previous().BeforePanelEdit();
  }
  void BusyWaitTurn() override { OnBusyWaitTurn ? OnBusyWaitTurn() : Previous().BusyWaitTurn(); }
  void Beep() override { OnBeep ? OnBeep() : Previous().Beep(); }
  TScreenPoint PointerPosition() override {
    return OnPointerPosition ? OnPointerPosition() : Previous().PointerPosition();
  }
  void MovePointer(TScreenPoint p) override {
    OnMovePointer ? OnMovePointer(p) : Previous().MovePointer(p);
  }
  void ShowPointer(bool visible) override {
    OnShowPointer ? OnShowPointer(visible) : Previous().ShowPointer(visible);
  }
  void PostWindowMessage(int command, int32_t value) override {
    OnPostWindowMessage ? OnPostWindowMessage(command, value)
                        : Previous().PostWindowMessage(command, value);
  }
  TPrinterSeam* Printer() override { return OnPrinter ? OnPrinter() : Previous().Printer(); }

  TPropDialog* SharedPropDialog() override {
    return OnSharedPropDialog ? OnSharedPropDialog() : Previous().SharedPropDialog();
  }
  std::unique_ptr<TPropDialog> FreshPropDialog() override {
    return OnFreshPropDialog ? OnFreshPropDialog() : Previous().FreshPropDialog();
  }

  // A runner set here hides one for the same type further down; a type known only to an outer
  // desktop is still found.
  const TDialogRunner* FindDialog(std::type_index model) const override {
    if (const TDialogRunner* own = TDesktop::FindDialog(model)) return own;
    return previous_ ? previous_->FindDialog(model) : nullptr;
  }

private:
  // Gives the overrides a desktop to call even when none was installed before; that plain TDesktop
  // is built on first need and shared by all instances.
  TDesktop& Previous() const {
    if (previous_) return *previous_;
    static TDesktop headless;
    return headless;
  }
  // Not owned: it must outlive this object, which calls it and reinstalls it.
  TDesktop* previous_;
};
