/*
 * Supplies time and random numbers to the rest of the program. Callers go through Time(), which
 * returns the installed source or else one shared steady source. The manual source keeps a single
 * elapsed time and derives its counter, tick count and wall clock from it, so the three move
 * together. Random is independent of these clocks and runs purely from its seed.
 */
#include "platform/TimeSource.h"

#include <cmath>
#include <thread>

namespace timing {

namespace {
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

SteadyTimeSource& Steady() {
  // Built on first use, so its tick count starts from that moment.
  static SteadyTimeSource s;
  return s;
}

// Null stands for the steady source. The pointer isn't owned: an installed source must outlive its
// use.
TimeSource* g_current = nullptr;

// Advances x as well as returning a value, so repeated calls on one variable give a sequence.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must be 1..63; a shift by 64 bits is undefined.
uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

// ---- steady ----

SteadyTimeSource::SteadyTimeSource() : start_(std::chrono::steady_clock::now()) {}

int64_t SteadyTimeSource::Counter() {
  return duration_cast<nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyTimeSource::Frequency() const { return 1'000'000'000; }

uint64_t SteadyTimeSource::TickCount() {
  return (uint64_t)duration_cast<milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

WallTime SteadyTimeSource::WallClock() { return std::chrono::system_clock::now(); }

uint64_t SteadyTimeSource::RandomSeed() {
  // Two calls within one clock reading still get different seeds.
  uint64_t x = (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count() ^
               ((uint64_t)std::chrono::system_clock::now().time_since_epoch().count() << 1) ^
               (++seedCalls_ * 0x9E3779B97F4A7C15ull);
  return SplitMix(x);
}

void SteadyTimeSource::Sleep(std::chrono::milliseconds d) {
  if (d.count() > 0) std::this_thread::sleep_for(d);
}

// ---- manual ----

ManualTimeSource::ManualTimeSource(int64_t frequency, WallTime wallStart)
    : frequency_(frequency > 0 ? frequency : kDefaultFrequency), wallStart_(wallStart) {}

// At the default frequency 1 ms is 3579.545 counts, so the counter shows 3579. The fraction isn't
// lost, since elapsed_ stays in nanoseconds.
int64_t ManualTimeSource::Counter() {
  // floor(elapsed * f / 1e9) without overflow for any run length a test can make.
  return (int64_t)((__int128)elapsed_.count() * frequency_ / 1'000'000'000);
}

uint64_t ManualTimeSource::TickCount() {
  return (uint64_t)duration_cast<milliseconds>(elapsed_).count();
}

WallTime ManualTimeSource::WallClock() {
  return wallStart_ + duration_cast<WallTime::duration>(elapsed_);
}

void ManualTimeSource::Advance(nanoseconds d) {
  if (d.count() > 0) elapsed_ += d;
}

void ManualTimeSource::AdvanceSeconds(double s) {
  // NaN fails the first test and infinity the second; llround has no usable result for either.
  if (s > 0 && std::isfinite(s)) Advance(nanoseconds((int64_t)std::llround(s * 1e9)));
}

void ManualTimeSource::AdvanceCounts(int64_t counts) {
  if (counts <= 0) return;
  // The smallest time that makes the counter reach exactly the wanted count.
  __int128 target = (__int128)Counter() + counts;
  // Rounds up. One count at 3'579'545 Hz lasts 279.4 ns: 280 ns reads as 1, while 279 ns would
  // still read as 0.
  __int128 ns = (target * 1'000'000'000 + frequency_ - 1) / frequency_;
  elapsed_ = nanoseconds((int64_t)ns);
}

void ManualTimeSource::SetWallClock(WallTime t) {
  // Shifts the start so that start plus elapsed time equals t; counter and ticks are untouched.
  wallStart_ = t - duration_cast<WallTime::duration>(elapsed_);
}

// ---- current ----

TimeSource& Time() { return g_current ? *g_current : Steady(); }

TimeSource* SetTimeSource(TimeSource* s) {
  // Never null, so a guard can hand it back later; the steady source's own address is stored as
  // null again.
  TimeSource* previous = g_current ? g_current : &Steady();
  g_current = (s == &Steady()) ? nullptr : s;
  return previous;
}

// ---- random ----

void Random::Reseed(uint64_t seed) {
  uint64_t x = seed;
  // Different SplitMix states give different outputs, so the four words can't all be 0, a state
  // from which Next would return 0 forever.
  for (uint64_t& v : s_) v = SplitMix(x);
}

uint64_t Random::Next() {
  const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  // Taken before s_[1] changes below; the order of these steps defines the sequence.
  const uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

uint64_t Random::Below(uint64_t n) {
  if (n == 0) return 0;
  // Rejection keeps every value equally likely.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
  // limit is a multiple of n. For n = 10 it ends in ...610, and draws from there up are repeated,
  // as they would favour the remainders 0 to 5.
  uint64_t r;
  do r = Next();
  while (r >= limit);
  return r % n;
}

}  // namespace timing
