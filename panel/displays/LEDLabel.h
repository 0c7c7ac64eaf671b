#pragma once
// A caption drawn as seven-segment LED digits: every character gets a digit cell whose lit
// segments are drawn in the active colour and the others in the inactive colour, so blanks show
// a row of dark digits. Digits, the letters of hexadecimal and exponent texts, blank, '-' and
// '.' are known; any other character shows as a dark digit. A point takes a narrow cell of its
// own. The caption is centred in the control, inside a bevel of `BorderInnerWidth` pixels in
// `BorderColor`.
#include <string>

#include "panel/framework/FP_Element.h"

class TLMDLEDLabel : public TPanelControl {
public:
  TLMDLEDLabel();
  std::string_view ClassName() const override { return "TLMDLEDLabel"; }

  const std::string& Caption() const { return caption_; }
  // Repaints only the cells whose character changed (all when the length changed).
  void SetCaption(const std::string& text);
  TColor ActiveColor() const { return active_; }
  void SetActiveColor(TColor c);
  TColor InActiveColor() const { return inactive_; }
  void SetInActiveColor(TColor c);
  // Segment sizes in pixels, each held within 1..255.
  int Vertsize() const { return vert_; }
  void SetVertsize(int v);
  int Horzsize() const { return horz_; }
  void SetHorzsize(int v);
  int Thickness() const { return thick_; }
  void SetThickness(int v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  int BorderInnerWidth() const { return borderInner_; }
  void SetBorderInnerWidth(int v);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor c);

  // Segments a..g (bits 0..6) lit for a character; -1 for a point.
  static int SegmentsOf(char c);
  // Width of the cell of a character, and the height of every digit.
  int CellWidth(char c) const;
  int DigitHeight() const { return 2 * vert_ + 3 * thick_; }
  // The cell of character `i` of the caption (empty when out of range).
  TRect CellRect(size_t i) const;

  void Paint(TCanvas& canvas) override;

private:
  TPoint Origin() const;
  int CaptionWidth() const;
  void DrawDigit(TCanvas& canvas, const TRect& cell, char c);
  std::string caption_;
  TColor active_ = clWhite, inactive_ = clGray;
  int vert_ = 5, horz_ = 8, thick_ = 2;
  bool transparent_ = true;
  int borderInner_ = 0;
  TColor borderColor_ = clBlack;
};
