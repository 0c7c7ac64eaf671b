// Transfer elements and the filter on the manual time source, checked against closed forms: the
// PT1 and PT2 step responses for small steps against the analytic solutions, the sampled
// recurrences exactly, the DT1 as a lagged derivative, the integrator, the differentiator across
// its grid re-anchoring, reset, old record versions and retained state.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlRig.h"
#include "blocks/analog/BT_Filter.h"
#include "blocks/analog/BT_Transfer.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "support/TempDir.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- filter ----

// Four cascaded first-order lags with time constant tau answer a unit step with
// 1 - e^(-t/tau) (1 + t/tau + (t/tau)^2/2 + (t/tau)^3/6).
double FourStageStep(double t, double tau) {
  // At t = tau the bracket is 2.667 and e^-1 is 0.368, so only about 0.019 of the step has come
  // through all four stages.
  double u = t / tau;
  return 1 - std::exp(-u) * (1 + u + u * u / 2 + u * u * u / 6);
}

TEST(Filter, StepResponseFollowsFourCascadedLags) {
  timing::ManualTimeSource clock;
  // From here on time moves only when the test advances the clock. The source is installed before
  // the filter exists, so the filter never reads the real clock.
  timing::ScopedTimeSource use(clock);
  TFilter f;
  f.Enabled = true;  // fo = 10 Hz: tau = 1 / (2 pi 10), about 16 ms
  f.Reset();
  const double tau = 1 / (2 * kPi * 10);
  double worst = 0;
  for (int i = 1; i <= 1000; ++i) {
    clock.AdvanceCounts(358);  // about 0.1 ms
    Extended y = f.Process(1);
    // Time is taken from the counter, because 358 counts are only roughly 0.1 ms and the
    // difference would add up over 1000 steps.
    double t = (double)clock.Counter() / (double)clock.Frequency();
    worst = std::max(worst, std::abs((double)y - FourStageStep(t, tau)));
  }
  EXPECT_LT(worst, 3e-3);  // steps of 0.6 % of a stage's time constant
}

TEST(Filter, DisabledPassesAndSlowStepsNeverOvershoot) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TFilter f;
  EXPECT_EQ(f.Process(3.25L), 3.25L);
  f.Enabled = true;
  f.SetCornerFrequency(1000);
  f.Reset();
  // k = 2 pi 1000 x 1 s: far beyond the point where a plain first-order step would swing.
  Extended input = 1;
  // The input flips between 1 and -1. After each step all four stages must lie between the bounds,
  // and the output must have arrived at the new input. A plain step would multiply the error by 1
  // - k, about -6282, and run away.
  for (int i = 0; i < 20; ++i) {
    clock.AdvanceSeconds(1);
    Extended y = f.Process(input);
    for (const Extended& s : f.Stages) {
      EXPECT_GE(s, std::min<Extended>(0, input) - 1e-12L);
      EXPECT_LE(s, std::max<Extended>(1, input) + 1e-12L);
    }
    EXPECT_NEAR((double)y, (double)input, 1e-9);
    input = -input;
  }
}

TEST(Filter, SmallStepsAreTheFirstOrderStep) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TFilter f;
  f.Enabled = true;
  f.Reset();
  clock.AdvanceCounts(1);
  f.Process(1);
  // One count gives a tiny k, for which the first stage must move by k times the input. This ties
  // the form used for long steps to the ordinary first-order step.
  Extended k = 1.0L / clock.Frequency() * f.Omega;
  EXPECT_NEAR((double)(f.Stages[0] / k), 1.0, 1e-4);
}

// ---- PT1 ----

struct Pt1Bench {
  SourceRig rig;
  // A reference into the rig, so rig has to be declared, and thereby constructed, before it.
  TBTPT1& pt1 = rig.Add<TBTPT1>();
  Pt1Bench(Extended x, Extended p, Extended w) {
    rig.WireInputs(pt1, {0, 1, 2, 3});
    rig.Set(0, x);
    rig.Set(1, p);
    rig.Set(2, w);
    // The reset input is active low and is held high here, so the lag can run.
    rig.Set(3, 5);
  }
};

