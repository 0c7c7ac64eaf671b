#pragma once
// The base record of a block, to tell the bytes a class adds behind it.
#include "AnalogBoard.h"
#include "services/RecordFields.h"

// Size of the block record of the base class, and the bytes the class adds behind it.
inline size_t BaseRecordSize(TGrundBT& b) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    TRecordFields f(w);
    b.TGrundBT::RecordFields(f);
  }
  return ms.Bytes().size();
}
inline std::vector<uint8_t> OwnFields(TGrundBT& b) {
  std::vector<uint8_t> all = RecordBytes(b);
  return std::vector<uint8_t>(all.begin() + (long)BaseRecordSize(b), all.end());
}
