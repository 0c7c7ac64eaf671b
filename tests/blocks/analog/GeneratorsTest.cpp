// Ramp, pulse and signal generators on the manual time source, against their closed forms: the
// ramp's line and its end, the pulse train's period and duty cycle, and the five waveforms with
// the shared phase reduced modulo the period.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlRig.h"
#include "blocks/analog/BT_Generators.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
enum { RUN, T, Y };

struct RampBench {
  SourceRig rig;
  TBTRampenGenerator& g = rig.Add<TBTRampenGenerator>();
  RampBench(Extended y1, Extended y2, Extended t, Extended y0) {
    rig.WireInputs(g, {0, 1, 2, 3, 4});
    rig.Set(0, y1);
    rig.Set(1, y2);
    rig.Set(2, t);
    rig.Set(3, y0);
    rig.Set(4, 5);  // "|RUN" idle high
  }
};

TEST(RampGenerator, RunsTheLineFromY1ToY2AndThenFollowsY0) {
  RampBench b(0, 10, 2, -1);
  b.rig.Start();
  b.rig.StepAfterMs(10);  // "|RUN" high in the first step: "RUN" low, nothing started
  EXPECT_FALSE(High(b.g, RUN));
  b.rig.StepAfterMs(10);
  EXPECT_EQ(Out(b.g, Y), -1);
  b.rig.Set(4, 0);
  b.rig.StepAfterMs(10);  // falling edge: started, latched
  EXPECT_TRUE(High(b.g, RUN));
  const Extended start = b.rig.CounterSeconds();
  b.rig.Set(1, 99);  // changes during the ramp have no effect
  Extended prevY = Out(b.g, Y);
  for (;;) {
    b.rig.StepAfterMs(7);
    double t = (double)(b.rig.CounterSeconds() - start);
    if (t > 2) break;
    ASSERT_NEAR((double)Out(b.g, Y), 10 * t / 2, 1e-6);
    ASSERT_NEAR((double)Out(b.g, T), t, 1e-6);
    ASSERT_TRUE(High(b.g, RUN));
    prevY = Out(b.g, Y);
  }
  // The step past the end: "RUN" low, "T" shows the ramp time, "Y" keeps its value.
  EXPECT_FALSE(High(b.g, RUN));
  EXPECT_EQ(Out(b.g, T), 2);
  EXPECT_EQ(Out(b.g, Y), prevY);
  b.rig.StepAfterMs(7);
  EXPECT_EQ(Out(b.g, Y), -1);
}

TEST(RampGenerator, ZeroTimeEndsAtOnceAndARisingEdgeAborts) {
  RampBench b(0, 10, 0, 3);
  b.rig.Start();
  b.rig.StepAfterMs(1);
  b.rig.StepAfterMs(1);
  b.rig.Set(4, 0);
  b.rig.StepAfterMs(1);
  b.rig.StepAfterMs(1);
  EXPECT_FALSE(High(b.g, RUN));
  EXPECT_EQ(Out(b.g, Y), 3);  // never shows Y2
  b.rig.StepAfterMs(1);
  EXPECT_EQ(Out(b.g, Y), 3);

  b.rig.Set(2, 5);
  b.rig.Set(4, 5);
  b.rig.StepAfterMs(1);
  b.rig.Set(4, 0);
  b.rig.StepAfterMs(1);
  b.rig.StepAfterMs(500);
  EXPECT_TRUE(High(b.g, RUN));
  b.rig.Set(4, 5);
  b.rig.StepAfterMs(1);
  EXPECT_FALSE(High(b.g, RUN));
  b.rig.StepAfterMs(1);
  EXPECT_EQ(Out(b.g, Y), 3);
}

TEST(RampGenerator, OpenTriggerNeverStarts) {
  SourceRig rig;
  auto& g = rig.Add<TBTRampenGenerator>();
  rig.WireInputs(g, {0, 1, 2, 3});
  rig.Set(3, 7);
  rig.Start();
  for (int i = 0; i < 100; ++i) {
    rig.StepAfterMs(10);
    ASSERT_FALSE(High(g, RUN));
  }
  EXPECT_EQ(Out(g, Y), 7);
}

