// Signal shaping blocks on real wired boards.
#include <gtest/gtest.h>

#include <set>

#include "AnalogBoard.h"
#include "blocks/analog/BT_SignalShaping.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {
// A block whose inputs 0.. are wired to a source's outputs 0..
template <class T>
struct Rig {
  ClockedRig ab;
  TValueSource* src;
  T* block;
  // The rig is wired but not started, so a test can still set properties such as a threshold or a
  // delay length before Start.
  Rig() {
    src = &ab.Source(8);
    block = &ab.template Add<T>();
    ab.WireAll(*src, *block);
  }
  void Start() { ab.Start(); }
  // Set only changes what the source will put out; the block sees it at the next step. Run does
  // both, and one step is enough to carry a value through source and block.
  void Set(std::initializer_list<Extended> in) {
    size_t i = 0;
    for (Extended v : in) src->Values[i++] = v;
  }
  void Run(std::initializer_list<Extended> in) {
    Set(in);
    ab.Step();
  }
  Extended out(int i = 0) const { return Out(*block, i); }
  bool high(int i) const { return High(*block, i); }
};
// Logic levels as the analog values that the source puts on a wire.
constexpr Extended H = 5, L = 0;
}  // namespace

TEST(Limiter, ClampsFlagsAndLetsTheLowLimitWin) {
  Rig<TBTLimiter> r;
  EXPECT_EQ(r.block->Outputs[0].Name, "ClpL");
  r.Start();
  r.Run({L, 9, 3, 1});  // disabled: passes through
  EXPECT_EQ(r.out(2), 9);
  EXPECT_FALSE(r.high(0));
  EXPECT_FALSE(r.high(1));
  r.Run({H, 9, 3, 1});
  EXPECT_EQ(r.out(2), 3);
  EXPECT_TRUE(r.high(1));
  r.Run({H, -4, 3, 1});
  EXPECT_EQ(r.out(2), 1);
  EXPECT_TRUE(r.high(0));
  EXPECT_FALSE(r.high(1));
  // X = 4 is above the high limit 3 and below the low limit 5, so both flags rise, and the output
  // takes the low limit.
  r.Run({H, 4, 3, 5});  // LiL > LiH
  EXPECT_EQ(r.out(2), 5);
  EXPECT_TRUE(r.high(0));
  EXPECT_TRUE(r.high(1));
}

// Outside the zone the output is the distance to the nearer limit: 3 - 1 = 2 and -4 - (-1) = -3.
// Both limits themselves still give 0.
TEST(DeadZoneAndBacklash, FollowTheirCharacteristics) {
  Rig<TBT_Totzone> dz;
  dz.Start();
  for (auto [x, y] : std::initializer_list<std::pair<Extended, Extended>>{
           {0.5, 0}, {3, 2}, {-4, -3}, {1, 0}, {-1, 0}}) {
    dz.Run({x, -1, 1});
    EXPECT_EQ(dz.out(), y) << (double)x;
  }
  // With the limits crossed the low one counts: 3 - 2 = 1, not 3 - 1 = 2.
  dz.Run({3, 2, 1});  // XL >= XH
  EXPECT_EQ(dz.out(), 1);

  Rig<TBT_Spiel> bl;
  bl.Start();
  // The play of 2 leaves 1 on either side. Rising to 5 drags the output to 4, falling to 4 and 3
  // stays within the play, and 2 pulls it down to 3.
  const Extended in[] = {0, 5, 4, 3, 2};
  const Extended expect[] = {0, 4, 4, 4, 3};
  for (int i = 0; i < 5; ++i) {
    bl.Run({in[i], 2});
    EXPECT_EQ(bl.out(), expect[i]) << i;
  }
}

