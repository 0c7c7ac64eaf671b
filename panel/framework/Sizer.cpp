/*
 * Turns mouse input on the selection frame into moves and resizes, and paints the frame's grid and
 * handles. A press becomes a resize, a deselection or a move, and ResizeHandle and Moving tell the
 * later mouse calls which drag is running. During a resize just the outline changes, worked out by
 * ComputeOutline from the press and current points; the release turns it into new bounds. A move
 * changes no bounds here: MoveDelta goes out through OnChange and the listener applies it.
 */
#include "panel/framework/Sizer.h"

#include <algorithm>
#include <cstdlib>

#include "core/Schaltung.h"
#include "services/Globals.h"

namespace {

constexpr TColor kUsableHandle = 0x000000;
constexpr TColor kUnusableHandle = 0x808080;

// A handle dragged past the opposite edge gives an outline with exchanged sides; MouseUp needs
// them in order before it takes a size.
TRect Normalised(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

// value div grid x grid, truncating toward zero like the integer division of the rules.
int SnapDown(int v, int grid) { return grid > 0 ? v / grid * grid : v; }

int Round(Extended x) { return (int)RoundHalfEven(x); }

}  // namespace

TSizer::TSizer() {
  SetBevelInner(bvNone);
  SetBevelOuter(bvNone);
  StoreBounds(0, 0, 0, 0);
  SetColor(ProgramSettings().PanelColor);
}

TSizer::~TSizer() = default;

void TSizer::SetSizeable(bool v) {
  if (v == sizeable_) return;
  sizeable_ = v;
  Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Handles

TRect TSizer::HandleRect(int handle, int w, int h) {
  // 1 to 3 run down the left side, 4 and 5 are top and bottom middle, 6 to 8 right middle, top
  // right and bottom right. In a 100 x 60 frame handle 8 starts at (94,54).
  int l = 0, t = 0;
  switch (handle) {
    case 1:
      l = 0;
      t = 0;
      break;
    case 2:
      l = 0;
      t = h / 2 - 3;
      break;
    case 3:
      l = 0;
      t = h - 6;
      break;
    case 4:
      l = w / 2 - 3;
      t = 0;
      break;
    case 5:
      l = w / 2 - 3;
      t = h - 6;
      break;
    case 6:
      l = w - 6;
      t = h / 2 - 3;
      break;
    case 7:
      l = w - 6;
      t = 0;
      break;
    case 8:
      l = w - 6;
      t = h - 6;
      break;
    default: return TRect{};
  }
  return TRect{l, t, l + 6, t + 6};
}

int TSizer::HandleAtPoint(TPoint p, int w, int h) {
  for (int i = 8; i >= 1; --i)
    if (HandleRect(i, w, h).Contains(p)) return i;
  return 0;
}

bool TSizer::HandleNeedMet(int handle, bool widthResizable, bool heightResizable) {
  switch (handle) {
    case 2:
    case 6: return widthResizable;
    case 4:
    case 5: return heightResizable;
    case 1:
    case 3:
    case 7:
    case 8: return widthResizable && heightResizable;
    default: return false;
  }
}

// A hit on a handle the element does not allow gives 0; no overlapped handle beneath it is tried.
// Whether the frame is sizeable at all is left to the callers.
int TSizer::UsableHandleAt(TPoint p) const {
  int h = HandleAtPoint(p, Width(), Height());
  if (h == 0 || !element_) return 0;
  return HandleNeedMet(h, element_->GetBisteHSkalierbar(), element_->GetBisteVSkalierbar()) ? h : 0;
}

TPoint TSizer::SnapToGrid(TPoint p, int grid) {
  return TPoint{SnapDown(p.X, grid), SnapDown(p.Y, grid)};
}

// ---------------------------------------------------------------------------------------------
// The resize outline

TRect TSizer::ComputeOutline(const TOutlineInput& in) {
  const int dx = in.Current.X - in.Press.X;
  const int dy = in.Current.Y - in.Press.Y;
  const int W = in.Width, H = in.Height;
  // The outline starts one pixel outside the element, which lies 6 px inside the frame. The m
  // flags record which edges the handle moves, for the ratio and the snapping below.
  int L = 5, T = 5, R = W - 5, B = H - 5;
  bool mL = false, mT = false, mR = false, mB = false;
  switch (in.Handle) {
    case 1:
      L = dx + 5;
      T = dy + 5;
      mL = mT = true;
      break;
    case 2:
      L = dx + 5;
      mL = true;
      break;
    case 3:
      L = dx + 5;
      B = H - 5 + dy;
      mL = mB = true;
      break;
    case 4:
      T = dy + 5;
      mT = true;
      break;
    case 5:
      B = H - 5 + dy;
      mB = true;
      break;
    case 6:
      R = W - 5 + dx;
      mR = true;
      break;
    case 7:
      T = dy + 5;
      R = W - 5 + dx;
      mT = mR = true;
      break;
    case 8:
      R = W - 5 + dx;
      B = H - 5 + dy;
      mR = mB = true;
      break;
    default: break;
  }
  const bool corner = in.Handle == 1 || in.Handle == 3 || in.Handle == 7 || in.Handle == 8;
  // At a corner the axis dragged further leads and the other follows the ratio; a tie goes to the
  // vertical one.
  const bool verticalLeads =
      corner ? std::abs(dy) >= std::abs(dx) : (in.Handle == 4 || in.Handle == 5);
  const Extended r = in.Ratio;

  // The following side is measured from the edge opposite the one the handle moves; a side handle
  // moves neither edge of the following axis, so that axis keeps its left or top edge.
  auto setWidth = [&](int w) {
    if (mL) L = R - w;
    else R = L + w;
  };
  auto setHeight = [&](int h) {
    if (mT) T = B - h;
    else B = T + h;
  };
  // The ratio is width by height without the frame, so the frame is taken off before scaling and
  // put back afterwards: height 54, frame 4 and ratio 2 give the width (54 - 4) x 2 + 4 = 104.
  auto follow = [&](int f) {
    if (r <= 0 || in.Handle == 0) return;
    if (verticalLeads) setWidth(Round((Extended)(B - T - f) * r) + f);
    else setHeight(Round((Extended)(R - L - f) / r) + f);
  };
  follow(in.Frame);

  // Snapping needs design coordinates, since the grid starts at the design's corner and not at the
  // frame's.
  L += in.Origin.X;
  R += in.Origin.X;
  T += in.Origin.Y;
  B += in.Origin.Y;

  // The extra pixel keeps the outline just outside the element: with grid 8 a left edge at 21 goes
  // to 15, which puts the element at 16. The following axis is then recomputed from the snapped
  // edges, so it may end off the grid.
  if (in.SnapEdges && in.Grid > 0) {
    const int g = in.Grid;
    if (mL) L = SnapDown(L, g) - 1;
    if (mT) T = SnapDown(T, g) - 1;
    if (mR) R = SnapDown(R, g) + 1;
    if (mB) B = SnapDown(B, g) + 1;
    follow(0);
  }
  return TRect{L, T, R, B};
}

TRect TSizer::OutlineFor(TPoint current) const {
  TOutlineInput in;
  in.Handle = ResizeHandle;
  in.Press = PressPoint;
  in.Current = current;
  in.Width = Width();
  in.Height = Height();
  in.Origin = TPoint{Left(), Top()};
  in.Ratio = element_ ? element_->AspectRatio() : 0;
  in.Frame = element_ ? 2 * element_->FrameWidth() : 0;
  in.SnapEdges = SnapEdges;
  in.Grid = ProgramSettings().GridSize;
  return ComputeOutline(in);
}

void TSizer::SetOutline(const TRect& r) {
  Outline = r;
  OutlineShown = true;
  if (Owner) Owner->SizerOutlineChanged(*this);
}

// Outline keeps its value after it is hidden, because MouseUp erases it first and reads it
// afterwards.
void TSizer::EraseOutline() {
  if (!OutlineShown) return;
  OutlineShown = false;
  if (Owner) Owner->SizerOutlineChanged(*this);
}

// ---------------------------------------------------------------------------------------------
// Cursor confinement: the design's client area inset by 7 px. Points outside it are taken at its
// edge, as the held cursor could not leave it.

void TSizer::ConfineCursor() {
  // A design of 14 px or less leaves no area inside the inset; an empty clip_ then means a free
  // cursor.
  const TPanelControl* design = Parent();
  if (!design || design->Width() <= 14 || design->Height() <= 14) {
    clip_ = TRect{};
    return;
  }
  clip_ = TRect{7, 7, design->Width() - 7, design->Height() - 7};
}

TPoint TSizer::Confine(TPoint p) const {
  if (clip_.IsEmpty()) return p;
  TPoint d{p.X + Left(), p.Y + Top()};
  d.X = std::clamp(d.X, clip_.Left, clip_.Right - 1);
  d.Y = std::clamp(d.Y, clip_.Top, clip_.Bottom - 1);
  return TPoint{d.X - Left(), d.Y - Top()};
}

void TSizer::UpdateCursor(int handle) {
  if (!sizeable_ || handle == 0) {
    SetCursor(crDefault);
    return;
  }
  switch (handle) {
    case 1:
    case 8: SetCursor(crSizeNWSE); break;
    case 2:
    case 6: SetCursor(crSizeWE); break;
    case 3:
    case 7: SetCursor(crSizeNESW); break;
    default: SetCursor(crSizeNS); break;
  }
}

// ---------------------------------------------------------------------------------------------
// Mouse

void TSizer::StartMove(TPoint p) {
  // captured_ makes MouseMove confine the points from now on. The repaint takes the handles away,
  // as Paint skips them while Moving is set.
  MoveStart = p;
  Moving = true;
  if (OnSetMoving) OnSetMoving(*this);
  Invalidate();
  captured_ = true;
}

void TSizer::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbRight) return;
  // The press that comes with a double click belongs to the double click.
  if (DblClickGuard || (shift & ssDouble)) {
    DblClickGuard = false;
    return;
  }
  if (Owner) Owner->BeforeEdit();
  TPoint p{x, y};
  if (Owner && element_) {
    // The design may free this frame when it selects another element instead.
    if (Owner->SelectUnderCursor(*element_, TPoint{x + Left(), y + Top()})) return;
  }
  ConfineCursor();
  p = Confine(p);
  int handle = sizeable_ ? UsableHandleAt(p) : 0;
  if (handle != 0) {
    ResizeHandle = handle;
    Invalidate();
    // Snapping comes after the handle test so that it cannot change which handle was hit. With
    // grid 8, a press at 94 and a current point at 107 count as 88 and 104, a drag of 16.
    if (!(shift & ssCtrl)) p = SnapToGrid(p, ProgramSettings().GridSize);
    PressPoint = p;
    SnapEdges = (shift & ssShift) != 0;
    SetOutline(OutlineFor(p));
    captured_ = true;
    return;
  }
  MoveStart = p;
  if (shift & ssShift) {
    // Cleared before the call, which frees this object.
    clip_ = TRect{};
    // A Shift+click on a selected element removes it from the selection; this frame is freed.
    if (Owner && element_) Owner->DeselectElement(*element_);
    return;
  }
  StartMove(p);
}

