#pragma once
// An orthogonal wire segment, or a pin stub (a zero-length segment at a pin tip, owned by the
// board, never saved and never drawn).
#include <cstddef>

#include "core/Bauteil.h"

class TIOBauteil;
class TBauteilPin;
class TPinStub;

class TSegment : public TBauteil {
public:
  TSegment();
  TSegment(int ax1, int ay1, int ax2, int ay2);
  std::string_view ClassName() const override { return "TSegment"; }

  // A board holds hundreds of thousands of segments: they live in the item pool.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  // The flags first: they fill the room behind the base's own flags.
  uint8_t DotAtEnd = 0;    // junction dot at (x2, y2)
  uint8_t DotAtStart = 0;  // junction dot at (x1, y1)
  uint8_t IsInput = 0;     // pin stub of an input (1) or an output (0)
  uint8_t LastHigh = 0;    // live level last shown

private:
  uint8_t pinStub_ = 0;  // the object is a TPinStub

public:
  int x1 = 0, y1 = 0, x2 = 10, y2 = 10;
  int NetNumber = 0;                 // assigned at simulation start, 0 = not numbered
  TBauteilPin* DriverPin = nullptr;  // output driving the net, cached at simulation start
  static constexpr int DotRadius = 6;

  // A wire has no owner and no pin: what only a pin stub needs lives in TPinStub.
  bool IsPinStub() const { return pinStub_ != 0; }
  TPinStub* AsPinStub();
  const TPinStub* AsPinStub() const;
  // Pin stub: the block whose pin it marks; nil for a wire.
  TIOBauteil* OwnerBlock() const;
  // Pin stub: the index of its pin in its block's input or output list; 0 for a wire.
  int PinIndex() const;
  // The pin this stub marks, nil for a wire or a stale index.
  TBauteilPin* Pin() const;

  void Paint(TCanvas& canvas) override;
  bool HitTest(TPoint p, TCanvas& canvas) override;
  std::optional<TPoint> HitPinTip(TPoint p) override;
  bool HitPinArea(TPoint p, TCanvas& canvas) override;
  // Pin stub: the pin tip when P lies anywhere on the drawn pin (the tip, the line up to the
  // body, or the pin's name above it), so a click on the name reaches the pin.
  std::optional<TPoint> HitPinReach(TPoint p, TCanvas& canvas);
  void MoveBy(int dx, int dy) override;
  TRect GetBounds() override;
  void RecordFields(TRecordFields& f) override;

  // Orders the end points: x1 < x2 for horizontal, y1 < y2 for vertical segments.
  void Normalize();
  bool IsVertical() const { return x1 == x2; }
  // Neither horizontal nor vertical (only files from elsewhere hold such segments).
  bool IsSlanted() const { return x1 != x2 && y1 != y2; }
  // p lies strictly between the end points on the segment's line.
  bool ContainsInner(TPoint p) const;
  TPoint StartPoint() const { return TPoint{x1, y1}; }
  TPoint EndPoint() const { return TPoint{x2, y2}; }

protected:
  struct StubTag {};
  TSegment(StubTag, TPoint tip);
};

// A pin stub: a TSegment (same class name, same item kind) that also knows its pin. Made only
// by the board for the pins of its blocks (TPlatine::CreatePinStubs), never read from a stream.
class TPinStub final : public TSegment {
public:
  TPinStub(TPoint tip, TIOBauteil& owner, bool isInput, int pinIndex);

  TIOBauteil* const Owner;
  int Index = 0;
  // Position in the board's SegmentList while the simulation is prepared (the net flood enters
  // macro pins and connectors by their stubs).
  int SimIndex = -1;
};

inline TPinStub* TSegment::AsPinStub() { return pinStub_ ? static_cast<TPinStub*>(this) : nullptr; }
inline const TPinStub* TSegment::AsPinStub() const {
  return pinStub_ ? static_cast<const TPinStub*>(this) : nullptr;
}
inline TIOBauteil* TSegment::OwnerBlock() const {
  return pinStub_ ? static_cast<const TPinStub*>(this)->Owner : nullptr;
}
inline int TSegment::PinIndex() const {
  return pinStub_ ? static_cast<const TPinStub*>(this)->Index : 0;
}
