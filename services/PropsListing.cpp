/*
 * Copies the rows of a property dialog into plain records that can be read without the dialog.
 * ShownDialog builds a record by passing each row to ShownRow; TListingPropDialog::Execute stores
 * that record and answers cancel instead of running the dialog. Dialogs made with NewChild hold a
 * plain pointer to the first dialog and append to its list, so that one must outlive them.
 */
#include "services/PropsListing.h"

#include <stdexcept>

namespace {
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes before each line but the first, so there is none at the end; no lines and
    // one empty line both give "".
    if (i) s += "\r\n";
    s += lines[i];
  }
  return s;
}

}  // namespace

// The common fields are copied first, then Kind picks the class to cast to. The casts are
// unchecked, so a row's Kind must match its real class. Fields a kind does not use keep their
// defaults, and a new kind needs its own case here or only the common fields are recorded.
TShownRow ShownRow(const TProp& r) {
  TShownRow s;
  s.Kind = r.Kind();
  s.Caption = r.Caption();
  s.Width = r.Width();
  s.Height = r.Height();
  s.Visible = r.Visible();
  s.Enabled = r.Enabled();
  s.BoundRange = r.BoundRange;
  switch (r.Kind()) {
    case TPropKind::Color: s.Number = static_cast<const TColorProp&>(r).Value(); break;
    case TPropKind::FontName: {
      auto& f = static_cast<const TFontNameProp&>(r);
      s.Text = f.FontName();
      s.Number = f.FontSize();
      break;
    }
    case TPropKind::FontStyle: s.Number = static_cast<const TFontStyleProp&>(r).Style(); break;
    case TPropKind::Hotkey: {
      auto& h = static_cast<const THotkeyProp&>(r);
      s.Items = h.ActionNames();
      // Index is the key here, not a position in Items; the chosen action goes into Number.
      s.Index = h.KeyIndex();
      s.Number = h.ActionIndex();
      s.Checked = h.Ctrl();
      break;
    }
    case TPropKind::Combo:
    case TPropKind::ImageCombo: {
      auto& c = static_cast<const TComboProp&>(r);
      s.Items = c.Items();
      s.Index = c.ItemIndex();
      break;
    }
    case TPropKind::EditCombo: {
      auto& c = static_cast<const TEditComboProp&>(r);
      s.Items = c.Items();
      s.Text = c.Text();
      break;
    }
    // Replaces the caption copied above, so Row and Has find a section by its title.
    case TPropKind::Caption: s.Caption = static_cast<const TCaptionProp&>(r).Title(); break;
    case TPropKind::Edit:
      s.Text = static_cast<const TEditProp&>(r).Text();
      s.MaxLength = static_cast<const TEditProp&>(r).MaxLength();
      break;
    case TPropKind::Memo: s.Text = Joined(static_cast<const TMemoProp&>(r).Lines()); break;
    case TPropKind::Check: s.Checked = static_cast<const TCheckProp&>(r).Checked(); break;
    case TPropKind::File:
    case TPropKind::SaveFile: s.Text = static_cast<const TFileProp&>(r).Text(); break;
    case TPropKind::Spin: {
      auto& p = static_cast<const TSpinProp&>(r);
      s.Number = p.Value();
      s.Min = p.Min();
      s.Max = p.Max();
      break;
    }
    case TPropKind::Range: {
      auto& p = static_cast<const TRangeProp&>(r);
      s.Text = p.Lower();
      s.Text2 = p.Upper();
      break;
    }
    case TPropKind::DayTime: {
      auto& p = static_cast<const TDayTimeProp&>(r);
      // 01:02:03 becomes 3600 + 120 + 3 = 3723.
      s.Number = p.Hour() * 3600 + p.Minute() * 60 + p.Second();
      break;
    }
    case TPropKind::Format: s.Text = static_cast<const TFormatProp&>(r).Label(); break;
    case TPropKind::Sync: s.Text = static_cast<const TSyncProp&>(r).Text(); break;
    case TPropKind::Frame: s.Text = static_cast<const TFrameProp&>(r).Label(); break;
    case TPropKind::Dialog: break;
  }
  return s;
}

TShownDialog ShownDialog(TPropDialog& dialog) {
  TShownDialog shown;
  shown.Caption = PropDialogTitle(dialog.Caption());
  shown.HelpContext = dialog.HelpContext();
  shown.PinButton = dialog.PinButtonVisible();
  shown.HelpButton = dialog.HelpButtonShown();
  // Has to come before the loop, because ShownRow copies each row's width and height.
  dialog.FitToSheet();
  for (const auto& r : dialog.Sheet().Rows()) shown.Rows.push_back(ShownRow(*r));
  return shown;
}

// With duplicate captions the first row wins. The reference points into Rows, so it must not be
// kept longer than this record.
const TShownRow& TShownDialog::Row(const std::string& caption) const {
  for (const auto& r : Rows)
    if (r.Caption == caption) return r;
  throw std::logic_error("the dialog \"" + Caption + "\" showed no row \"" + caption + "\"");
}

bool TShownDialog::Has(const std::string& caption) const {
  for (const auto& r : Rows)
    if (r.Caption == caption) return true;
  return false;
}

std::unique_ptr<TListingPropDialog> TListingPropDialog::NewChild() {
  auto child = std::make_unique<TListingPropDialog>();
  // A child of a child gets the first dialog too, so source_ is never more than one step from the
  // list.
  child->source_ = source_ ? source_ : this;
  return child;
}

int TListingPropDialog::Execute() {
  TListingPropDialog& root = source_ ? *source_ : *this;
  // Only the first dialog's Limit counts, not one set on a child. With a Limit of 2 the third
  // showing throws before anything is recorded.
  if (root.shown_.size() >= root.Limit)
    throw std::logic_error("property dialog \"" + PropDialogTitle(Caption()) +
                           "\" shown too often");
  TShownDialog shown = ShownDialog(*this);
  // ShownDialog leaves Result at mrNone; it is set to the same value the caller gets.
  shown.Result = mrCancel;
  root.shown_.push_back(std::move(shown));
  return mrCancel;
}
