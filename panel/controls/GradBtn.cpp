/*
 * Draws a push button in layers, gradient, frame, caption and focus marks, and turns mouse and key
 * input into OnClick. The pressed look is kept in atRest_ and, with SwapColors, by exchanging the
 * begin and end colours in place, so each exchange on pressing needs its counterpart on release.
 * MouseDown presses; a Click that follows restores the look and leaves clickSeen_ for MouseUp,
 * which otherwise restores it itself. With BisteKnopf this input path is shut off and the owner
 * drives the look through SetLatched.
 */
#include "panel/controls/GradBtn.h"

#include <algorithm>

namespace {

// a * b / c with a 64-bit product, truncated toward zero.
int Scale(int a, int b, int c) { return c == 0 ? 0 : (int)((int64_t)a * b / c); }

struct PresetRow {
  TColor Disabled, Begin, End;
  int FontSize;
  const char* FontName;
  TColor FontColor;
  bool Bold;
  TGradientStyle Style;
  TShadeType Shade;
  TTextStyle Text;
  TColor TxtHilite, TxtShadow, BtnHilite, BtnShadow;
};

constexpr TColor kBH = clBtnHighlight, kBS = clBtnShadow;
// $BBGGRR colours as the table gives them.
constexpr TColor C(uint32_t bgr) { return (TColor)bgr; }

// Indexed by the value of TPreset, so the rows must stay in the order of the enumeration. Row 0,
// for None, repeats the colours a new button starts with.
const PresetRow kPresets[6] = {
    {C(0x808080), C(0x800000), C(0xFFFF00), 8, "MS Sans Serif", clBlack, false, gsVertCenter,
     stLight, tsRaised, kBH, kBS, kBH, kBS},
    {C(0x00BBBB), C(0x00FFFF), C(0x008080), 10, "Arial", C(0x00BBBB), true, gsVertical, stHeavy,
     tsRaised, C(0xBFFFFF), C(0x007171), C(0xB3FFFF), C(0x616161)},
    {C(0x008080), C(0x000000), C(0x00FF00), 8, "Courier", C(0x008000), false, gsRectangle, stLight,
     tsRaised, C(0xACFFAC), C(0x004000), kBH, kBS},
    {C(0x808080), C(0xCECECE), C(0x5F5F5F), 10, "Times New Roman", clBlack, true, gsVertical,
     stHeavy, tsInset, kBH, kBS, C(0xFFFFFF), C(0x000000)},
    {C(0x808080), C(0x00FFFF), C(0x0000FF), 8, "MS Sans Serif", C(0x000040), true, gsHorizontal,
     stHeavy, tsRaised, C(0xCFE7E6), C(0x0058B0), kBH, kBS},
    {C(0x008080), C(0xCEFFFF), C(0x92C2C2), 9, "Verdana", C(0x000080), false, gsElliptic, stLight,
     tsNormal, C(0xEFFFFF), C(0x92C2C2), C(0xEFFFFF), C(0x92C2C2)},
};

}  // namespace

TGradBtn::TGradBtn() {
  StoreBounds(Left(), Top(), 75, 25);
  TabStop = true;
  font_.Color = clBlack;
}

#define QD_GRADBTN_SETTER(Name, field, Type) \
  void TGradBtn::Name(Type v) {              \
    if (field == v) return;                  \
    field = v;                               \
    Invalidate();                            \
  }
// These setters leave preset_ alone, so Presets() goes on naming the last applied scheme after a
// single colour has been changed.
QD_GRADBTN_SETTER(SetDisabledColor, disabledColor_, TColor)
QD_GRADBTN_SETTER(SetBtnHiliteClr, btnHilite_, TColor)
QD_GRADBTN_SETTER(SetBtnShadowClr, btnShadow_, TColor)
QD_GRADBTN_SETTER(SetTxtHiliteClr, txtHilite_, TColor)
QD_GRADBTN_SETTER(SetTxtShadowClr, txtShadow_, TColor)
QD_GRADBTN_SETTER(SetBeginColor, beginColor_, TColor)
QD_GRADBTN_SETTER(SetEndColor, endColor_, TColor)
QD_GRADBTN_SETTER(SetGradientStyle, gradientStyle_, TGradientStyle)
QD_GRADBTN_SETTER(SetTextStyle, textStyle_, TTextStyle)
QD_GRADBTN_SETTER(SetTextShadeType, shadeType_, TShadeType)
QD_GRADBTN_SETTER(SetJustification, justification_, TJustification)
#undef QD_GRADBTN_SETTER

