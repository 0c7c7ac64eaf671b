#pragma once
// Checks of what a user typed into an element's property dialog. Every entry is checked before
// anything is applied; a refused entry gets one message and the element keeps every value.
#include <cstdint>
#include <string>
#include <vector>

#include "services/FieldBinding.h"

// Strict decimal number: the whole text (blanks around it aside) must be one finite number; the
// first "," counts as the decimal point.
bool ParseNumberEntry(const std::string& text, double& out);
// Tells the user that `bad` is no valid value (a message box captioned `caption`).
void RefuseEntry(const std::string& caption, const std::string& bad);

class TFP_Element;

// A number row of an element dialog as `TField::Shown` takes it: shown with
// `TFP_Element::FormatValue`, read with `ParseNumberEntry`.
std::string ShowEntryNumber(const TFieldValue& v);
bool ReadEntryNumber(const std::string& text, TFieldValue& out);

// What a property dialog writes back on its own (the hotkey rows and the run-time flag are bound
// to the element directly): taken before the dialog, put back when an entry is refused, so that
// a refused dialog changes nothing at all.
class TDialogRowsBackup {
public:
  explicit TDialogRowsBackup(TFP_Element& element);
  void Restore();

private:
  TFP_Element& element_;
  struct Key {
    uint16_t Key;
    uint8_t Shift;
    int32_t Action;
  };
  std::vector<Key> keys_;
  bool runtimeEditable_;
};