TEST(PT1, StepResponseMatchesTheExponentialForSmallSteps) {
  Pt1Bench b(1, 2, 10);  // Y = 2 (1 - e^(-10 t))
  b.rig.Start();
  double worst = 0;
  for (int i = 0; i < 5000; ++i) {
    b.rig.StepAfterCounts(358);  // 0.1 ms
    double t = (double)b.rig.CounterSeconds();
    worst = std::max(worst, std::abs((double)Out(b.pt1) - 2 * (1 - std::exp(-10 * t))));
  }
  EXPECT_LT(worst, 1e-3);
}

// Sampled: y(k) = 1 - (1 - h w)^k exactly, one sample per due step whatever the step width.
TEST(PT1, SampledFollowsItsRecurrenceOnTheGrid) {
  Pt1Bench b(1, 1, 10);
  b.pt1.SetSamplePeriodIndex(4);  // 10 ms
  b.rig.Start();
  // An offset of half a period keeps the 1 ms steps away from the grid points, where rounding
  // could move a sample into the neighbouring step.
  b.rig.Clock.AdvanceMs(5);  // steps fall between the grid points
  // Read back from the block instead of written as 0.01, because the comparison is tight enough to
  // show a rounded period.
  const Extended h = b.pt1.SamplePeriod;
  int k = 0;
  Extended prev = 0;
  for (int i = 0; i < 400; ++i) {
    b.rig.StepAfterMs(1);
    // A changed output marks a sample. This works because the remainder, 0.9^k, is still about
    // 0.015 after 40 samples, so no sample repeats the one before.
    if (Out(b.pt1) == prev) continue;
    prev = Out(b.pt1);
    ++k;
    // With h w = 0.1 the sequence is 0.1, 0.19, 0.271 and so on.
    ASSERT_NEAR((double)prev, (double)(1 - std::pow(1 - h * 10, (Extended)k)), 1e-15) << i;
  }
  EXPECT_EQ(k, 40);  // 400 ms: 40 samples of 10 ms
}

TEST(PT1, MaxFormIsHeldAtItsLimit) {
  Pt1Bench b(1e15L, 1, 1000);
  b.rig.Start();
  for (int i = 0; i < 5; ++i) b.rig.StepAfterSeconds(1);
  // The lag is heading for 1e15 and has to stop exactly at the limit.
  EXPECT_EQ(Out(b.pt1), 1e12L);
}

// ---- PT2 ----

TEST(PT2, StepResponseMatchesTheDampedOscillation) {
  SourceRig rig;
  auto& pt2 = rig.Add<TBTPT2>();
  rig.WireInputs(pt2, {0, 1, 2, 3});
  rig.Set(0, 1);
  rig.Set(1, 1);
  rig.Set(2, 10);    // w = 1/T
  rig.Set(3, 0.1L);  // D
  rig.Start();
  const double w = 10, d = 0.1, wd = w * std::sqrt(1 - d * d);
  double worst = 0, peak = 0;
  for (int i = 0; i < 30000; ++i) {
    rig.StepAfterCounts(358);
    double t = (double)rig.CounterSeconds();
    // Damped oscillation for D below 1; wd is the damped angular frequency, so the square root
    // must not reach 0.
    double y =
        1 - std::exp(-d * w * t) * (std::cos(wd * t) + d / std::sqrt(1 - d * d) * std::sin(wd * t));
    worst = std::max(worst, std::abs((double)Out(pt2) - y));
    peak = std::max(peak, (double)Out(pt2));
  }
  EXPECT_LT(worst, 5e-3);
  // The first peak comes at wd t = pi, where the formula reduces to 1 + e^(-pi D / sqrt(1 - D^2)),
  // about 1.73.
  EXPECT_NEAR(peak, 1 + std::exp(-kPi * d / std::sqrt(1 - d * d)), 5e-3);  // 73 % overshoot
}