TEST(DeadZoneAndBacklash, BacklashAndSampleAndHoldKeepTheirStateAcrossRuns) {
  // One ini object passes through all four scopes. Each rig is destroyed before the next is built,
  // so state can reach the new block only through it.
  TIniFile ini("");
  {
    Rig<TBT_Spiel> bl;
    bl.Start();
    bl.Run({10, 2});
    EXPECT_EQ(bl.out(), 9);
    bl.ab.Stop(ini);
  }
  {
    Rig<TBT_Spiel> bl;
    bl.ab.Start(ini);
    EXPECT_EQ(bl.out(), 9);  // driven by the restored state
    // The play around 9.5 reaches from 8.5 to 10.5 and contains the restored 9, so nothing moves.
    // A block starting from 0 would be dragged to 8.5.
    bl.Run({9.5, 2});
    EXPECT_EQ(bl.out(), 9);
    EXPECT_EQ(bl.block->HLimit, 10);
  }
  {
    Rig<TBTSample> sh;
    sh.Start();
    sh.Run({7, H});
    sh.Run({8, L});
    EXPECT_EQ(sh.out(), 7);
    sh.ab.Stop(ini);
    // Section and key are the format of saved states; renaming either would make existing files
    // lose the held value.
    EXPECT_EQ(ini.ReadFloat("MAIN.S&H1", "Hold", 0), 7);
  }
  {
    Rig<TBTSample> sh;
    sh.ab.Start(ini);
    EXPECT_EQ(sh.out(), 7);
    sh.Run({8, L});
    EXPECT_EQ(sh.out(), 7);
    sh.Run({8, H});
    EXPECT_EQ(sh.out(), 8);
  }
}

TEST(TriggerRangeComparatorRelays, LogicOutputsFromAnalogInputs) {
  Rig<TBTTrigger> t;
  t.block->Threshold = 2.5;
  t.Start();
  // The comparison is strict: an input equal to the threshold does not switch the output on.
  t.Run({2.5});
  EXPECT_FALSE(t.high(0));
  t.Run({2.6L});
  EXPECT_TRUE(t.high(0));

  Rig<TBTRangeCheck> rc;  // XH, X, XL -> OL, OK, OH
  rc.Start();
  // The limits are treated differently. X equal to XH already counts as too high, while X equal to
  // XL is still in range.
  rc.Run({10, 10, 0});
  EXPECT_TRUE(rc.high(2));
  EXPECT_FALSE(rc.high(1));
  rc.Run({10, 0, 0});
  EXPECT_TRUE(rc.high(1));
  EXPECT_FALSE(rc.high(0));
  rc.Run({0, 5, 10});  // XL > XH: OH and OL both
  EXPECT_TRUE(rc.high(0));
  EXPECT_TRUE(rc.high(2));

  Rig<TBTAnalogVgl> c;
  c.Start();
  // The three outputs stand for less, equal and greater, comparing the first input with the
  // second.
  c.Run({1, 2});
  EXPECT_TRUE(c.high(0));
  EXPECT_FALSE(c.high(1));
  c.Run({2, 2});
  EXPECT_TRUE(c.high(1));
  c.Run({3, 2});
  EXPECT_TRUE(c.high(2));
  EXPECT_FALSE(c.high(0));

  Rig<TBTRelais> r1;
  r1.Start();
  r1.Run({1, 2, L});
  EXPECT_EQ(r1.out(), 1);
  r1.Run({1, 2, H});
  EXPECT_EQ(r1.out(), 2);
  Rig<TBTRelais_2> r2;
  EXPECT_EQ(r2.block->Outputs[0].Name, "A1");
  r2.Start();
  // The single input goes to the output chosen by the control level, and the other output is
  // driven to 0 instead of keeping its last value.
  r2.Run({4, H});
  EXPECT_EQ(r2.out(0), 4);
  EXPECT_EQ(r2.out(1), 0);
  r2.Run({4, L});
  EXPECT_EQ(r2.out(0), 0);
  EXPECT_EQ(r2.out(1), 4);
}