void TSizer::MouseMove(TShiftState shift, int x, int y) {
  TPoint p = captured_ ? Confine(TPoint{x, y}) : TPoint{x, y};
  int raw = HandleAtPoint(p, Width(), Height());
  int usable = UsableHandleAt(p);
  OverHandle = raw != 0;
  if (Owner) Owner->SizerMouseMove(TPoint{p.X + Left(), p.Y + Top()});

  if (ResizeHandle != 0) {
    if (!(shift & ssCtrl)) p = SnapToGrid(p, ProgramSettings().GridSize);
    SnapEdges = (shift & ssShift) != 0;
    TRect r = OutlineFor(p);
    if (!OutlineShown || !(r == Outline)) {
      EraseOutline();
      SetOutline(r);
    }
    return;
  }
  if (!Moving) UpdateCursor(usable);
  // A drag can also begin without a press handled here, when the left button is already down as
  // the pointer crosses the frame. The movement then counts from this point.
  if (!Moving && (shift & ssLeft) && !(sizeable_ && usable != 0)) {
    ConfineCursor();
    p = Confine(p);
    StartMove(p);
  }
  if (!Moving) return;
  TPoint d{p.X - MoveStart.X, p.Y - MoveStart.Y};
  const bool ctrl = (shift & ssCtrl) != 0, sh = (shift & ssShift) != 0;
  if (!ctrl) {
    // The distance is snapped, not the position, so an element off the grid keeps its offset.
    // Shift removes that offset: with grid 8, frame at 13 and element at 19, a step of 16 becomes
    // 13, which lands at 32.
    d = SnapToGrid(d, ProgramSettings().GridSize);
    if (sh && ProgramSettings().GridSize > 0) {
      d.X -= (Left() + kSizerMargin) % ProgramSettings().GridSize;
      d.Y -= (Top() + kSizerMargin) % ProgramSettings().GridSize;
    }
  }
  MoveDelta = d;
  if (OnChange) OnChange(*this);
  if (ctrl || sh) Invalidate();
}

