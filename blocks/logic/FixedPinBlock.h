#pragma once
// Base of the digital blocks whose pin counts are those of their row: a stored record with other
// counts is corrupt (a read error), because the block's step relies on its pins.
#include "core/GrundBT.h"
#include "services/RecordFields.h"

class TFixedPinBlock : public TGrundBT {
public:
  using TGrundBT::TGrundBT;
  void RecordFields(TRecordFields& f) override {
    TGrundBT::RecordFields(f);
    if (f.Reading() && (InputCount != Class().Inputs || OutputCount != Class().Outputs))
      throw EReadError(kInvalidValueMsg);
  }
};
