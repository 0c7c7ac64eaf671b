#pragma once
// Base of the digital blocks whose pin counts are those of their row: a stored record with other
// counts is corrupt (a read error), because the block's step relies on its pins.
#include <typeinfo>

#include "core/GrundBT.h"

class TFixedPinBlock : public TGrundBT {
public:
  using TGrundBT::TGrundBT;
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs == Class().Inputs && outputs == Class().Outputs;
  }

protected:
  // A kernel entry that runs T's own Calculate without the virtual call (none for a class
  // derived from T, whose Calculate may differ).
  template <class T>
  static bool CompileKernel(TEvalEntry& entry, T& self) {
    if (typeid(self) != typeid(T)) return false;
    entry.Kind = TEvalEntry::Kernel;
    entry.call.block = &self;
    entry.call.fn = [](TIOBauteil& b) { static_cast<T&>(b).T::Calculate(); };
    return true;
  }
};
