#pragma once
// The editor's transient figures, drawn in XOR so that drawing them again removes them: the
// rubber-band rectangle (TSelector), the line of a wire being drawn (TTempline) and the
// crosshair of wire mode (TFadenKreuz). They are not board items. Coordinates are those of the
// canvas they draw on.
#include <optional>

#include "core/Canvas.h"

class TSelector {
public:
  TPoint Anchor;
  TRect Current;                   // normalised: Left <= Right, Top <= Bottom
  std::optional<TRect> LastDrawn;  // nothing drawn when empty
  bool Active = false;
  bool Square = false;   // Shift held: the larger difference replaces the other
  bool Centred = false;  // Ctrl held: the anchor is the centre
  TCanvas* Canvas = nullptr;
  bool UsePalette = false;  // frame in palette entry 1 instead of white

  void Start(TPoint p);
  void Track(TPoint p);
  void Finish();
  void DrawFrame(const TRect& r);
};

class TTempline {
public:
  TPoint StartPoint, EndPoint;
  int PenWidth = 2;
  bool Drawn = false;
  TCanvas* Canvas = nullptr;
  bool UsePalette = false;  // palette entry 2 instead of white

  // Each draws the XOR line at most once: Show when hidden, Hide when shown.
  void Show();
  void Hide();

private:
  void Draw();
};

class TFadenKreuz {
public:
  TPoint Position;  // where Show draws
  TPoint DrawnAt;   // where it was drawn
  bool Shown = false;
  TCanvas* Canvas = nullptr;

  void Show();
  void Hide();
  void MoveTo(TPoint p);

private:
  void Draw(TPoint p);
};