void TSizer::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbRight) return;
  clip_ = TRect{};
  if (sizeable_) EraseOutline();
  Moving = false;
  if (OnResetMoving) OnResetMoving(*this);
  SetCursor(crDefault);
  captured_ = false;
  Invalidate();
  if (OnChange) OnChange(*this);
  if (ResizeHandle == 0) return;

  ResizeHandle = 0;
  TRect o = Normalised(Outline);
  int px = o.Left - Left(), py = o.Top - Top();
  // An untouched outline must give back the same place and size: for an element of 100 in a frame
  // of 112 the outline is 102 wide, the frame is set to 110, the element to 100, and the check
  // below brings the frame to 112 again.
  SetBounds(Left() + px - 5, Top() + py - 5, o.Width() + 8, o.Height() + 8);
  if (element_) {
    // The element keeps its place in the frame; its own size rules may change the size.
    element_->SetBounds(kSizerMargin, kSizerMargin, Width() - 10, Height() - 10);
    int ew = element_->Width() + 2 * kSizerMargin, eh = element_->Height() + 2 * kSizerMargin;
    if (Width() != ew || Height() != eh) SetBounds(Left(), Top(), ew, eh);
  }
  if (MachTransparent) MachTransparent(*this);
  if (Owner) Owner->MarkModified();
}

