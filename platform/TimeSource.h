#pragma once
// The one source of time for blocks, elements and devices: a high-resolution counter with its
// frequency, a millisecond tick count, the wall clock and a seed for random generators.
//
// The real source runs on std::chrono::steady_clock and the system clock. The manual source
// stands still until told to advance, so tests and the command-line tool run time-based
// circuits faster than real time and with repeatable results; its default counter frequency is
// deliberately not a round number, so code that assumes one shows up in tests.
#include <chrono>
#include <cstdint>

namespace timing {

using WallTime = std::chrono::system_clock::time_point;

class TimeSource {
public:
  virtual ~TimeSource() = default;
  // Counts of the high-resolution counter; only differences mean anything.
  virtual int64_t Counter() = 0;
  // Counts per second; constant for the life of the source.
  virtual int64_t Frequency() const = 0;
  // Milliseconds since the source started; 64-bit, never wraps.
  virtual uint64_t TickCount() = 0;
  virtual WallTime WallClock() = 0;
  // A seed for a pseudo-random generator: different on every call of the real source.
  virtual uint64_t RandomSeed() = 0;
  // Lets the given time pass: the real source sleeps, a manual one moves on by it.
  virtual void Sleep(std::chrono::milliseconds d) = 0;
};

class SteadyTimeSource : public TimeSource {
public:
  SteadyTimeSource();
  int64_t Counter() override;
  int64_t Frequency() const override;
  uint64_t TickCount() override;
  WallTime WallClock() override;
  uint64_t RandomSeed() override;
  void Sleep(std::chrono::milliseconds d) override;

private:
  std::chrono::steady_clock::time_point start_;
  uint64_t seedCalls_ = 0;
};

// Time that moves only when told. Starts at counter 0, tick count 0 and the given wall time.
class ManualTimeSource : public TimeSource {
public:
  static constexpr int64_t kDefaultFrequency = 3'579'545;

  explicit ManualTimeSource(int64_t frequency = kDefaultFrequency,
                            WallTime wallStart = WallTime(std::chrono::seconds(1'800'000'000)));

  int64_t Counter() override;
  int64_t Frequency() const override { return frequency_; }
  uint64_t TickCount() override;
  WallTime WallClock() override;
  // Seed, Seed + 1, ...: repeatable runs.
  uint64_t RandomSeed() override { return Seed + seedCalls_++; }
  void Sleep(std::chrono::milliseconds d) override { Advance(d); }

  // Moves every clock on by the given time (negative amounts are ignored).
  void Advance(std::chrono::nanoseconds d);
  void AdvanceMs(int64_t ms) { Advance(std::chrono::milliseconds(ms)); }
  void AdvanceSeconds(double s);
  // Moves the counter on by whole counts (and the other clocks by the time they stand for).
  void AdvanceCounts(int64_t counts);
  // Time since the start, exact.
  std::chrono::nanoseconds Elapsed() const { return elapsed_; }
  void SetWallClock(WallTime t);

  uint64_t Seed = 12345;

private:
  int64_t frequency_;
  WallTime wallStart_;
  std::chrono::nanoseconds elapsed_{0};
  uint64_t seedCalls_ = 0;
};

// The source in use: the steady one unless another is installed.
TimeSource& Time();
// Installs `s` (null: back to the steady one); returns the previous one.
TimeSource* SetTimeSource(TimeSource* s);

// Installs a source for the life of the guard (tests, the command-line tool).
class ScopedTimeSource {
public:
  explicit ScopedTimeSource(TimeSource& s) : previous_(SetTimeSource(&s)) {}
  ~ScopedTimeSource() { SetTimeSource(previous_); }
  ScopedTimeSource(const ScopedTimeSource&) = delete;
  ScopedTimeSource& operator=(const ScopedTimeSource&) = delete;

private:
  TimeSource* previous_;
};

// Counter difference in seconds, in extended precision.
inline long double CountsToSeconds(int64_t counts) {
  return (long double)counts / (long double)Time().Frequency();
}

// A small, fast pseudo-random generator (xoshiro256**, seeded through splitmix64). Holds no heap
// memory, so blocks may own one and draw from it in every step.
class Random {
public:
  explicit Random(uint64_t seed = 0) { Reseed(seed); }
  void Reseed(uint64_t seed);
  uint64_t Next();
  // Uniform in [0, 1).
  double NextDouble() { return (double)(Next() >> 11) * 0x1.0p-53; }
  // Uniform in [0, n) for n > 0; 0 for n <= 0.
  uint64_t Below(uint64_t n);

private:
  uint64_t s_[4];
};

}  // namespace timing