TEST(AnalogDelay, ShiftsOnFallingEdgesOnly) {
  Rig<TBT_AnalogDelay> d;
  d.block->RebuildLine(3);
  d.Start();
  std::vector<Extended> outs;
  // Each pass raises the clock and then drops it, giving one falling edge. With three cells a
  // value comes out three falling edges later: the 10 of the first pass appears in the fourth.
  for (int i = 1; i <= 6; ++i) {
    d.Run({Extended(i * 10), H});  // rising edges change nothing
    EXPECT_EQ(d.out(), outs.empty() ? 0 : outs.back());
    d.Run({Extended(i * 10), L});
    outs.push_back(d.out());
  }
  EXPECT_EQ(outs, (std::vector<Extended>{0, 0, 0, 10, 20, 30}));
}

TEST(AnalogDelay, DialogRecordAndLengthLimits) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBT_AnalogDelay d;
  EXPECT_EQ(d.DelayLength, 100);
  dlg.SetSpin("Verz\xF6gerung [x CLK]", 5).Cancel();
  d.EditProperties();
  EXPECT_EQ(d.DelayLength, 100);
  dlg.SetSpin("Verz\xF6gerung [x CLK]", 5).Ok();
  d.EditProperties();
  EXPECT_EQ(d.DelayLength, 5);
  EXPECT_EQ(d.DelayCells.size(), 5u);
  EXPECT_EQ(dlg.LastShown().Row("Verz\xF6gerung [x CLK]").Max, 1000);
  auto copy = Reloaded<TBT_AnalogDelay>(d);
  EXPECT_EQ(copy->DelayLength, 5);
  EXPECT_EQ(RecordBytes(*copy), RecordBytes(d));
  // Set directly in the field, past the checks of the dialog. The reader must reject the length
  // instead of building a line without cells.
  d.DelayLength = 0;  // what no dialog makes
  std::vector<uint8_t> rec = RecordBytes(d);
  TMemoryStream ms(rec);
  TReader rd(ms);
  TBT_AnalogDelay bad;
  EXPECT_THROW(bad.LoadFromStream(ms, rd, 44), EReadError);
}

TEST(Increment, CountsOnFallingEdgesAndSetsWhileReset) {
  Rig<TBT_Inkretment> inc;  // INC, U/D, |CLK, /RST, SET
  inc.Start();
  for (int i = 0; i < 3; ++i) {
    inc.Run({0.5, H, H, H, 0});
    inc.Run({0.5, H, L, H, 0});
  }
  EXPECT_EQ(inc.out(), 1.5);
  // U/D is low now, so this falling edge subtracts: 1.5 - 0.5 = 1.0.
  inc.Run({0.5, L, H, H, 0});
  inc.Run({0.5, L, L, H, 0});
  EXPECT_EQ(inc.out(), 1.0);
  // Counting would give 1.5 at this edge; with /RST low the output becomes the SET value.
  inc.Run({0.5, H, H, L, 42});
  inc.Run({0.5, H, L, L, 42});
  EXPECT_EQ(inc.out(), 42);
  TIniFile ini("");
  inc.ab.Stop(ini);
  Rig<TBT_Inkretment> next;
  next.ab.Start(ini);
  // The clock stays high and INC is 0, so the 42 can only come from the saved state.
  next.Run({0, H, H, H, 0});
  EXPECT_EQ(next.out(), 42);
}

TEST(RandomBlock, AnalogEveryFifthStepWithinTheRange) {
  ClockedRig ab;
  TBTRandom& r = ab.Add<TBTRandom>();
  r.RangeMin = -3;
  r.RangeMax = 7;
  ab.Start();
  std::set<double> seen;
  for (int i = 1; i <= 500; ++i) {
    Extended before = Out(r);
    ab.Step();
    if (i % 5 != 0) {
      ASSERT_EQ(Out(r), before) << i;
    } else {
      // In analog mode the lower limit can be drawn and the upper one cannot.
      ASSERT_GE(Out(r), -3);
      ASSERT_LT(Out(r), 7);
      ASSERT_EQ(Out(r), (Extended)(double)Out(r));  // double precision
      seen.insert((double)Out(r));
    }
  }
  // 500 steps make 100 draws. Nearly all must differ, which a stuck or coarse generator would
  // fail.
  EXPECT_GT(seen.size(), 90u);
}