void TSizer::DblClick() {
  DblClickGuard = true;
  if (!element_) return;
  element_->EditProperties();
  element_->ApplyAspectRatio();
  SetBounds(Left(), Top(), element_->Width() + 2 * kSizerMargin,
            element_->Height() + 2 * kSizerMargin);
}

// ---------------------------------------------------------------------------------------------
// Paint

void TSizer::Paint(TCanvas& canvas) {
  TPanelControl::Paint(canvas);
  const int g = ProgramSettings().GridSize;
  if (ProgramSettings().GridVisible && g >= 2 && !ProgramSettings().StandaloneMode &&
      !RunState().SimRunning) {
    canvas.Pen = TPen{ProgramSettings().GridColor, 0};
    for (int k = 0; k <= Width() / g + 1; ++k) {
      // Lines fall where the design's own grid runs: with grid 8 and the frame at 13 they are at
      // -5, 3 and 11, which is 8, 16 and 24 in the design.
      int x = k * g - Left() % g;
      canvas.Line(x, 0, x, Height());
    }
    for (int k = 0; k <= Height() / g + 1; ++k) {
      int y = k * g - Top() % g;
      canvas.Line(0, y, Width(), y);
    }
  }
  if (Moving) return;
  const bool wr = element_ && element_->GetBisteHSkalierbar();
  const bool hr = element_ && element_->GetBisteVSkalierbar();
  for (int i = 1; i <= 8; ++i) {
    bool usable = sizeable_ && HandleNeedMet(i, wr, hr);
    TColor c = usable ? kUsableHandle : kUnusableHandle;
    canvas.Pen = TPen{c, 1};
    canvas.Brush = TBrush{c, TBrushStyle::bsSolid};
    canvas.FillRect(HandleRect(i, Width(), Height()));
  }
}
