#pragma once
// Blocks that show their input as a bar: the light bar and the LED bar. Both set their element
// only when the input changed, and at start and stop empty the bar at once (without the decay
// animation and, for the LED bar, without a peak marker left behind).
#include "blocks/panel/BT_Front.h"

class TLeuchtbalken;
class TLEDBAR;

class TBTLeuchtbalken : public TBTFront {
public:
  static const TBlockClass Row;
  TBTLeuchtbalken() : TBTFront(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  TLeuchtbalken* Bar() const;

private:
  Extended last_ = -1.0E8L;
};

class TBTLedBar : public TBTFront {
public:
  static const TBlockClass Row;
  TBTLedBar() : TBTFront(Row) {}
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  TLEDBAR* Bar() const;

private:
  Extended last_ = -1.0E8L;
};
