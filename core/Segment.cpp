/*
 * Geometry, painting and hit tests for lines on a board, where one class serves both wires and the
 * zero-length stubs that mark pins. Methods branch on the flag set by the StubTag constructor:
 * wires are painted, while only stubs answer the pin hit tests. A stub keeps its block and an
 * index, and Pin() looks the pin up afresh on each call. ContainsInner relies on the end order
 * that Normalize establishes.
 */
#include "core/Segment.h"

#include "services/RecordFields.h"

#include <cstdlib>
#include <utility>

#include "core/Iobt.h"
#include "core/ItemPool.h"
#include "core/MacroBlock.h"

// The pool hands out 8-byte aligned cells.
static_assert(alignof(TPinStub) <= 8 && sizeof(TPinStub) <= itempool::kMaxSize);

TSegment::TSegment() { itemKind_ = TItemKind::Segment; }

TSegment::TSegment(int ax1, int ay1, int ax2, int ay2) : x1(ax1), y1(ay1), x2(ax2), y2(ay2) {
  itemKind_ = TItemKind::Segment;
}

// AsPinStub casts on the strength of pinStub_, so only TPinStub may be built through this
// constructor.
TSegment::TSegment(StubTag, TPoint tip) : pinStub_(1), x1(tip.X), y1(tip.Y), x2(tip.X), y2(tip.Y) {
  itemKind_ = TItemKind::Segment;
}

TPinStub::TPinStub(TPoint tip, TIOBauteil& owner, bool isInput, int pinIndex)
    : TSegment(StubTag{}, tip), Owner(&owner), Index(pinIndex) {
  IsInput = isInput ? 1 : 0;
}

// TPinStub inherits this pair, so the size passed here may be larger than a TSegment.
void* TSegment::operator new(std::size_t size) { return itempool::Allocate(size); }
void TSegment::operator delete(void* p, std::size_t size) noexcept { itempool::Free(p, size); }

TBauteilPin* TSegment::Pin() const {
  const TPinStub* stub = AsPinStub();
  if (!stub || stub->Index < 0) return nullptr;
  TPinList& pins = IsInput ? stub->Owner->Inputs : stub->Owner->Outputs;
  // An index past the end gives nullptr; a valid one gives a pointer into the block's own list,
  // not a copy.
  return (size_t)stub->Index < pins.size() ? &pins[(size_t)stub->Index] : nullptr;
}

void TSegment::Paint(TCanvas& canvas) {
  if (IsPinStub()) return;
  TColor color = (Selected || (ShowPinStates && LastHigh)) ? clRed : clBlack;
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 3;
  canvas.Pen.Color = color;
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
  canvas.Pen.Width = 1;
  canvas.Brush.Style = TBrushStyle::bsSolid;
  canvas.Brush.Color = color;
  if (DotAtStart) canvas.Ellipse(TRect{x1 - 6, y1 - 6, x1 + 7, y1 + 7});
  if (DotAtEnd) canvas.Ellipse(TRect{x2 - 6, y2 - 6, x2 + 7, y2 + 7});
}

// The margin of 8 leaves room for the dots, which reach 6 from an end: (10, 20) to (50, 20) gives
// 2, 12, 58, 28.
TRect TSegment::GetBounds() { return TRect{x1 - 8, y1 - 8, x2 + 8, y2 + 8}; }

// Here p is in device coordinates, whereas the pin tests compare p directly with board
// coordinates.
bool TSegment::HitTest(TPoint p, TCanvas& canvas) {
  return canvas.LogicalToDevice(GetBounds()).Contains(p);
}

std::optional<TPoint> TSegment::HitPinTip(TPoint p) {
  if (!IsPinStub()) return std::nullopt;
  TPoint tip = IsInput ? StartPoint() : EndPoint();
  if (std::abs(p.X - tip.X) <= 10 && std::abs(p.Y - tip.Y) <= 10) return tip;
  return std::nullopt;
}

bool TSegment::HitPinArea(TPoint p, TCanvas&) {
  // Only pins of standard blocks can be inverted by a click where they meet the body.
  TIOBauteil* owner = OwnerBlock();
  if (!owner || dynamic_cast<MacroBlock*>(owner)) return false;
  // Inputs sit on the left and outputs on the right; mirroring the block swaps the sides.
  bool left = IsInput ? !owner->Mirrored : owner->Mirrored != 0;
  TPoint c = left ? TPoint{owner->BodyRect.Left, y1} : TPoint{owner->BodyRect.Right, y2};
  return std::abs(p.X - c.X) <= 10 && std::abs(p.Y - c.Y) <= 10;
}

std::optional<TPoint> TSegment::HitPinReach(TPoint p, TCanvas& canvas) {
  std::optional<TPoint> tip = HitPinTip(p);
  if (!tip) {
    TIOBauteil* owner = OwnerBlock();
    TBauteilPin* pin = Pin();
    if (!owner || !pin) return std::nullopt;
    bool left = IsInput ? !owner->Mirrored : owner->Mirrored != 0;
    TPoint t = IsInput ? StartPoint() : EndPoint();
    int edge = left ? owner->BodyRect.Left : owner->BodyRect.Right;
    // The name is drawn as the block draws it: 26 high above the line, 6 off the body.
    TFont old = canvas.Font;
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 26;
    canvas.Font.Style = 2;  // italic
    int w = canvas.TextWidth(pin->Name);
    canvas.Font = old;
    int nameEnd = left ? edge - 6 - w : edge + 6 + w;
    // The range covers both line and name, whichever reaches further. On the left with edge 100,
    // tip 80 and a name 40 wide, nameEnd is 54, so x from 54 to 100 hits.
    int from = left ? std::min(t.X, nameEnd) : edge;
    int to = left ? edge : std::max(t.X, nameEnd);
    if (p.X >= from && p.X <= to && p.Y >= t.Y - 30 && p.Y <= t.Y + 10) tip = t;
  }
  return tip;
}

void TSegment::MoveBy(int dx, int dy) {
  x1 += dx;
  x2 += dx;
  y1 += dy;
  y2 += dy;
}

void TSegment::RecordFields(TRecordFields& f) {
  constexpr TRange kCoordinate = TRange::Check(-(1 << 24), 1 << 24);
  TBauteil::RecordFields(f);
  f.Integer("x1", x1, kCoordinate);
  f.Integer("y1", y1, kCoordinate);
  f.Integer("x2", x2, kCoordinate);
  f.Integer("y2", y2, kCoordinate);
  f.Boolean("DotAtStart", DotAtStart);
  f.Boolean("DotAtEnd", DotAtEnd);
}

void TSegment::Normalize() {
  bool horizontal = y1 == y2;
  bool vertical = x1 == x2;
  // Both coordinates swap together, so (50, 20)-(10, 20) becomes (10, 20)-(50, 20); a slanted
  // segment stays as it is.
  if ((horizontal && x2 < x1) || (vertical && y2 < y1)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
}

bool TSegment::ContainsInner(TPoint p) const {
  // The strict comparisons exclude both ends, so a zero-length segment contains nothing. With y1 =
  // 0 and y2 = 10, 5 is inside but 0 and 10 are not.
  if (IsVertical()) return p.X == x1 && y1 < p.Y && p.Y < y2;
  // A slanted segment (the editor draws none; files from elsewhere may hold them) has no inner
  // points: nothing joins its middle, as the net builder joins end points only.
  if (y1 != y2) return false;
  return p.Y == y1 && x1 < p.X && p.X < x2;
}
