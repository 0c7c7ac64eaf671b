/*
 * Builds and draws the recorder's control bar: symbol and caption buttons, a drop-down list and a
 * status area, nested in panels. The constructor sets parents, texts and colours and then the
 * bounds, which run the layout; each later SetBounds runs it again. Buttons keep only a pressed
 * look and pass a click to their callback, while the list separates choices made by the program
 * from those of the user. What a button or choice does is left to whoever sets the callbacks.
 */
#include "panel/recorders/YT_Control.h"

#include <algorithm>

namespace {
constexpr int kButton = 22;  // size of a speed button
constexpr TColor kFace = 0xECE9D8;
}  // namespace

// ============================================================================ TChartButton

TChartButton::TChartButton(int tag, const std::string& caption, const std::string& hint)
    : Tag(tag), Caption(caption) {
  SetHint(hint);
  SetShowHint(true);
  SetColor(kFace);
  SetBounds(0, 0, kButton, kButton);
}

void TChartButton::Paint(TCanvas& canvas) {
  const int w = Width(), h = Height();
  canvas.Brush = TBrush{Color()};
  // The border has the face colour unless the button is pressed, which gives the flat look.
  canvas.Pen = TPen{Down ? clGray : Color(), 1};
  canvas.Rectangle(TRect{0, 0, w, h});
  const int cx = w / 2, cy = h / 2;
  // Tags with a symbol return from their case; any other tag goes on to the centred caption below.
  switch (Tag) {
    case 1:  // record: a red dot
      canvas.Pen = TPen{clRed, 1};
      canvas.Brush = TBrush{clRed};
      canvas.Ellipse(TRect{cx - 5, cy - 5, cx + 5, cy + 5});
      return;
    case 2:  // stop: a black square
      canvas.Pen = TPen{clBlack, 1};
      canvas.Brush = TBrush{clBlack};
      canvas.Rectangle(TRect{cx - 5, cy - 5, cx + 5, cy + 5});
      return;
    case 8: {  // load: an open folder (a four-letter caption would spill into its neighbours)
      canvas.Pen = TPen{RGB(128, 96, 0), 1};
      canvas.Brush = TBrush{RGB(240, 200, 80)};
      canvas.Rectangle(TRect{cx - 7, cy - 6, cx - 1, cy - 3});
      canvas.Rectangle(TRect{cx - 7, cy - 4, cx + 7, cy + 6});
      return;
    }
    case 7: {  // save: a diskette
      canvas.Pen = TPen{RGB(0, 0, 96), 1};
      canvas.Brush = TBrush{RGB(64, 96, 192)};
      canvas.Rectangle(TRect{cx - 6, cy - 6, cx + 7, cy + 7});
      canvas.Brush = TBrush{clWhite};
      canvas.Rectangle(TRect{cx - 4, cy - 6, cx + 5, cy});
      canvas.Brush = TBrush{RGB(0, 0, 96)};
      canvas.Rectangle(TRect{cx - 2, cy + 2, cx + 3, cy + 7});
      return;
    }
    case 13: {  // play: a green triangle
      canvas.Pen = TPen{clGreen, 1};
      canvas.Brush = TBrush{clGreen};
      TPoint tri[3] = {{cx - 4, cy - 6}, {cx + 5, cy}, {cx - 4, cy + 6}};
      canvas.Polygon(tri, 3);
      return;
    }
    default: break;
  }
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -9;
  canvas.Font.Style = 1;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize sz = canvas.TextExtent(Caption);
  // At a width of 22, a caption 12 pixels wide starts at 5.
  canvas.TextOut((w - sz.cx) / 2, (h - sz.cy) / 2, Caption);
}

// Only the look changes here; the action comes through Click.
void TChartButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b != mbLeft) return;
  Down = true;
  Invalidate();
}

void TChartButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  // Ignores a release without a press before it. Any mouse button ends the pressed look.
  if (!Down) return;
  Down = false;
  Invalidate();
}

void TChartButton::Click() {
  // A disabled button, or one without a callback, swallows the click.
  if (Enabled() && OnClick) OnClick(*this);
}

// ============================================================================ TChartCombo

TChartCombo::TChartCombo() {
  SetColor(clBlack);
  SetBounds(0, 0, 80, 21);
}

void TChartCombo::SetItemIndex(int index) {
  // An index outside the list means no choice: with three items, 3 becomes -1.
  if (index < -1 || index >= (int)Items.size()) index = -1;
  if (index == ItemIndex) return;
  ItemIndex = index;
  Invalidate();
}

