#pragma once
// A property dialog driven by a script instead of a user, so that every properties dialog can be
// tested without a display.
//
//   TScriptedPropDialog dlg;
//   TDefaultDlgScope use(dlg);                  // Default_Dlg() is now `dlg`
//   dlg.SetText("Name", "AND7").SetIndex("Eing\xE4nge", 2).Ok();
//   block.EditProperties();                     // fills the sheet, ShowModal runs the script
//   EXPECT_EQ(dlg.LastShown().Caption, "AND");  // what the dialog showed
//
// Each Ok() or Cancel() ends the script of one showing; the steps before it run, in order, on the
// open dialog's rows at the next ShowModal. Rows are found by their caption (section rows by
// their title as added); a step on a missing, hidden or disabled row, or on a row of another kind,
// throws std::logic_error naming the rows that were there. ShowModal without a script throws too.
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/Formats.h"
#include "services/Props.h"
#include "services/PropsListing.h"
#include "support/ScriptedDesktop.h"

class TScriptedPropDialog : public TPropDialog {
public:
  TScriptedPropDialog() = default;

  using TStep = std::function<void(TScriptedPropDialog&)>;

  // ---- the user's actions, queued for the next showing ----
  // Edit, edit combo, file and save-file rows: the text as typed.
  TScriptedPropDialog& SetText(const std::string& caption, const std::string& text);
  TScriptedPropDialog& SetLines(const std::string& caption, const std::vector<std::string>& lines);
  // Combo and image combo rows.
  TScriptedPropDialog& SetIndex(const std::string& caption, int index);
  // Combo rows: choose the entry with this text.
  TScriptedPropDialog& Choose(const std::string& caption, const std::string& item);
  TScriptedPropDialog& SetChecked(const std::string& caption, bool checked);
  TScriptedPropDialog& SetSpin(const std::string& caption, int value);
  TScriptedPropDialog& SetRange(const std::string& caption, const std::string& lower,
                                const std::string& upper);
  TScriptedPropDialog& SetDayTime(const std::string& caption, int hour, int minute, int second);
  // The colour chooser of a colour row confirmed with `color`.
  TScriptedPropDialog& PickColor(const std::string& caption, TColor color);
  TScriptedPropDialog& SetFont(const std::string& caption, const std::string& name, int size);
  TScriptedPropDialog& SetFontStyle(const std::string& caption, uint8_t style);
  // keyIndex into `HotkeyKeyNames`; action -1: none.
  TScriptedPropDialog& SetHotkey(const std::string& caption, int keyIndex, bool ctrl, bool alt,
                                 bool shift, int action);
  // The format dialog of a format row confirmed with `format` (the bound format changes at once,
  // by the dialog's rules: `Decimals` only under `Fixed`, `Digits` not under `Unformatted`).
  TScriptedPropDialog& EditFormat(const std::string& caption, const TFormat& format);
  // The sync dialog of a sync row confirmed with `bytes`.
  TScriptedPropDialog& EditSync(const std::string& caption, const std::string& bytes);
  // The frame dialog of a frame row confirmed with the two notations.
  TScriptedPropDialog& EditFrame(const std::string& caption, const std::string& prefix,
                                 const std::string& suffix);
  // The "..." of a dialog row: runs the caller's form.
  TScriptedPropDialog& RunDialog(const std::string& caption);
  // A click on a section bar.
  TScriptedPropDialog& ToggleSection(const std::string& caption);
  TScriptedPropDialog& PressPinButton();
  // Anything else, for example checking the live rows while the dialog is open.
  TScriptedPropDialog& Do(TStep step);
  // End the showing with OK (rows written back) or Cancel.
  void Ok();
  void Cancel();
  // Scripts not used yet.
  size_t PendingScripts() const;

  // ---- finding rows of the open dialog ----
  TProp& Row(const std::string& caption);
  template <class T>
  T& Row(const std::string& caption) {
    TProp& r = Row(caption);
    if (T* t = dynamic_cast<T*>(&r)) return *t;
    WrongKind(r);
  }

  // ---- what was shown, one record per showing ----
  using TShownRow = ::TShownRow;
  using TShown = TShownDialog;
  const std::vector<TShown>& Shown() const;
  const TShown& LastShown() const;
  size_t ShowCount() const { return Shown().size(); }

  // Fresh dialogs (`NewPropDialog`) that take their scripts from this one, in the same queue,
  // and record what they showed here.
  std::unique_ptr<TScriptedPropDialog> NewChild();

protected:
  int Execute() override;

private:
  struct TScript {
    std::vector<TStep> Steps;
    int Result = mrCancel;
  };
  TScriptedPropDialog& Queue(TStep step);
  [[noreturn]] void WrongKind(const TProp& row) const;
  std::string RowList() const;
  TScriptedPropDialog& Root() { return source_ ? *source_ : *this; }
  const TScriptedPropDialog& Root() const { return source_ ? *source_ : *this; }

  TScriptedPropDialog* source_ = nullptr;
  std::vector<TStep> pending_;
  std::deque<TScript> scripts_;
  std::vector<TShown> shown_;
};

// Makes `dialog` the shared property dialog, and fresh dialogs its children, while the scope
// lives: a scripted desktop that answers the property dialogs and hands the rest on.
class TDefaultDlgScope : public TScriptedDesktop {
public:
  explicit TDefaultDlgScope(TScriptedPropDialog& dialog) {
    OnSharedPropDialog = [&dialog]() -> TPropDialog* { return &dialog; };
    OnFreshPropDialog = [&dialog]() -> std::unique_ptr<TPropDialog> { return dialog.NewChild(); };
  }
};
