/*
 * Queues a test's actions as closures and plays them back when the dialog is shown. Steps collect
 * in pending_ until Ok or Cancel closes them into a script with its result; Execute takes the
 * oldest script, records what the dialog shows, runs the steps on the open rows and returns the
 * result. Queue, scripts and records live in the root dialog, so children made by NewChild share
 * them and showings use up scripts in the order they were closed. Mistakes in a script surface as
 * std::logic_error during the showing, not while it is being written.
 */
#include "support/ScriptedPropDialog.h"

#include "services/FormatDlgModel.h"

#include <stdexcept>

namespace {

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Visibility is tested first, so a row both hidden and disabled is reported as not shown.
void RequireUsable(const TProp& r) {
  if (!r.Visible()) throw std::logic_error("property row " + Quoted(r.Caption()) + " is not shown");
  if (!r.Enabled()) throw std::logic_error("property row " + Quoted(r.Caption()) + " is disabled");
}

}  // namespace

// ---- script ----

TScriptedPropDialog& TScriptedPropDialog::Queue(TStep step) {
  // Steps queued through a child land in the root's list too; returning *this only keeps the chain
  // on the object the test called.
  Root().pending_.push_back(std::move(step));
  return *this;
}

TScriptedPropDialog& TScriptedPropDialog::SetText(const std::string& caption,
                                                  const std::string& text) {
  // Arguments are captured by value because the step runs long after this call has returned. The
  // dialog comes in as `d`, since the one being shown may be a child rather than the object the
  // step was queued on.
  return Queue([caption, text](TScriptedPropDialog& d) {
    TProp& r = d.Row(caption);
    RequireUsable(r);
    if (auto* e = dynamic_cast<TEditProp*>(&r)) return e->SetText(text);
    if (auto* e = dynamic_cast<TEditComboProp*>(&r)) return e->SetText(text);
    if (auto* e = dynamic_cast<TFileProp*>(&r)) return e->SetText(text);
    // Reached only when none of the three casts fits; it throws.
    d.WrongKind(r);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetLines(const std::string& caption,
                                                   const std::vector<std::string>& lines) {
  return Queue([caption, lines](TScriptedPropDialog& d) {
    auto& r = d.Row<TMemoProp>(caption);
    RequireUsable(r);
    r.SetLines(lines);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetIndex(const std::string& caption, int index) {
  return Queue([caption, index](TScriptedPropDialog& d) {
    auto& r = d.Row<TComboProp>(caption);
    RequireUsable(r);
    // -1 is let through; with three items, -1 to 2 pass and 3 throws. The cast to int matters:
    // compared as unsigned, -1 would become a huge number and be refused.
    if (index < -1 || index >= (int)r.Items().size())
      throw std::logic_error("combo row " + Quoted(caption) + " has no entry " +
                             std::to_string(index));
    r.SetItemIndex(index);
  });
}

TScriptedPropDialog& TScriptedPropDialog::Choose(const std::string& caption,
                                                 const std::string& item) {
  return Queue([caption, item](TScriptedPropDialog& d) {
    auto& r = d.Row<TComboProp>(caption);
    RequireUsable(r);
    const auto& items = r.Items();
    // The text must match exactly, and the first of equal entries wins: choosing "B" among "A",
    // "B", "B" sets index 1.
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) return r.SetItemIndex((int)i);
    throw std::logic_error("combo row " + Quoted(caption) + " has no entry " + Quoted(item));
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetChecked(const std::string& caption, bool checked) {
  return Queue([caption, checked](TScriptedPropDialog& d) {
    auto& r = d.Row<TCheckProp>(caption);
    RequireUsable(r);
    r.SetChecked(checked);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetSpin(const std::string& caption, int value) {
  return Queue([caption, value](TScriptedPropDialog& d) {
    auto& r = d.Row<TSpinProp>(caption);
    RequireUsable(r);
    r.SetValue(value);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetRange(const std::string& caption,
                                                   const std::string& lower,
                                                   const std::string& upper) {
  return Queue([caption, lower, upper](TScriptedPropDialog& d) {
    auto& r = d.Row<TRangeProp>(caption);
    RequireUsable(r);
    r.SetLower(lower);
    r.SetUpper(upper);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetDayTime(const std::string& caption, int hour,
                                                     int minute, int second) {
  return Queue([=](TScriptedPropDialog& d) {
    auto& r = d.Row<TDayTimeProp>(caption);
    RequireUsable(r);
    r.SetTime(hour, minute, second);
  });
}

TScriptedPropDialog& TScriptedPropDialog::PickColor(const std::string& caption, TColor color) {
  return Queue([caption, color](TScriptedPropDialog& d) {
    auto& r = d.Row<TColorProp>(caption);
    RequireUsable(r);
    r.SetValue(color);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetFont(const std::string& caption,
                                                  const std::string& name, int size) {
  return Queue([caption, name, size](TScriptedPropDialog& d) {
    auto& r = d.Row<TFontNameProp>(caption);
    RequireUsable(r);
    r.SetFont(name, size);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetFontStyle(const std::string& caption, uint8_t style) {
  return Queue([caption, style](TScriptedPropDialog& d) {
    auto& r = d.Row<TFontStyleProp>(caption);
    RequireUsable(r);
    r.SetStyle(style);
  });
}

TScriptedPropDialog& TScriptedPropDialog::SetHotkey(const std::string& caption, int keyIndex,
                                                    bool ctrl, bool alt, bool shift, int action) {
  return Queue([=](TScriptedPropDialog& d) {
    auto& r = d.Row<THotkeyProp>(caption);
    RequireUsable(r);
    r.SetKeyIndex(keyIndex);
    r.SetModifiers(ctrl, alt, shift);
    r.SetActionIndex(action);
  });
}

TScriptedPropDialog& TScriptedPropDialog::EditFormat(const std::string& caption,
                                                     const TFormat& format) {
  return Queue([caption, format](TScriptedPropDialog& d) {
    auto& r = d.Row<TFormatProp>(caption);
    RequireUsable(r);
    // Through the dialog's caller contract, as the real dialog would take it back.
    TFormatDlgModel dialog;
    dialog.LoadFormat(format);
    // Starting from the row's own format keeps its values for whatever StoreFormat leaves
    // untouched.
    TFormat edited = r.Format();
    dialog.StoreFormat(edited);
    r.SetFormat(edited);
  });
}

TScriptedPropDialog& TScriptedPropDialog::EditSync(const std::string& caption,
                                                   const std::string& bytes) {
  return Queue([caption, bytes](TScriptedPropDialog& d) {
    auto& r = d.Row<TSyncProp>(caption);
    RequireUsable(r);
    r.SetFromDialog(bytes);
  });
}

TScriptedPropDialog& TScriptedPropDialog::EditFrame(const std::string& caption,
                                                    const std::string& prefix,
                                                    const std::string& suffix) {
  return Queue([caption, prefix, suffix](TScriptedPropDialog& d) {
    auto& r = d.Row<TFrameProp>(caption);
    RequireUsable(r);
    r.SetFromDialog(prefix, suffix);
  });
}

TScriptedPropDialog& TScriptedPropDialog::RunDialog(const std::string& caption) {
  return Queue([caption](TScriptedPropDialog& d) {
    auto& r = d.Row<TDialogProp>(caption);
    RequireUsable(r);
    // The form runs inside this step. If it shows a property dialog of the same root, that showing
    // takes the next queued script, so its script must be closed after this one.
    r.Run();
  });
}

TScriptedPropDialog& TScriptedPropDialog::ToggleSection(const std::string& caption) {
  return Queue([caption](TScriptedPropDialog& d) {
    auto& r = d.Row<TCaptionProp>(caption);
    // Only visibility is demanded of a section row: a hidden one makes RequireUsable throw, a
    // disabled one is still toggled.
    if (!r.Visible()) RequireUsable(r);
    d.Sheet().ToggleSection(r);
  });
}

TScriptedPropDialog& TScriptedPropDialog::PressPinButton() {
  return Queue([](TScriptedPropDialog& d) {
    if (!d.PinButtonVisible()) throw std::logic_error("the pin button is not shown");
    // A visible button without a handler is pressed without effect.
    if (d.OnPinButton) d.OnPinButton(d);
  });
}

// The step gets the open dialog with no row check made for it; it can call Row itself.
TScriptedPropDialog& TScriptedPropDialog::Do(TStep step) { return Queue(std::move(step)); }

// Closes the collected steps into one script. With no steps queued this is still a script, which
// confirms the dialog unchanged. Steps never closed by Ok or Cancel are not run by any showing.
void TScriptedPropDialog::Ok() {
  TScriptedPropDialog& root = Root();
  root.scripts_.push_back({std::move(root.pending_), mrOk});
  root.pending_.clear();
}

// The steps still run before the showing returns mrCancel.
void TScriptedPropDialog::Cancel() {
  TScriptedPropDialog& root = Root();
  root.scripts_.push_back({std::move(root.pending_), mrCancel});
  root.pending_.clear();
}

// Counts closed scripts only; steps still waiting for Ok or Cancel are not included. Zero at the
// end of a test means each closed script was taken by a showing.
size_t TScriptedPropDialog::PendingScripts() const { return Root().scripts_.size(); }

// ---- rows ----

std::string TScriptedPropDialog::RowList() const {
  std::string s;
  // The cast is there because Sheet() is called on a non-const dialog; the rows are only read.
  // Hidden rows are listed as well, since no visibility test is made.
  for (const auto& r : const_cast<TScriptedPropDialog*>(this)->Sheet().Rows()) {
    s += s.empty() ? "" : ", ";
    s += Quoted(r->Caption()) + " (" + PropKindName(r->Kind()) + ")";
  }
  return s.empty() ? "no rows" : s;
}

// Finds the row without asking whether it is usable; the steps do that with RequireUsable. The
// reference is never null, as a missing caption throws.
TProp& TScriptedPropDialog::Row(const std::string& caption) {
  if (TProp* r = Sheet().Find(caption)) return *r;
  throw std::logic_error("no property row " + Quoted(caption) + "; rows: " + RowList());
}

void TScriptedPropDialog::WrongKind(const TProp& row) const {
  throw std::logic_error("property row " + Quoted(row.Caption()) + " is a " +
                         PropKindName(row.Kind()) + " row; rows: " + RowList());
}

// ---- showing ----

const std::vector<TScriptedPropDialog::TShown>& TScriptedPropDialog::Shown() const {
  // The next showing appends to this vector and may move its records, so copy a record that has to
  // outlast it.
  return Root().shown_;
}

const TScriptedPropDialog::TShown& TScriptedPropDialog::LastShown() const {
  if (Shown().empty()) throw std::logic_error("the property dialog was never shown");
  return Shown().back();
}

std::unique_ptr<TScriptedPropDialog> TScriptedPropDialog::NewChild() {
  auto child = std::make_unique<TScriptedPropDialog>();
  // Taking Root() rather than `this` links a child's child straight to the root, so one hop always
  // reaches the shared queue. The pointer is not owned: the root must outlive its children.
  child->source_ = &Root();
  return child;
}

int TScriptedPropDialog::Execute() {
  TScriptedPropDialog& root = Root();
  // Taken before the steps run, so the record holds the rows as the dialog opened, not as the
  // script left them.
  TShown shown = ShownDialog(*this);
  // Thrown before anything is recorded, so a showing without a script leaves no entry in Shown().
  if (root.scripts_.empty())
    throw std::logic_error("property dialog " + Quoted(shown.Caption) +
                           " shown without a script; rows: " + RowList());
  TScript script = std::move(root.scripts_.front());
  // Removed before its steps run, so that a dialog opened by one of them finds the following
  // script at the front. If a step throws, the script is used up and the record stays.
  root.scripts_.pop_front();
  shown.Result = script.Result;
  root.shown_.push_back(shown);
  // An index, because a step may show another dialog and grow shown_, which could invalidate a
  // reference. If this showing is record 0 and a nested one becomes record 1, the return below
  // still reads record 0.
  size_t record = root.shown_.size() - 1;
  for (auto& step : script.Steps) step(*this);
  return root.shown_[record].Result;
}
