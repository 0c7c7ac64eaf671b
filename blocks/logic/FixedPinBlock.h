#pragma once
// Base of the digital blocks whose pin counts are those of their row: a stored record with other
// counts is corrupt (a read error), because the block's step relies on its pins.
#include <typeinfo>

#include "core/GrundBT.h"

// The levels a compiled kernel reads and writes: the addresses of its inputs' source values and
// of its outputs' values with their inversions, resolved at preparation.
template <int In, int Out>
struct TLevelPins {
  const void* src[In];
  void* dst[Out];
  uint8_t inv[In];
  uint8_t outInv[Out];
  uint8_t srcByte[In];  // the source is a level byte, else an 80-bit value
  uint8_t dstByte[Out];
  bool Get(int i) const { return pinlevel::Read(src[i], srcByte[i]) != (inv[i] != 0); }
  void Set(int i, bool b) { pinlevel::Write(dst[i], dstByte[i], (unsigned)b ^ outInv[i]); }
};

class TFixedPinBlock : public TGrundBT {
public:
  using TGrundBT::TGrundBT;
  bool AcceptsPinCounts(int inputs, int outputs) const override {
    return inputs == Class().Inputs && outputs == Class().Outputs;
  }

protected:
  // Fills `pins` from the bound pins; false when an input reads a text source or an output
  // shares its net (the kernel must then go through the pins).
  template <int In, int Out>
  bool ResolvePins(TLevelPins<In, Out>& pins) {
    if ((int)Inputs.size() != In || (int)Outputs.size() != Out) return false;
    for (int i = 0; i < In; ++i) {
      bool inv = false;
      pinlevel::TLevelRef r = LevelSource(i, inv);
      if (!r) return false;
      pins.src[i] = r.p;
      pins.srcByte[i] = r.byte;
      pins.inv[i] = inv;
    }
    for (int i = 0; i < Out; ++i) {
      bool inv = false;
      pinlevel::TLevelRef r = LevelTarget(i, inv);
      if (!r) return false;
      pins.dst[i] = const_cast<void*>(r.p);
      pins.dstByte[i] = r.byte;
      pins.outInv[i] = inv;
    }
    return true;
  }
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