void TGradBtn::SetBtnFrameSize(int v) {
  // A frame that is too large is ignored, not cut down. At 75 x 25 the limits are 37 - 5 = 32 and
  // 12 - 5 = 7, so 7 is the largest size taken.
  if (v > Width() / 2 - 5 || v > Height() / 2 - 5) return;
  if (v == frameSize_) return;
  frameSize_ = v;
  Invalidate();
}

void TGradBtn::SetPresets(TPreset p) {
  if (!Designing) return;
  const PresetRow& r = kPresets[(int)p];
  // The fields are written directly instead of through the setters, which gives one repaint for
  // the whole scheme.
  disabledColor_ = r.Disabled;
  beginColor_ = r.Begin;
  endColor_ = r.End;
  font_.Name = r.FontName;
  // Points to pixels at 96 dpi, rounded by the added 36 (half of 72) and negative for a character
  // height: 8 points give -(768 + 36) / 72 = -11, 10 points give -13.
  font_.Height = -(r.FontSize * 96 + 36) / 72;
  font_.Color = r.FontColor;
  font_.Style = r.Bold ? 1 : 0;
  gradientStyle_ = r.Style;
  shadeType_ = r.Shade;
  textStyle_ = r.Text;
  txtHilite_ = r.TxtHilite;
  txtShadow_ = r.TxtShadow;
  btnHilite_ = r.BtnHilite;
  btnShadow_ = r.BtnShadow;
  // The other schemes leave SwapColors as it is, so it stays false when one of them is chosen
  // later.
  if (p == TPreset::BrassedOff) SwapColors = false;
  preset_ = p;
  Invalidate();
}

void TGradBtn::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Invalidate();
}

void TGradBtn::SetFont(const TFont& font) {
  if (font == font_) return;
  font_ = font;
  Invalidate();
}

void TGradBtn::Exchange() { std::swap(beginColor_, endColor_); }

// Does not touch atRest_; the callers set it, MouseDown before the call and SetLatched after it.
void TGradBtn::Press() {
  if (SwapColors) Exchange();
  Invalidate();
}

void TGradBtn::Release() {
  // Without this test a release with no press before it would exchange the colours and leave them
  // reversed.
  if (atRest_) return;
  if (SwapColors) Exchange();
  atRest_ = true;
  Invalidate();
}

void TGradBtn::SetLatched(bool state) {
  // With SwapColors off this is the only exchange, so repeating a state leaves the gradient alone
  // and switching on and off again brings it back.
  if (state != latched_) Exchange();
  latched_ = state;
  if (state) Press();
  else Release();
  // Has to come last: Release sets atRest_ to true, but the off state must end in the pressed
  // look.
  atRest_ = state;
}

std::string TGradBtn::PlainCaption(const std::string& caption) {
  std::string out;
  size_t n = caption.size();
  // Written as i + 1 < n because n - 1 would wrap around for an empty caption. The last character
  // has no successor and is added below, so a trailing "&" stays. "&Open" gives "Open" and "A&&B"
  // gives "A&B".
  for (size_t i = 0; i + 1 < n; ++i)
    if (!(caption[i] == '&' && caption[i + 1] != '&')) out += caption[i];
  if (n > 0) out += caption[n - 1];
  return out;
}

TColor TGradBtn::StepColor(TColor b, TColor e, int k, int n) {
  // Navy to aqua at step 6 of 12: green is 0 + 6 * 255 / 12 = 127, blue is 128 + 6 * 127 / 12 =
  // 191. With n = 0 Scale answers 0 and the begin colour remains.
  auto ch = [k, n](int bc, int ec) { return (bc + Scale(k, ec - bc, n)) & 0xFF; };
  return RGB(ch(GetRValue(b), GetRValue(e)), ch(GetGValue(b), GetGValue(e)),
             ch(GetBValue(b), GetBValue(e)));
}

