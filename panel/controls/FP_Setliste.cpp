/*
 * Scans the project folder for settings files and keeps two parallel vectors, shown names and
 * native paths, with one selected position shared by mouse, keys, hotkeys and the web form. Those
 * inputs first move the selection through SelectIndex and then call ApplySelectedFile, which loads
 * the file and scans the folder again. The preset, stored settings and loss of focus move the
 * selection without loading. The constructor leaves the listing empty, so RefreshFileList has to
 * run before an index can select anything.
 */
#include "panel/controls/FP_Setliste.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include "panel/controls/InputDialogRows.h"
#include "panel/framework/WebPublish.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "panel/framework/FrontplModel.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "core/Geometry.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr uint16_t kUp = 38, kDown = 40;
}

// Blanks are trimmed first because strtol skips them only in front, and the end test wants the
// terminator right after the number: " 7 " gives 7, while "7x" and a text of blanks are refused.
// `out` is written only on success.
bool ParseIndexText(const std::string& text, int& out) {
  std::string s = text;
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  if (s.empty() || s.size() > 10) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  if (!end || *end != 0 || v < -2147483647L || v > 2147483647L) return false;
  out = (int)v;
  return true;
}

// The result can lie outside the list: with no entries "= MAX" gives -1, and the preset is passed
// on unchecked. SelectIndex turns such values into no selection. From -1, "= INC" gives 0, the
// first entry, while "= DEC" stays at -1.
int ListHotkeyIndex(int action, int index, int count, int preset) {
  switch (action) {
    case 1: return 0;
    case 2: return count - 1;
    case 3: return preset;
    case 4: return std::min(index + 1, count - 1);
    case 5: return index > 0 ? index - 1 : index;
    default: return index;
  }
}

TSetliste::TSetliste() : TFP_Element(Row) {
  SetHintergrundFarbe(0);
  TabStop = true;
  MakeHotkeys(10, {" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"},
              [this](THotkey* k) { HotkeyPressed(k); });
  SetBounds(Left(), Top(), 96, 128);
}

std::string TSetliste::SelectedText() const {
  return index_ >= 0 && index_ < (int)items_.size() ? items_[(size_t)index_] : std::string();
}

// Only whole rows count, so an entry cut off at the bottom edge makes the list scroll. With height
// 128, frame 2 and entry height 14 there are 124 / 14 = 8 rows; selecting entry 10 from top 0
// moves the top to 3 and shows 3 to 10. Clearing the selection leaves the scroll position alone.
void TSetliste::SelectIndex(int index) {
  index_ = index >= 0 && index < (int)items_.size() ? index : -1;
  // The selected entry stays in sight.
  int rows = std::max(1, (Height() - 2 * FrameWidth()) / std::max(1, itemHeight_));
  if (index_ >= 0 && index_ < topIndex_) topIndex_ = index_;
  if (index_ >= topIndex_ + rows) topIndex_ = index_ - rows + 1;
  Invalidate();
}

// Everything is cleared first, so a folder that cannot be read leaves an empty list and not the
// old one. Subfolders are not searched.
void TSetliste::RefreshFileList() {
  items_.clear();
  files_.clear();
  index_ = -1;
  topIndex_ = 0;
  std::string dir = paths::ToNative(ProgramSettings().ProjectDir);
  if (dir.empty()) dir = ".";
  std::error_code ec;
  std::vector<std::pair<std::string, std::string>> found;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    // A separate error code per entry: one whose type cannot be read is skipped, whereas an error
    // in `ec` ends the scan.
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    const std::filesystem::path& p = it->path();
    std::string ext = p.extension().string();
    std::string stem = p.stem().string();
    // A file named only ".EST" has no name to show and is no settings file of its own.
    if (stem.empty() || stem[0] == '.' || !cp1252::SameText(ext, ".est")) continue;
    found.emplace_back(paths::FromNative(stem), p.string());
  }
  // Names are compared without regard to case; names that differ only in case fall back to the
  // exact text, so their order does not depend on the order of the scan. Sorting pairs keeps each
  // path with its name.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    std::string la = cp1252::Lower(a.first), lb = cp1252::Lower(b.first);
    return la != lb ? la < lb : a.first < b.first;
  });
  for (auto& [name, path] : found) {
    items_.push_back(name);
    files_.push_back(path);
  }
  Invalidate();
}

// The position and the path are copied first because RefreshFileList resets index_ and rebuilds
// files_. The selection returns by position, not by name, and becomes none if the new listing is
// too short for it.
void TSetliste::ApplySelectedFile() {
  int index = index_;
  // Without a selection there is no file to load.
  if (index < 0 || index >= (int)files_.size()) return;
  std::string file = files_[(size_t)index];
  if (RunState().FrontPanelWindow) {
    // Set just for the duration of the load, so code running inside it can tell that this list
    // started it.
    RunState().SettingListLoading = true;
    RunState().FrontPanelWindow->LoadSettingsFile(file);
    RunState().SettingListLoading = false;
  }
  RefreshFileList();
  SelectIndex(index);
}

// A number outside the listing clears the selection, and ApplySelectedFile then has nothing to
// load.
void TSetliste::ApplyWebSubmit(const std::string& text) {
  int index = 0;
  if (!ParseIndexText(text, index)) return;
  SelectIndex(index);
  ApplySelectedFile();
}

void TSetliste::HotkeyPressed(THotkey* hotkey) {
  int index = ListHotkeyIndex(hotkey->Action, index_, (int)items_.size(), PresetIndex);
  if (index != index_) SelectIndex(index);
  // Every action loads the selected file, also none.
  ApplySelectedFile();
}

