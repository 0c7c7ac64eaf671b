#pragma once
// The setting list: the settings files ("*.EST") of the project folder; choosing an entry loads
// that file into the front panel at once. The set list block outputs the chosen name and index.
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

class TSetliste : public TFP_Element {
public:
  static const TElementClass Row;
  // 96 x 128, green names on black, ten hotkeys.
  TSetliste();

  int PresetIndex = 0;
  TColor ListFontColor = RGB(0, 255, 0);

  // The names shown (file names without extension) and the selected one (-1: none).
  const std::vector<std::string>& Items() const { return items_; }
  int ItemIndex() const { return index_; }
  // The selected name, or an empty text when nothing is selected.
  std::string SelectedText() const;
  // Selects an entry without loading anything; an index outside the listing selects none.
  void SelectIndex(int index);

  // Lists the settings files of the project folder again, whatever the letter case of their
  // extension, sorted by name; the selection is cleared.
  void RefreshFileList();
  // Loads the selected entry's file into the front panel (nothing without a selection) and lists
  // the folder again, keeping the selection.
  void ApplySelectedFile();
  // An entry chosen on the web page (its index as text); a text that is no index does nothing.
  void ApplyWebSubmit(const std::string& text) override;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;
  // Height of one entry in pixels.
  int ItemHeight() const { return itemHeight_; }

  void ApplyPreset() override { SelectIndex(PresetIndex); }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void FocusChanged(bool focused) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TSetliste>& Fields();

private:
  void HotkeyPressed(THotkey* hotkey);
  std::vector<std::string> items_, files_;  // shown names, native paths
  int index_ = -1;
  int itemHeight_ = 14;
  int topIndex_ = 0;
};

// The entry a list hotkey selects: "= MIN" the first, "= MAX" the last, "= RST" the preset, "= INC"
// the next (the last stays), "= DEC" the one before (the first stays); others keep `index`.
int ListHotkeyIndex(int action, int index, int count, int preset);
// The web form of a list: title row, the form line, a select list of `items` with `index` selected
// (its tag ended by `tagEnd`), the submit button.
void WriteHtmlListForm(TFP_Element& e, THtmlLines& lines, const std::string& formLine, int width,
                       TColor font, const std::string& tagEnd,
                       const std::vector<std::string>& items, int index);
// Parses a whole decimal integer (blanks around it allowed).
bool ParseIndexText(const std::string& text, int& out);
