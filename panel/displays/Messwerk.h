#pragma once
// The meter movement: face, scale with mirror strip, minor and major ticks, four texts and a
// pointer over a fixed 90-degree travel, in eight layouts (classic arc, a horizontal and two
// vertical edgewise meters, four quarter-circle corner meters). It knows only angles: the
// travel runs from 5 pi / 4 at the lower limit (left) to 3 pi / 4 at the upper limit (right).
//
// The pointer is drawn in XOR over the face. Moving it repaints only the areas of the old and
// the new pointer (on the next turn of the event loop), never the whole face. With inertia the
// view's 50 ms timer calls `InertiaStep`, which glides the pointer towards its target.
#include <array>
#include <cstdint>
#include <string>

#include "panel/framework/FP_Element.h"

// Colour styles of the pointer instrument.
enum TFarbStil : uint8_t { schwarz = 0, weiss = 1, gelb = 2 };

// A text the movement draws: text, font and top-left position (never shown by itself).
struct TMeterText {
  std::string Text;
  TFont Font;
  int Left = 0, Top = 0;
  int Width = 0, Height = 0;  // the extent of Text in Font, as last laid out
};

class tmesswerk : public TPanelControl {
public:
  tmesswerk();
  std::string_view ClassName() const override { return "tmesswerk"; }

  static constexpr long double kLow =
      5.0L * 3.14159265358979323846264338327950288L / 4;  // 5 pi / 4
  static constexpr long double kHigh =
      3.0L * 3.14159265358979323846264338327950288L / 4;  // 3 pi / 4

  // ---- fields, in declared order ----
  TPoint Pivot{};
  TPoint LastTip{};
  bool FaceHidden = false;
  TPoint DrawnFrom{}, DrawnTo{};
  int16_t ScaleDivisions = 20;
  int16_t MajorStart = 1;
  int16_t MajorStep = 5;
  int16_t Inertia = 20;
  double TargetAngle = (double)kLow;
  double CurrentAngle = (double)kLow;
  TMeterText UnitText, MinText, MaxText, CaptionText;
  TColor InkColor = clBlack;
  TColor PointerColor = 0x0000FF;
  TColor MirrorColor = kDefaultPanelColor;
  TColor FaceColor = 0xFFFFFF;
  bool PointerDrawn = false;
  bool Busy = false;
  uint8_t Layout = 0;
  uint8_t ScaleMode = 0;  // 0 linear, 1 logarithmic up, 2 logarithmic down, 3 no scale

  // ---- geometry ----
  TPoint PivotPoint() const;
  // The scale point at distance d from the pivot and angle a.
  TPoint ScalePoint(long double d, long double a) const;
  TPoint TipPoint(long double a) const;
  // r and the scale radius b = r + r div 8.
  int R() const { return (Layout == 2 || Layout == 3) ? Width() : Height(); }
  int ScaleRadius() const { return R() + R() / 8; }
  // The angle of tick j of the scale (0..ScaleDivisions).
  long double TickAngle(int j) const;
  // Whether tick j is a major tick.
  bool IsMajorTick(int j) const;
  // The two pointer lines for a tip (first from, first to, second from, second to).
  std::array<TPoint, 4> PointerLines(TPoint tip) const;
  TColor XorColor() const;

  // Texts laid out for the current size and layout.
  void LayoutTexts();
  void DrawScale(TCanvas& canvas);
  // Moves the pointer to `tip` (nothing when it is there already).
  void DrawPointer(TPoint tip);
  // One 50 ms tick of the inertia.
  void InertiaStep();

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;

private:
  void InvalidatePointer(TPoint tip);
  void MeasureText(TMeterText& t, int pixelHeight);
};
