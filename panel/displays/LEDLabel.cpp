/*
 * Lays out and paints a caption as a row of seven-bar characters. The result of SegmentsOf steers
 * both steps: its mask picks the lit bars, its -1 the narrow cell of a point. Painting and partial
 * repaints both take their rectangles from CellRect, so they agree on where a character stands. No
 * position is stored; it is worked out again from the current sizes.
 */
#include "panel/displays/LEDLabel.h"

#include <algorithm>

namespace {
// The lower limit is 1, not 0, so a bar can't lose its width or height.
int Clamp255(int v) { return std::clamp(v, 1, 255); }
// Segment bits: a top, b top right, c bottom right, d bottom, e bottom left, f top left, g middle.
constexpr int A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64;
}  // namespace

TLMDLEDLabel::TLMDLEDLabel() { SetColor(clBlack); }

int TLMDLEDLabel::SegmentsOf(char c) {
  switch (c) {
    case '0': return A | B | C | D | E | F;
    case '1': return B | C;
    case '2': return A | B | G | E | D;
    case '3': return A | B | G | C | D;
    case '4': return F | G | B | C;
    case '5': return A | F | G | C | D;
    case '6': return A | F | G | E | D | C;
    case '7': return A | B | C;
    case '8': return A | B | C | D | E | F | G;
    case '9': return A | B | C | D | F | G;
    case 'A':
    case 'a': return A | B | C | E | F | G;
    // B and D take their lower-case shapes; as capitals they would light the same bars as 8 and 0.
    case 'B':
    case 'b': return F | E | D | C | G;
    case 'C': return A | F | E | D;
    case 'c': return G | E | D;
    case 'D':
    case 'd': return B | C | D | E | G;
    case 'E':
    case 'e': return A | F | G | E | D;
    case 'F':
    case 'f': return A | F | G | E;
    case '-': return G;
    // -1 can't clash with a mask, since masks run from 0 to 127.
    case '.':
    case ',': return -1;
    default: return 0;
  }
}

// The gap to the next character is part of the cell. At the default sizes a digit takes 8 + 2 * 2
// + 4 = 16 pixels and a point 2 + 4 = 6.
int TLMDLEDLabel::CellWidth(char c) const {
  int gap = thick_ + 2;
  if (SegmentsOf(c) < 0) return thick_ + gap;
  return horz_ + 2 * thick_ + gap;
}

int TLMDLEDLabel::CaptionWidth() const {
  int w = 0;
  for (char c : caption_) w += CellWidth(c);
  return w;
}

TPoint TLMDLEDLabel::Origin() const {
  return TPoint{(Width() - CaptionWidth()) / 2, (Height() - DigitHeight()) / 2};
}

TRect TLMDLEDLabel::CellRect(size_t i) const {
  if (i >= caption_.size()) return TRect{};
  TPoint o = Origin();
  int x = o.X;
  for (size_t k = 0; k < i; ++k) x += CellWidth(caption_[k]);
  return TRect{x, o.Y, x + CellWidth(caption_[i]), o.Y + DigitHeight()};
}

void TLMDLEDLabel::SetCaption(const std::string& text) {
  if (text == caption_) return;
  // Cells keep their places only if the length is equal and points stand at the same indexes.
  // "1.5" to "1.7" repaints one cell; "12." to "1.2" shifts cells, so everything is repainted.
  bool sameCells = text.size() == caption_.size();
  for (size_t i = 0; sameCells && i < text.size(); ++i)
    sameCells = (SegmentsOf(text[i]) < 0) == (SegmentsOf(caption_[i]) < 0);
  if (!sameCells) {
    caption_ = text;
    Invalidate();
    return;
  }
  std::string old = caption_;
  caption_ = text;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != old[i]) InvalidateRect(CellRect(i));
}

void TLMDLEDLabel::SetActiveColor(TColor c) {
  if (c == active_) return;
  active_ = c;
  Invalidate();
}

void TLMDLEDLabel::SetInActiveColor(TColor c) {
  if (c == inactive_) return;
  inactive_ = c;
  Invalidate();
}

void TLMDLEDLabel::SetVertsize(int v) {
  vert_ = Clamp255(v);
  Invalidate();
}

void TLMDLEDLabel::SetHorzsize(int v) {
  horz_ = Clamp255(v);
  Invalidate();
}

void TLMDLEDLabel::SetThickness(int v) {
  thick_ = Clamp255(v);
  Invalidate();
}

void TLMDLEDLabel::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Invalidate();
}

// The border takes no room from the digits: Origin ignores it and Paint draws the digits after it.
void TLMDLEDLabel::SetBorderInnerWidth(int v) {
  borderInner_ = std::max(0, v);
  Invalidate();
}

void TLMDLEDLabel::SetBorderColor(TColor c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  Invalidate();
}

void TLMDLEDLabel::DrawDigit(TCanvas& canvas, const TRect& cell, char c) {
  int seg = SegmentsOf(c);
  int t = thick_, h = horz_, v = vert_;
  int x = cell.Left + 1, y = cell.Top;
  auto fill = [&](bool lit, const TRect& r) {
    // Dark bars are painted too, so a new character covers the old one's lit bars even when no
    // background is filled.
    canvas.Brush = TBrush{lit ? active_ : inactive_};
    canvas.FillRect(r);
  };
  if (seg < 0) {
    fill(true, TRect{x, y + 2 * v + 2 * t, x + t, y + 2 * v + 3 * t});
    return;
  }
  // Horizontal bars between the vertical ones, vertical bars between the horizontal ones.
  fill(seg & A, TRect{x + t, y, x + t + h, y + t});
  fill(seg & G, TRect{x + t, y + v + t, x + t + h, y + v + 2 * t});
  fill(seg & D, TRect{x + t, y + 2 * v + 2 * t, x + t + h, y + 2 * v + 3 * t});
  fill(seg & F, TRect{x, y + t, x + t, y + t + v});
  fill(seg & B, TRect{x + t + h, y + t, x + 2 * t + h, y + t + v});
  fill(seg & E, TRect{x, y + v + 2 * t, x + t, y + 2 * v + 2 * t});
  fill(seg & C, TRect{x + t + h, y + v + 2 * t, x + 2 * t + h, y + 2 * v + 2 * t});
}

void TLMDLEDLabel::Paint(TCanvas& canvas) {
  TRect r = ClientRect();
  if (!transparent_) {
    canvas.Brush = TBrush{Color()};
    canvas.FillRect(r);
  }
  if (borderInner_ > 0) Frame3D(canvas, r, borderColor_, borderColor_, borderInner_);
  for (size_t i = 0; i < caption_.size(); ++i) DrawDigit(canvas, CellRect(i), caption_[i]);
}
