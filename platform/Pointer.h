#pragma once
// The screen pointer, for elements that put it back where a drag began. The widget side installs
// the real functions; where the window system cannot move the pointer (Wayland) or none is
// installed, moving does nothing and the drag works without it.
#include <functional>

struct TScreenPoint {
  int X = 0, Y = 0;
};

struct TPointerSeam {
  std::function<TScreenPoint()> Position;
  std::function<void(TScreenPoint)> MoveTo;
  // Hides (false) or shows (true) the pointer, for drags that move it invisibly.
  std::function<void(bool)> SetVisible;
};

// The installed seam; empty functions mean "cannot".
TPointerSeam& PointerSeam();
TScreenPoint PointerPosition();
void MovePointer(TScreenPoint p);
void ShowPointer(bool visible);
