/*
 * Turns drawing calls into a list that tests can search. Each drawing method takes a snapshot from
 * Make, adds its geometry or text and appends it to Calls, which Of and FindText later scan in
 * drawing order. TextExtent and LogicalToDevice record nothing.
 */
#include "core/RecordingCanvas.h"

#include <cmath>
#include <cstdlib>

RecordingCanvas::Call RecordingCanvas::Make(Op op) const {
  Call c;
  c.op = op;
  c.pen = Pen;
  c.brush = Brush;
  c.font = Font;
  return c;
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2) {
  Call c = Make(Op::Line);
  c.pts = {{x1, y1}, {x2, y2}};
  Calls.push_back(std::move(c));
}

void RecordingCanvas::Polyline(const TPoint* pts, int n) {
  Call c = Make(Op::Polyline);
  c.pts.assign(pts, pts + n);
  Calls.push_back(std::move(c));
}

void RecordingCanvas::Polygon(const TPoint* pts, int n) {
  Call c = Make(Op::Polygon);
  c.pts.assign(pts, pts + n);
  Calls.push_back(std::move(c));
}

void RecordingCanvas::Rectangle(const TRect& r) {
  Call c = Make(Op::Rectangle);
  c.pts = {{r.Left, r.Top}, {r.Right, r.Bottom}};
  Calls.push_back(std::move(c));
}

void RecordingCanvas::Ellipse(const TRect& r) {
  Call c = Make(Op::Ellipse);
  c.pts = {{r.Left, r.Top}, {r.Right, r.Bottom}};
  Calls.push_back(std::move(c));
}

void RecordingCanvas::FillRect(const TRect& r) {
  Call c = Make(Op::FillRect);
  c.pts = {{r.Left, r.Top}, {r.Right, r.Bottom}};
  Calls.push_back(std::move(c));
}

void RecordingCanvas::GradientFill(const TRect& r, TColor c1, TColor c2, bool horizontal) {
  Call c = Make(Op::Gradient);
  c.pts = {{r.Left, r.Top}, {r.Right, r.Bottom}};
  // The start colour replaces the brush colour in this record alone; the canvas's Brush stays as
  // set.
  c.brush.Color = c1;
  c.color2 = c2;
  c.horizontal = horizontal;
  Calls.push_back(std::move(c));
}

void RecordingCanvas::TextOut(int x, int y, std::string_view text) {
  Call c = Make(Op::Text);
  c.pts = {{x, y}};
  c.text = std::string(text);
  Calls.push_back(std::move(c));
}

TSize RecordingCanvas::TextExtent(std::string_view text) {
  int h = std::abs(Font.Height);
  // The half height is an integer division: at Height -13, three bytes of text measure 3 * 6 = 18
  // by 13.
  return TSize{(int)text.size() * (h / 2), h};
}

TPoint RecordingCanvas::LogicalToDevice(TPoint p) const {
  // Rounds before adding the offset, halves away from zero: 3 at Scale 0.5 with Offset 10 gives 2
  // + 10 = 12.
  return TPoint{(int)std::lround(p.X * Scale) + Offset.X, (int)std::lround(p.Y * Scale) + Offset.Y};
}

std::vector<const RecordingCanvas::Call*> RecordingCanvas::Of(Op op) const {
  std::vector<const Call*> out;
  // The pointers lead into Calls, so the next recorded call or Clear may leave them dangling.
  for (const Call& c : Calls)
    if (c.op == op) out.push_back(&c);
  return out;
}

const RecordingCanvas::Call* RecordingCanvas::FindText(std::string_view text) const {
  for (const Call& c : Calls)
    if (c.op == Op::Text && c.text == text) return &c;
  return nullptr;
}
