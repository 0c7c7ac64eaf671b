// Controllers on real boards and the manual time source: the P law, the PI integral on real
// elapsed time with its grid of whole periods, the PD and PID derivative on the filtered error,
// limits and anti-windup, reset, "not due" when no time passed, the closed loop against its
// steady state, the two-point hysteresis, dialogs, records and retained state.
#include <gtest/gtest.h>

#include <cmath>

#include "ControlRig.h"
#include "blocks/analog/BT_Controllers.h"
#include "blocks/analog/BT_Transfer.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "services/Desktop.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace {

enum { XP, XM, KP, KI, KD };

TEST(PController, DrivesGainTimesError) {
  struct Case {
    Extended xp, xm, kp, y;
  };
  const Case cases[] = {{5, 3, 2, 4}, {3, 5, 2, -4}, {1, 1, 7, 0}, {2.5L, 0, -1, -2.5L}};
  SourceRig rig;
  auto& p = rig.Add<TBT_P_Regler>();
  rig.WireInputs(p, {0, 1, 2});
  rig.Start();
  for (const Case& c : cases) {
    rig.Set(0, c.xp);
    rig.Set(1, c.xm);
    rig.Set(2, c.kp);
    rig.StepAfterMs(1);
    EXPECT_EQ(Out(p), c.y);
  }
}

// PI inputs: X+, X-, KP, KI, /RST on source outputs 0..4.
struct PiBench {
  SourceRig rig;
  TBT_PI_Regler& pi = rig.Add<TBT_PI_Regler>();
  PiBench() {
    rig.WireInputs(pi, {0, 1, 2, 3, 4});
    rig.Set(4, 5);  // /RST idle high
  }
};

TEST(PIController, HeldInResetDrivesErrorPlusInitValue) {
  PiBench b;
  b.pi.InitValue = 3;
  b.rig.Set(0, 7);
  b.rig.Set(1, 2);
  b.rig.Set(2, 1);
  b.rig.Set(4, 0);
  b.rig.Start();
  for (int i = 0; i < 5; ++i) {
    b.rig.StepAfterMs(10);
    EXPECT_EQ(Out(b.pi), 5 + 3);
  }
  b.rig.Set(4, 5);  // released with KI = 0: the integral stays at the init value
  for (int i = 0; i < 5; ++i) b.rig.StepAfterMs(10);
  EXPECT_EQ(b.pi.Integral, 3);
  EXPECT_EQ(Out(b.pi), 8);
}

// With KP = 0, KI = 1 and an error of 1 the output is the integrated time: it must equal the real
// time elapsed at each sample, whatever the step width against the period.
TEST(PIController, IntegratesRealElapsedTimeOnAGridOfWholePeriods) {
  struct Case {
    int periodIndex;              // 10 = 1 s, 7 = 100 ms
    double step;                  // seconds between steps
    std::vector<double> samples;  // times at which a sample is due, up to 6.5 s
  };
  const Case cases[] = {
      {10, 1.5, {1.5, 3.0, 4.5, 6.0}},
      {10, 0.4, {1.2, 2.0, 3.2, 4.0, 5.2, 6.0}},
      {10, 2.5, {2.5, 5.0}},
      {7, 0.25, {0.25, 0.5, 0.75, 1.0, 1.25}},
  };
  for (const Case& c : cases) {
    PiBench b;
    b.pi.SetSamplePeriodIndex(c.periodIndex);
    b.rig.Set(0, 1);
    b.rig.Set(3, 1);
    b.rig.Start();
    std::vector<double> seen;
    Extended last = 0;
    double limit = c.samples.back() + 1e-9;
    while (b.rig.Now() + c.step < limit) {
      b.rig.StepAfterSeconds(c.step);
      if (Out(b.pi) != last) {
        last = Out(b.pi);
        seen.push_back(b.rig.Now());
        EXPECT_NEAR((double)last, (double)b.rig.CounterSeconds(), 1e-9)
            << "period " << c.periodIndex;
      }
    }
    ASSERT_EQ(seen.size(), c.samples.size()) << "period " << c.periodIndex << " step " << c.step;
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], c.samples[i], 1e-6);
  }
}

