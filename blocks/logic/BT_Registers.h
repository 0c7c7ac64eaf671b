#pragma once
// Multi-bit storage: transparent latches and edge-triggered registers of 2, 4, 8 and 16 bits, and
// bidirectional shift registers of 4, 8 and 16 bits with and without parallel load. Each family
// is one class over the rows of its widths; the contents are kept across runs.
//
// Outputs of all: "Q(n-1)" .. "Q0" (output k carries bit n-1-k of State).
// Latches and registers: inputs 0 "/RST", 1 "CK" (latch, a level) or "|CK" (register), then
// "D0".. . Shift registers: 0 "|CK", 1 "/RST", 2 "L/R", 3 "DL", 4 "DR", loadable: 5 "/LD", then
// "D0".. .
#include <cstdint>
#include <string>

#include "blocks/logic/FixedPinBlock.h"

// The row of one class of the three families: its kind, width and vertical title.
struct TRegisterRow : TBlockClass {
  enum TMode : uint8_t { Latch, Edge, Shift, ShiftLoad };
  TMode Mode = Latch;
  int Bits = 4;
  TText3 Title;
};

class TRegisterBlock : public TFixedPinBlock {
public:
  int32_t State = 0;          // retained as "State"
  int32_t StateInternal = 0;  // master stage of the edge registers, retained as "StateInternal"
  uint8_t PrevClock = 0;
  uint8_t SerialLeft = 0, SerialRight = 0;
  int32_t LoadValue = 0;

  explicit TRegisterBlock(const TRegisterRow& row);
  const TRegisterRow& Register() const { return static_cast<const TRegisterRow&>(Class()); }
  int Bits() const { return bits_; }

  void Paint(TCanvas& canvas) override;
  // "State" (and "StateInternal" for the edge registers); restoring shows the state.
  void StateFields(TStateFields& s) override;
  void Calculate() override;
  void SimStart() override;

private:
  void Show(uint32_t v);
  // The row's values the step reads, kept beside the state.
  TRegisterRow::TMode mode_;
  int bits_;
};

// The fourteen classes in library order: latches, edge registers, shift registers, loadable
// shift registers.
extern const TRegisterRow kRegisterRows[14];
