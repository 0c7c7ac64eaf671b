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
  };
  // Runs shorter than this stay interpreted (the call would cost more than it saves).
  static constexpr size_t kMinRun = 4;
  // Code much larger than a core's second-level cache runs no faster than the interpreted list
  // on level bytes, which then stream from the cache just as well (measured with a 2 MiB cache:
  // 2.2 MB of code at 100,000 gates 1.23 times the interpreted rate, 4.4 MB at 200,000 gates
  // the same rate): a board whose code would exceed twice that cache, and at least 1 MiB, is
  // interpreted.
  static size_t MaxCodeBytes();

  TNativeStep() = default;
  ~TNativeStep();
  TNativeStep(const TNativeStep&) = delete;
  TNativeStep& operator=(const TNativeStep&) = delete;

  // The emitter writes code for this machine.
  static bool Supported();
  // Emits the runs of `entries` whose level bytes lie in [levels, levels + count) (open inputs,
  // which read the constant high byte, are folded into the tables) and marks their entries
  // (TEvalEntry::InRun). False, with nothing emitted, when there is no run or no executable
  // memory, or when the code would be larger than MaxCodeBytes().
  bool Build(std::vector<TEvalEntry>& entries, uint8_t* levels, size_t count);
  // Frees the code and unmarks the entries of `entries` it was built for.
  void Clear(std::vector<TEvalEntry>& entries);
  bool Empty() const { return runs_.empty(); }
  const std::vector<TRun>& Runs() const { return runs_; }
  // The first run that begins at or after entry `i` (Runs().size() when none).
  size_t FirstRunFrom(size_t i) const;
  size_t CodeBytes() const { return codeBytes_; }

private:
  std::vector<TRun> runs_;
  void* code_ = nullptr;
  size_t mapped_ = 0, codeBytes_ = 0;
};

