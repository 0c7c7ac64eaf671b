/*
 * Draws a block's standard symbol in layers: pin lines and names first, then the pin levels if
 * wanted, the body, the designator, the inversion circles and last the state markers. Paint sets
 * this order. The canvas's pen, brush and font are shared by all steps and mostly left changed, so
 * a new step must set what it needs. The side of a pin follows from comparing isInput with
 * Mirrored, and a level counts as high from 2.5 up.
 */
#include "core/GrundBT.h"

#include <algorithm>

#include "core/Bt_pin.h"
#include "core/Schaltung.h"

const TBlockClass TGrundBT::Row{
    .Name = "TGrundBT",
    .Kind = TClassKind::Item,
    .Create = &Construct<TGrundBT>,
};

// Passes false for a row of its own, so NumberingKey tells such blocks apart by their dynamic
// type.
TGrundBT::TGrundBT() : TIOBauteil(Row, false) {}
TGrundBT::TGrundBT(const TBlockClass& row) : TIOBauteil(row) {}

namespace {
constexpr uint8_t kItalic = 2;  // font style bit
}

void TGrundBT::Paint(TCanvas& canvas) {
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Color = Selected ? clRed : clBlack;
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = 26;
  canvas.Font.Style = kItalic;
  canvas.Pen.Width = 3;
  for (const TBauteilPin& p : Inputs) PaintPin(canvas, p, true);
  for (const TBauteilPin& p : Outputs) PaintPin(canvas, p, false);
  canvas.Font.Style = 0;
  if (ShowPinStates) PaintPinStates(canvas);
  // The pin painting leaves its own pen colour behind, so the frame's pen is set again.
  canvas.Pen.Width = 3;
  canvas.Pen.Color = Selected ? clRed : clGray;
  GradientRect(canvas, BodyRect, BodyColor1, RunState().GradientEnabled, true, BodyColor2);
  // Rectangle fills with the current brush; without a clear one it would cover the gradient.
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Rectangle(BodyRect);
  if (!DesignatorPrefix.empty()) {
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 26;
    canvas.Font.Style = kItalic;
    canvas.Font.Color = Monochrome ? clBlack : clGray;
    canvas.Brush.Style = TBrushStyle::bsClear;
    // Every block's own text: on a big board seen whole it is not drawn, nor measured.
    if (canvas.DrawsText()) {
      std::string text = (DesignatorPrefix + std::to_string(Number)).substr(0, 20);
      int w = canvas.TextWidth(text);
      canvas.TextOut(BodyRect.Left + (BodyRect.Width() - w) / 2, BodyRect.Bottom - 30, text);
    }
    canvas.Font.Style = 0;
  }
  for (int i = 0; i < (int)Inputs.size(); ++i) PaintInversionMark(canvas, i, true);
  for (int i = 0; i < (int)Outputs.size(); ++i) PaintInversionMark(canvas, i, false);
  if (ShowStateMarkers) PaintLiveState(canvas);
}

void TGrundBT::PaintPin(TCanvas& canvas, const TBauteilPin& pin, bool isInput) {
  canvas.Pen.Width = 3;
  TColor line = pin.Connected ? (Selected ? clRed : clBlack) : clSilver;
  TColor name = pin.Connected ? clMaroon : clSilver;
  // Later rules win: on a selected block an unconnected pin keeps its silver line but gets a red
  // name, and Monochrome turns all three colours black.
  if (Selected) name = clRed;
  TColor brush = pin.Connected ? line : clGray;
  if (Monochrome) line = name = brush = clBlack;
  canvas.Pen.Color = line;
  canvas.Brush.Color = brush;
  canvas.Font.Color = name;
  bool left = isInput != (Mirrored != 0);
  canvas.MoveTo(pin.X, pin.Y);
  canvas.LineTo(left ? pin.X + pin.Length : pin.X - pin.Length, pin.Y);
  canvas.Brush.Style = TBrushStyle::bsClear;
  // The width still includes a leading '/' or '|'; DrawPinName strips the mark and shifts the
  // text.
  int x = left ? BodyRect.Left - canvas.TextWidth(pin.Name) - 6 : BodyRect.Right + 6;
  DrawPinName(canvas, x, pin.Name, pin.Y - 26);
}

// A leading '/' becomes a bar above the rest of the name, a leading '|' an arrow pointing down
// beside it. The side is told from x alone, so a left-hand name must start left of the body. With
// "/CS" at x = 100 and a slash 5 wide, "CS" starts at 105 on the left but stays at 100 on the
// right.
void TGrundBT::DrawPinName(TCanvas& canvas, int x, const std::string& name, int y) {
  bool left = x < BodyRect.Left;
  std::string text = name;
  if (!text.empty() && text[0] == '/') {
    text.erase(0, 1);
    if (left) x += canvas.TextWidth("/");
    TPen old = canvas.Pen;
    canvas.Pen.Color = canvas.Font.Color;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.MoveTo(x + 3, y - 1);
    canvas.LineTo(x + canvas.TextWidth(text) - 1, y - 1);
    canvas.Pen = old;
  } else if (!text.empty() && text[0] == '|') {
    text.erase(0, 1);
    int slash = canvas.TextWidth("/");
    int m;
    if (left) {
      // On the left the arrow stands between name and body: the text ends at x + slash + width -
      // 12 and the stem, at m + 3, lies 8 further right.
      m = x + slash + canvas.TextWidth(text) - 7;
      x = x + slash - 12;
    } else {
      m = x + 4;
      x = x + 12;
    }
    int h = canvas.TextHeight(text) - 16;
    TPen oldPen = canvas.Pen;
    TBrush oldBrush = canvas.Brush;
    canvas.Pen.Color = canvas.Font.Color;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.MoveTo(m + 3, y + 7);
    canvas.LineTo(m + 3, y + h + 7);
    canvas.Brush.Color = canvas.Font.Color;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    TPoint tri[3] = {{m - 1, y + h + 5}, {m + 3, y + h + 9}, {m + 7, y + h + 5}};
    canvas.Polygon(tri, 3);
    canvas.Pen = oldPen;
    canvas.Brush = oldBrush;
  }
  canvas.TextOut(x, y, text);
}