TEST(RandomBlock, DigitalBitsCoverTheRangeAndAnEmptyRangeIsOneValue) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  ClockedRig ab;
  TBTRandom& r = ab.Add<TBTRandom>();
  dlg.SetIndex("Ausgang", 1).SetSpin("Bereich [min]", 0).SetSpin("Bereich [max]", 7).Ok();
  r.EditProperties();
  EXPECT_EQ(dlg.LastShown().Caption, "Random Zufallswert");
  EXPECT_FALSE(dlg.LastShown().Has("Optionen"));
  ASSERT_EQ(r.OutputCount, 3);
  EXPECT_EQ(r.Outputs[0].Name, "B2");
  EXPECT_EQ(r.Outputs[2].Name, "B0");
  EXPECT_NE(r.GetHint().find("\rdigital"), std::string::npos);
  ab.Board.CreatePinStubs(r);
  ab.Start();
  std::set<int> values;
  for (int i = 0; i < 400; ++i) {
    ab.Step();
    // The first output is the highest bit, B2, so the weights are 4, 2 and 1.
    values.insert(High(r, 0) * 4 + High(r, 1) * 2 + High(r, 2));
  }
  EXPECT_EQ(values.size(), 8u);

  // The count is the number of binary digits of the maximum, but at least one, so a negative
  // maximum still leaves the block an output.
  EXPECT_EQ(TBTRandom::BitCount(1), 1);
  EXPECT_EQ(TBTRandom::BitCount(3), 2);
  EXPECT_EQ(TBTRandom::BitCount(4), 3);
  EXPECT_EQ(TBTRandom::BitCount(-5), 1);

  auto copy = Reloaded<TBTRandom>(r);
  EXPECT_TRUE(copy->DigitalMode);
  EXPECT_EQ(copy->RangeMax, 7);
  EXPECT_EQ(copy->Outputs[1].Name, "B1");
  EXPECT_EQ(RecordBytes(*copy), RecordBytes(r));

  // min = max + 1: an empty range; the block drives min.
  ClockedRig ab2;
  TBTRandom& e = ab2.Add<TBTRandom>();
  e.DigitalMode = true;
  e.RangeMin = 3;
  e.RangeMax = 2;
  e.SetOutputCount(TBTRandom::BitCount(2));
  ab2.Board.CreatePinStubs(e);
  ab2.Start();
  // 3 is binary 11, so both outputs must be high.
  ab2.Step(5);
  EXPECT_TRUE(High(e, 0));
  EXPECT_TRUE(High(e, 1));
}

TEST(RandomBlock, TheManualTimeSourceMakesRunsRepeat) {
  // Each call builds a new rig, so equal lists mean that the sequence depends on nothing but the
  // time source and the steps.
  auto run = [] {
    ClockedRig ab;
    TBTRandom& r = ab.Add<TBTRandom>();
    r.RangeMax = 1000;
    ab.Start();
    std::vector<Extended> v;
    for (int i = 0; i < 50; ++i) {
      ab.Step();
      v.push_back(Out(r));
    }
    return v;
  };
  EXPECT_EQ(run(), run());
}

