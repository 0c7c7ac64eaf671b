#pragma once
// What a property dialog showed, row by row: the help pages list a class's dialog rows from it,
// and the tests' scripted dialog checks it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/Props.h"

// One row as shown.
struct TShownRow {
  TPropKind Kind;
  std::string Caption;  // the name column; section rows: the bar's title
  int Width = 0, Height = 0;
  bool Visible = true, Enabled = true;
  std::vector<std::string> Items;  // combo kinds; hotkey rows: the action names
  int Index = -1;                  // combo kinds: selection; hotkey: key index
  int Number = 0;                  // spin value; colour; font size; font style bits; hotkey action;
                                   // day time: seconds of the day
  int Min = 0, Max = 0;            // spin range
  bool Checked = false;            // check rows; hotkey rows: Ctrl
  std::string Text;   // edit kinds and file rows: the text; range: lower; memo: the lines
                      // joined by CR LF; font name; format, sync and frame rows: the label
  std::string Text2;  // range: upper
  int MaxLength = 0;  // edit rows
  std::optional<std::pair<int64_t, int64_t>> BoundRange;  // the field binding's range
};

// One showing of a dialog.
struct TShownDialog {
  std::string Caption;  // as shown (first CR made a blank)
  int HelpContext = 0;
  bool PinButton = false;
  bool HelpButton = false;
  std::vector<TShownRow> Rows;
  int Result = mrNone;
  // The row with this caption; throws std::logic_error when there is none.
  const TShownRow& Row(const std::string& caption) const;
  bool Has(const std::string& caption) const;
};

// The record of one row as it stands.
TShownRow ShownRow(const TProp& row);
// The record of an open dialog (laid out as it would be shown), with no result yet.
TShownDialog ShownDialog(TPropDialog& dialog);

// A dialog that records every showing and cancels it: it lists the rows of dialogs without
// running them. Fresh dialogs made with NewChild record into the same list.
class TListingPropDialog : public TPropDialog {
public:
  const std::vector<TShownDialog>& Shown() const { return source_ ? source_->Shown() : shown_; }
  std::unique_ptr<TListingPropDialog> NewChild();
  // Showings beyond this many (over the dialog and its children) throw std::logic_error.
  size_t Limit = SIZE_MAX;

protected:
  int Execute() override;

private:
  TListingPropDialog* source_ = nullptr;
  std::vector<TShownDialog> shown_;
};
