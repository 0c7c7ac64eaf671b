/*
 * Draws the editor's temporary figures in XOR, so erasing one means repeating the same drawing.
 * The selection frame goes through Start, Track and Finish, while the line and crosshair pair Show
 * with Hide. Each drawing routine returns the pen to copy mode for whatever is painted next.
 */
#include "core/Selector.h"

#include <algorithm>

namespace {
TRect Normalised(TPoint a, TPoint b) {
  return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}
}  // namespace

void TSelector::Start(TPoint p) {
  Anchor = p;
  Current = TRect{p.X, p.Y, p.X, p.Y};
  Active = true;
  // Start clears both modifiers, so set them after it and before Track.
  Square = false;
  Centred = false;
}

void TSelector::Track(TPoint p) {
  if (!Active) return;
  int dx = p.X - Anchor.X, dy = p.Y - Anchor.Y;
  if (Square) {
    // The comparison is signed: (30, 10) becomes (30, 30), but (-30, -50) becomes (-30, -30).
    if (dx > dy) dy = dx;
    else dx = dy;
  }
  TPoint far{Anchor.X + dx, Anchor.Y + dy};
  // Centred mirrors the far corner through the anchor: anchor 100 and far 130 put near at 70.
  TPoint near = Centred ? TPoint{2 * Anchor.X - far.X, 2 * Anchor.Y - far.Y} : Anchor;
  Current = Normalised(near, far);
  if (LastDrawn) DrawFrame(*LastDrawn);
  DrawFrame(Current);
  LastDrawn = Current;
}

void TSelector::Finish() {
  if (LastDrawn) DrawFrame(*LastDrawn);
  LastDrawn.reset();
  Active = false;
}

void TSelector::DrawFrame(const TRect& r) {
  if (!Canvas) return;
  TCanvas& c = *Canvas;
  c.Brush.Style = TBrushStyle::bsClear;
  c.Pen.Mode = TPenMode::pmXor;
  c.Pen.Style = TPenStyle::psDot;
  c.Pen.Width = 1;
  c.Pen.Color = UsePalette ? BoardPalette[1] : clWhite;
  c.Rectangle(TRect{r.Left - 1, r.Top - 1, r.Right + 2, r.Bottom + 2});
  c.Pen.Mode = TPenMode::pmCopy;
}

void TTempline::Draw() {
  if (!Canvas) return;
  TCanvas& c = *Canvas;
  c.Pen.Mode = TPenMode::pmXor;
  c.Pen.Style = TPenStyle::psSolid;
  c.Pen.Width = PenWidth;
  c.Pen.Color = UsePalette ? BoardPalette[2] : clWhite;
  c.MoveTo(StartPoint.X, StartPoint.Y);
  c.LineTo(EndPoint.X, EndPoint.Y);
  c.Pen.Mode = TPenMode::pmCopy;
}

void TTempline::Show() {
  if (Drawn) return;
  Draw();
  Drawn = true;
}

// The line is erased from the current fields, so hide it before changing its end points, width or
// colour.
void TTempline::Hide() {
  if (!Drawn) return;
  Draw();
  Drawn = false;
}

void TFadenKreuz::Draw(TPoint p) {
  if (!Canvas) return;
  TCanvas& c = *Canvas;
  TRect clip = c.ClipRect();
  c.Pen.Mode = TPenMode::pmXor;
  c.Pen.Style = TPenStyle::psSolid;
  c.Pen.Width = 1;
  c.Pen.Color = BoardPalette[1];
  c.MoveTo(clip.Left, p.Y);
  c.LineTo(clip.Right, p.Y);
  c.MoveTo(p.X, clip.Top);
  c.LineTo(p.X, clip.Bottom);
  c.Pen.Mode = TPenMode::pmCopy;
}

void TFadenKreuz::Show() {
  if (Shown) return;
  Draw(Position);
  DrawnAt = Position;
  Shown = true;
}

void TFadenKreuz::Hide() {
  if (!Shown) return;
  // Erases at DrawnAt, so Position may change while the cross is visible.
  Draw(DrawnAt);
  Shown = false;
}

void TFadenKreuz::MoveTo(TPoint p) {
  Hide();
  Position = p;
  Show();
}