TEST(PulseGenerator, PeriodAndDutyCycleFromItsTimes) {
  struct Case {
    Extended th, tl;
    double duty;
    int risingPer100s;
  };
  const Case cases[] = {{0.5L, 1.5L, 0.25, 50}, {1, 1, 0.5, 50}, {0.2L, -3, 1.0, 500}};
  for (const Case& c : cases) {
    SourceRig rig;
    auto& p = rig.Add<TBTPulse>();
    rig.WireInputs(p, {0, 1});
    rig.Set(0, c.th);
    rig.Set(1, c.tl);
    rig.Start();
    int high = 0, rising = 0;
    bool prev = false;
    for (int i = 0; i < 100000; ++i) {  // 100 s in 1 ms steps
      rig.StepAfterMs(1);
      bool h = High(p, 0);
      high += h;
      rising += h && !prev;
      prev = h;
    }
    if (c.tl >= 0) {
      EXPECT_NEAR(high / 100000.0, c.duty, 0.002) << (double)c.th;
    }
    EXPECT_NEAR(rising, c.risingPer100s, 1) << (double)c.th;
  }
}

TEST(PulseGenerator, ZeroTimesToggleEveryStepAndStartLowThenHighAfterTL) {
  SourceRig rig;
  auto& p = rig.Add<TBTPulse>();
  rig.WireInputs(p, {0, 1});
  rig.Start();
  bool prev = High(p, 0);
  EXPECT_FALSE(prev);
  for (int i = 0; i < 10; ++i) {
    rig.StepAfterMs(1);
    EXPECT_NE(High(p, 0), prev);
    prev = High(p, 0);
  }
  SourceRig rig2;
  auto& q = rig2.Add<TBTPulse>();
  rig2.WireInputs(q, {0, 1});
  rig2.Set(0, 1);
  rig2.Set(1, 0.3L);
  rig2.Start();
  rig2.StepAfterMs(290);
  EXPECT_FALSE(High(q, 0));
  rig2.StepAfterMs(20);
  EXPECT_TRUE(High(q, 0));
}

// The closed form of each output at phase p (0 <= p < 1) and amplitude a.
struct Waves {
  double dwn, rup, tri, rec, sin;
};
Waves Closed(double p, double a) {
  double s = a * std::sin(2 * kPi * p);
  return Waves{a - 2 * a * p, 2 * a * p - a, s >= 0 ? 4 * a * p - a : 4 * (a - a * p) - a,
               s >= 0 ? a : -a, s};
}

TEST(SignalGenerator, WaveformsFollowTheClosedFormWithThePhaseModuloThePeriod) {
  SourceRig rig;
  auto& g = rig.Add<TBTFktGenerator>();
  rig.WireInputs(g, {0, 1});
  const double f = 3.7, a = 5;
  rig.Set(0, f);
  rig.Set(1, a);
  rig.Start();
  // Uneven steps, now and then one longer than two periods.
  for (int i = 0; i < 3000; ++i) {
    rig.StepAfterCounts(i % 97 == 0 ? 2'000'000 : 1000 + 13 * (i % 11));
    double t = (double)rig.CounterSeconds();
    double p = std::fmod(t * f, 1.0);
    Waves w = Closed(p, a);
    ASSERT_NEAR((double)Out(g, 0), w.dwn, 1e-6) << i;
    ASSERT_NEAR((double)Out(g, 1), w.rup, 1e-6) << i;
    if (std::abs(w.sin) > 1e-6) {  // square and triangle switch where the sine crosses 0
      ASSERT_NEAR((double)Out(g, 2), w.tri, 1e-6) << i;
      ASSERT_NEAR((double)Out(g, 3), w.rec, 1e-6) << i;
    }
    ASSERT_NEAR((double)Out(g, 4), w.sin, 1e-6) << i;
    for (int k = 0; k < 5; ++k) ASSERT_LE(std::abs((double)Out(g, k)), a + 1e-9) << i;
  }
}

TEST(SignalGenerator, SquareIsHighTheFirstHalfAndZeroFrequencyRunsAtOneMillihertz) {
  SourceRig rig;
  auto& g = rig.Add<TBTFktGenerator>();
  auto& slow = rig.Add<TBTFktGenerator>();
  rig.WireInputs(g, {0, 1});
  rig.Lb.Wire(*rig.Src, 1, slow, 1);
  rig.Set(0, 1);
  rig.Set(1, 5);
  rig.Start();
  for (int i = 1; i < 1000; ++i) {
    rig.StepAfterMs(1);
    if (i % 500 == 0) continue;  // the sine crosses 0 there
    ASSERT_EQ(Out(g, 3), i % 1000 < 500 ? 5 : -5) << i;
  }
  rig.StepAfterSeconds(249);  // 250 s into a 1000 s period: the sine's top
  EXPECT_NEAR((double)Out(slow, 4), 5.0, 1e-6);
}

}  // namespace
