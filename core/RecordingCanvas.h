#pragma once
// A canvas that draws nothing and records every call with the pen, brush and font in force, for
// tests of symbols, labels and hit tests. Text metrics are fixed and simple: every character is
// |height| / 2 wide and a text is |height| high. The mapping is device = logical * Scale + Offset.
#include <string>
#include <vector>

#include "core/Canvas.h"

class RecordingCanvas : public TCanvas {
public:
  enum class Op { Line, Polyline, Polygon, Rectangle, Ellipse, FillRect, Gradient, Text };
  struct Call {
    Op op;
    std::vector<TPoint> pts;  // end points, corners or the text position
    std::string text;
    TPen pen;
    TBrush brush;
    TFont font;
    TColor color2 = 0;        // gradient: second colour
    bool horizontal = false;  // gradient direction
  };

  std::vector<Call> Calls;
  double Scale = 1.0;
  TPoint Offset{0, 0};
  TRect Clip{0, 0, 20000, 20000};

  void Line(int x1, int y1, int x2, int y2) override;
  void Polyline(const TPoint* pts, int n) override;
  void Polygon(const TPoint* pts, int n) override;
  void Rectangle(const TRect& r) override;
  void Ellipse(const TRect& r) override;
  void FillRect(const TRect& r) override;
  void GradientFill(const TRect& r, TColor c1, TColor c2, bool horizontal) override;
  void TextOut(int x, int y, std::string_view text) override;
  TSize TextExtent(std::string_view text) override;
  TPoint LogicalToDevice(TPoint p) const override;
  TRect ClipRect() const override { return Clip; }

  // Calls of one kind, in order.
  std::vector<const Call*> Of(Op op) const;
  // The first text call drawing exactly this text, or nil.
  const Call* FindText(std::string_view text) const;
  void Clear() { Calls.clear(); }

private:
  Call Make(Op op) const;
};
