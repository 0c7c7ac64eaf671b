#pragma once
// The selection list: a drop-down list of texts the user writes in the properties dialog. The
// selection list block outputs the chosen text and its index.
#include <functional>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

// A click shows the element's drop-down list as the desktop's dialog of the element, which
// returns the entry the user chose (-1: none); without one a click changes nothing (keys and
// the wheel still do).
class TAuswahlliste : public TFP_Element {
public:
  static const TElementClass Row;
  // 96 x 21, green text on black, ten hotkeys, no items.
  TAuswahlliste();

  TColor ZeichenFarbe = RGB(0, 255, 0);
  int PresetIndex = 0;
  // The texts offered, the combo's selection (-1: none) and the index the block reads.
  std::vector<std::string> Items;
  int SelectedIndex = -1;
  int DropDownCount = 16;
  // Set by the block; fired after every run of the properties dialog.
  std::function<void(TFP_Element*)> OnItemsChanged;

  int ItemIndex() const { return index_; }
  // The selected text, empty without a selection.
  std::string Text() const;
  // Selects an entry; an index outside the items selects none. SelectedIndex follows.
  void SelectIndex(int index);
  void SetZeichenFarbe(TColor c);
  void ApplyWebSubmit(const std::string& text) override;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;

  void ApplyPreset() override { SelectIndex(PresetIndex); }
  bool GetBisteVSkalierbar() const override { return false; }
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TAuswahlliste>& Fields();

private:
  void HotkeyPressed(THotkey* hotkey);
  int index_ = -1;
};
