#pragma once
// Machine code for the evaluation list: every run of consecutive table entries whose inputs and
// output are level bytes becomes one straight-line function, emitted when the simulation starts
// and called with the board's level bytes. The emitter is our own: a gate is three to five byte
// instructions addressed from a few base registers, so a general assembler would add a
// dependency and nothing else. It writes x86-64 code; on other machines, or when the system refuses
// executable memory, the board keeps interpreting its list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/EvalEntry.h"

class TNativeStep {
public:
  using TFn = void (*)(uint8_t* levels);
  // Entries [Begin, End) of the list run as Fn.
  struct TRun {
    size_t Begin, End;
    TFn Fn;
    // The copies of the levels its unchanged gates were last evaluated with (see Build).
    uint8_t* Snap = nullptr;
    size_t SnapBytes = 0;
    // It goes on with gates whose sources the piece before it checked: it runs as emitted code
    // only right after that piece did.
    bool Continues = false;
    // The run's entries were stepped by the interpreted list instead (a skipped block): its
    // gates' levels no longer follow from the copies, so its next call evaluates them all.
    void Forget() const {
      for (size_t k = 0; k < SnapBytes; ++k) Snap[k] = 0xFF;
    }
  };
  // Runs shorter than this stay interpreted (the call would cost more than it saves).
  static constexpr size_t kMinRun = 4;
  // Code is emitted in pieces: a run longer than a piece is split into runs of consecutive
  // entries whose code stays within twice the core's second-level cache and at least 1 MiB,
  // whatever the board's size; a board's code is never given up for its size (only beyond
  // kMaxTotalCodeBytes, far past what a board of a million blocks needs).
  static size_t MaxCodeBytes();
  // Tests and benchmarks set a piece size (0: the cache's) to force a small cache's pieces.
  static inline size_t PieceBytesOverride = 0;
  static size_t PieceBytes() { return PieceBytesOverride ? PieceBytesOverride : MaxCodeBytes(); }
  static constexpr size_t kMaxTotalCodeBytes = size_t{512} << 20;
  // Builds leave unchanged gates out (see Build); off, every call evaluates every entry (the
  // benchmarks compare both).
  static inline bool LeaveOutUnchanged = true;

  TNativeStep() = default;
  ~TNativeStep();
  TNativeStep(const TNativeStep&) = delete;
  TNativeStep& operator=(const TNativeStep&) = delete;

  // The emitter writes code for this machine.
  static bool Supported();
  // Emits the runs of `entries` whose level bytes lie in [levels, levels + count) (open inputs,
  // which read the constant high byte, are folded into the tables) and marks their entries
  // (TEvalEntry::InRun). False, with nothing emitted, when there is no run or no executable
  // memory, or when the code would be larger than kMaxTotalCodeBytes.
  // A long stretch of gates whose levels follow from few bytes read from outside it (flip-flop
  // outputs, say) is left out of a call when those bytes are what they were at its last
  // evaluation: the same inputs give the same levels, exactly. That holds while only the
  // emitted code writes the gates' level bytes; whoever steps a run's entries otherwise calls
  // TRun::Forget.
  bool Build(std::vector<TEvalEntry>& entries, uint8_t* levels, size_t count);
  // Frees the code and unmarks the entries of `entries` it was built for.
  void Clear(std::vector<TEvalEntry>& entries);
  bool Empty() const { return runs_.empty(); }
  const std::vector<TRun>& Runs() const { return runs_; }
  // The first run that begins at or after entry `i` (Runs().size() when none).
  size_t FirstRunFrom(size_t i) const;
  size_t CodeBytes() const { return codeBytes_; }
  // Gates left out of a call when their sources did not change.
  size_t CheckedGates() const { return checkedGates_; }

private:
  std::vector<TRun> runs_;
  std::vector<uint8_t> snap_;
  size_t checkedGates_ = 0;
  void* code_ = nullptr;
  size_t mapped_ = 0, codeBytes_ = 0;
};
