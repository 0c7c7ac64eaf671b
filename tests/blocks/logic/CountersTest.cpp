// Counters on real boards: counting on falling edges through the whole range and the wrap, the
// carry one step late, asynchronous reset, the enables, loading, retained counts across runs
// through an INI file (also counts outside the range), and the class table.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogicBoard.h"
#include "blocks/logic/BT_Counters.h"
#include "core/RecordingCanvas.h"
#include "services/Translate.h"
#include "support/TempDir.h"
#include "support/StateScope.h"

namespace {

// The order matches the counter's inputs, and the source uses the same numbers for its outputs, so
// one index serves both ends of a wire. Data bit b sits at D0 + b. Counters without loading end at
// ENP and have no input LD or D0.
enum { CK, RST, UD, ENT, ENP, LD, D0 };

// One row per counter class. `make` returns a new block on each call and the caller takes the
// pointer: Bench places it on a board, ClassTable keeps it in a unique_ptr.
struct CounterKind {
  const char* name;
  std::function<TCounterBlock*()> make;
  int bits;
  // Not derivable from `bits`: the decade counters have four bits but stop at 9.
  int maximum;
  bool loadable;
  // Whether stopping writes the count under "Z" in the INI file; of the loadable 4-bit pair,
  // TBTCNTL does not and TBTCNTLD does.
  bool retained;
};

// The order matters: ClassTable pairs these rows with its own by index, and the decade loading
// test takes row 7.
const CounterKind kCounters[] = {
    {"TBTCNT4", [] { return new TBTCNT4; }, 4, 15, false, true},
    {"TBTCNT8", [] { return new TBTCNT8; }, 8, 255, false, true},
    {"TBTCNT16", [] { return new TBTCNT16; }, 16, 65535, false, true},
    {"TBTCNT4D", [] { return new TBTCNT4D; }, 4, 9, false, true},
    {"TBTCNTL", [] { return new TBTCNTL; }, 4, 15, true, false},
    {"TBTCNTL8", [] { return new TBTCNTL8; }, 8, 255, true, true},
    {"TBTCNTL16", [] { return new TBTCNTL16; }, 16, 65535, true, true},
    {"TBTCNTLD", [] { return new TBTCNTLD; }, 4, 9, true, true},
};

// The count the Q outputs show: output k carries bit n - k.
int Shown(const TCounterBlock& c) {
  int v = 0;
  // With 4 bits, b = 0 reads output 4 and b = 3 reads output 1; output 0 is the carry and is left
  // out. A count of 5 has outputs 4 and 2 high, giving 1 | 4.
  for (int b = 0; b < c.Bits(); ++b)
    if (Out(c, c.Bits() - b)) v |= 1 << b;
  return v;
}
bool Rco(const TCounterBlock& c) { return Out(c, 0); }

// A counter on a board; `wired` lists the inputs driven by the source (the others stay open).
struct Bench {
  LogicBoard lb;
  TLevelSource* src = nullptr;
  TCounterBlock* c = nullptr;
  Bench(const CounterKind& kind, std::vector<int> wired) {
    // 22 outputs cover the widest counter: six control inputs and 16 data bits.
    src = &lb.Source(22);
    c = &PlaceBlock(lb.Board, kind.make(), 1000, 300);
    for (int i : wired) lb.Wire(*src, i, *c, i);
    // Enables, direction, reset and load idle high.
    for (int i : {RST, UD, ENT, ENP, LD}) src->Levels[(size_t)i] = true;
  }
  // Changes the source's level only; the counter sees it in the next step.
  void Set(int input, bool level) { src->Levels[(size_t)input] = level; }
  // A clock pulse: high for one step, low for one step (the count moves in the second).
  void Pulse() {
    // Leaves the clock low, so pulses can follow one another. If the clock was already high, the
    // second step still brings the one falling edge.
    Set(CK, true);
    lb.Step();
    Set(CK, false);
    lb.Step();
  }
  void LoadData(int v) {
    // For 5, D0 and D2 go high and the other data lines low. Nothing is loaded until LD is low and
    // a step runs.
    for (int b = 0; b < c->Bits(); ++b) Set(D0 + b, (v >> b) & 1);
  }
};

std::vector<int> AllInputs(const CounterKind& k) {
  std::vector<int> v;
  // A loadable 4-bit counter gives 0 to 9, one that cannot load gives 0 to 4, so no wire goes to
  // an input the block lacks.
  for (int i = 0; i < (k.loadable ? 6 + k.bits : 5); ++i) v.push_back(i);
  return v;
}

}  // namespace