// PID inputs: X+, X-, KP, KI, KD, /RST.
struct PidBench {
  SourceRig rig;
  TBT_PID_Regler& pid = rig.Add<TBT_PID_Regler>();
  PidBench() {
    rig.WireInputs(pid, {0, 1, 2, 3, 4, 5});
    rig.Set(5, 5);
  }
};

TEST(PIDController, NeverLeavesItsLimitsAndItsIntegralStaysInside) {
  PidBench b;
  b.pid.OutputMin = 0;
  b.pid.OutputMax = 10;
  b.pid.GetFilter().Enabled = true;
  b.rig.Set(2, 3);
  b.rig.Set(3, 50);
  b.rig.Set(4, 0.5L);
  b.rig.Start();
  // Setpoint jumps between far above and far below the actual value: every term pushes hard.
  for (int i = 0; i < 3000; ++i) {
    b.rig.Set(0, (i / 300) % 2 ? -40 : 40);
    b.rig.Set(1, std::sin(i * 0.01L));
    b.rig.StepAfterSeconds(0.001 + (i % 7) * 0.0003);
    ASSERT_GE(Out(b.pid), 0) << i;
    ASSERT_LE(Out(b.pid), 10) << i;
    ASSERT_GE(b.pid.Integral, 0) << i;
    ASSERT_LE(b.pid.Integral, 10) << i;
  }
}

// A PID driving a PT1 plant settles with the plant's output at the setpoint (the integral removes
// the remaining error), and the manipulated value at setpoint / plant gain.
TEST(PIDController, ClosedLoopWithAPT1PlantSettlesAtTheSetpoint) {
  SourceRig rig;
  auto& pid = rig.Add<TBT_PID_Regler>();
  auto& plant = rig.Add<TBTPT1>();
  rig.WireInputs(pid, {0, 2, 3, 4});
  rig.Lb.Wire(plant, 0, pid, 1);  // X- is the plant's output (one step late)
  rig.Lb.Wire(pid, 0, plant, 0);
  rig.Lb.Wire(*rig.Src, 5, plant, 1);  // plant gain
  rig.Lb.Wire(*rig.Src, 6, plant, 2);  // plant 1/T1
  rig.Set(0, 4);                       // setpoint
  rig.Set(2, 2);                       // KP
  rig.Set(3, 5);                       // KI
  rig.Set(4, 0.01L);                   // KD
  rig.Set(5, 2);                       // plant gain
  rig.Set(6, 5);                       // plant time constant 0.2 s
  rig.Start();
  for (int i = 0; i < 20000; ++i) rig.StepAfterMs(1);
  EXPECT_NEAR((double)Out(plant), 4.0, 1e-4);
  EXPECT_NEAR((double)Out(pid), 2.0, 1e-3);
}

TEST(PIDController, FirstSampleAfterStartAndAfterResetMeasuresFromThatMoment) {
  PidBench b;
  b.rig.Set(0, 1);
  b.rig.Set(3, 1);              // KI = 1, KP = KD = 0
  b.rig.StepAfterSeconds(100);  // long before the start: must not count
  b.rig.Start();
  b.rig.StepAfterSeconds(0.5);
  EXPECT_NEAR((double)b.pid.Integral, 0.5, 1e-6);
  b.rig.StepAfterSeconds(0.25);
  EXPECT_NEAR((double)b.pid.Integral, 0.75, 1e-6);
  b.rig.Set(5, 0);
  b.rig.StepAfterSeconds(3);  // reset: integral to init, time base restarts now
  EXPECT_EQ(b.pid.Integral, 0);
  b.rig.Set(5, 5);
  b.rig.StepAfterSeconds(0.5);
  EXPECT_NEAR((double)b.pid.Integral, 0.5, 1e-6);
}

