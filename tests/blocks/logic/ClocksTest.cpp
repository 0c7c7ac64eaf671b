// Clocks and timing blocks on the manual time source: the fast clock's grid across its
// re-anchoring, the adjustable clocks' periods, the frequency counter's two ranges, both
// monoflops with and without retrigger, the on/off delay, the power-on pulse, the delay line,
// records (old monoflop versions), dialogs and retained state.
#include <gtest/gtest.h>

#include <cmath>

#include "TimingRig.h"
#include "blocks/logic/BT_Clocks.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "support/TempDir.h"

namespace {

// Times (seconds on the counter) at which output 0 changed, stepping every `stepCounts` counts.
std::vector<double> Changes(SourceRig& rig, TIOBauteil& b, int64_t stepCounts, double until) {
  // The level before the first step is the reference, so a change in that step counts. A time is
  // taken after the step that shows the change and can be up to one step late.
  std::vector<double> at;
  bool prev = Out(b, 0);
  while (rig.CounterSeconds() < until) {
    rig.StepAfterCounts(stepCounts);
    if (Out(b, 0) != prev) {
      prev = Out(b, 0);
      at.push_back(rig.CounterSeconds());
    }
  }
  return at;
}

TEST(FastClock, ChangesOnTheGridOfHalfPeriodsAcrossTheReanchoring) {
  SourceRig rig{6};
  auto& g = rig.Add<TBTHiTakt>();
  // 500 Hz gives a half period of 1 ms, so 2.5 s hold 2500 changes. The last is due at 2.5 s
  // itself and is still caught, because the loop's final step starts before that time and ends at
  // or after it.
  g.Frequency = 500;
  rig.Lb.Start();
  EXPECT_FALSE(Out(g, 0));
  // Steps of 10 counts (2.8 us): each change comes within one step after k ms.
  std::vector<double> at = Changes(rig, g, 10, 2.5);
  ASSERT_EQ(at.size(), 2500u);
  const double step = 10.0 / rig.Clock.Frequency();
  for (size_t k = 0; k < at.size(); ++k) {
    double ideal = (k + 1) * 0.001;
    // The bound does not grow with k, so lateness must not add up. If each change were timed from
    // the previous one, up to 2.8 us could be lost every time, about 7 ms after 2500 changes.
    ASSERT_GE(at[k], ideal - 1e-9) << k;
    ASSERT_LT(at[k], ideal + step + 1e-9) << k;
  }
}

TEST(FastClock, SlowStepsChangeOncePerStepAndLag) {
  SourceRig rig{6};
  auto& g = rig.Add<TBTHiTakt>();  // 1 kHz: a change every 0.5 ms
  rig.Lb.Start();
  bool prev = Out(g, 0);
  for (int i = 0; i < 20; ++i) {
    rig.StepAfterMs(5);
    EXPECT_NE(Out(g, 0), prev) << i;
    prev = Out(g, 0);
  }
  // A step of 5 ms spans ten half periods but makes one change. The number moves on by one per
  // change made, from 1 to 21 over 20 steps, and does not skip the half periods missed.
  EXPECT_EQ(g.ChangeNumber, 21);
}

TEST(AdjustableClock, RunsAtTheInputFrequencyWithinItsLimits) {
  struct Case {
    Extended f;
    double halfPeriod;
  };
  // The half period is 1 / (2 * f): 100 Hz gives 5 ms and 0.5 Hz gives 1 s. 5000 Hz is held at the
  // upper limit of 1 kHz, hence 0.5 ms and not 0.1 ms.
  const Case cases[] = {{100, 0.005}, {5000, 0.0005}, {0.5L, 1.0}};
  for (const Case& c : cases) {
    SourceRig rig{6};
    auto& v = rig.Add<TBTVCO>();
    rig.WireInputs(v, {0});
    rig.Set(0, c.f);
    rig.Lb.Start();
    // Ending half way between changes 20 and 21 keeps the expected count at 20 even when a change
    // comes a step late.
    std::vector<double> at = Changes(rig, v, 10, c.halfPeriod * 20.5);
    ASSERT_EQ(at.size(), 20u) << (double)c.f;
    for (size_t k = 0; k < at.size(); ++k)
      EXPECT_NEAR(at[k], (k + 1) * c.halfPeriod, 1e-5) << (double)c.f;
  }
  SourceRig rig{6};
  auto& open = rig.Add<TBTVCO>();
  rig.Lb.Start();
  // The unwired input leaves the clock at its lower limit. 49 s pass without a change, and the
  // next step ends at 50.001 s, just past the half period.
  for (int i = 0; i < 49; ++i) rig.StepAfterMs(1000);
  EXPECT_FALSE(Out(open, 0));
  rig.StepAfterMs(1001);
  EXPECT_TRUE(Out(open, 0));  // 0.01 Hz: first change after 50 s
}

TEST(SlowClock, TogglesWhenTheTickCountReachesTheHalfPeriod) {
  struct Case {
    Extended in;
    int ticksPerChange;
  };
  // The input is the period in seconds and a tick is 50 ms, so the half period is ten times the
  // input in ticks: 1.0 gives 10. The halves fit rounding to even, 2.5 to 2 and 3.5 to 4. Zero and
  // negative inputs give the minimum of 1 tick, and 2000 is capped at 10000 instead of 20000.
  const Case cases[] = {{1.0L, 10}, {0.1L, 1},  {0, 1},       {-3, 1},
                        {0.25L, 2}, {0.35L, 4}, {2000, 10000}};
  for (const Case& c : cases) {
    SourceRig rig{6};
    auto& g = rig.Add<TBTTaktgeber_ES>();
    rig.WireInputs(g, {0});
    rig.Set(0, c.in);
    rig.Lb.Start();
    // The starting level is read after a step without a tick, so the distances below count from
    // tick 0.
    rig.StepAfterMs(1);
    bool start = Out(g, 0);
    int changes = 0, lastChange = 0;
    for (int t = 1; t <= 3 * c.ticksPerChange; ++t) {
      rig.Tick();
      rig.StepAfterMs(50);
      if (Out(g, 0) != start) {
        start = Out(g, 0);
        ++changes;
        EXPECT_EQ(t - lastChange, c.ticksPerChange) << (double)c.in;
        lastChange = t;
      }
    }
    EXPECT_EQ(changes, 3) << (double)c.in;
  }
}

TEST(SlowClock, KeepsItsLevelFromTheLastRun) {
  SourceRig rig{6};
  auto& g = rig.Add<TBTTaktgeber_ES>();
  rig.Lb.Start();
  rig.Tick();
  rig.StepAfterMs(1);
  ASSERT_TRUE(Out(g, 0));
  // No tick follows the restart, so the high level checked below is the one carried over from the
  // first run.
  rig.Lb.Stop();
  rig.Lb.Start();
  rig.StepAfterMs(1);
  EXPECT_TRUE(Out(g, 0));
}

// A clock of frequency f on input 0, made by the source toggling at the right times.
double Count(double f, double seconds, int64_t stepCounts) {
  SourceRig rig{6};
  auto& fc = rig.Add<TBTFreqCount>();
  rig.WireInputs(fc, {0});
  rig.Lb.Start();
  while (rig.CounterSeconds() < seconds) {
    rig.Clock.AdvanceCounts(stepCounts);
    // The input is high in the first half of each period: at 10 Hz, 0.03 s gives 0.3 and high,
    // 0.07 s gives 0.7 and low. Time advances before the level is set, so the step sees the level
    // that belongs to its own time.
    rig.SetLevel(0, std::fmod(rig.CounterSeconds() * f, 1.0) < 0.5);
    rig.Lb.Step();
  }
  return (double)fc.Outputs[0].Value;
}

TEST(FrequencyCounter, CountsEdgesAbove100HzAndTakesThePeriodBelow) {
  // 1 kHz in steps of 0.1 ms: 1000 rising edges per gate of a second.
  EXPECT_EQ(Count(1000, 3.5, 358), 1000);
  // 10 Hz: the reciprocal of the period, smoothed.
  EXPECT_NEAR(Count(10, 3.5, 3580), 10.0, 0.01);
  // A gate of one second sees only two or three edges at 2.5 Hz, so a reading this close to 2.5
  // has to come from the period.
  EXPECT_NEAR(Count(2.5, 5.5, 3580), 2.5, 0.01);
}

TEST(FrequencyCounter, OutputChangesOncePerGate) {
  SourceRig rig{6};
  auto& fc = rig.Add<TBTFreqCount>();
  rig.WireInputs(fc, {0});
  rig.Lb.Start();
  int changes = 0;
  Extended prev = 0;
  for (int i = 0; i < 3500; ++i) {
    rig.SetLevel(0, (i / 5) % 2);  // 100 Hz at 1 ms steps
    rig.StepAfterMs(1);
    if (fc.Outputs[0].Value != prev) {
      prev = fc.Outputs[0].Value;
      ++changes;
      // Readings appear at whole seconds; the tolerance allows for one step of 1 ms.
      EXPECT_NEAR(rig.Now(), std::round(rig.Now()), 0.0011);
    }
  }
  EXPECT_EQ(changes, 1);  // the same reading at every gate after the first
  EXPECT_NEAR((double)prev, 100, 0.01);
}

// ---- monoflops ----

struct MonoBench {
  // The rig must stay declared before mf, whose initializer already calls rig.Add.
  SourceRig rig{6};
  TBTMonoFlop& mf = rig.Add<TBTMonoFlop>();
  MonoBench(Extended duration, bool retrigger) {
    mf.Duration = duration;
    mf.Retrigger = retrigger;
    rig.WireInputs(mf, {0, 1});
    // Both inputs idle high: a falling edge on input 0 triggers, and a low on input 1 resets.
    rig.SetLevel(0, true);
    rig.SetLevel(1, true);
  }
  // One step sees the falling edge. The return to high is only set here, so the block sees it in
  // the next step, which must come before another edge can count.
  void Edge() {
    rig.SetLevel(0, false);
    rig.StepAfterMs(1);
    rig.SetLevel(0, true);
  }
  bool Q() { return Out(mf, 1); }
};

TEST(MonoFlop, PulseLastsItsDurationAndRetriggerDecidesAboutLaterEdges) {
  for (bool retrigger : {false, true}) {
    MonoBench b(0.5L, retrigger);
    b.rig.Lb.Start();
    b.rig.StepAfterMs(1);
    EXPECT_FALSE(b.Q());
    EXPECT_TRUE(Out(b.mf, 0));
    b.Edge();  // at 2 ms
    EXPECT_TRUE(b.Q());
    EXPECT_FALSE(Out(b.mf, 0));
    b.rig.StepAfterMs(298);
    b.Edge();  // at 301 ms, during the pulse
    double end = 0;
    while (b.Q() && b.rig.Now() < 2) {
      b.rig.StepAfterMs(1);
      end = b.rig.Now();
    }
    // With retrigger the pulse runs 0.5 s from the second edge at 301 ms and ends at 801 ms.
    // Without it the first edge at 2 ms decides, giving 502 ms.
    EXPECT_NEAR(end, retrigger ? 0.801 : 0.502, 0.0015) << retrigger;
  }
}

TEST(MonoFlop, ResetCancelsThePulse) {
  MonoBench b(10, true);
  b.rig.Lb.Start();
  b.rig.StepAfterMs(1);
  b.Edge();
  EXPECT_TRUE(b.Q());
  // The pulse would last 10 s, so its end within the next millisecond can only come from the
  // reset.
  b.rig.SetLevel(1, false);
  b.rig.StepAfterMs(1);
  EXPECT_FALSE(b.Q());
  EXPECT_TRUE(Out(b.mf, 0));
  EXPECT_EQ(b.mf.Triggered, 0);
  b.Edge();  // edges while reset do nothing
  EXPECT_FALSE(b.Q());
}

TEST(MonoFlopDyn, DurationFromInputInMilliseconds) {
  SourceRig rig{6};
  auto& mf = rig.Add<TBTMonoFlopDyn>();
  rig.WireInputs(mf, {0, 1, 2});
  rig.SetLevel(0, true);
  // The input is in seconds and DurationMs holds a thousand times its value, so 0.25 gives 250.
  rig.Set(1, 0.25L);
  rig.SetLevel(2, true);
  rig.Lb.Start();
  rig.StepAfterMs(1);
  rig.SetLevel(0, false);
  // A step of a single count triggers the pulse, which keeps the start time taken next within one
  // count of the trigger.
  rig.StepAfterCounts(1);
  const double start = rig.CounterSeconds();
  EXPECT_EQ(mf.DurationMs, 250);
  EXPECT_TRUE(Out(mf, 1));
  while (Out(mf, 1)) rig.StepAfterCounts(100);
  EXPECT_NEAR(rig.CounterSeconds() - start, 0.25, 100.0 / rig.Clock.Frequency());
}

TEST(MonoFlop, RecordOfOldVersionsGivesTicksTimesFiftyMilliseconds) {
  TBTMonoFlop mf;
  mf.Duration = 2.25L;
  mf.Retrigger = false;
  TMemoryStream ms;
  {
    TWriter w(ms);
    mf.SaveToStream(ms, w);
  }
  {
    ms.Seek(0);
    TReader r(ms);
    TBTMonoFlop back;
    back.LoadFromStream(ms, r, 44);
    EXPECT_EQ(back.Duration, 2.25L);
    EXPECT_FALSE(back.Retrigger);
  }
  // A version 39 file: the base record without the label, then only the tick count.
  TMemoryStream old;
  {
    TWriter w(old);
    TRecordFields f(w, 39);
    TBTMonoFlop src;
    // 30 ticks of 50 ms become a duration of 1.5 s.
    src.LegacyTicks = 30;
    src.RecordFields(f);
  }
  old.Seek(0);
  TReader r(old);
  TBTMonoFlop back;
  back.LoadFromStream(old, r, 39);
  EXPECT_NEAR((double)back.Duration, 1.5, 1e-15);
  // The old record has no retrigger field, so the new block keeps its default of true. The
  // position check below shows that the load took exactly the fields written.
  EXPECT_TRUE(back.Retrigger);
  EXPECT_EQ(old.Position(), old.Size());
}

TEST(MonoFlop, RetainedPulseRestartsForAFullDuration) {
  TempDir tmp;
  TIniFile ini(tmp.File("state.ini"));
  {
    MonoBench b(1, true);
    b.rig.Lb.Start(ini);
    b.rig.StepAfterMs(1);
    b.Edge();
    // Stopping during the pulse stores Triggered as true under the block's own section.
    b.rig.Lb.Stop(ini);
  }
  EXPECT_TRUE(ini.ReadBool("MAIN.MF1", "Triggered", false));
  MonoBench b(1, true);
  // The new rig's time is moved on before the start, so the restored pulse must be timed from the
  // start of this run: it still holds after 990 ms and is over after 1010 ms.
  b.rig.StepAfterMs(5000);
  b.rig.Lb.Start(ini);
  EXPECT_TRUE(b.Q());
  b.rig.StepAfterMs(990);
  EXPECT_TRUE(b.Q());
  b.rig.StepAfterMs(20);
  EXPECT_FALSE(b.Q());
}

// ---- on/off delay ----

TEST(OnOffDelay, DelaysBothEdgesInTicksAndDropsShortPulses) {
  SourceRig rig{6};
  auto& d = rig.Add<TBTOnOffDelay>();
  d.OnDelay = 3;
  d.OffDelay = 2;
  rig.WireInputs(d, {0});
  rig.Lb.Start();
  auto tick = [&] {
    rig.Tick();
    rig.StepAfterMs(50);
  };
  rig.SetLevel(0, true);
  // This step shows the new level to the block before any tick, so the next three ticks all count
  // towards the on-delay.
  rig.StepAfterMs(1);
  tick();
  tick();
  EXPECT_FALSE(Out(d, 0));
  tick();
  EXPECT_TRUE(Out(d, 0));
  rig.SetLevel(0, false);
  rig.StepAfterMs(1);
  tick();
  EXPECT_TRUE(Out(d, 0));
  tick();
  EXPECT_FALSE(Out(d, 0));
  // A pulse of two ticks against an on-delay of three never shows.
  rig.SetLevel(0, true);
  rig.StepAfterMs(1);
  tick();
  tick();
  rig.SetLevel(0, false);
  rig.StepAfterMs(1);
  // Ten ticks are more than both delays together, so a switch-on still pending from the short
  // pulse would show here.
  for (int i = 0; i < 10; ++i) {
    tick();
    EXPECT_FALSE(Out(d, 0));
  }
}

TEST(OnOffDelay, ZeroDelaysPassAtOnceAndALoweredDelayStillFires) {
  SourceRig rig{6};
  auto& d = rig.Add<TBTOnOffDelay>();
  rig.WireInputs(d, {0});
  rig.Lb.Start();
  for (bool level : {true, false, true}) {
    rig.SetLevel(0, level);
    rig.StepAfterMs(1);
    EXPECT_EQ(Out(d, 0), level);
  }
  rig.SetLevel(0, false);
  // The long delay is set before the step that sees the falling edge, so the output stays high and
  // ticks start to count.
  d.OffDelay = 100;
  rig.StepAfterMs(1);
  for (int i = 0; i < 10; ++i) rig.Tick();
  // Ten ticks are counted already, so the next makes eleven against a delay of 5. The block must
  // test for at least the delay; a test for equality would never fire.
  d.OffDelay = 5;  // edited while running, below the ticks already counted
  rig.Tick();
  EXPECT_FALSE(Out(d, 0));
}

// ---- power-on reset ----

TEST(PowerOnReset, LowFromTenToAHundredMillisecondsAfterTheFirstStep) {
  SourceRig rig{6};
  auto& p = rig.Add<TBTPowerOnReset>();
  rig.StepAfterMs(12345);  // the tick count is not at 0 when the run starts
  rig.Lb.Start();
  // This first step sets the zero point, and the times in the table count from it, not from the
  // start of the run. Both limits belong to the earlier state: still high at 10 ms, still low at
  // 100 ms.
  rig.StepAfterMs(0.5);
  EXPECT_TRUE(Out(p, 0));
  struct Case {
    double at;
    bool high;
  };
  const Case seq[] = {{10, true},   {11, false}, {50, false},
                      {100, false}, {101, true}, {5000, true}};
  double t0 = 0;
  for (const Case& c : seq) {
    rig.StepAfterMs(c.at - t0);
    t0 = c.at;
    EXPECT_EQ(Out(p, 0), c.high) << c.at;
  }
}

// ---- delay line ----

TEST(DelayLine, OutputRepeatsTheInputOfStepsBefore) {
  for (int steps : {1, 7, 100}) {
    SourceRig rig{6};
    auto& d = rig.Add<TBTVerzoegerung>();
    d.Steps = steps;
    rig.WireInputs(d, {0});
    rig.Lb.Start();
    for (int i = 0; i < 300; ++i) {
      rig.Set(0, i * 0.5L);
      rig.Lb.Step();
      // Until the line has filled once the output is 0. With 7 steps, step 9 puts out the input of
      // step 2, which is 1. Multiples of 0.5 are exact in binary, so the values can be compared
      // for equality.
      Extended expected = i >= steps ? (i - steps) * 0.5L : 0;
      ASSERT_EQ(d.Outputs[0].Value, expected) << steps << " step " << i;
    }
  }
}

TEST(DelayLine, RestartClearsTheLine) {
  SourceRig rig{6};
  auto& d = rig.Add<TBTVerzoegerung>();
  d.Steps = 50;
  rig.WireInputs(d, {0});
  rig.Set(0, 5);
  rig.Lb.Start();
  for (int i = 0; i < 80; ++i) rig.Lb.Step();
  rig.Lb.Stop();
  rig.Lb.Start();
  // The 80 steps before filled the line with 5. After the restart 50 zeros come out first,
  // although the input is still 5, and the 51st step brings the first new value.
  for (int i = 0; i < 50; ++i) {
    rig.Lb.Step();
    ASSERT_EQ(d.Outputs[0].Value, 0) << i;
  }
  rig.Lb.Step();
  EXPECT_EQ(d.Outputs[0].Value, 5);
}

// ---- dialogs, hints, records ----

TEST(TimingDialogs, RowsApplyOnOkOnly) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTHiTakt g;
  // The scripted value must not reach the block on Cancel, so the frequency stays at its default
  // of 1000.
  dlg.SetSpin("Frequenz [Hz]", 50).Cancel();
  g.EditProperties();
  EXPECT_EQ(g.Frequency, 1000);
  EXPECT_EQ(dlg.LastShown().Caption, "Taktgenerator 1Hz...1kHz");
  EXPECT_EQ(dlg.LastShown().Row("Frequenz [Hz]").Max, 1000);
  dlg.SetSpin("Frequenz [Hz]", 50).Ok();
  g.EditProperties();
  EXPECT_EQ(g.Frequency, 50);
  EXPECT_NE(g.GetHint().find("\rf = 50 Hz"), std::string::npos);

