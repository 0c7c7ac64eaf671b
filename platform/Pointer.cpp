/*
 * Forwards pointer calls to one shared seam; with an empty function, the position is 0,0 and the
 * others do nothing.
 */
#include "platform/Pointer.h"

TPointerSeam& PointerSeam() {
  static TPointerSeam seam;
  return seam;
}

TScreenPoint PointerPosition() {
  auto& s = PointerSeam();
  return s.Position ? s.Position() : TScreenPoint{};
}

void MovePointer(TScreenPoint p) {
  auto& s = PointerSeam();
  if (s.MoveTo) s.MoveTo(p);
}

void ShowPointer(bool visible) {
  auto& s = PointerSeam();
  if (s.SetVisible) s.SetVisible(visible);
}
