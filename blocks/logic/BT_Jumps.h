#pragma once
// Utility blocks: a named jump that carries its input to jump targets on the same board without
// a wire, the jump target, a test point that shows the live value of its net, and the block that
// ends the run when its input falls.
#include <cstdint>
#include <string>

#include "blocks/logic/FixedPinBlock.h"

// The jump's name is its label (at most 6 characters through the dialog).
class TBTJump : public TFixedPinBlock {
public:
  std::string Text;  // the input's text in the latest step

  static const TBlockClass Row;
  TBTJump();
  bool IsJumpBlock() const override { return true; }
  void Paint(TCanvas& canvas) override;
  TRect GetBounds() override;
  int EditProperties() override;
  void Calculate() override;
};

// Follows the last jump of its board whose label equals its own; its label names that jump
// ("?" for a new target).
class TBTJumpTarget : public TFixedPinBlock {
public:
  TBTJump* Source = nullptr;  // found at start; not stored

  static const TBlockClass Row;
  TBTJumpTarget();
  void Paint(TCanvas& canvas) override;
  TRect GetBounds() override;
  int EditProperties() override;
  void Calculate() override;
  void SimStart() override;
  // Back to editing: no source (the jump list is not walked again).
  void SimStop() override;
};

class TBTTestpunkt : public TFixedPinBlock {
public:
  Extended Value = 0;       // the input in the latest step
  Extended ShownValue = 0;  // the value drawn last

  static const TBlockClass Row;
  TBTTestpunkt();
  void Paint(TCanvas& canvas) override;
  void PaintLiveState(TCanvas& canvas) override;
  TRect GetBounds() override;
  void Calculate() override;
  void SimStart() override;
  // What the block shows: the value with 3 significant digits while live states are shown and
  // the simulation runs, else "TEST".
  std::string ShownText() const;
  bool ShowsLiveValue() const;
};

// A falling edge at "|Stp" ends the run after the current step (a standalone program closes).
class TBTStop : public TFixedPinBlock {
public:
  uint8_t PrevInput = 0;

  static const TBlockClass Row;
  TBTStop();
  void Paint(TCanvas& canvas) override;
  void Calculate() override;
  void SimStart() override;
};