  TBTOnOffDelay d;
  dlg.SetSpin("Einschaltverz\xF6gerung [x 50ms]", 7)
      .SetSpin("Ausschaltverz\xF6gerung [x 50ms]", 9)
      .Ok();
  d.EditProperties();
  EXPECT_EQ(d.OnDelay, 7);
  EXPECT_EQ(d.OffDelay, 9);

  TBTMonoFlop mf;
  dlg.SetText("Dauer [s]", "2,5").SetChecked("Retrigger", false).Cancel();
  mf.EditProperties();
  EXPECT_EQ(mf.Duration, 1);
  EXPECT_TRUE(mf.Retrigger);
  dlg.SetText("Dauer [s]", "2.5").SetChecked("Retrigger", false).Ok();
  mf.EditProperties();
  EXPECT_EQ(mf.Duration, 2.5L);
  EXPECT_FALSE(mf.Retrigger);

  TBTVerzoegerung line;
  dlg.SetSpin("Systemtakte", 42).Ok();
  line.EditProperties();
  EXPECT_EQ(line.Steps, 42);
  EXPECT_NE(line.GetHint().find("\r= 42"), std::string::npos);
  EXPECT_TRUE(dlg.LastShown().Has("Optionen"));
}

TEST(TimingRecords, OwnFieldsRoundTrip) {
  TBTOnOffDelay d;
  d.OnDelay = 12;
  d.OffDelay = 9999;
  TBTVerzoegerung line;
  line.Steps = 77;
  TBTHiTakt g;
  g.Frequency = 333;
  TBTMonoFlopDyn mfd;
  mfd.Retrigger = false;
  for (TGrundBT* b : std::initializer_list<TGrundBT*>{&d, &line, &g, &mfd}) {
    TMemoryStream ms;
    {
      TWriter w(ms);
      b->SaveToStream(ms, w);
    }
    std::vector<uint8_t> bytes = ms.Bytes();
    ms.Seek(0);
    TReader r(ms);
    // The copy is a fresh block of the same class. A field the load missed would keep the fresh
    // block's own value, and the second record would differ from the first.
    std::unique_ptr<TBauteil> copy = b->Class().Create();
    copy->LoadFromStream(ms, r, 44);
    TMemoryStream again;
    {
      TWriter w(again);
      copy->SaveToStream(again, w);
    }
    EXPECT_EQ(again.Bytes(), bytes) << b->ClassName();
  }
}

}  // namespace
