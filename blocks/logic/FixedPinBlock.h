#pragma once
// Base of the digital blocks whose pin counts are those of their row: a stored record with other
// counts is corrupt (a read error), because the block's step relies on its pins.
#include "core/GrundBT.h"

class TFixedPinBlock : public TGrundBT {
public:
  using TGrundBT::TGrundBT;
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs == Class().Inputs && outputs == Class().Outputs;
  }
};