TEST(MeanValue, AveragesOnTheTickOverTheLastSamples) {
  Rig<TBTMittelwert> m;
  m.block->SampleCount = 4;
  m.Set({8});
  m.Start();
  EXPECT_EQ(m.out(), 0);  // the source has not run yet
  m.ab.Step();
  m.ab.Tick();  // first tick after start: first sample
  // The mean is 8 after a single sample, not 8 / 4 = 2: the start does not average in empty
  // places.
  EXPECT_EQ(m.out(), 8);
  for (int i = 0; i < 5; ++i) m.ab.Tick();
  EXPECT_EQ(m.out(), 8);
  m.Run({0});
  std::vector<Extended> outs;
  for (int i = 0; i < 8; ++i) {
    m.ab.Tick();
    if (i % 2 == 1) outs.push_back(m.out());  // a sample every second tick (0.1 s)
  }
  // Each zero replaces one of the four eights: 24 / 4 = 6, then 16 / 4 = 4, 2 and 0.
  EXPECT_EQ(outs, (std::vector<Extended>{6, 4, 2, 0}));
}

TEST(MeanValue, PeriodListDialogAndRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTMittelwert m;
  EXPECT_EQ(m.TicksPerSample, 2);
  EXPECT_EQ(m.MeanPeriod, analog::SamplePeriodTable()[7].Stored);
  const std::string count = "Anzahl der Messwerte zur Bildung des Mittelwertes";
  dlg.SetIndex("Abtastrate", 13).SetSpin(count, 10).Cancel();
  m.EditProperties();
  EXPECT_EQ(m.MeanPeriodIndex, 0);
  dlg.SetIndex("Abtastrate", 13).SetSpin(count, 10).Ok();
  m.EditProperties();
  // Two ticks are 0.1 s, so 36000 ticks are 30 minutes; likewise the 600 ticks further down are
  // the 30 s of entry 7.
  EXPECT_EQ(m.TicksPerSample, 36000);
  EXPECT_EQ(m.SampleCount, 10);
  EXPECT_EQ(dlg.LastShown().Row("Abtastrate").Items.size(), 14u);
  EXPECT_EQ(dlg.LastShown().Row("Abtastrate").Items[7], "30 s");
  EXPECT_EQ(dlg.LastShown().Row(count).Min, 2);
  dlg.SetIndex("Abtastrate", 7).Ok();
  m.EditProperties();
  EXPECT_EQ(m.TicksPerSample, 600);

  std::vector<uint8_t> rec = RecordBytes(m);
  // ... 6 bytes of the period, 2 of the index, then the tagged count.
  const analog::TReal48 p = analog::SamplePeriodTable()[14].Stored;
  ASSERT_GE(rec.size(), 10u);
  EXPECT_TRUE(std::equal(p.begin(), p.end(), rec.end() - 10));
  // The index takes two bytes, low byte first. The last two bytes are the tag and the count.
  EXPECT_EQ(rec[rec.size() - 4], 7);
  EXPECT_EQ(rec[rec.size() - 3], 0);
  auto copy = Reloaded<TBTMittelwert>(m);
  EXPECT_EQ(copy->TicksPerSample, 600);
  EXPECT_EQ(copy->MeanPeriodIndex, 7);
  EXPECT_EQ(copy->SampleCount, 10);
  EXPECT_EQ(RecordBytes(*copy), rec);
}

TEST(SignalShaping, TriggerDialogAndHint) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TBTTrigger t;
  dlg.SetText("Schwelle", "1,75").Ok();
  t.EditProperties();
  EXPECT_EQ(t.Threshold, 1.75L);
  EXPECT_NE(t.GetHint().find("\r= " + ValueToText(1.75L)), std::string::npos);
  auto copy = Reloaded<TBTTrigger>(t);
  EXPECT_EQ(copy->Threshold, 1.75L);
  std::vector<uint8_t> rec = RecordBytes(t);
  uint8_t raw[10];
  ExtendedToBytes(1.75L, raw);
  // The threshold ends the record as the ten raw bytes of the extended type, so no precision is
  // lost in the file.
  EXPECT_TRUE(std::equal(raw, raw + 10, rec.end() - 10));
}