class CounterFamily : public ::testing::TestWithParam<CounterKind> {};

// The open inputs must act as count up, enabled and not reset, otherwise the count would not move.
TEST_P(CounterFamily, CountsUpOnFallingEdgesWithOnlyTheClockConnected) {
  const CounterKind& k = GetParam();
  Bench b(k, {CK});
  b.lb.Start();
  EXPECT_EQ(Shown(*b.c), 0);
  int expect = 0;
  bool rcoNext = false;  // the carry computed in the previous step
  // Two steps make one clock period, so this runs maximum + 3 falling edges. A decade counter goes
  // 0 to 9, wraps on the tenth edge and ends at 2.
  for (int step = 0; step < 2 * (k.maximum + 3); ++step) {
    bool clock = (step % 2) == 0;
    b.Set(CK, clock);
    b.lb.Step();
    if (!clock) expect = expect == k.maximum ? 0 : expect + 1;
    ASSERT_EQ(Shown(*b.c), expect) << k.name << " step " << step;
    ASSERT_EQ(b.c->CounterValue, expect);
    ASSERT_EQ(Rco(*b.c), rcoNext) << k.name << " /RCO in step " << step;
    // Kept for the next step's check, because /RCO shows the comparison made one step earlier.
    rcoNext = expect == k.maximum;
  }
}

TEST_P(CounterFamily, CountsDownAndWrapsFromZeroToTheMaximum) {
  const CounterKind& k = GetParam();
  Bench b(k, {CK, UD});
  b.Set(UD, false);
  b.lb.Start();
  // This step works out the carry for count 0 but still shows the earlier, low one; the next step
  // shows it high.
  b.lb.Step();
  EXPECT_FALSE(Rco(*b.c));
  b.lb.Step();
  EXPECT_TRUE(Rco(*b.c)) << "counting down, the carry marks 0";
  b.Pulse();
  EXPECT_EQ(Shown(*b.c), k.maximum & ((1 << k.bits) - 1));
  EXPECT_EQ(b.c->CounterValue, k.maximum);
  // The edge moved the count off 0 in this same step, so the output still holds the result for 0.
  EXPECT_TRUE(Rco(*b.c)) << "one step late";
  b.lb.Step();
  EXPECT_FALSE(Rco(*b.c));
  b.Pulse();
  EXPECT_EQ(Shown(*b.c), k.maximum - 1);
}

TEST_P(CounterFamily, ResetIsAsynchronousAndWins) {
  const CounterKind& k = GetParam();
  Bench b(k, AllInputs(k));
  b.lb.Start();
  for (int i = 0; i < 3; ++i) b.Pulse();
  ASSERT_EQ(Shown(*b.c), 3);
  b.Set(RST, false);
  if (k.loadable) {
    b.LoadData(5);
    // The data holds 5, so a count of 5 instead of 0 would show that loading had won.
    b.Set(LD, false);  // reset wins over loading too
  }
  // The clock has been low since the last pulse, so no edge can cause the clearing.
  b.lb.Step();
  EXPECT_EQ(Shown(*b.c), 0) << "no clock needed";
  for (int i = 0; i < 3; ++i) {
    b.Pulse();
    EXPECT_EQ(Shown(*b.c), 0);
  }
  // Loading ends while the reset is still low; otherwise the step that releases the reset would
  // load 5 instead of counting.
  b.Set(LD, true);
  // The high clock is stepped under reset, so the block must go on following the clock while it is
  // held at 0, or the fall below would be missed.
  b.Set(CK, true);
  b.lb.Step();
  // The falling edge in the step that releases the reset counts.
  b.Set(CK, false);
  b.Set(RST, true);
  b.lb.Step();
  EXPECT_EQ(Shown(*b.c), 1);
}

