#pragma once
// One-bit storage blocks: master-slave D, JK and RS flip-flops, the transparent D latch, the
// clocked RS latch and the plain RS latch. Outputs: 0 "/Q", 1 "Q" (drawn above "/Q").
#include <cstdint>
#include <string>

#include "blocks/logic/FixedPinBlock.h"
#include "core/GrundBT.h"

// The part every flip-flop shares: the two outputs and driving them from one level.
class TFlipFlopBlock : public TFixedPinBlock {
public:
  uint8_t QState = 0;  // stored output level

protected:
  using TFixedPinBlock::TFixedPinBlock;
  bool LevelOutputs() const override { return true; }
  // "Q" := q, then "/Q" := not q.
  void DriveQ(bool q) {
    DigitalOutput(1, q);
    DigitalOutput(0, !q);
  }
};

// Edge-triggered (master-slave) D flip-flop: inputs "/S", "1D", "|C1", "/R".
class TBTDFFF : public TFlipFlopBlock {
public:
  uint8_t MasterState = 0;
  uint8_t PrevClock = 0;

  static const TBlockClass Row;
  TBTDFFF() : TFlipFlopBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  bool CompileEntry(TEvalEntry& entry) override;
  bool DescribeFlipFlop(TFlipFlopCode& code) override;
  void SimStart() override;

private:
  // Calculate on pins given as Get(i) and Set(i, level).
  template <class Pins>
  void Step(Pins& pins);
  TLevelPins<4, 2> levels_{};
  bool levelsResolved_ = false;  // valid while an entry of the board uses them
};

// Transparent D latch: inputs "1D", "C1".
class TBTDFFZ : public TFlipFlopBlock {
public:
  static const TBlockClass Row;
  TBTDFFZ() : TFlipFlopBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  bool CompileEntry(TEvalEntry& entry) override { return CompileKernel(entry, *this); }
  void SimStart() override;
};

// Master-slave JK flip-flop: inputs "/S", "1J", "|C1", "1K", "/R".
class TBTJKFF : public TFlipFlopBlock {
public:
  uint8_t JMaster = 0, KMaster = 0;
  uint8_t PrevClock = 0;

  static const TBlockClass Row;
  TBTJKFF() : TFlipFlopBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  bool CompileEntry(TEvalEntry& entry) override { return CompileKernel(entry, *this); }
  void SimStart() override;
};

// Master-slave RS flip-flop: inputs "/S", "1S", "|C1", "1R", "/R".
class TBTRSFFF : public TFlipFlopBlock {
public:
  uint8_t MasterState = 0;
  uint8_t PrevClock = 0;

  static const TBlockClass Row;
  TBTRSFFF() : TFlipFlopBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  bool CompileEntry(TEvalEntry& entry) override { return CompileKernel(entry, *this); }
  void SimStart() override;
};

// Clocked RS latch: inputs "1S", "C1", "1R".
class TBTRSFFZ : public TFlipFlopBlock {
public:
  static const TBlockClass Row;
  TBTRSFFZ() : TFlipFlopBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  bool CompileEntry(TEvalEntry& entry) override { return CompileKernel(entry, *this); }
  void SimStart() override;
};

// Plain RS latch: inputs "S", "R".
class TBTRSFF : public TFlipFlopBlock {
public:
  static const TBlockClass Row;
  TBTRSFF() : TFlipFlopBlock(Row) {}
  void Paint(TCanvas& canvas) override;
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  bool CompileEntry(TEvalEntry& entry) override { return CompileKernel(entry, *this); }
  void SimStart() override;
};
