#pragma once
// The slide-tray dialog of the slide projector, without widgets: the tray it edits, its grid
// and buttons as operations. The form (panel/controls/ui) shows it through
// `Desktop().RunDialog`; tests drive it directly.
#include <string>
#include <vector>

class TProjektor_Dlg {
public:
  // Captions in the current language.
  TProjektor_Dlg();

  std::string Caption;
  int HelpContext = 0;
  std::string Hint;
  bool Editable = false, ShowEditable = false;
  std::vector<std::string> Slides;  // stored paths

  // Texts of the controls.
  std::string HintCaption, PreviewCaption, TrayCaption, OkCaption, CancelCaption, DeleteCaption,
      AddCaption, UpCaption, DownCaption, EditableCaption;

  // The grid after RefreshGrid: its cells row by row (two columns, row 0 the header), the
  // selected row (1 ..) and the buttons' states; the preview shows `PreviewFile` (stored path,
  // empty: none) while `PreviewVisible`.
  std::vector<std::vector<std::string>> Cells;
  int Row = 1;
  bool DeleteEnabled = false, UpEnabled = false, DownEnabled = false;
  bool PreviewVisible = false;
  std::string PreviewFile;

  // When shown: the grid, row 1 selected and previewed.
  void Show();
  void RefreshGrid();
  void UpdateButtons();
  // A grid row chosen: previews its slide.
  void SelectRow(int row);
  // The picture picked in the open dialog (empty: cancelled) is appended and selected.
  void AddSlide(const std::string& file);
  void DeleteSlide();
  void MoveUp();
  void MoveDown();
};
