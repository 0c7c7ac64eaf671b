/*
 * Shows a drop-down list of texts and keeps which one is selected. Mouse, wheel, keys, hotkeys,
 * web input and loaded settings all end in `SelectIndex`, which checks the index, copies it to
 * `SelectedIndex` for the block and asks for a repaint. `Items` is public and can change without
 * the selection being told, so `Text` checks the index again and the properties dialog selects
 * anew after a commit.
 */
#include "panel/controls/FP_Auswahlliste.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include "panel/controls/InputDialogRows.h"
#include "panel/framework/WebPublish.h"

#include <algorithm>

#include "panel/controls/FP_Setliste.h"
#include "services/Desktop.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr uint16_t kUp = 38, kDown = 40;
}

TAuswahlliste::TAuswahlliste() : TFP_Element(Row) {
  SetHintergrundFarbe(0);
  TabStop = true;
  MakeHotkeys(10, {" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"},
              [this](THotkey* k) { HotkeyPressed(k); });
  SetBounds(Left(), Top(), 96, 21);
}

std::string TAuswahlliste::Text() const {
  // The bounds are tested again because `Items` may have become shorter since the index was set.
  return index_ >= 0 && index_ < (int)Items.size() ? Items[(size_t)index_] : std::string();
}

void TAuswahlliste::SelectIndex(int index) {
  index_ = index >= 0 && index < (int)Items.size() ? index : -1;
  SelectedIndex = index_;
  Invalidate();
}

void TAuswahlliste::SetZeichenFarbe(TColor c) {
  ZeichenFarbe = c;
  Invalidate();
}

void TAuswahlliste::ApplyWebSubmit(const std::string& text) {
  int index = 0;
  // Text that is no index leaves the selection as it is.
  if (ParseIndexText(text, index)) SelectIndex(index);
}

void TAuswahlliste::HotkeyPressed(THotkey* hotkey) {
  SelectIndex(ListHotkeyIndex(hotkey->Action, index_, (int)Items.size(), PresetIndex));
}

void TAuswahlliste::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (Enabled() && Visible()) SetFocus();
  // The second press of a double click is dropped, so it does not open the list once more. The
  // focus has been taken by then, whatever the button.
  if (button != mbLeft || (shift & ssDouble)) return;
  int chosen = Desktop().RunDialog(*this, -1);
  if (chosen >= 0) SelectIndex(chosen);
}

void TAuswahlliste::MouseWheel(TShiftState shift, int delta, int x, int y) {
  int n = (int)Items.size();
  if (n == 0) return;
  // Turning down moves towards the end of the list and stops at the last item. Without a selection
  // (-1) either direction selects item 0: -1 + 1 is 0, and max(0, -2) is 0 as well.
  if (delta < 0) SelectIndex(std::min(n - 1, index_ + 1));
  if (delta > 0) SelectIndex(std::max(0, index_ - 1));
}

void TAuswahlliste::KeyDown(uint16_t& key, TShiftState shift) {
  int n = (int)Items.size();
  if (n == 0) return;
  // The arrow keys step and stop at the ends just as the wheel does.
  if (key == kDown) SelectIndex(std::min(n - 1, index_ + 1));
  if (key == kUp) SelectIndex(std::max(0, index_ - 1));
}

void TAuswahlliste::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  DropDownCount = 16;
  TRect r = InnerRect();
  if (r.IsEmpty()) return;
  // In a field narrower than 16 pixels the button takes the whole width and no room is left for
  // the text.
  int bw = std::min(r.Width(), 16);
  TRect button{r.Right - bw, r.Top, r.Right, r.Bottom};
  canvas.Brush = TBrush{HintergrundFarbe, TBrushStyle::bsSolid};
  canvas.FillRect(TRect{r.Left, r.Top, button.Left, r.Bottom});
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -11;
  canvas.Font.Style = 0;
  canvas.Font.Color = Focused() ? clWhite : ZeichenFarbe;
  std::string text = Text();
  // Only the height is used, to centre the text; "A" stands in when there is no text to measure.
  TSize ext = canvas.TextExtent(text.empty() ? std::string("A") : text);
  if (Focused()) {
    canvas.Brush = TBrush{RGB(0, 120, 215), TBrushStyle::bsSolid};
    canvas.FillRect(TRect{r.Left + 1, r.Top + 1, button.Left - 1, r.Bottom - 1});
  }
  // A clear brush keeps the text from painting its own box over the highlight or background.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(r.Left + 3, r.Top + (r.Height() - ext.cy) / 2, text);
  // The drop-down button.
  canvas.Pen = TPen{clBtnShadow, 1};
  canvas.Brush = TBrush{RGB(212, 208, 200), TBrushStyle::bsSolid};
  canvas.Rectangle(button);
  int mx = button.Left + bw / 2, my = button.Top + button.Height() / 2;
  // The arrow is 8 pixels wide and 4 high and points down: a centre of (88, 10) gives (84, 8),
  // (92, 8) and (88, 12).
  TPoint arrow[3] = {{mx - 4, my - 2}, {mx + 4, my - 2}, {mx, my + 2}};
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush = TBrush{clBlack, TBrushStyle::bsSolid};
  canvas.Polygon(arrow, 3);
}

