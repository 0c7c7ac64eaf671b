#pragma once
// The switching-time dialog of the time switches, without widgets: the list it edits, its
// editors and buttons as operations. The form (panel/controls/ui) shows it through
// `Desktop().RunDialog`; tests drive it directly.
#include <string>
#include <vector>

#include "core/Canvas.h"
#include "panel/controls/Schaltzeiten.h"

class TWochenUhr_Dlg {
public:
  explicit TWochenUhr_Dlg(bool weekly);

  bool TagComboVisible;  // weekly switch only
  std::string Caption;
  int HelpContext = 0;
  TColor CharColor = 0, BackColor = 0;
  std::string Hint;
  bool Editable = false, ShowEditable = false;
  TSwitchTimes SwitchTimes;

  // The editors.
  int Hour = 0, Minute = 0, Second = 0;
  int DayIndex = 0;  // TagCombo: 0 Sunday .. 6 Saturday
  bool On = true;    // RB_Ein, else RB_Aus

  // The list box lines, the selected line (-1: none) and the buttons' states after RefreshList.
  std::vector<std::string> Lines;
  int ListIndex = -1;
  bool DeleteEnabled = false, DeleteAllEnabled = false;

  // Translate of "Sonntag" .. "Samstag".
  std::vector<std::string> DayNames() const;
  void ReadEditors(TSchaltZeit& entry) const;
  void NeuBtn();
  void DeleteBtn();
  // Asks first; true when the list was cleared.
  bool DeleteAllBtn();
  void RefreshList();
  void ClickLine(int index);
  // An editor changed: the selected entry takes the editors' values.
  void EditorChanged();

private:
  bool updating_ = false;
};
