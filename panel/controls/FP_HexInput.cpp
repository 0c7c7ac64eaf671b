/*
 * Lets the user pick one digit with a "-" and a "+" button, the wheel, keys, hotkeys or web
 * clicks. These inputs all change the value through `SetStand`, which wraps it at the ends of the
 * range and asks for a repaint; `Step` also takes the focus first. `SetBounds` works out the
 * button rectangles that painting, mouse hits and the web map share, so the three stay in
 * agreement. The range follows `DecimalMode`, which therefore has to be set before a value is put
 * through `SetStand`.
 */
#include "panel/controls/FP_HexInput.h"

#include "panel/framework/ElementDialog.h"

#include "services/FieldBinding.h"

#include "panel/controls/InputDialogRows.h"
#include "panel/framework/WebPublish.h"

#include <algorithm>

#include "services/IniFile.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {
constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
// The system's selection colours.
constexpr TColor clHighlight = RGB(0, 120, 215), clHighlightText = RGB(255, 255, 255);
}  // namespace

THexInput::THexInput() : TFP_Element(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(1);
  SetBorderWidth(0);
  SetHintergrundFarbe(0);
  TabStop = true;
  MakeHotkeys(10, {" ---", "= MIN", "= MAX", "= RST", "= INC", "= DEC"},
              [this](THotkey* k) { HotkeyPressed(k); });
  // This comes after the bevel and border settings because it places the buttons using the frame
  // width.
  SetBounds(Left(), Top(), 27, 41);
}

void THexInput::SetStand(int v) {
  // The limit is the first value out of range: 9 + 1 gives 0 in decimal mode, 15 + 1 gives 0
  // otherwise, and 0 - 1 gives 9 or 15. Only a value exactly one step outside wraps, so larger
  // jumps are not folded back.
  int limit = DecimalMode ? 10 : 16;
  Stand = v;
  if (v == -1) Stand = limit - 1;
  if (Stand == limit) Stand = 0;
  Invalidate();
}

void THexInput::SetBisteTransparent(bool v) {
  TFP_Element::SetBisteTransparent(v);
  // Setting the same colour again brings a repaint, which the button captions need because their
  // colour depends on transparency.
  SetZeichenFarbe(ZeichenFarbe);
}

void THexInput::SetZeichenFarbe(TColor c) {
  ZeichenFarbe = c;
  Invalidate();
}

char THexInput::DigitOf(int v) const {
  if (v >= 0 && v <= 9) return (char)('0' + v);
  // Value 11 gives 'A' + 1, which is "B".
  if (v >= 10 && v <= 15) return (char)('A' + v - 10);
  // `Paint` stores the result in `ShownDigit`, so a value without a digit leaves the last painted
  // one standing.
  return ShownDigit;
}

void THexInput::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  int f = FrameWidth(), w = Width(), h = Height();
  // Two buttons share the inner width, square unless the height is too small. For 27 x 41 with a
  // frame of 1, each is (27 - 2) / 2 - 1 = 11 wide and high and starts at y = 29: "-" covers x 2
  // to 13 and "+" 14 to 25, leaving a gap of one pixel.
  int bw = (w - 2 * f) / 2 - 1;
  int bh = h - 2 * f > bw ? bw : h - 2 * f;
  int t = h - f - bh;
  minus_ = TRect{f + 1, t, f + 1 + bw, t + bh};
  plus_ = TRect{f + bw + 2, t, f + bw + 2 + bw, t + bh};
}

void THexInput::Step(int direction) {
  if (Enabled() && Visible()) SetFocus();
  SetStand(Stand + direction);
}

void THexInput::HotkeyPressed(THotkey* hotkey) {
  // The numbers follow the order of the labels given to `MakeHotkeys`, with 0 for no action.
  switch (hotkey->Action) {
    case 1: SetStand(0); break;
    case 2: SetStand(Last()); break;
    case 3: SetStand(PresetStand); break;
    case 4: SetStand(Stand + 1); break;
    case 5: SetStand(Stand - 1); break;
    default: break;
  }
}

void THexInput::HandleWebAction(int code) {
  // Codes 4 and 5 are those `WriteHtmlExtra` gives to the "+" and "-" areas; other codes are left
  // to the base class.
  if (code == 4) Step(1);
  else if (code == 5) Step(-1);
  else TFP_Element::HandleWebAction(code);
}

void THexInput::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft) return;
  // A hit on a button takes the focus inside `Step`, so only clicks elsewhere need to do it here.
  if (plus_.Contains(TPoint{x, y})) Step(1);
  else if (minus_.Contains(TPoint{x, y})) Step(-1);
  else if (Enabled() && Visible()) SetFocus();
}

void THexInput::MouseWheel(TShiftState shift, int delta, int x, int y) {
  if (delta > 0) Step(1);
  if (delta < 0) Step(-1);
}

void THexInput::KeyDown(uint16_t& key, TShiftState shift) {
  switch (key) {
    case kPageUp: Step(1); break;
    case kPageDown: Step(-1); break;
    // The jumps to either end go straight to `SetStand` and, unlike the single steps, do not ask
    // for the focus.
    case kEnd: SetStand(Last()); break;
    case kHome: SetStand(0); break;
    default: break;
  }
}

