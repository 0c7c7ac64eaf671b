#pragma once
// An orthogonal wire segment, or a pin stub (a zero-length segment at a pin tip, owned by the
// board, never saved and never drawn).
#include "core/Bauteil.h"

class TIOBauteil;
class TBauteilPin;

class TSegment : public TBauteil {
public:
  TSegment();
  TSegment(int ax1, int ay1, int ax2, int ay2);
  std::string_view ClassName() const override { return "TSegment"; }

  // The flags first: they fill the room behind the base's own flags.
  uint8_t DotAtEnd = 0;             // junction dot at (x2, y2)
  uint8_t DotAtStart = 0;           // junction dot at (x1, y1)
  uint8_t IsInput = 0;              // pin stub of an input (1) or an output (0)
  uint8_t LastHigh = 0;             // live level last shown
  int x1 = 0, y1 = 0, x2 = 10, y2 = 10;
  int NetNumber = 0;                // assigned at simulation start, 0 = not numbered
  int PinIndex = 0;
  // Position in the board's SegmentList while the simulation is prepared.
  int SimIndex = -1;
  TIOBauteil* OwnerBlock = nullptr; // pin stub: the block whose pin it marks; nil for a wire
  TBauteilPin* DriverPin = nullptr; // output driving the net, cached at simulation start
  static constexpr int DotRadius = 6;

  bool IsPinStub() const { return OwnerBlock != nullptr; }
  // The pin this stub marks, nil for a wire or a stale index.
  TBauteilPin* Pin() const;

  void Paint(TCanvas& canvas) override;
  bool HitTest(TPoint p, TCanvas& canvas) override;
  std::optional<TPoint> HitPinTip(TPoint p) override;
  bool HitPinArea(TPoint p, TCanvas& canvas) override;
  void MoveBy(int dx, int dy) override;
  TRect GetBounds() override;
  void RecordFields(TRecordFields& f) override;

  // Orders the end points: x1 < x2 for horizontal, y1 < y2 for vertical segments.
  void Normalize();
  bool IsVertical() const { return x1 == x2; }
  // p lies strictly between the end points on the segment's line.
  bool ContainsInner(TPoint p) const;
  TPoint StartPoint() const { return TPoint{x1, y1}; }
  TPoint EndPoint() const { return TPoint{x2, y2}; }
};
