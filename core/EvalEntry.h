#pragma once
// Logic levels read and written as integers on the stored 80-bit pin value, and the compiled
// evaluation entry the board's step walks.
#include <cstdint>
#include <cstring>

#include "services/ValueStream.h"  // Extended
#include "services/Globals.h"

class TIOBauteil;

namespace pinlevel {

// The x87 80-bit layout: 8 bytes of mantissa with an explicit integer bit, then 2 bytes of sign
// and biased exponent. 2.5 = {0xA000000000000000, 0x4000}, 5.0 = {0xA000000000000000, 0x4001},
// +inf = {0x8000000000000000, 0x7FFF}. Read as one unsigned key (exponent above mantissa),
// "value >= 2.5" is "2.5 <= key <= +inf": negative values (sign bit set) and NaNs lie above +inf.
// Encodings the FPU does not accept as numbers (unnormals, pseudo-infinities, pseudo-NaNs, all
// with the integer bit clear) compare unordered on the FPU, so they read low here as well; a
// pseudo-denormal is tiny and reads low either way.
inline bool IsHigh(const Extended& v) {
  uint64_t m;
  uint16_t se;
  std::memcpy(&m, &v, 8);
  std::memcpy(&se, reinterpret_cast<const char*>(&v) + 8, 2);
  // The key in 64 bits: exponent, then the mantissa's upper 48 bits, its lower 16 folded into
  // the last bit. Both bounds have those 16 bits zero (and 2.5's upper part ends in a zero bit),
  // so the comparison is exact.
  const uint64_t key = ((uint64_t)se << 48) | (m >> 16) | (uint64_t)((m & 0xFFFFu) != 0);
  constexpr uint64_t lo = (uint64_t(0x4000) << 48) | (0xA000000000000000ull >> 16);
  constexpr uint64_t hi = (uint64_t(0x7FFF) << 48) | (0x8000000000000000ull >> 16);
  return (key - lo <= hi - lo) & (bool)(m >> 63);
}

// Stores 5.0 (high != 0) or 0.0, exactly the bytes the FPU stores for them.
inline void Store(Extended& v, unsigned high) {
  const uint64_t all = 0 - (uint64_t)(high != 0);
  const uint64_t m = all & 0xA000000000000000ull;
  const uint16_t se = (uint16_t)(all & 0x4001u);
  std::memcpy(&v, &m, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &se, 2);
}

// What an open input reads: high.
extern const Extended kOpenLevel;
extern const uint8_t kOpenByte;

// A level a compiled step reads or writes: an 80-bit value or a level byte (0 or 1).
struct TLevelRef {
  const void* p = nullptr;
  bool byte = false;
  explicit operator bool() const { return p != nullptr; }
};
inline bool Read(const void* p, bool byte) {
  return byte ? *static_cast<const uint8_t*>(p) != 0 : IsHigh(*static_cast<const Extended*>(p));
}
inline void Write(void* p, bool byte, unsigned high) {
  if (byte) *static_cast<uint8_t*>(p) = high != 0;
  else Store(*static_cast<Extended*>(p), high);
}

}  // namespace pinlevel

// One block's part of the step, laid out contiguously in evaluation order. A block that can
// describe its step as a truth table over its inputs' levels hands the board a table entry with
// the addresses it reads and writes; one whose step is a fixed function gets a kernel entry; any
// other keeps its virtual Calculate.
struct TEvalEntry {
  enum TKind : uint8_t {
    Calculate,  // call.block->Calculate()
    Nothing,    // the step does nothing (constants)
    Table1,     // out := bit (level of a) of Table
    Table2,     // out := bit (level of a + 2 * level of b) of Table
    Kernel,     // call.fn(*call.block)
  };
  // Table entries: which of a, b and out are level bytes (bits 0, 1, 2); the others are
  // 80-bit values.
  enum : uint8_t { ByteA = 1, ByteB = 2, ByteOut = 4, AllBytes = 7 };
  uint8_t Kind = Calculate;
  uint8_t Skip = 0;    // the block's SkipCalculate
  uint16_t Table = 0;  // output levels by input levels, inversions folded in
  uint8_t Bytes = 0;
  uint8_t InRun = 0;  // the entry belongs to a run of emitted code (core/NativeStep.h)
  union {
    struct {
      const void* a;
      const void* b;
      void* out;
    } gate;
    struct {
      TIOBauteil* block;
      void (*fn)(TIOBauteil& block);
    } call;
  };
  TEvalEntry() : gate{nullptr, nullptr, nullptr} {}
};

// A compiled D flip-flop as the emitter of machine code takes it (core/NativeStep.h): edge-
// triggered master-slave with active-low set and reset. Each step: with /S low Q becomes 1, with
// /R low 0 (reset wins); with both high the master takes D on the rising clock edge and Q takes
// the master on the falling one; the previous clock becomes C. Q and /Q always show the state.
struct TFlipFlopCode {
  pinlevel::TLevelRef In[4];  // /S, D, C, /R
  uint8_t Inverted[4];
  pinlevel::TLevelRef Out[2];  // /Q, Q
  uint8_t OutInverted[2];
  uint8_t* State;  // Q's level
  uint8_t* Master;
  uint8_t* PrevClock;
};

// The block's SkipCalculate: a byte, copied into the block's evaluation entry while the
// simulation is prepared, so the step reads it beside the entry.
class TSkipFlag {
public:
  TSkipFlag() = default;
  TSkipFlag(const TSkipFlag&) = delete;
  TSkipFlag& operator=(const TSkipFlag&) = delete;
  TSkipFlag& operator=(uint8_t v) {
    if (entry_) {
      // A skipped block inside emitted code sends the step back to the interpreted list.
      if (entry_->InRun) RunState().NativeRunSkips += (v != 0) - (value_ != 0);
      entry_->Skip = v;
    }
    value_ = v;
    return *this;
  }
  operator uint8_t() const { return value_; }
  // The board's entry of the block, nil when not prepared.
  TEvalEntry* Entry() const { return entry_; }
  void Attach(TEvalEntry* entry) {
    if (entry_ && entry_->InRun && value_) --RunState().NativeRunSkips;
    entry_ = entry;
    if (entry_) {
      entry_->Skip = value_;
      if (entry_->InRun && value_) ++RunState().NativeRunSkips;
    }
  }

private:
  TEvalEntry* entry_ = nullptr;
  uint8_t value_ = 0;  // last, so that a block's small fields may follow it closely
};
