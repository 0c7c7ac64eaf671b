/*
 * Checks a hand-driven time source whose counter, tick count and wall clock advance together, a
 * steady source that runs by itself, and the guard that swaps the source returned by Time(). Exact
 * numbers pin down rounding, overflow and steps below zero. The seeded Random generator is checked
 * for repeatable sequences and for range.
 */
#include "platform/TimeSource.h"

#include <gtest/gtest.h>

#include <set>

using namespace timing;
using namespace std::chrono;

TEST(ManualTimeSource, ClocksMoveOnlyWhenAdvancedAndTheCounterRoundsDown) {
  ManualTimeSource t;
  EXPECT_EQ(t.Frequency(), 3'579'545);
  EXPECT_EQ(t.Counter(), 0);
  EXPECT_EQ(t.TickCount(), 0u);
  WallTime w0 = t.WallClock();

  t.AdvanceMs(1);  // 3579.545 counts
  EXPECT_EQ(t.Counter(), 3579);
  EXPECT_EQ(t.TickCount(), 1u);
  t.AdvanceMs(1);  // 7159.09
  // Rounding applies to the running total: two steps rounded down separately would give 7158,
  // while 2 * 3579.545 = 7159.09 gives 7159.
  EXPECT_EQ(t.Counter(), 7159);
  t.Advance(nanoseconds(999'999));  // still below 3 ms
  EXPECT_EQ(t.TickCount(), 2u);
  t.Advance(nanoseconds(1));
  EXPECT_EQ(t.TickCount(), 3u);
  EXPECT_EQ(t.Counter(), 10738);  // 10738.635
  EXPECT_EQ(t.WallClock() - w0, milliseconds(3));

  t.AdvanceSeconds(1.0);
  EXPECT_EQ(t.Counter(), 3'579'545 + 10738);
  // Time never runs back.
  t.Advance(nanoseconds(-5));
  t.AdvanceMs(-1);
  t.AdvanceSeconds(-2.0);
  EXPECT_EQ(t.TickCount(), 1003u);
}

TEST(ManualTimeSource, AdvanceCountsHitsTheCountExactly) {
  ManualTimeSource t;
  for (int i = 1; i <= 1000; ++i) {
    // Seven counts last about 1955.56 ns, so a source that dropped the fraction of a nanosecond at
    // each step would soon fall a count short.
    t.AdvanceCounts(7);
    ASSERT_EQ(t.Counter(), 7 * i);
  }
  ManualTimeSource one(1000);
  one.AdvanceCounts(1);
  EXPECT_EQ(one.Counter(), 1);
  EXPECT_EQ(one.TickCount(), 1u);
}

TEST(ManualTimeSource, LongRunsDoNotOverflow) {
  ManualTimeSource t;
  t.Advance(hours(24 * 365 * 50));
  EXPECT_EQ(t.TickCount(), 50ull * 365 * 24 * 3600 * 1000);
  // The cast keeps the product in 64 bits. The nanoseconds of 50 years, about 1.6e18, still fit,
  // but multiplying them by the frequency would not.
  EXPECT_EQ(t.Counter(), (int64_t)50 * 365 * 24 * 3600 * 3'579'545);
}

TEST(ManualTimeSource, WallClockCanBeSetAndMovesWithTheOthers) {
  ManualTimeSource t;
  t.AdvanceMs(500);
  WallTime noon = WallTime(seconds(1'900'000'000));
  t.SetWallClock(noon);
  EXPECT_EQ(t.WallClock(), noon);
  t.AdvanceMs(250);
  EXPECT_EQ(t.WallClock(), noon + milliseconds(250));
  EXPECT_EQ(t.TickCount(), 750u);
}

TEST(TimeSource, InstalledSourceServesEveryCallerUntilTheGuardEnds) {
  TimeSource& before = Time();
  ManualTimeSource manual;
  {
    ScopedTimeSource guard(manual);
    EXPECT_EQ(&Time(), &manual);
    // Half of the odd frequency rounds down to 1789772 counts, just under 0.5 s, hence the
    // tolerance below.
    manual.AdvanceCounts(3'579'545 / 2);
    EXPECT_NEAR((double)CountsToSeconds(Time().Counter()), 0.5, 1e-6);
    ManualTimeSource inner(1000);
    {
      ScopedTimeSource g2(inner);
      EXPECT_EQ(&Time(), &inner);
    }
    EXPECT_EQ(&Time(), &manual);
  }
  EXPECT_EQ(&Time(), &before);
  EXPECT_EQ(Time().Frequency(), 1'000'000'000);
}

TEST(SteadyTimeSource, ClocksNeverRunBackAndSeedsDiffer) {
  SteadyTimeSource s;
  int64_t c = s.Counter();
  uint64_t tick = s.TickCount();
  std::set<uint64_t> seeds;
  for (int i = 0; i < 1000; ++i) {
    int64_t c2 = s.Counter();
    uint64_t t2 = s.TickCount();
    ASSERT_GE(c2, c);
    ASSERT_GE(t2, tick);
    c = c2;
    tick = t2;
    seeds.insert(s.RandomSeed());
  }
  EXPECT_EQ(seeds.size(), 1000u);
  EXPECT_LT(tick, 60'000u);  // ticks count from the source's start
}

TEST(Random, SameSeedSameSequenceAndBelowStaysInRange) {
  Random a(42), b(42), c(43);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    uint64_t x = a.Next();
    ASSERT_EQ(x, b.Next());
    differs |= x != c.Next();
  }
  EXPECT_TRUE(differs);

  Random r(1);
  int counts[3] = {};
  for (int i = 0; i < 30000; ++i) {
    uint64_t v = r.Below(3);
    ASSERT_LT(v, 3u);
    ++counts[v];
    double d = r.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // The expected spread is about 82 draws, so 500 is a wide margin, and the fixed seed makes the
  // result repeatable.
  for (int n : counts) EXPECT_NEAR(n, 10000, 500);
  EXPECT_EQ(r.Below(0), 0u);
  EXPECT_EQ(r.Below(1), 0u);
}
