/*
 * Edits a list of switching times through one set of editors. The selection is kept as the
 * `Selected` flag inside the entries, because sorting can move them; `RefreshList` derives
 * `ListIndex`, the lines and the button states from that flag. New, delete and editor changes
 * therefore alter the list, sort it and refresh, in that order. `ClickLine` goes the other way and
 * loads an entry into the editors, with `updating_` holding off `EditorChanged` meanwhile.
 */
#include "panel/controls/DLG_WochenSchaltuhr.h"

#include <algorithm>

#include "panel/controls/ClockTime.h"
#include "services/Desktop.h"
#include "services/Translate.h"

TWochenUhr_Dlg::TWochenUhr_Dlg(bool weekly) : TagComboVisible(weekly) {}

std::vector<std::string> TWochenUhr_Dlg::DayNames() const {
  std::vector<std::string> names;
  for (const char* day :
       {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"})
    names.push_back(Translate(day));
  return names;
}

void TWochenUhr_Dlg::ReadEditors(TSchaltZeit& entry) const {
  entry.Hour = (uint16_t)std::clamp(Hour, 0, 23);
  entry.Minute = (uint16_t)std::clamp(Minute, 0, 59);
  entry.Second = (uint16_t)std::clamp(Second, 0, 59);
  // Entries count days from 1 while the combo counts from 0: index 0 (Sunday) is stored as 1,
  // index 6 as 7. A switch without the day combo stores 0.
  entry.Day = TagComboVisible ? (uint16_t)(std::clamp(DayIndex, 0, 6) + 1) : 0;
  entry.Action = On ? 1 : 0;
}

void TWochenUhr_Dlg::NeuBtn() {
  TSchaltZeit entry;
  ReadEditors(entry);
  // Only the new entry may carry the flag, since it is how `RefreshList` finds it again after the
  // sort.
  for (TSchaltZeit& e : SwitchTimes) e.Selected = 0;
  entry.Selected = 1;
  SwitchTimes.push_back(entry);
  SortSwitchTimes(SwitchTimes);
  RefreshList();
}

void TWochenUhr_Dlg::DeleteBtn() {
  if (ListIndex < 0) return;
  DeleteSwitchTime(SwitchTimes, (size_t)ListIndex);
  SortSwitchTimes(SwitchTimes);
  RefreshList();
}

bool TWochenUhr_Dlg::DeleteAllBtn() {
  if (!AskUserYesNo(ByLanguage("Liste mit Schaltzeiten komplett l\xF6schen?",
                               "Delete all times from list?",
                               "Effacer toutes les heures de la liste ?")))
    return false;
  SwitchTimes.clear();
  RefreshList();
  return true;
}

void TWochenUhr_Dlg::RefreshList() {
  Lines.clear();
  ListIndex = -1;
  for (size_t i = 0; i < SwitchTimes.size(); ++i) {
    const TSchaltZeit& e = SwitchTimes[i];
    std::string line = TagComboVisible ? SwitchDayAbbreviation(e) + ". " : "";
    line += ClockTimeText(e.Hour, e.Minute, e.Second) + " " + SwitchActionText(e);
    Lines.push_back(line);
    // If several entries were flagged, the last would win; with none flagged the index stays -1
    // and deleting is disabled.
    if (e.Selected) ListIndex = (int)i;
  }
  DeleteEnabled = ListIndex >= 0;
  DeleteAllEnabled = !SwitchTimes.empty();
}

void TWochenUhr_Dlg::ClickLine(int index) {
  if (index < 0 || (size_t)index >= SwitchTimes.size()) return;
  // Change events raised while the editors are being loaded must not write half-loaded values back
  // into the entry.
  updating_ = true;
  for (TSchaltZeit& e : SwitchTimes) e.Selected = 0;
  TSchaltZeit& e = SwitchTimes[(size_t)index];
  e.Selected = 1;
  ListIndex = index;
  // An entry without a weekday (0) leaves the combo where it was.
  if (e.Day >= 1 && e.Day <= 7) DayIndex = e.Day - 1;
  Hour = e.Hour;
  Minute = e.Minute;
  Second = e.Second;
  On = e.Action != 0;
  DeleteEnabled = true;
  DeleteAllEnabled = true;
  updating_ = false;
}

void TWochenUhr_Dlg::EditorChanged() {
  if (updating_ || ListIndex < 0 || (size_t)ListIndex >= SwitchTimes.size()) return;
  // `ReadEditors` leaves `Selected` alone, so the edited entry stays selected wherever the sort
  // puts it.
  ReadEditors(SwitchTimes[(size_t)ListIndex]);
  SortSwitchTimes(SwitchTimes);
  RefreshList();
}