void THexInput::Paint(TCanvas& canvas) {
  TFP_Element::Paint(canvas);
  int f = FrameWidth(), w = Width(), h = Height(), bh = plus_.Height();
  bool transparent = GetBisteTransparent();
  TColor fill = Focused() ? clHighlight : HintergrundFarbe;
  // The focus highlight is filled even on a transparent selector; without focus its background is
  // left showing.
  if (Focused() || !transparent) {
    canvas.Pen = TPen{fill, 1};
    canvas.Brush = TBrush{fill, TBrushStyle::bsSolid};
    // The area ends one pixel above the buttons, whose top is at h - f - bh.
    canvas.FillRect(TRect{f, f, w - f, h - bh - f - 1});
  }
  // The buttons: raised faces with their captions.
  TColor caption = transparent ? ZeichenFarbe : clBlack;
  for (auto [r, text] : {std::pair{minus_, "-"}, std::pair{plus_, "+"}}) {
    // Flat buttons of a transparent selector show only their captions.
    if (!transparent) {
      canvas.Pen = TPen{RGB(128, 128, 128), 1};
      canvas.Brush = TBrush{RGB(212, 208, 200), TBrushStyle::bsSolid};
      canvas.Rectangle(r);
    }
    canvas.Font.Height = r.Height();
    canvas.Font.Style = 1;
    canvas.Font.Color = caption;
    canvas.Brush.Style = TBrushStyle::bsClear;
    TSize ext = canvas.TextExtent(text);
    canvas.TextOut(r.Left + (r.Width() - ext.cx) / 2, r.Top + (r.Height() - ext.cy) / 2, text);
  }
  // This must run before the digit is drawn, since it turns the value into the character shown.
  ShownDigit = DigitOf(Stand);
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 1;
  // The digit gets the height left above the buttons: 41 - 2 - 11 = 28 for the default size with a
  // frame of 1.
  canvas.Font.Height = h - 2 * f - bh;
  canvas.Font.Color = Focused() ? clHighlightText : ZeichenFarbe;
  canvas.Brush.Style = TBrushStyle::bsClear;
  std::string digit(1, ShownDigit);
  TSize ext = canvas.TextExtent(digit);
  canvas.TextOut((w - ext.cx) / 2, f + (h - 2 * f - bh - ext.cy) / 2, digit);
}

void THexInput::SaveSettings(TIniFile& ini, const std::string& prefix) {
  ini.WriteInteger(SettingsSection(prefix), "Value", Stand);
}

bool THexInput::LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) {
  std::string section = SettingsSection(prefix);
  if (checkOnly) return ini.ValueExists(section, "Value");
  // A stored value just outside the range wraps like a step would: 16 becomes 0 in the hexadecimal
  // range. Without a stored value the preset is used.
  SetStand(ini.ReadInteger(section, "Value", PresetStand));
  return true;
}

const TFieldTable<THexInput>& THexInput::Fields() {
  using F = TFieldOf<THexInput>;
  // The closing function applies the preset once the fields are in place, because the wrap in
  // `SetStand` depends on `DecimalMode`.
  static const TFieldTable<THexInput> table{
      {
          F::RawColour("ZeichenFarbe", &THexInput::ZeichenFarbe, &THexInput::SetZeichenFarbe)
              .ColourRow("Farbe"),
          F::RawColour("HintergrundFarbe", &THexInput::HintergrundFarbe,
                       &THexInput::SetHintergrundFarbe),
          F::Integer("PresetStand", &THexInput::PresetStand)
              .SpinRow("Vorgabe", 0, 15, 64)
              .RowSets<int>([](THexInput& h, int v) { h.PresetStand = std::clamp(v, 0, 15); }),
          // Listed as "0..9" (decimal) and "0..15".
          F::Boolean("DecimalMode", &THexInput::DecimalMode)
              .Since(3)
              .ComboRow(
                  "Bereich",
                  [] {
                    // The order is tied to `ComboValues`: the first text stands for 1 (decimal),
                    // the second for 0.
                    return std::vector<std::string>{"0..9", "0..15"};
                  },
                  64)
              .ComboValues({1, 0}),
      },
      {},
      [](THexInput& h, const TStagedFields&) { h.SetStand(h.PresetStand); }};
  return table;
}

const TElementFields* THexInput::ClassFields() const { return ElementFields<THexInput>(); }

int THexInput::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<THexInput> rows(*this, Fields());
  rows.Add(s, "ZeichenFarbe");
  if (!BackgroundFollowsPanel) rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, "DecimalMode");
  rows.Add(s, "PresetStand");
  AddHotkeyAndOptionRows(rows, *this, s);
  int result = d.ShowModal();
  // A cancelled dialog leaves before the commit.
  if (result != mrOk) return result;
  rows.Commit();
  Invalidate();
  return result;
}

// ---- web ----

void THexInput::WriteHtmlPage(THtmlLines& lines) {
  THtmlLines extra;
  WriteHtmlExtra(extra);
  WriteHtmlMapPage(*this, lines, extra);
}

void THexInput::WriteHtmlExtra(THtmlLines& lines) {
  // In an image map the first matching area wins, so the two buttons must come before the area
  // that covers the whole picture.
  WriteHtmlImageMap(*this, lines,
                    {HtmlAreaRect(*this, 4, plus_, "+"), HtmlAreaRect(*this, 5, minus_, "-"),
                     HtmlAreaRect(*this, 0, ClientRect(), Hint())});
}