TEST_P(CounterFamily, EnablesStopCountingAndOnlyEntMasksTheCarry) {
  const CounterKind& k = GetParam();
  Bench b(k, AllInputs(k));
  b.Set(UD, false);  // count down: the carry marks 0, which every counter reaches at once
  b.lb.Start();
  // Two steps, because the carry for 0 appears only in the second.
  b.lb.Step(2);
  ASSERT_TRUE(Rco(*b.c));
  b.Set(ENP, false);
  b.Pulse();
  EXPECT_EQ(b.c->CounterValue, 0) << "/ENP low: no count";
  EXPECT_TRUE(Rco(*b.c)) << "/ENP does not touch the carry";
  b.Set(ENP, true);
  b.Set(ENT, false);
  b.Set(CK, true);
  b.lb.Step();
  EXPECT_TRUE(Rco(*b.c)) << "the carry follows /ENT one step late";
  b.Set(CK, false);
  // Two checks in one step: the falling edge is ignored, and the carry now shows the previous
  // step's low /ENT.
  b.lb.Step();
  EXPECT_EQ(b.c->CounterValue, 0) << "/ENT low: no count";
  EXPECT_FALSE(Rco(*b.c));
  b.Set(ENT, true);
  b.Pulse();
  // The first enabled edge counts down from 0 and wraps, which shows that none of the blocked
  // edges was made up later.
  EXPECT_EQ(b.c->CounterValue, k.maximum);
}

TEST_P(CounterFamily, StopAndRestartKeepsTheCountUnlessTheClassKeepsNone) {
  const CounterKind& k = GetParam();
  TempDir tmp;
  Bench b(k, {CK});
  {
    // The inner block ends this object's life, so the second TIniFile has to get the count from
    // the file on disk.
    TIniFile ini(tmp.File("state.ini"));
    b.lb.Start(ini);
    for (int i = 0; i < 7; ++i) b.Pulse();
    b.Set(CK, true);
    b.lb.Step();  // the run ends with the clock high
    b.lb.Stop(ini);
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
  }
  EXPECT_EQ(b.c->CounterValue, 0) << "stopping starts the block again in memory";
  EXPECT_EQ(Shown(*b.c), 0);
  TIniFile ini(tmp.File("state.ini"));
  std::string section = b.c->StateSection("MAIN");
  EXPECT_EQ(ini.ValueExists(section, "Z"), k.retained);
  // CK is still high here and falls only before the first step. The class that keeps no count also
  // sees that edge and goes from 0 to 1.
  b.lb.Start(ini);
  EXPECT_EQ(Shown(*b.c), k.retained ? 7 : 0) << "restored before the first step";
  b.Set(CK, false);
  b.lb.Step();
  EXPECT_EQ(b.c->CounterValue, k.retained ? 8 : 1)
      << "the clock fell between the runs: one count in the first step";
}

TEST_P(CounterFamily, InvertedClockCountsOnTheRisingLevelChange) {
  const CounterKind& k = GetParam();
  Bench b(k, {CK});
  // Set before the start, so the preparation already sees it.
  b.c->Inputs[CK].Inverted = 1;
  b.lb.Start();
  b.Set(CK, false);  // reads high
  // This step lets the counter see the high level; without it there would be no falling edge to
  // count.
  b.lb.Step();
  b.Set(CK, true);  // reads low: falling edge
  b.lb.Step();
  EXPECT_EQ(b.c->CounterValue, 1);
}

// Each test runs once per table row and carries the class name, which must be unique and a valid
// identifier part for gtest.
INSTANTIATE_TEST_SUITE_P(Counters, CounterFamily, ::testing::ValuesIn(kCounters),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Counters, LoadingFollowsTheDataWithoutClockAndBlocksCounting) {
  for (const CounterKind& k : kCounters) {
    if (!k.loadable) continue;
    Bench b(k, AllInputs(k));
    b.lb.Start();
    // Gives 7 for the decade counter, 11 for 4 bits and 165 for 8 and 16 bits. All are in range,
    // and so is value - 1, from which the last pulse counts up to value without a wrap.
    const int value = k.maximum == 9 ? 7 : (k.maximum == 15 ? 11 : 0xA5 & k.maximum);
    b.LoadData(value);
    b.Set(LD, false);
    b.lb.Step();
    EXPECT_EQ(Shown(*b.c), value) << k.name;
    b.LoadData(value - 1);
    b.lb.Step();
    EXPECT_EQ(Shown(*b.c), value - 1) << k.name << ": follows the data every step";
    // LD is still low, so the data holds the count through the edge.
    b.Pulse();
    EXPECT_EQ(Shown(*b.c), value - 1) << k.name << ": a falling edge does not count";
    b.Set(LD, true);
    b.Pulse();
    EXPECT_EQ(Shown(*b.c), value) << k.name;
  }
}