void TSetliste::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (Enabled() && Visible()) SetFocus();
  // The second press of a double click is ignored, so one double click loads the file once.
  if (button != mbLeft || (shift & ssDouble)) return;
  int f = FrameWidth();
  // Without this test a click on the upper frame would hit the top row, since a small negative
  // offset divided by the entry height gives 0.
  if (y < f) return;
  int row = topIndex_ + (y - f) / std::max(1, itemHeight_);
  if (row >= (int)items_.size()) return;
  SelectIndex(row);
  ApplySelectedFile();
}

// With nothing selected both arrows choose the first entry. At either end the selection stays, but
// the file is loaded again.
void TSetliste::KeyDown(uint16_t& key, TShiftState shift) {
  int n = (int)items_.size();
  if (n == 0) return;
  if (key == kUp) SelectIndex(std::max(0, index_ - 1));
  else if (key == kDown) SelectIndex(std::min(n - 1, index_ + 1));
  else return;
  ApplySelectedFile();
}

// Once the focus has left, SelectedText is empty and SaveSettings stores -1 until something
// selects an entry again.
void TSetliste::FocusChanged(bool focused) {
  TFP_Element::FocusChanged(focused);
  if (!focused) SelectIndex(-1);
}

void TSetliste::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  TRect r = InnerRect();
  if (r.IsEmpty()) return;
  canvas.Brush = TBrush{HintergrundFarbe, TBrushStyle::bsSolid};
  canvas.FillRect(r);
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -11;
  canvas.Font.Style = 0;
  // Measured here and then used by SelectIndex and MouseDown to convert between pixels and rows;
  // until the first paint they work with the default of 14. The minimum of 1 keeps the loop below
  // advancing.
  itemHeight_ = std::max(1, canvas.TextExtent("Ag").cy + 1);
  int y = r.Top;
  for (size_t i = (size_t)std::max(0, topIndex_); i < items_.size() && y < r.Bottom;
       ++i, y += itemHeight_) {
    bool selected = (int)i == index_;
    if (selected) {
      canvas.Brush = TBrush{RGB(0, 120, 215), TBrushStyle::bsSolid};
      canvas.FillRect(TRect{r.Left, y, r.Right, std::min(r.Bottom, y + itemHeight_)});
    }
    // A clear brush lets the selection bar show behind the text.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Font.Color = selected ? clWhite : ListFontColor;
    canvas.TextOut(r.Left + 2, y, items_[i]);
  }
  if (Focused()) PaintFocusMark(canvas);
}

int TSetliste::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TSetliste> rows(*this, Fields());
  rows.Add(s, "ListFontColor");
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  if (result == mrOk) rows.Commit();
  Invalidate();
  return result;
}

void TSetliste::SaveSettings(TIniFile& ini, const std::string& prefix) {
  // The stored number counts in the sorted listing, so it stands for the same file only while the
  // folder holds the same names before it.
  ini.WriteInteger(SettingsSection(prefix), "Index", index_);
}

bool TSetliste::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  if (checkOnly) return ini.ValueExists(section, "Index");
  // Only the selection: no file is loaded. An index beyond the listing changes nothing.
  int index = ini.ReadInteger(section, "Index", PresetIndex);
  // -1 is a valid stored state meaning no selection. While the listing is still empty it is the
  // only value that passes.
  if (index >= -1 && index < (int)items_.size()) SelectIndex(index);
  return true;
}

const TFieldTable<TSetliste>& TSetliste::Fields() {
  using F = TFieldOf<TSetliste>;
  static const TFieldTable<TSetliste> table{
      {
          F::Integer("ListFontColor", &TSetliste::ListFontColor).ColourRow("Text"),
          F::Integer("PresetIndex", &TSetliste::PresetIndex),
      },
      {},
      [](TSetliste& s, const TStagedFields&) { s.SelectIndex(s.PresetIndex); }};
  return table;
}

const TElementFields* TSetliste::ClassFields() const { return ElementFields<TSetliste>(); }

// ---- web ----

void WriteHtmlListForm(TFP_Element& e, THtmlLines& lines, const std::string& formLine, int width,
                       TColor font, const std::string& tagEnd,
                       const std::vector<std::string>& items, int index) {
  e.WriteHtmlTitleRow(lines);
  lines.push_back("</BR>");
  lines.push_back(formLine);
  // `tagEnd` has to close both the quoted name and the select tag, because this line leaves them
  // open.
  lines.push_back("<select style=\"width:" + std::to_string(width) + "px; color:" +
                  ColorToHtml(font) + ";BACKGROUND-COLOR:" + ColorToHtml(e.HintergrundFarbe) +
                  " \" name=\"" + HtmlEscape(FormFieldName(e)) + tagEnd);
  // Each option sends its position as text, the form in which TSetliste::ApplyWebSubmit expects
  // it.
  for (size_t i = 0; i < items.size(); ++i)
    lines.push_back("<option VALUE=\"" + std::to_string(i) +
                    ((int)i == index ? "\"selected>" : "\">") + HtmlEscape(items[i]));
  lines.push_back("</select>");
  lines.push_back("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
  lines.push_back("</form>");
}

void TSetliste::WriteHtmlPage(THtmlLines& lines) {
  // The select box is half as wide again as the inner area, with halves rounded to the even
  // number: 91 pixels give 136.5 and so 136.
  WriteHtmlListForm(
      *this, lines,
      "<form style=\"display:inline;\" action=\"" + ProgramSettings().WebLinkPrefix + "/Submit\">",
      (int)RoundHalfEven(1.5L * InnerRect().Width()), ListFontColor, "\">", items_, index_);
}

void TSetliste::WriteHtmlExtra(THtmlLines& lines) {
  WriteHtmlImageMap(*this, lines, {HtmlAreaRect(*this, 1, ClientRect(), Hint())});
}