void TGradBtn::PaintGradient(TCanvas& canvas, int W, int H) {
  canvas.Brush.Style = TBrushStyle::bsSolid;
  auto fill = [&](const TRect& r, TColor c) {
    canvas.Brush.Color = c;
    canvas.FillRect(r);
  };
  switch (gradientStyle_) {
    case gsHorizontal:
      // Neighbouring strips share the same computed edge, so they leave no gap and the last one
      // ends at W. On a narrow button many strips are empty: at W = 75 strips 0 to 2 have no width
      // and strip 3 paints column 0.
      for (int k = 0; k <= 255; ++k)
        fill(TRect{Scale(k, W, 256), 0, Scale(k + 1, W, 256), H},
             StepColor(beginColor_, endColor_, k, 255));
      break;
    case gsVertical:
      for (int k = 0; k <= 255; ++k)
        fill(TRect{0, Scale(k, H, 256), W, Scale(k + 1, H, 256)},
             StepColor(beginColor_, endColor_, k, 255));
      break;
    case gsElliptic: {
      // The outermost ellipse reaches a third beyond the button on each side so that it covers the
      // corners too. At W = 75 it spans -25 to 100, a half axis of 62.5 against 37.5 from centre
      // to edge.
      int L = -(W / 3), R = W + W / 3, T = -(H / 3), B = H + H / 3;
      canvas.Pen.Style = TPenStyle::psClear;
      for (int k = 0; k <= 50; ++k) {
        int dx = (R - L) * k / 100, dy = (B - T) * k / 100;
        canvas.Brush.Color = StepColor(beginColor_, endColor_, k, 50);
        canvas.Ellipse(TRect{L + dx, T + dy, R - dx, B - dy});
      }
      canvas.Pen.Style = TPenStyle::psSolid;
      break;
    }
    case gsRectangle: {
      // Kept as doubles because one step is often less than a pixel, 37.5 / 255 = 0.147 at W = 75,
      // and would be lost in integers. The 2 extra pixels keep the last rectangle from closing up:
      // it runs from 37 to 39.
      double l = 0, t = 0, r = W + 2, b = H + 2;
      for (int k = 0; k <= 255; ++k) {
        l += W / 2.0 / 255;
        r -= W / 2.0 / 255;
        t += H / 2.0 / 255;
        b -= H / 2.0 / 255;
        fill(TRect{(int)l, (int)t, (int)r, (int)b}, StepColor(beginColor_, endColor_, k, 255));
      }
      break;
    }
    case gsVertCenter: {
      // Below 2 pixels there is no middle row: the begin colour alone.
      int h = H / 2, n = std::max(1, h);
      // Works from both edges to the middle. At H = 25, h is 12 and the last step paints row 12
      // from both sides, so the end colour lies in the centre.
      for (int k = 0; k <= h; ++k) {
        TColor c = StepColor(beginColor_, endColor_, k, n);
        fill(TRect{0, k, W, k + 1}, c);
        fill(TRect{0, H - 1 - k, W, H - k}, c);
      }
      break;
    }
    case gsHorizCenter: {
      int w = W / 2, n = std::max(1, w);
      for (int k = 0; k <= w; ++k) {
        TColor c = StepColor(beginColor_, endColor_, k, n);
        fill(TRect{k, 0, k + 1, H}, c);
        fill(TRect{W - 1 - k, 0, W - k, H}, c);
      }
      break;
    }
  }
}

void TGradBtn::PaintCaption(TCanvas& canvas, int W, int H, int d) {
  std::string plain = PlainCaption(caption_);
  if (caption_.empty()) return;
  canvas.Font = font_;
  // The placement below assumes horizontal text, so a rotation in the font is dropped.
  canvas.Font.Escapement = 0;
  int th = canvas.TextHeight(caption_);
  int tw = canvas.TextWidth(plain);
  int y0 = (H - th) / 2;
  int x0 = justification_ == jLeft ? 2 : justification_ == jRight ? W - tw - 2 : (W - tw) / 2;
  // The accelerator letter is underlined.
  int accel = -1;
  // Finds the place of the first marked letter within `plain`: p counts only the characters that
  // are kept. "E&xit" gives 1, the "x" of "Exit".
  for (size_t i = 0, p = 0; i < caption_.size(); ++i) {
    if (i + 1 < caption_.size() && caption_[i] == '&' && caption_[i + 1] != '&') {
      if (accel < 0) accel = (int)p;
    } else {
      ++p;
    }
  }
  canvas.Brush.Style = TBrushStyle::bsClear;
  // Draws text and underline in one colour, so the underline gets the same highlight and shadow as
  // the letters.
  auto layer = [&](TColor c, int x, int y) {
    canvas.Font.Color = c;
    canvas.TextOut(x, y, plain);
    if (accel >= 0 && accel < (int)plain.size()) {
      int ax = x + canvas.TextWidth(plain.substr(0, (size_t)accel));
      int aw = canvas.TextWidth(plain.substr((size_t)accel, 1));
      canvas.Pen = TPen{c, 1};
      canvas.Line(ax, y + th - 2, ax + aw, y + th - 2);
    }
  };
  // A disabled button is drawn inset in its disabled colour whatever its text style. In the layers
  // below the face comes last, so that it lies over its highlight and shadow.
  TTextStyle style = Enabled() ? textStyle_ : tsInset;
  TColor face = Enabled() ? font_.Color : disabledColor_;
  switch (style) {
    case tsNormal: layer(face, x0 + d, y0 + d); break;
    case tsRaised:
      layer(txtHilite_, x0 - 1 + d, y0 - 1 + d);
      if (shadeType_ == stHeavy) layer(txtShadow_, x0 + 1 + d, y0 + 1 + d);
      layer(face, x0 + d, y0 + d);
      break;
    case tsInset:
      if (shadeType_ == stHeavy) layer(txtShadow_, x0 - 1 + d, y0 - 1 + d);
      layer(txtHilite_, x0 + 1 + d, y0 + 1 + d);
      layer(face, x0 + d, y0 + d);
      break;
  }
}