void TGrundBT::PaintInversionMark(TCanvas& canvas, int index, bool isInput) {
  const TPinList& pins = isInput ? Inputs : Outputs;
  // A pin that is not inverted draws nothing, so Paint can call this for every index.
  if (index < 0 || (size_t)index >= pins.size() || !pins[(size_t)index].Inverted) return;
  const TBauteilPin& pin = pins[(size_t)index];
  canvas.Pen.Width = 2;
  canvas.Pen.Color = clRed;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Brush.Color = clWhite;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  bool left = isInput != (Mirrored != 0);
  int e = left ? BodyRect.Left : BodyRect.Right;
  canvas.Ellipse(TRect{e - 10, pin.Y - 10, e + 10, pin.Y + 10});
}

TBrush TGrundBT::CreateBodyBrush() {
  return TBrush{BoardPalette[Element ? 3 : 2], TBrushStyle::bsSolid};
}

namespace {
// An input without a source shows high while the simulation runs. The level is the source's own,
// before the input's inversion. While stopped the source is not looked at, and the input shows
// low.
bool InputHigh(const TGrundBT& b, const TBauteilPin& pin) {
  if (dynamic_cast<const TBTPin*>(&b)) return false;
  return RunState().SimRunning && (!pin.SourcePin || pin.SourcePin->Value >= 2.5L);
}
}  // namespace

void TGrundBT::PaintPinStates(TCanvas& canvas) {
  for (const TBauteilPin& p : Inputs) PaintPinState(canvas, p, true, InputHigh(*this, p));
  // Unlike the state markers, the outputs show their stored value even while the simulation is
  // stopped.
  for (const TBauteilPin& p : Outputs) PaintPinState(canvas, p, false, p.Value >= 2.5L);
}

void TGrundBT::PaintPinState(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high) {
  canvas.Pen.Width = 3;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Color = high ? clRed : clBlack;
  bool left = isInput != (Mirrored != 0);
  canvas.MoveTo(pin.X, pin.Y);
  // UpdateGeometry puts the pin's tip 40 from the body, so the stroke ends at the body's edge.
  canvas.LineTo(left ? pin.X + 40 : pin.X - 40, pin.Y);
}

void TGrundBT::PaintLiveState(TCanvas& canvas) {
  for (const TBauteilPin& p : Inputs) PaintStateMarker(canvas, p, true, InputHigh(*this, p));
  for (const TBauteilPin& p : Outputs)
    PaintStateMarker(canvas, p, false, RunState().SimRunning && p.Value >= 2.5L);
}

void TGrundBT::PaintStateMarker(TCanvas& canvas, const TBauteilPin& pin, bool isInput, bool high) {
  canvas.Pen.Width = 1;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  if (high && RunState().SimRunning) {
    canvas.Pen.Color = clGray;
    canvas.Brush.Color = clLime;
  } else {
    canvas.Pen.Color = clBlack;
    canvas.Brush.Color = clSilver;
  }
  bool left = isInput != (Mirrored != 0);
  int e = left ? BodyRect.Left : BodyRect.Right;
  // The sign of d turns the triangle: with the edge at 100, d = 7 puts the base at 93 and the tip
  // at 107, and d = -7 swaps them, so it points from the input side to the output side.
  int d = Mirrored ? -7 : 7;
  TPoint tri[3] = {{e - d, pin.Y - d}, {e + d, pin.Y}, {e - d, pin.Y + d}};
  canvas.Polygon(tri, 3);
}

// Must come after the body is painted: the tip lies 20 inside it and the fill would cover it.
void TGrundBT::PaintClockMark(TCanvas& canvas, int inputIndex) {
  if (inputIndex < 0 || (size_t)inputIndex >= Inputs.size()) return;
  int y = Inputs[(size_t)inputIndex].Y;
  canvas.Pen.Color = Selected ? clRed : clBlack;
  canvas.Pen.Width = 3;
  canvas.Pen.Style = TPenStyle::psSolid;
  int e = Mirrored ? BodyRect.Right : BodyRect.Left;
  int dx = Mirrored ? -20 : 20;
  canvas.MoveTo(e, y - 10);
  canvas.LineTo(e + dx, y);
  canvas.LineTo(e, y + 10);
}

bool GradientRect(TCanvas& canvas, const TRect& r, TColor color1, bool enabled, bool horizontal,
                  TColor color2) {
  if (!enabled) {
    canvas.Brush.Color = color1;
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.FillRect(r);
  } else {
    canvas.GradientFill(r, color1, color2, horizontal);
  }
  return true;
}

TColor ScaleColor(TColor color, double factor) {
  auto scale = [&](int c) {
    // 200 times 1.5 is 300 and holds at 255; 5 times 0.5 is 2.5 and gives the even 2; a negative
    // product gives 0.
    int64_t v = RoundHalfEven((long double)c * factor);
    return (int)std::clamp<int64_t>(v, 0, 255);
  };
  return RGB(scale(GetRValue(color)), scale(GetGValue(color)), scale(GetBValue(color)));
}