TEST(PT2, SampledRecurrenceUpdatesTheRateFirst) {
  SourceRig rig;
  auto& pt2 = rig.Add<TBTPT2>();
  rig.WireInputs(pt2, {0, 1, 2, 3});
  rig.Set(0, 2);
  rig.Set(1, 1.5L);
  rig.Set(2, 4);
  rig.Set(3, 0.3L);
  pt2.SetSamplePeriodIndex(6);  // 50 ms
  rig.Start();
  rig.Clock.AdvanceMs(25);
  const Extended h = pt2.SamplePeriod, p = 1.5L, x = 2, w = 4, d = 0.3L;
  Extended v = 0, y = 0;
  for (int k = 0; k < 20; ++k) {
    // The rate is updated first and the new rate moves the output. In the first sample v = 0.05 *
    // 3 * 4 = 0.6 and y = 0.05 * 0.6 * 4 = 0.12; with the old rate y would still be 0. The test
    // asks for exact equality, so rearranging this arithmetic here or in the block can fail it
    // through rounding alone.
    v = v + h * (p * x - y - 2 * d * v) * w;
    y = y + h * v * w;
    rig.StepAfterMs(50);
    ASSERT_EQ(Out(pt2), y) << k;
  }
}

// ---- DT1 ----

TEST(DT1, WithoutLagIsThePureDerivative) {
  SourceRig rig;
  auto& dt1 = rig.Add<TBTDT1>();
  rig.WireInputs(dt1, {0, 1, 2});
  rig.Set(1, 2);  // KD
  rig.Set(2, 0);  // T1
  rig.Start();
  rig.StepAfterCounts(1000);
  for (int i = 0; i < 10; ++i) {
    rig.Clock.AdvanceCounts(1000 + 111 * i);
    // The clock moves first, then the input is set for that instant, then the board steps. In
    // another order the input would lag behind the time the block measures.
    rig.Set(0, 3 * rig.CounterSeconds());
    rig.Lb.Step();
    // The first pass is skipped, because its difference contains the jump from 0 onto the ramp.
    // After that 2 * 3 = 6 must hold whatever the step width.
    if (i > 0) {
      EXPECT_NEAR((double)Out(dt1), 6.0, 1e-9);
    }
  }
}

// A ramp of slope s into T1 y' + y = KD s settles at KD s with time constant T1.
TEST(DT1, RampResponseRisesToKDTimesSlope) {
  SourceRig rig;
  auto& dt1 = rig.Add<TBTDT1>();
  rig.WireInputs(dt1, {0, 1, 2});
  rig.Set(1, 0.5L);
  rig.Set(2, 0.1L);
  rig.Start();
  double worst = 0;
  for (int i = 0; i < 5000; ++i) {
    rig.Clock.AdvanceCounts(358);
    double t = (double)rig.CounterSeconds();
    rig.Set(0, 4 * t);
    rig.Lb.Step();
    // KD times slope is 0.5 * 4 = 2, approached with T1 = 0.1 s.
    worst = std::max(worst, std::abs((double)Out(dt1) - 2 * (1 - std::exp(-t / 0.1))));
  }
  EXPECT_LT(worst, 5e-3);
}