void TGradBtn::Paint(TCanvas& canvas) {
  int W = Width(), H = Height();
  canvas.Pen = TPen{};
  PaintGradient(canvas, W, H);
  TRect r{0, 0, W, H};
  canvas.Brush.Style = TBrushStyle::bsClear;
  if (atRest_) Frame3D(canvas, r, btnShadow_, btnHilite_, frameSize_);
  else Frame3D(canvas, r, btnHilite_, btnShadow_, frameSize_);
  // Pressed, the caption moves one pixel up and to the left.
  PaintCaption(canvas, W, H, atRest_ ? 0 : -1);
  if (!Designing && ShowFocus && Focused()) {
    canvas.Pen = TPen{clBlack, 1, TPenStyle::psDot};
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.Rectangle(TRect{2, 2, W - 2, H - 2});
  }
  if (Parent() && Parent()->Focused()) {
    canvas.Pen = TPen{clRed, 1};
    canvas.Brush = TBrush{clRed, TBrushStyle::bsSolid};
    TPoint pts[3] = {{3, 0}, {5, 5}, {0, 3}};
    canvas.Polygon(pts, 3);
  }
}

void TGradBtn::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(button, shift, x, y);
  // The event above has already fired, for other buttons and for BisteKnopf too. The test of
  // atRest_ keeps a second press from exchanging the colours again.
  if (BisteKnopf || !atRest_ || button != mbLeft) return;
  atRest_ = false;
  Press();
}

void TGradBtn::Click() {
  if (BisteKnopf) return;
  // True only when a mouse press came before; a click from the keyboard finds the button at rest
  // and exchanges nothing. The look is restored before OnClick runs.
  if (!atRest_) {
    if (SwapColors) Exchange();
    atRest_ = true;
    clickSeen_ = true;
  }
  Invalidate();
  if (OnClick) OnClick();
}

void TGradBtn::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
  if (BisteKnopf) return;
  // The click has already restored the look. When none came, as when the button is let go outside
  // the control, Release does it.
  if (clickSeen_) {
    clickSeen_ = false;
    return;
  }
  Release();
}

void TGradBtn::DblClick() {
  if (OnDblClick) OnDblClick();
}

void TGradBtn::KeyPress(char& key) {
  if (key == 13 && !BisteKnopf) Click();
}

void TGradBtn::FocusChanged(bool focused) {
  TPanelControl::FocusChanged(focused);
  // The focus frame is not drawn while designing, so no repaint is needed then.
  if (!Designing) Invalidate();
}

bool TGradBtn::DialogChar(char c) {
  std::string plain;
  // Only the first accelerator mark counts. A "&&" pair is stepped over as a whole, so in "A&&B
  // &C" the accelerator is "C". Case is ignored for a to z only.
  for (size_t i = 0; i + 1 < caption_.size(); ++i)
    if (caption_[i] == '&' && caption_[i + 1] != '&') {
      char a = caption_[i + 1];
      auto up = [](char x) { return (x >= 'a' && x <= 'z') ? char(x - 32) : x; };
      if (up(a) == up(c) && Enabled()) {
        // A state display still claims its accelerator and answers true, but is not clicked.
        if (!BisteKnopf) Click();
        return true;
      }
      break;
    } else if (caption_[i] == '&') {
      ++i;
    }
  return false;
}
