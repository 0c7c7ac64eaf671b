#pragma once
// The selection frame of the design surface, without any widget.
//
// While an element is selected, a `TSizer` 6 px larger than the element on every side is its
// parent. The frame draws eight 6 x 6 handles, moves the selection with the mouse (on the grid
// unless Ctrl is held), resizes a single selected element by its handles (keeping the element's
// aspect ratio, snapping edges to the grid with Shift) and reports to its design through its
// events and the `TSizerOwner` calls that stand in for the design's window messages.
//
// Coordinates given to the mouse handlers are sizer client coordinates, as the view delivers
// them. The resize outline is kept in the design's client coordinates; the design's view draws it.
#include <functional>

#include "panel/framework/FP_Element.h"
#include "services/Globals.h"

// The frame reaches beyond its element by this much on every side.
inline constexpr int kSizerMargin = 6;

class TSizer;

// What a selection frame asks of the design it sits on.
class TSizerOwner {
public:
  virtual ~TSizerOwner() = default;
  // A press at `p` (design client coordinates) on the frame of `element`: when an element that is
  // not selected lies under `p`, deselect `element`, select that one and return true (the press
  // then ends; the sizer may be freed by then).
  virtual bool SelectUnderCursor(TFP_Element& element, TPoint p) = 0;
  // Deselect `element` (frees its sizer).
  virtual void DeselectElement(TFP_Element& element) = 0;
  // The mouse moved over a frame to `p` (design client coordinates): hover hints.
  virtual void SizerMouseMove(TPoint p) = 0;
  // The resize outline of a frame was drawn, moved or erased.
  virtual void SizerOutlineChanged(TSizer& sizer) = 0;
  // Call before an editing change (undo snapshot).
  virtual void BeforeEdit() = 0;
  // The project has unsaved changes.
  virtual void MarkModified() = 0;
};

class TSizer : public TPanelControl {
public:
  using TSizerEvent = std::function<void(TSizer&)>;

  // No bevels, bounds 0, colour `PanelColor`, sizeable.
  TSizer();
  ~TSizer() override;
  std::string_view ClassName() const override { return "TSizer"; }

  // ---- fields, in declared order ----
  TPoint MoveStart;           // where a move started (sizer client coordinates)
  TSizerEvent OnChange;       // after every step of a move and after a resize
  TSizerEvent OnSetMoving;    // a move starts
  TSizerEvent OnResetMoving;  // a move or resize ends
  TRect Outline;              // resize outline last drawn (design client coordinates)
  bool OutlineShown = false;
  TPoint PressPoint;  // press on a handle (grid-snapped unless Ctrl)
  bool DblClickGuard = false;
  TSizerEvent MachTransparent;  // after a resize
  bool SnapEdges = false;       // Shift held during a resize drag
  bool Moving = false;          // takes part in a move
  bool OverHandle = false;
  int ResizeHandle = 0;  // 1..8 while resizing, 0 = none
  TPoint MoveDelta;      // step of the current move (dx, dy)

  TSizerOwner* Owner = nullptr;

  bool Sizeable() const { return sizeable_; }
  // Repaints when the value changes.
  void SetSizeable(bool v);
  TFP_Element* Element() const { return element_; }
  void SetElement(TFP_Element* e) { element_ = e; }

  // ---- handles ----
  // Area of handle 1..8 of a frame of w x h (left/top inclusive, right/bottom exclusive).
  static TRect HandleRect(int handle, int w, int h);
  // The highest-numbered handle whose area holds `p`, 0 when none.
  static int HandleAtPoint(TPoint p, int w, int h);
  // Whether the element allows what the handle changes.
  static bool HandleNeedMet(int handle, bool widthResizable, bool heightResizable);
  // The handle under `p` that this frame can use (needs met), 0 when none.
  int UsableHandleAt(TPoint p) const;

  // Coordinates snapped down to the grid: each := value div grid x grid (truncating to zero).
  static TPoint SnapToGrid(TPoint p, int grid);

  // ---- the resize outline ----
  struct TOutlineInput {
    int Handle = 0;
    TPoint Press, Current;      // sizer client coordinates
    int Width = 0, Height = 0;  // of the sizer
    TPoint Origin;              // sizer's top-left in design client coordinates
    Extended Ratio = 0;         // element's aspect ratio, 0 = free
    int Frame = 0;              // 2 x the element's frame width
    bool SnapEdges = false;
    int Grid = 1;
  };
  // The outline (design client coordinates, not normalised) for a drag of `Handle` from `Press`
  // to `Current`.
  static TRect ComputeOutline(const TOutlineInput& in);

  // ---- mouse, in sizer client coordinates ----
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;

  // The area the cursor is held in while the frame works (design client coordinates); empty when
  // the cursor is free.
  const TRect& CursorClip() const { return clip_; }
  bool Resizing() const { return ResizeHandle != 0; }

  // Panel paint, the grid continued from the design, and the handles unless moving.
  void Paint(TCanvas& canvas) override;

private:
  TPoint Confine(TPoint p) const;
  void ConfineCursor();
  void StartMove(TPoint p);
  TRect OutlineFor(TPoint current) const;
  void SetOutline(const TRect& r);
  void EraseOutline();
  void UpdateCursor(int handle);

  bool sizeable_ = true;
  TFP_Element* element_ = nullptr;
  TRect clip_;
  bool captured_ = false;
};
