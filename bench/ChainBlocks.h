#pragma once
// Boards for benchmarks: chains of inverters, each headed by a block that toggles in every step,
// so every block of the board reads and writes a changing value in every step.
#include <memory>

#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/Segment.h"

class TToggleHead : public TGrundBT {
public:
  TToggleHead() { SetOutputCount(1); }
  std::string_view ClassName() const override { return "TToggleHead"; }
  void Calculate() override {
    state_ = !state_;
    SetDigitalOutput(0, state_);
  }

private:
  bool state_ = false;
};

class TChainInverter : public TGrundBT {
public:
  TChainInverter() {
    SetInputCount(1);
    SetOutputCount(1);
  }
  std::string_view ClassName() const override { return "TChainInverter"; }
  void Calculate() override { SetDigitalOutput(0, !GetDigitalInput(0)); }
};

// `chains` rows of `length` blocks (a head and length - 1 inverters), wired output to input,
// 200 units apart; blocks are created in evaluation order.
inline void BuildChainBoard(TPlatine& board, int chains, int length) {
  for (int c = 0; c < chains; ++c) {
    TIOBauteil* prev = nullptr;
    for (int k = 0; k < length; ++k) {
      TIOBauteil* b = k == 0 ? static_cast<TIOBauteil*>(new TToggleHead)
                             : static_cast<TIOBauteil*>(new TChainInverter);
      b->X = 60 + 200 * k;
      b->Y = 40 + 200 * c;
      b->UpdateGeometry();
      board.AddItem(b);
      board.CreatePinStubs(*b);
      if (prev) {
        const TBauteilPin& o = prev->Outputs[0];
        const TBauteilPin& i = b->Inputs[0];
        board.AddSegment({o.X, o.Y}, {i.X, i.Y});
      }
      prev = b;
    }
  }
}

// One toggling block and `fanout` inverters whose inputs are wired to one point beside it: every
// wire segment ends at that point, so its net has `fanout` + 1 segments meeting there.
inline void BuildStarBoard(TPlatine& board, int fanout) {
  TIOBauteil* head = new TToggleHead;
  head->X = 60;
  head->Y = 40;
  head->UpdateGeometry();
  board.AddItem(head);
  board.CreatePinStubs(*head);
  const TPoint hub{head->Outputs[0].X, head->Outputs[0].Y};
  for (int k = 0; k < fanout; ++k) {
    TIOBauteil* b = new TChainInverter;
    b->X = 400 + 200 * (k % 80);
    b->Y = 40 + 200 * (k / 80);
    b->UpdateGeometry();
    board.AddItem(b);
    board.CreatePinStubs(*b);
    board.AddSegment(hub, {b->Inputs[0].X, b->Inputs[0].Y});
  }
}