TEST(Counters, DecadeCounterLoadedAboveNineWrapsToZero) {
  for (bool up : {true, false}) {
    // Row 7 is TBTCNTLD, the loadable decade counter.
    Bench b(kCounters[7], AllInputs(kCounters[7]));
    b.Set(UD, up);
    b.lb.Start();
    b.LoadData(12);
    b.Set(LD, false);
    b.lb.Step();
    EXPECT_EQ(Shown(*b.c), 12) << "1100";
    EXPECT_TRUE(Out(*b.c, 1));   // Q3
    EXPECT_TRUE(Out(*b.c, 2));   // Q2
    EXPECT_FALSE(Out(*b.c, 3));  // Q1
    EXPECT_FALSE(Out(*b.c, 4));  // Q0
    b.Set(LD, true);
    b.Pulse();
    // Counting down does not give 11: a count above the maximum goes to 0 in both directions.
    EXPECT_EQ(b.c->CounterValue, 0) << (up ? "up" : "down");
  }
}

TEST(Counters, RetainedCountOutsideTheRangeIsTakenUnchanged) {
  TempDir tmp;
  {
    TIniFile ini(tmp.File("state.ini"));
    // Sections are the board name, the class's designator prefix and a number, here for the first
    // block of each class.
    ini.WriteInteger("MAIN.ZDEK1", "Z", 20);
    ini.WriteInteger("MAIN.Z16BIN1", "Z", 2147483647);
    ini.WriteInteger("MAIN.ZBIN1", "Z", -1);
    ASSERT_TRUE(ini.UpdateFile());
  }
  for (bool up : {true, false}) {
    LogicBoard lb;
    TLevelSource& src = lb.Source(2);
    TBTCNT4D& dec = lb.Add<TBTCNT4D>();
    TBTCNT16& wide = lb.Add<TBTCNT16>();
    TBTCNT4& four = lb.Add<TBTCNT4>();
    for (TCounterBlock* c : std::initializer_list<TCounterBlock*>{&dec, &wide, &four}) {
      lb.Wire(src, 0, *c, CK);
      lb.Wire(src, 1, *c, UD);
    }
    // The clock starts high, so the second step below brings the one falling edge.
    src.Levels = {true, up};
    // Opened anew for each direction; the test never stops the board, so both runs start from the
    // same three counts.
    TIniFile ini(tmp.File("state.ini"));
    lb.Start(ini);
    EXPECT_EQ(dec.CounterValue, 20);
    EXPECT_EQ(Shown(dec), 4) << "the low four bits of 20";
    // 2147483647 has its low 16 bits set, and -1 its low four, so both show all ones.
    EXPECT_EQ(Shown(wide), 65535);
    EXPECT_EQ(Shown(four), 15);
    lb.Step();
    EXPECT_FALSE(Rco(dec)) << "the carry compares the full value";
    src.Levels[0] = false;
    lb.Step();
    EXPECT_EQ(dec.CounterValue, 0) << (up ? "up" : "down");
    EXPECT_EQ(wide.CounterValue, 0) << "no overflow past 32 bits; above the maximum either way";
    // Up, -1 goes to 0; down, it wraps to the maximum just as 0 does.
    EXPECT_EQ(four.CounterValue, up ? 0 : 15);
  }
}

TEST(Counters, RetainedKeyIsWrittenAsInteger) {
  TempDir tmp;
  TIniFile ini(tmp.File("state.ini"));
  LogicBoard lb;
  TBTCNT8& a = lb.Add<TBTCNT8>();
  TBTCNT8& b = lb.Add<TBTCNT8>();
  lb.Start(ini);
  // Set after the start, since starting restores counts from the INI file.
  a.CounterValue = 200;
  b.CounterValue = 3;
  lb.Stop(ini);
  // The two blocks of one class are numbered in the order they were added. The empty default tells
  // a missing key from a written one.
  EXPECT_EQ(ini.ReadString("MAIN.Z8BIN1", "Z", ""), "200");
  EXPECT_EQ(ini.ReadString("MAIN.Z8BIN2", "Z", ""), "3");
}