TEST(PDAndPID, NoTimePassedMeansNoSample) {
  PidBench b;
  auto& pd = b.rig.Add<TBT_PD_Regler>();
  for (int i = 0; i < 4; ++i) b.rig.Lb.Wire(*b.rig.Src, i == 3 ? 4 : i, pd, i);
  b.rig.Set(0, 1);
  b.rig.Set(2, 1);
  b.rig.Set(4, 1);
  b.rig.Start();
  b.rig.StepAfterMs(1);
  Extended pidOut = Out(b.pid), pdOut = Out(pd);
  b.rig.Set(0, 2);  // a jump of the error with no time passing
  for (int i = 0; i < 3; ++i) b.rig.Lb.Step();
  EXPECT_EQ(Out(b.pid), pidOut);
  EXPECT_EQ(Out(pd), pdOut);
  EXPECT_TRUE(std::isfinite((double)b.pid.Integral));
  b.rig.StepAfterCounts(1000);  // the next real sample sees the whole change over its dt
  Extended dt = 1000.0L / b.rig.Clock.Frequency();
  EXPECT_NEAR((double)Out(pd), (double)(2 + 1 / dt), 1e-9);
}

// Filter off: the derivative is the unfiltered error's slope.
TEST(PDController, DerivativeOfARampIsItsSlopeTimesKD) {
  SourceRig rig;
  auto& pd = rig.Add<TBT_PD_Regler>();
  rig.WireInputs(pd, {0, 1, 2, 3});
  rig.Set(3, 2);  // KD
  rig.Start();
  // The error follows the time the step runs at, in uneven steps.
  for (int i = 1; i <= 20; ++i) {
    rig.Clock.AdvanceCounts(1000 + 37 * (i % 5));
    rig.Set(0, 3 * rig.CounterSeconds());
    rig.Lb.Step();
    EXPECT_NEAR((double)Out(pd), 6.0, 1e-9) << i;
  }
}

TEST(PDController, OutputIsLimitedMinimumWinningOverMaximum) {
  SourceRig rig;
  auto& pd = rig.Add<TBT_PD_Regler>();
  rig.WireInputs(pd, {0, 1, 2, 3});
  rig.Set(0, 100);
  rig.Set(2, 1);
  pd.OutputMin = 5;
  pd.OutputMax = -5;
  rig.Start();
  rig.StepAfterMs(5);
  EXPECT_EQ(Out(pd), 5);
}

TEST(TwoPointController, SwitchesWithHysteresis) {
  SourceRig rig;
  auto& c = rig.Add<TBT_2_Punkt_Regler>();
  rig.WireInputs(c, {0, 1, 2});
  rig.Set(0, 20);
  rig.Set(2, 2);
  rig.Start();
  struct Case {
    Extended xm;
    bool on;
  };
  const Case seq[] = {{20, false}, {19.5L, false},  {19, false}, {18.99L, true}, {20, true},
                      {21, true},  {21.01L, false}, {20, false}, {19.2L, false}, {10, true}};
  for (const Case& s : seq) {
    rig.Set(1, s.xm);
    rig.StepAfterMs(1);
    EXPECT_EQ(High(c, 0), s.on) << "X- = " << (double)s.xm;
  }
}

// ---- dialogs ----