TEST(DT1, NoTimeOrNegativeLagEqualToDtIsNotDue) {
  SourceRig rig;
  auto& dt1 = rig.Add<TBTDT1>();
  rig.WireInputs(dt1, {0, 1, 2});
  rig.Set(1, 1);
  rig.Start();
  rig.Set(0, 5);
  rig.Lb.Step();  // no time passed
  EXPECT_EQ(Out(dt1), 0);
  // T1 is set to minus the length of the coming step, so that T1 + dt, the divisor of the lagged
  // form, becomes 0.
  rig.Set(2, -1.0L * 1000 / rig.Clock.Frequency());
  rig.StepAfterCounts(1000);  // T1 + dt = 0
  EXPECT_EQ(Out(dt1), 0);
  rig.Set(2, 0);
  rig.StepAfterCounts(1000);
  EXPECT_TRUE(std::isfinite((double)Out(dt1)));
  // The input has stayed at 5, so a positive output means that the skipped steps did not take over
  // the new input: the jump from 0 is still waiting to be differentiated.
  EXPECT_GT(Out(dt1), 0);
}

// ---- integrator ----

TEST(Integrator, MaxIntegratesMeasuredTimeSampledAddsWholePeriods) {
  SourceRig rig;
  auto& fast = rig.Add<TBTIntegrierer>();
  auto& slow = rig.Add<TBTIntegrierer>();
  slow.SetSamplePeriodIndex(7);  // 100 ms
  rig.WireInputs(fast, {0});
  rig.Lb.Wire(*rig.Src, 0, slow, 0);
  rig.Set(0, 2);
  rig.Start();
  rig.Clock.AdvanceMs(5);
  for (int i = 0; i < 100; ++i) {
    rig.StepAfterMs(10);
    if ((i + 1) % 10 == 0) {
      EXPECT_NEAR((double)Out(slow), 0.2 * ((i + 1) / 10), 1e-12);
    }
  }
  // The fast block also sees the 5 ms before the loop: 2 * 1.005 s = 2.01. The slow one adds ten
  // whole periods, 10 * 0.1 * 2 = 2.0.
  EXPECT_NEAR((double)Out(fast), 2.01, 1e-6);
  EXPECT_NEAR((double)Out(slow), 2.0, 1e-12);
}

TEST(TransferElements, ResetHoldsEveryOneAtZero) {
  SourceRig rig;
  auto& pt1 = rig.Add<TBTPT1>();
  auto& pt2 = rig.Add<TBTPT2>();
  auto& in = rig.Add<TBTIntegrierer>();
  auto& dif = rig.Add<TBTDifferenzierer>();
  for (int i : {0, 1, 2}) rig.Lb.Wire(*rig.Src, i, pt1, i), rig.Lb.Wire(*rig.Src, i, pt2, i);
  // The reset is pin 3 on PT1, pin 4 on PT2 and pin 1 on the other two. All share source output 7,
  // which stays at 0.
  rig.Lb.Wire(*rig.Src, 7, pt1, 3);
  rig.Lb.Wire(*rig.Src, 7, pt2, 4);
  rig.Lb.Wire(*rig.Src, 0, in, 0);
  rig.Lb.Wire(*rig.Src, 7, in, 1);
  rig.Lb.Wire(*rig.Src, 0, dif, 0);
  rig.Lb.Wire(*rig.Src, 7, dif, 1);
  rig.Set(1, 1);
  rig.Set(2, 5);
  rig.Set(7, 0);
  rig.Start();
  for (int i = 0; i < 50; ++i) {
    rig.Set(0, i);
    rig.StepAfterMs(7);
    for (TIOBauteil* b :
         {(TIOBauteil*)&pt1, (TIOBauteil*)&pt2, (TIOBauteil*)&in, (TIOBauteil*)&dif})
      ASSERT_EQ(Out(*b), 0) << b->ClassName();
  }
}

// ---- differentiator ----

