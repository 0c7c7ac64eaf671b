/*
 * Checks and formats the numbers typed into property dialogs, reports a refused entry, and can put
 * back an element's run-time flag and hotkeys as they were before the dialog.
 */
#include "panel/controls/EntryCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "panel/framework/Design.h"
#include "panel/framework/FP_Element.h"
#include "services/Translate.h"

bool ParseNumberEntry(const std::string& text, double& out) {
  std::string s = text;
  // On blanks alone the search finds nothing and the whole text is erased, which the empty test
  // below then refuses.
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  if (s.empty()) return false;
  // This keeps out words and hexadecimal forms such as "inf", "nan" or "0x10", which `strtod`
  // would accept.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == '-' || c == '+' || c == 'e' ||
          c == 'E'))
      return false;
  double v = (double)TFP_Element::ParseValue(s);
  std::string canon = s;
  std::replace(canon.begin(), canon.end(), ',', '.');
  char* end = nullptr;
  // `strtod` serves only to prove that the text is one complete number: "1,5" is read to its end
  // as "1.5", while "1-2" stops at the "-" and is refused. The value itself comes from
  // `ParseValue`.
  std::strtod(canon.c_str(), &end);
  if (!end || *end != 0 || !std::isfinite(v)) return false;
  out = v;
  return true;
}

std::string ShowEntryNumber(const TFieldValue& v) {
  return TFP_Element::FormatValue(FieldFloat(v));
}

bool ReadEntryNumber(const std::string& text, TFieldValue& out) {
  double v = 0;
  if (!ParseNumberEntry(text, v)) return false;
  out = v;
  return true;
}

void RefuseEntry(const std::string& caption, const std::string& bad) {
  PanelMessageBox(caption, "'" + bad + "' " + Translate("ist kein g\xFCltiger Wert"),
                  TPromptIcon::Warning, TPromptButtons::Ok);
}

TDialogRowsBackup::TDialogRowsBackup(TFP_Element& element)
    : element_(element), runtimeEditable_(element.RuntimeEditable) {
  for (auto& h : element.Hotkeys) keys_.push_back(Key{h->Key, h->Shift, h->Action});
}

void TDialogRowsBackup::Restore() {
  element_.RuntimeEditable = runtimeEditable_;
  // Rows are matched by position, and the shorter of the two lists sets the end.
  for (size_t i = 0; i < keys_.size() && i < element_.Hotkeys.size(); ++i) {
    element_.Hotkeys[i]->Key = keys_[i].Key;
    element_.Hotkeys[i]->Shift = keys_[i].Shift;
    element_.Hotkeys[i]->Action = keys_[i].Action;
  }
}