TEST(ControllerDialog, RowsInOrderOkAppliesCancelChangesNothing) {
  ProgramSettings().CurrentLanguage = 1;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBT_PID_Regler pid;
  pid.OutputMax = 1.23456789012345L;
  dlg.Cancel();
  pid.EditProperties();
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, "PID controller");
  EXPECT_EQ(shown.HelpContext, 18853);
  std::vector<std::string> captions;
  for (const auto& r : shown.Rows) captions.push_back(r.Caption);
  const std::vector<std::string> expected = {"Sample rate",
                                             "Output",
                                             "Limit [min/max]",
                                             "Integration",
                                             "Init",
                                             "Filter",
                                             "Enable",
                                             "Filter fo [Hz]",
                                             "Options",
                                             "Name",
                                             "Editable at run-time"};
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(shown.Row("Sample rate").Items.size(), 21u);
  EXPECT_EQ(shown.Row("Sample rate").Items[10], "1 s");
  EXPECT_EQ(shown.Row("Filter fo [Hz]").Text, "10");

  dlg.SetIndex("Sample rate", 4)
      .SetRange("Limit [min/max]", "-2", "2.5")
      .SetText("Init", "0.75")
      .SetChecked("Enable", true)
      .SetText("Filter fo [Hz]", "50")
      .SetText("Name", "Loop")
      .Cancel();
  pid.EditProperties();
  EXPECT_EQ(pid.SamplePeriodIndex, 0);
  EXPECT_EQ(pid.SamplePeriod, -1);
  EXPECT_EQ(pid.OutputMax, 1.23456789012345L);
  EXPECT_FALSE(pid.GetFilter().Enabled);
  EXPECT_EQ(pid.GetLabel(), "PID controller");

  dlg.SetIndex("Sample rate", 4)
      .SetRange("Limit [min/max]", "-2", "1.2345679")
      .SetText("Init", "0.75")
      .SetChecked("Enable", true)
      .SetText("Filter fo [Hz]", "50")
      .SetText("Name", "Loop")
      .Ok();
  pid.EditProperties();
  EXPECT_EQ(pid.SamplePeriodIndex, 4);
  EXPECT_NEAR((double)pid.SamplePeriod, 0.01, 1e-12);
  EXPECT_EQ(pid.OutputMin, -2);
  // Left as shown: the exact value stays.
  EXPECT_EQ(pid.OutputMax, 1.23456789012345L);
  EXPECT_EQ(pid.InitValue, 0.75L);
  EXPECT_TRUE(pid.GetFilter().Enabled);
  EXPECT_NEAR((double)pid.GetFilter().Omega, 2 * M_PI * 50, 1e-9);
  EXPECT_EQ(pid.GetLabel(), "Loop");
  ProgramSettings().CurrentLanguage = 0;
}

TEST(ControllerDialog, ATextThatIsNoNumberIsReportedAndChangesNothing) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  std::vector<std::string> messages;
  TScriptedDesktop old;
  old.OnPrompt = [&](const std::string& text, TUserPromptKind) {
    messages.push_back(text);
    return false;
  };
  TBT_PD_Regler pd;
  dlg.SetIndex("Abtastrate", 5)
      .SetRange("Grenze [min/max]", "-1", "zehn")
      .SetChecked("Aktivieren", true)
      .Ok();
  pd.EditProperties();
  old.OnPrompt = nullptr;
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(pd.SamplePeriodIndex, 0);
  EXPECT_EQ(pd.OutputMin, -1e12L);
  EXPECT_EQ(pd.OutputMax, 1e12L);
  EXPECT_FALSE(pd.GetFilter().Enabled);
}

TEST(ControllerDialog, PIHasNoFilterRowsPDNoIntegrationAndRunningHidesOptions) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBT_PI_Regler pi;
  dlg.Cancel();
  pi.EditProperties();
  EXPECT_TRUE(dlg.LastShown().Has("Init"));
  EXPECT_FALSE(dlg.LastShown().Has("Aktivieren"));
  TBT_PD_Regler pd;
  RunState().SimRunning = true;
  dlg.Cancel();
  pd.EditProperties();
  RunState().SimRunning = false;
  EXPECT_FALSE(dlg.LastShown().Has("Init"));
  EXPECT_TRUE(dlg.LastShown().Has("Aktivieren"));
  EXPECT_FALSE(dlg.LastShown().Has("Optionen"));
}

// ---- records and retained state ----