int TAuswahlliste::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TAuswahlliste> rows(*this, Fields());
  rows.Add(s, "ZeichenFarbe");
  if (OffersBackgroundRow()) rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, "PresetIndex");
  s.AddCaptionProp(Translate("Text"));
  rows.Add(s, "Items");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  // Selecting the same index again checks it against the edited items: index 4 with three items
  // left becomes -1.
  if (result == mrOk && rows.Commit()) {
    // The selection stays when its item is still there.
    SelectIndex(index_);
  }
  // This and the notification also run after a cancelled dialog, so `OnItemsChanged` must cope
  // with items that did not change.
  SetZeichenFarbe(ZeichenFarbe);
  if (OnItemsChanged) OnItemsChanged(this);
  return result;
}

void TAuswahlliste::SaveSettings(TIniFile& ini, const std::string& prefix) {
  // The position is saved, not the text, so after the items are edited a stored value can stand
  // for a different text.
  ini.WriteInteger(SettingsSection(prefix), "Value", index_);
}

bool TAuswahlliste::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  // A mere check reports whether a value is stored and leaves the selection alone.
  if (checkOnly) return ini.ValueExists(section, "Value");
  // Without a stored value the preset is used. With no items at all a preset of 0 is held at 0 -
  // 1, which is "none".
  int index = ini.ReadInteger(section, "Value", PresetIndex);
  // An index the items no longer reach is held at the last one; -1 stays "none".
  if (index >= (int)Items.size()) index = (int)Items.size() - 1;
  SelectIndex(index);
  return true;
}

const TFieldTable<TAuswahlliste>& TAuswahlliste::Fields() {
  using F = TFieldOf<TAuswahlliste>;
  // The dialog row holds the preset to 0..15, which can still lie beyond the items; `SelectIndex`
  // then selects none.
  static const TFieldTable<TAuswahlliste> table{
      {
          // The memo row under the section of the same name.
          F::Lines("Items", &TAuswahlliste::Items).MemoRow("Text ", 250, 150),
          F::RawColour("ZeichenFarbe", &TAuswahlliste::ZeichenFarbe).ColourRow("Farbe"),
          F::RawColour("HintergrundFarbe", &TAuswahlliste::HintergrundFarbe,
                       &TAuswahlliste::SetHintergrundFarbe),
          F::Integer("PresetIndex", &TAuswahlliste::PresetIndex)
              .SpinRow("Vorgabe", 0, 15, 64)
              .RowSets<int>([](TAuswahlliste& a, int v) { a.PresetIndex = std::clamp(v, 0, 15); }),
      },
      {},
      [](TAuswahlliste& a, const TStagedFields&) {
        // The selection itself is no field of the table, so it is set from the preset here, where
        // both `Items` and `PresetIndex` are needed.
        a.SelectIndex(a.PresetIndex);
        a.SetZeichenFarbe(a.ZeichenFarbe);
      }};
  return table;
}

const TElementFields* TAuswahlliste::ClassFields() const { return ElementFields<TAuswahlliste>(); }

// ---- web ----

void TAuswahlliste::WriteHtmlPage(THtmlLines& lines) {
  // The selected text is free user text, so it is escaped before it goes into the markup.
  WriteHtmlListForm(
      *this, lines,
      "<form style=\"display:inline;\" action=\"" + ProgramSettings().WebLinkPrefix + "/Submit\"> ",
      InnerRect().Width(), ZeichenFarbe, "\" Value=" + HtmlEscape(Text()) + ">", Items, index_);
}

void TAuswahlliste::WriteHtmlExtra(THtmlLines& lines) {
  WriteHtmlImageMap(*this, lines, {HtmlAreaRect(*this, 1, ClientRect(), Hint())});
}
