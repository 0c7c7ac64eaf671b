#pragma once
// Synchronous up/down counters of 4, 8 and 16 bits, decade counters and their loadable versions.
// All count on the falling edge of "|CK", reset asynchronously on "/RST", count while "/ENT" and
// "/ENP" read high, and drive "/RCO" with the carry of the previous step.
//
// Inputs: 0 "|CK", 1 "/RST", 2 "U/D", 3 "/ENT", 4 "/ENP"; loadable: 5 "/LD", then "D0".. .
// Outputs: 0 "/RCO", then "Q(n-1)" down to "Q0" (output k carries bit n-k).
#include <cstdint>
#include <string>

#include "blocks/logic/FixedPinBlock.h"
#include "core/GrundBT.h"

// The row of a counter: width, maximum, load path, whether the count is retained and the vertical
// title.
struct TCounterClass : TBlockClass {
  int Bits = 4;
  int32_t Maximum = 15;
  bool Loadable = false;
  bool Retained = true;
  TText3 Title;
};

// The behaviour the eight counters share; each class is one row.
class TCounterBlock : public TFixedPinBlock {
public:
  int32_t CounterValue = 0;  // retained as "Z"
  uint8_t RcoState = 0;      // carry of the previous step, driven to "/RCO" one step later
  uint8_t PrevClock = 0;

  explicit TCounterBlock(const TCounterClass& row);

  const TCounterClass& Counter() const { return static_cast<const TCounterClass&>(Class()); }
  int Bits() const { return bits_; }
  int32_t Maximum() const { return maximum_; }
  bool Loadable() const { return loadable_; }

  void Paint(TCanvas& canvas) override;
  // The count "Z" of the classes that keep it across runs (all but the loadable 4-bit one).
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  bool CompileEntry(TEvalEntry& entry) override { return CompileKernel(entry, *this); }
  void SimStart() override;

protected:
  // Drives "Q0".."Q(n-1)" with the low n bits of v, bit 0 first.
  void DriveCount(int64_t v);

private:
  // The row's values the step reads, kept beside the state.
  int bits_;
  int32_t maximum_;
  bool loadable_;
};

#define QD_COUNTER_CLASS(T)         \
  class T : public TCounterBlock {  \
  public:                           \
    static const TCounterClass Row; \
    T() : TCounterBlock(Row) {}     \
  }

QD_COUNTER_CLASS(TBTCNT4);
QD_COUNTER_CLASS(TBTCNT8);
QD_COUNTER_CLASS(TBTCNT16);
QD_COUNTER_CLASS(TBTCNT4D);
// The loadable 4-bit counter keeps no state: it starts every run at 0.
QD_COUNTER_CLASS(TBTCNTL);
QD_COUNTER_CLASS(TBTCNTL8);
QD_COUNTER_CLASS(TBTCNTL16);
QD_COUNTER_CLASS(TBTCNTLD);

#undef QD_COUNTER_CLASS