void TChartCombo::UserSelect(int index) {
  SetItemIndex(index);
  // Fires even when the same item is chosen again, although SetItemIndex then does nothing.
  if (OnChange) OnChange();
}

void TChartCombo::Paint(TCanvas& canvas) {
  canvas.Brush = TBrush{Color()};
  canvas.Pen = TPen{clGray, 1};
  canvas.Rectangle(ClientRect());
  // Checked again because Items is public and may have become shorter since the choice.
  if (ItemIndex < 0 || ItemIndex >= (int)Items.size()) return;
  canvas.Font = TFont{};
  canvas.Font.Color = TextColor;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(3, 3, Items[(size_t)ItemIndex]);
}

// ============================================================================ TYT_Control

TYT_Control::TYT_Control() {
  P_Speedbar.SetParent(this);
  P_Speedbar.SetBevelOuter(bvLowered);
  // The buttons lie in the speed bar, so Layout places them relative to it and not to the whole
  // control.
  for (TChartButton* b : Buttons()) b->SetParent(&P_Speedbar);
  sb_PageMinus.Caption = "<";
  sb_PagePlus.Caption = ">";
  Label1.SetParent(&P_Speedbar);
  Label1.Font = TFont{};
  Label1.SetCaption("Timebase");
  TB_Combo.SetParent(&P_Speedbar);
  StatusPanel.SetParent(&P_Speedbar);
  for (TChartLabel* l : {&StatusLabel, &xPosLabel, &yPosLabel}) {
    l->SetParent(&StatusPanel);
    l->Font = TFont{};
  }
  StatusLabel.Font.Style = 1;
  SetBackColor(kFace);
  // Comes last because it runs Layout, which reads the label sizes that the fonts and captions
  // above determine.
  SetBounds(0, 0, kSpeedbarWidth, kSpeedbarHeight);
}

std::vector<TChartButton*> TYT_Control::Buttons() {
  // The order matters: Layout puts the first six in the upper row and the rest in the lower one,
  // so a button inserted here shifts those after it.
  return {&SB_Start,     &SB_Stop,      &SB_Print,     &SB_Load,       &SB_Save,    &SB_Clipboard,
          &SB_ZoomPlus,  &SB_ZoomMinus, &sb_ZoomXPlus, &sb_ZoomXMinus, &SB_ZoomAll, &sb_ZoomReset,
          &sb_PageMinus, &sb_PagePlus,  &SB_YRange,    &SB_Play};
}

void TYT_Control::SetBackColor(TColor c) {
  SetColor(c);
  P_Speedbar.SetColor(c);
  StatusPanel.SetColor(c);
  // The buttons and the list are left out and keep their own colours.
  for (TChartLabel* l : {&Label1, &StatusLabel, &xPosLabel, &yPosLabel}) l->SetColor(c);
}

void TYT_Control::SetBounds(int left, int top, int width, int height) {
  TPanelControl::SetBounds(left, top, width, height);
  Layout();
}

void TYT_Control::Layout() {
  P_Speedbar.SetBounds(0, 0, Width(), kSpeedbarHeight);
  auto buttons = Buttons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    bool upper = i < 6;
    int col = upper ? (int)i : (int)i - 6;
    // Index 8, for example, is column 2 of the lower row, at x = 2 + 2 * 22 = 46 and y = 23.
    buttons[i]->SetBounds(2 + col * kButton, upper ? 1 : 1 + kButton, kButton, kButton);
  }
  // Starts 6 pixels after the ten buttons of the longer lower row, at 228. The status panel then
  // begins at 314 and is 137 wide at the default width of 453.
  int x = 2 + 10 * kButton + 6;
  Label1.SetBounds(x, 3, Label1.Width(), Label1.Height());
  TB_Combo.SetBounds(x, 20, 80, 21);
  int sx = x + 86;
  // A control narrower than this would give a negative width, so the panel shrinks to nothing
  // instead.
  StatusPanel.SetBounds(sx, 1, std::max(0, Width() - sx - 2), kSpeedbarHeight - 2);
  const int sw = StatusPanel.Width();
  // Set against the right edge with 2 pixels to spare, or at 0 if the text is wider than the
  // panel.
  StatusLabel.SetBounds(std::max(0, sw - StatusLabel.Width() - 2), 1, StatusLabel.Width(),
                        StatusLabel.Height());
  xPosLabel.SetBounds(2, 1, xPosLabel.Width(), xPosLabel.Height());
  yPosLabel.SetBounds(2, 21, yPosLabel.Width(), yPosLabel.Height());
}