TEST(Counters, ClassTable) {
  struct Row {
    const char* prefix;
    const char* type[3];
    const char* title[3];
  };
  // Same order as kCounters; the three texts are indexed by language: German, English, French.
  // Literals are split after \xE9 because the letters c, a, d and e would otherwise be read as
  // part of the hex escape.
  const Row rows[] = {
      {"ZBIN",
       {"4-bit Z\xE4hler", "Counter\r(4 bit)", "Compteur\r4 bits"},
       {"Z\xE4hler (4)", "Counter (4)", "Compteur (4)"}},
      {"Z8BIN",
       {"8-bit Z\xE4hler", "Counter\r(8 bit)", "Compteur\r8 bits"},
       {"Z\xE4hler (8)", "Counter (8)", "Compteur (8)"}},
      {"Z16BIN",
       {"16-bit Z\xE4hler", "Counter\r(16 bit)", "Compteur\r16 bits"},
       {"Z\xE4hler (16)", "Counter (16)", "Compteur (16)"}},
      {"ZDEK",
       {"4-bit Z\xE4hler\r(dekade)", "Decade counter\r(4 bit)",
        "Compteur d\xE9"
        "cade\r4 bits"},
       {"Z\xE4hler (Dez)", "D-counter", "Compteur-D"}},
      {"ZBINL",
       {"4-bit Z\xE4hler\r(ladbar)", "Counter\rwith load (4 bit)",
        "Compteur avec\rchargement 4 bits"},
       {"Z\xE4hler, ladbar (4)", "Counter (4)", "Compteur (4)"}},
      {"Z8BINL",
       {"8-bit Z\xE4hler\r(ladbar)", "Counter (8 bit)\rwith load",
        "Compteur avec\rchargement 8 bits"},
       {"Z\xE4hler, ladbar (8)", "Counter (8)", "Compteur (8)"}},
      {"Z16BINL",
       {"16-bit Z\xE4hler\r(ladbar)", "Counter (16 bit)\rwith load",
        "Coumpteur 16 bits\ravec chargement"},
       {"Z\xE4hler, ladbar (16)", "Counter (16)", "Compteur (16)"}},
      {"ZDEKL",
       {"4-bit Z\xE4hler\r(dekade, ladbar)", "Decade counter\rwith load",
        "Compteur d\xE9"
        "cade\ravec chargement"},
       {"Z\xE4hler, ladbar (Dez)", "Decade counter",
        "Compteur d\xE9"
        "cade"}},
  };
  StateScope state;
  for (size_t i = 0; i < std::size(kCounters); ++i) {
    const CounterKind& k = kCounters[i];
    const Row& r = rows[i];
    // These blocks go on no board, so the test deletes them itself.
    std::unique_ptr<TCounterBlock> c(k.make());
    EXPECT_EQ(c->ClassName(), k.name);
    EXPECT_EQ(c->DesignatorPrefix, r.prefix);
    EXPECT_EQ(c->HelpContext, 24000);
    EXPECT_EQ(c->HasProperties, 0);
    // Stops the test on a wrong count, before the loops below index the pins.
    ASSERT_EQ(c->InputCount, k.loadable ? 6 + k.bits : 5) << k.name;
    ASSERT_EQ(c->OutputCount, 1 + k.bits);
    std::vector<std::string> in = {"|CK", "/RST", "U/D", "/ENT", "/ENP"};
    if (k.loadable) {
      in.push_back("/LD");
      for (int b = 0; b < k.bits; ++b) in.push_back("D" + std::to_string(b));
    }
    for (size_t p = 0; p < in.size(); ++p) EXPECT_EQ(c->Inputs[p].Name, in[p]) << k.name;
    EXPECT_EQ(c->Outputs[0].Name, "/RCO");
    EXPECT_EQ(c->Outputs[1].Name, "Q" + std::to_string(k.bits - 1));
    EXPECT_EQ(c->Outputs.back().Name, "Q0");
    EXPECT_GT(c->Outputs[0].Y, c->Outputs.back().Y) << "outputs are listed bottom-up";
    for (uint8_t lang = 0; lang < 3; ++lang) {
      ProgramSettings().CurrentLanguage = lang;
      EXPECT_EQ(c->GetTypeName(), r.type[lang]) << k.name;
      // A new canvas for each language, so a title painted in an earlier one cannot be found.
      RecordingCanvas canvas;
      c->Paint(canvas);
      const RecordingCanvas::Call* title = canvas.FindText(r.title[lang]);
      ASSERT_NE(title, nullptr) << k.name << " title in language " << (int)lang;
      // Font escapement is in tenths of a degree: 900 is text turned by 90 degrees.
      EXPECT_EQ(title->font.Escapement, 900);
      EXPECT_EQ(title->font.Color, clBlack);
    }
    ProgramSettings().CurrentLanguage = 9;  // any other number: German
    EXPECT_EQ(c->GetTypeName(), r.type[0]);
    RecordingCanvas canvas;
    c->Paint(canvas);
    EXPECT_NE(canvas.FindText(r.title[0]), nullptr) << k.name;
  }
}