TEST(ControllerRecords, FieldsInOrderAndBackByteForByte) {
  TBT_PID_Regler pid;
  pid.SetSamplePeriodIndex(20);
  pid.OutputMin = -3.5L;
  pid.OutputMax = 7;
  pid.InitValue = 0.125L;
  pid.GetFilter().Enabled = true;
  pid.GetFilter().Omega = 99;
  const uint8_t period30min[] = {0x8B, 0, 0, 0, 0, 0x61};
  std::vector<uint8_t> expected = Written([&](TWriter& w) {
    w.Write(period30min, 6);
    const uint8_t index[] = {20, 0};
    w.Write(index, 2);
    w.WriteFloat(-3.5L);
    w.WriteFloat(7);
    w.WriteFloat(0.125L);
    w.WriteInteger(int32_t(1));
    w.WriteBoolean(true);
    w.WriteFloat(99);
    w.WriteInteger(int32_t(0));
    w.WriteInteger(int32_t(4));
  });
  EXPECT_EQ(OwnFields(pid), expected);

  std::vector<uint8_t> bytes = RecordBytes(pid);
  TMemoryStream ms(bytes);
  TReader r(ms);
  TBT_PID_Regler back;
  back.LoadFromStream(ms, r, 44);
  EXPECT_EQ(back.SamplePeriodIndex, 20);
  EXPECT_EQ(back.SamplePeriod, 1800);
  EXPECT_EQ(back.OutputMin, -3.5L);
  EXPECT_EQ(back.InitValue, 0.125L);
  EXPECT_TRUE(back.GetFilter().Enabled);
  EXPECT_EQ(RecordBytes(back), bytes);
}

TEST(ControllerRecords, PIAndPDCarryTheirOwnFieldSets) {
  TBT_PI_Regler pi;
  TBT_PD_Regler pd;
  // PI: period (8 bytes), three floats. PD: period, two floats, the filter record.
  std::vector<uint8_t> pi3 = Written([](TWriter& w) {
    w.WriteFloat(-1e12L);
    w.WriteFloat(1e12L);
    w.WriteFloat(0);
  });
  std::vector<uint8_t> piOwn = OwnFields(pi);
  ASSERT_EQ(piOwn.size(), 8 + pi3.size());
  EXPECT_TRUE(std::equal(pi3.begin(), pi3.end(), piOwn.begin() + 8));
  std::vector<uint8_t> pdOwn = OwnFields(pd);
  std::vector<uint8_t> filt = Written([](TWriter& w) {
    w.WriteInteger(int32_t(1));
    w.WriteBoolean(false);
    w.WriteFloat(2.0L * 3.14159265358979323846264338327950288L * 10.0L);
    w.WriteInteger(int32_t(0));
    w.WriteInteger(int32_t(4));
  });
  ASSERT_EQ(pdOwn.size(), 8 + pi3.size() - 11 + filt.size());
  EXPECT_TRUE(std::equal(filt.begin(), filt.end(), pdOwn.end() - (long)filt.size()));
  TBT_P_Regler p;
  EXPECT_TRUE(OwnFields(p).empty());
}

TEST(ControllerState, IntegralAndSwitchStateSurviveARestart) {
  TempDir tmp;
  TIniFile ini(tmp.File("state.ini"));
  {
    SourceRig rig;
    auto& pi = rig.Add<TBT_PI_Regler>();
    auto& two = rig.Add<TBT_2_Punkt_Regler>();
    rig.WireInputs(pi, {0, 1, 2, 3});
    rig.Lb.Wire(*rig.Src, 0, two, 0);
    rig.Set(0, 1);
    rig.Set(3, 1.5L);
    rig.Lb.Start(ini);
    rig.StepAfterCounts(2 * rig.Clock.Frequency());
    EXPECT_EQ(pi.Integral, 3);
    EXPECT_TRUE(High(two, 0));
    rig.Lb.Stop(ini);
    EXPECT_EQ(ini.ReadString("MAIN.PI-1", "Value", ""), "3");
    EXPECT_TRUE(ini.ReadBool("MAIN.2HYS-1", "Status", false));
  }
  SourceRig rig;
  auto& pi = rig.Add<TBT_PI_Regler>();
  auto& two = rig.Add<TBT_2_Punkt_Regler>();
  rig.Lb.Start(ini);
  EXPECT_EQ(pi.Integral, 3);
  EXPECT_TRUE(High(two, 0));
}

}  // namespace