TEST(Differentiator, RampGivesItsSlopeAtEverySampleAcrossTheReanchoring) {
  SourceRig rig;
  auto& dif = rig.Add<TBTDifferenzierer>();
  rig.WireInputs(dif, {0});
  dif.SetSamplePeriodIndex(4);  // 10 ms
  rig.Start();
  int samples = 0, number = dif.SampleNumber;
  // 1 ms steps up to 10.6 s: 1060 samples, through the 1000th and 1001st.
  for (int i = 0; i < 10600; ++i) {
    rig.Clock.AdvanceMs(1);
    rig.Set(0, rig.CounterSeconds());
    rig.Lb.Step();
    // A changed number marks a sample, and this still holds when the count starts over, since a
    // step back is also a change.
    if (dif.SampleNumber == number) continue;
    number = dif.SampleNumber;
    ++samples;
    // The first sample has no earlier one on the ramp to form a slope with.
    if (samples > 1) {
      ASSERT_NEAR((double)Out(dif), 1.0, 1e-3) << "sample " << samples;
    }
  }
  EXPECT_GE(samples, 1055);
  // The count must have restarted on the way; without that it would have passed 1000.
  EXPECT_LE(dif.SampleNumber, 1000);
}

TEST(Differentiator, MaxDividesByMeasuredTimeAndSkipsZeroTime) {
  SourceRig rig;
  auto& dif = rig.Add<TBTDifferenzierer>();
  rig.WireInputs(dif, {0});
  rig.Start();
  rig.Clock.AdvanceCounts(2000);
  rig.Set(0, 4 * rig.CounterSeconds());
  rig.Lb.Step();
  EXPECT_NEAR((double)Out(dif), 4.0, 1e-9);
  rig.Set(0, 100);
  // The input jumps while the clock stands still. The step must leave the old slope on the output
  // instead of dividing by zero.
  rig.Lb.Step();
  EXPECT_NEAR((double)Out(dif), 4.0, 1e-9);
}

// ---- records ----

// The block record as a file of an older version holds it: no inversions before 3, no run-time
// flag and label before 40.
std::vector<uint8_t> OldBaseRecord(TGrundBT& b, uint8_t version) {
  TMemoryStream ms;
  {
    // The inner block ends the writer before the bytes are fetched, so anything it still buffers
    // has been written.
    TWriter w(ms);
    TRecordFields f(w, version);
    // The qualified name bypasses the override of the derived class, so only the common block
    // fields are written and the tests append the rest themselves.
    b.TGrundBT::RecordFields(f);
  }
  return ms.Bytes();
}

TEST(TransferRecords, PeriodBytesThenIndexAndOldVersionsShiftTheIndex) {
  TBTPT1 pt1;
  pt1.SetSamplePeriodIndex(3);
  std::vector<uint8_t> bytes = RecordBytes(pt1);
  size_t base = BaseRecordSize(pt1);
  const std::vector<uint8_t> own = {0x79, 0x71, 0x3D, 0x0A, 0xD7, 0x23, 3, 0};
  ASSERT_EQ(bytes.size(), base + 8);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + (long)base, bytes.end()), own);
  {
    TMemoryStream ms(bytes);
    TReader r(ms);
    TBTPT1 back;
    back.LoadFromStream(ms, r, 44);
    EXPECT_EQ(back.SamplePeriodIndex, 3);
    EXPECT_EQ(RecordBytes(back), bytes);
  }
  {
    // Version 2 counted from a shorter list: stored 3 is "1 s"; the period bytes stay as stored.
    std::vector<uint8_t> old = OldBaseRecord(pt1, 2);
    old.insert(old.end(), own.begin(), own.end());
    TMemoryStream ms(old);
    TReader r(ms);
    TBTPT1 back;
    back.LoadFromStream(ms, r, 2);
    // The stored index moves up by 7, from 3 to 10. The period is not derived from it again, so
    // index and period disagree after such a read.
    EXPECT_EQ(back.SamplePeriodIndex, 10);
    EXPECT_NEAR((double)back.SamplePeriod, 0.005, 1e-12);
  }
}

TEST(TransferRecords, DifferentiatorReadsItsFilterFromVersion40DT1StoresNone) {
  TBTDifferenzierer dif;
  dif.GetFilter().Enabled = true;
  std::vector<uint8_t> bytes = RecordBytes(dif);
  {
    TMemoryStream ms(bytes);
    TReader r(ms);
    TBTDifferenzierer back;
    back.LoadFromStream(ms, r, 40);
    EXPECT_TRUE(back.GetFilter().Enabled);
    // The reader has to stop exactly at the end, which shows that the filter fields were read and
    // not skipped.
    EXPECT_EQ(ms.Position(), (int64_t)bytes.size());
  }
  {
    // Before version 40 the record ends after the period.
    std::vector<uint8_t> old = OldBaseRecord(dif, 39);
    // Eight bytes are the period and its index. The filter fields behind them are left out, and
    // the filter keeps its default, disabled.
    old.insert(old.end(), bytes.begin() + (long)BaseRecordSize(dif),
               bytes.begin() + (long)BaseRecordSize(dif) + 8);
    TMemoryStream ms(old);
    TReader r(ms);
    TBTDifferenzierer back;
    back.LoadFromStream(ms, r, 39);
    EXPECT_FALSE(back.GetFilter().Enabled);
  }
  TBTDT1 dt1;
  dt1.GetFilter().Enabled = true;
  // DT1 has a filter that can be set, but its record does not grow when it is enabled, so the
  // setting is lost on saving.
  EXPECT_EQ(RecordBytes(dt1).size(), BaseRecordSize(dt1) + 8);
}

TEST(TransferDialog, FilterRowsOnlyWhereThereIsAFilter) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTPT2 pt2;
  dlg.Cancel();
  pt2.EditProperties();
  EXPECT_EQ(dlg.LastShown().Caption, "PT2");
  EXPECT_TRUE(dlg.LastShown().Has("Abtastrate"));
  EXPECT_FALSE(dlg.LastShown().Has("Aktivieren"));
  TBTDT1 dt1;
  dlg.SetIndex("Abtastrate", 7).SetChecked("Aktivieren", true).SetText("Filter fo [Hz]", "2").Ok();
  dt1.EditProperties();
  EXPECT_EQ(dt1.SamplePeriodIndex, 7);
  EXPECT_TRUE(dt1.GetFilter().Enabled);
  EXPECT_NEAR((double)dt1.GetFilter().CornerFrequency(), 2.0, 1e-12);
  // Both answers differ from the current settings, so the checks below would notice if Cancel
  // applied either of them.
  dlg.SetIndex("Abtastrate", 1).SetChecked("Aktivieren", false).Cancel();
  dt1.EditProperties();
  EXPECT_EQ(dt1.SamplePeriodIndex, 7);
  EXPECT_TRUE(dt1.GetFilter().Enabled);
}

TEST(TransferState, LagsAndIntegralAreRetained) {
  TempDir tmp;
  TIniFile ini(tmp.File("state.ini"));
  // The sections must match the names that the first block of each kind receives on the board. The
  // values are exact in binary, which allows comparison without a tolerance.
  ini.WriteFloat("MAIN.PT1-1", "Value", 0.5);
  ini.WriteFloat("MAIN.PT2-1", "Value1", 0.25);
  ini.WriteFloat("MAIN.PT2-1", "Value2", 0.75);
  ini.WriteFloat("MAIN.INT1", "Value", 4);
  SourceRig rig;
  auto& pt1 = rig.Add<TBTPT1>();
  auto& pt2 = rig.Add<TBTPT2>();
  auto& in = rig.Add<TBTIntegrierer>();
  rig.Lb.Start(ini);
  EXPECT_EQ(pt1.LagState, 0.5L);
  EXPECT_EQ(Out(pt1), 0.5L);  // unscaled until the next step
  // For PT2, Value1 is the rate and Value2 the output; swapping the keys would restore a wrong
  // motion.
  EXPECT_EQ(pt2.LagRate, 0.25L);
  EXPECT_EQ(Out(pt2), 0.75L);
  EXPECT_EQ(Out(in), 4);
  rig.Lb.Stop(ini);
}

}  // namespace
