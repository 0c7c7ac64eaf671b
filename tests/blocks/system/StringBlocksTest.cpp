// The string signal blocks on a board, driven by text sources; the date, time and slow pulse
// blocks on a manual clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <ctime>

#include "blocks/system/BT_DateTime.h"
#include "blocks/system/BT_String.h"
#include "blocks/system/SystemClasses.h"
#include "core/ClassRegistry.h"
#include "core/TestBlocks.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "support/BoardRig.h"
#include "support/TempDir.h"
#include "support/EnvScope.h"
#include "support/LocaleScope.h"

namespace {

// Needed before a board is saved and reloaded; the static flag keeps a second call from
// registering the classes again.
void RegisterClasses() {
  static bool once = [] {
    RegisterCoreClasses(CircuitClasses());
    RegisterSystemClasses(CircuitClasses());
    return true;
  }();
  (void)once;
}

// A block whose first `wired` inputs are driven by text outputs; the rest stay unconnected.
template <class T>
struct TextBench {
  BoardRig Rig;
  TScriptBlock& Source;
  T& Block;
  std::vector<std::string> In;

  // `shape` sets the block's pin counts before it is placed and wired.
  explicit TextBench(int wired, std::function<void(T&)> shape = {})
      : Source(Rig.Add<TScriptBlock>(wired)), Block(Shaped(shape)), In((size_t)wired) {
    // The outputs are named "$0", "$1" and so on before they are wired, as the script below writes
    // texts to them.
    for (int i = 0; i < wired; ++i) Source.Outputs[(size_t)i].SetName("$" + std::to_string(i));
    Source.Script = [this](TScriptBlock& b, int) {
      for (size_t i = 0; i < In.size(); ++i) b.SetOutputText((int)i, In[i]);
    };
    for (int i = 0; i < wired; ++i) Rig.Wire(Source, i, Block, i);
    // The board is already running when the constructor returns. Pin counts therefore have to be
    // set through `shape`, while a plain setting can still be changed between steps.
    Rig.Start();
  }
  // Sets the texts for one step and runs it. A shorter list is filled up with empty texts and a
  // longer one is cut, so `In` always matches the source's outputs. Returning the bench lets a
  // test read the result in the same expression.
  TextBench& Step(std::vector<std::string> in) {
    In = std::move(in);
    In.resize(Source.Outputs.size());
    Rig.Step();
    return *this;
  }
  std::string Text(int out = 0) const { return Block.Outputs[(size_t)out].GetStrValue(); }
  // Called while the members are being initialised, so it may use `Rig` but not `Block` or `In`.
  // The shape is applied before placing because the wiring needs the final pins.
  T& Shaped(const std::function<void(T&)>& shape) {
    auto* b = new T;
    if (shape) shape(*b);
    return PlaceBlock(Rig.Board, b, 1000, 300);
  }
  Extended Value(int out = 0) const { return Block.Outputs[(size_t)out].Value; }
};

// One step of a block with every input wired; the text of output 0.
template <class T>
std::string TextOf(std::vector<std::string> in) {
  // The list's length decides how many inputs are wired, and an input left out of it stays
  // unconnected.
  TextBench<T> b((int)in.size());
  return b.Step(in).Text();
}
template <class T>
Extended ValueOf(std::vector<std::string> in) {
  TextBench<T> b((int)in.size());
  return b.Step(in).Value();
}

struct TextCase {
  // A pointer to TextOf for one block class, which lets a single table cover many classes.
  std::string (*Run)(std::vector<std::string>);
  std::vector<std::string> In;
  std::string Out;
};

// Positions count from 1. Deleting 3 characters at 2 turns "Hello" into "Ho"; at 0 or 6 nothing is
// deleted, and 10 characters from 4 stop at the end, leaving "Hel". Insert and copy are more
// lenient and treat position 0 as the start, and an insert at 9 in "abc" appends.
TEST(StringBlocks, TextOperationsClipPositionsAndCountsAtTheText) {
  // Levels for the switch inputs. In the replace cases the first switch asks for all matches
  // instead of the first one, and the second makes the comparison respect case. An empty search
  // text changes nothing.
  const std::string hi = "5", lo = "0";
  // Some literals are split because "\x01a" would be read as one hex escape. The expected zero
  // characters are built with a length, since a plain literal would end at the zero; character
  // code 256 wraps round to 0. Upper and lower case leave letters above 127 as they are.
  const TextCase cases[] = {
      {&TextOf<TBTStrDelete>, {"Hello", "2", "3"}, "Ho"},
      {&TextOf<TBTStrDelete>, {"Hello", "0", "3"}, "Hello"},
      {&TextOf<TBTStrDelete>, {"Hello", "6", "3"}, "Hello"},
      {&TextOf<TBTStrDelete>, {"Hello", "4", "10"}, "Hel"},
      {&TextOf<TBTStrIndex>, {"abc", "0"}, ""},
      {&TextOf<TBTStrIndex>, {"abc", "3"}, "c"},
      {&TextOf<TBTStrIndex>, {"abc", "4"}, ""},
      {&TextOf<TBTStrUpper>, {"aBz\xE4", hi}, "ABZ\xE4"},
      {&TextOf<TBTStrUpper>, {"AbZ\xC4", lo}, "abz\xC4"},
      {&TextOf<TBTStrTrim>,
       {" \x01"
        "a \x1F",
        hi, lo},
       "a \x1F"},
      {&TextOf<TBTStrTrim>,
       {" \x01"
        "a \x1F",
        lo, hi},
       " \x01"
       "a"},
      {&TextOf<TBTStrTrim>,
       {" \x01"
        "a \x1F",
        hi, hi},
       "a"},
      {&TextOf<TBTStrInsert>, {"abc", "X", "0"}, "Xabc"},
      {&TextOf<TBTStrInsert>, {"abc", "X", "2"}, "aXbc"},
      {&TextOf<TBTStrInsert>, {"abc", "X", "9"}, "abcX"},
      {&TextOf<TBTStrReplace>, {"aXbXc", "X", "-", hi, hi}, "a-b-c"},
      {&TextOf<TBTStrReplace>, {"aXbXc", "X", "-", lo, hi}, "a-bXc"},
      {&TextOf<TBTStrReplace>, {"abc ABC", "abc", "x", hi, lo}, "x x"},
      {&TextOf<TBTStrReplace>, {"abc ABC", "abc", "x", hi, hi}, "x ABC"},
      {&TextOf<TBTStrReplace>, {"abc", "", "x", hi, hi}, "abc"},
      {&TextOf<TBTStrCopy>, {"abc", "4", "1"}, ""},
      {&TextOf<TBTStrCopy>, {"abc", "3", "5"}, "c"},
      {&TextOf<TBTStrCopy>, {"abc", "0", "2"}, "ab"},
      {&TextOf<TBTStrCopy>, {"abc", "1", "0"}, ""},
      {&TextOf<TBTStrPlus>, {"ab", "cd"}, "abcd"},
      {&TextOf<TBTStrChr>, {"65"}, "A"},
      {&TextOf<TBTStrChr>, {"256"}, std::string(1, '\0')},
      {&TextOf<TBTStrChr>, {"0"}, std::string(1, '\0')},
  };
  for (const TextCase& c : cases) {
    std::string in;
    for (const auto& s : c.In) in += "[" + s + "]";
    // The inputs are printed in brackets so that empty texts and blanks stay visible in a failure.
    EXPECT_EQ(c.Run(c.In), c.Out) << in;
  }
}

TEST(StringBlocks, NumbersFromTexts) {
  EXPECT_EQ(ValueOf<TBTStrPos>({"hello", "l"}), 3);
  // An empty search text counts as not found, and so does a letter in the other case.
  EXPECT_EQ(ValueOf<TBTStrPos>({"hello", ""}), 0);
  EXPECT_EQ(ValueOf<TBTStrPos>({"hello", "L"}), 0);
  EXPECT_EQ(ValueOf<TBTStrLength>({"abc"}), 3);
  EXPECT_EQ(ValueOf<TBTStrLength>({""}), 0);
  EXPECT_EQ(ValueOf<TBTStrASCII>({"A"}), 65);
  EXPECT_EQ(ValueOf<TBTStrASCII>({""}), 0);
  // The character is read as unsigned: 0xE4 gives 228, not a negative number.
  EXPECT_EQ(ValueOf<TBTStrASCII>({"\xE4"}), 228);
  // A leading "$" marks hexadecimal: 1 * 16 + 15 = 31.
  EXPECT_EQ(ValueOf<TBT_Str_Value>({"$1F"}), 31);
  // A text that contains "true" in any case counts as the high level, 5.
  EXPECT_EQ(ValueOf<TBT_Str_Value>({"x TRUE"}), 5);
  EXPECT_EQ(ValueOf<TBT_Str_Value>({"2,5"}), 2.5L);
}

TEST(StringBlocks, CompareByCharacterCodesWithAPrefixSmaller) {
  struct Case {
    std::string A, B;
    bool Greater, Equal, Less;
  };
  const Case cases[] = {
      {"abc", "abd", false, false, true}, {"ab", "abc", false, false, true},
      {"abc", "abc", false, true, false}, {"\xE4", "z", true, false, false},
      {"B", "a", false, false, true},
  };
  for (const Case& c : cases) {
    TextBench<TBTStrCompare> b(2);
    b.Step({c.A, c.B});
    // Exactly one of the three outputs is high in each case. The order follows unsigned codes:
    // 0xE4 (228) is greater than "z" (122), and "B" (66) is less than "a" (97), so neither
    // language nor case plays a part.
    EXPECT_EQ(b.Value(0) == 5.0L, c.Greater) << c.A << " " << c.B;
    EXPECT_EQ(b.Value(1) == 5.0L, c.Equal) << c.A << " " << c.B;
    EXPECT_EQ(b.Value(2) == 5.0L, c.Less) << c.A << " " << c.B;
  }
}

TEST(StringBlocks, PartsGiveTheRemainderToTheLastOutput) {
  // The output count has to be set through the shape, before the block is placed.
  TextBench<TBTStrParts> b(1, [](TBTStrParts& p) { p.SetOutputCount(3); });
  ASSERT_EQ(b.Block.Outputs[2].Name, "$1");
  ASSERT_EQ(b.Block.Outputs[0].Name, "$3");
  // The outputs are numbered backwards, "$1" being the last one, so this puts the parts into
  // reading order.
  auto parts = [&] { return std::vector<std::string>{b.Text(2), b.Text(1), b.Text(0)}; };
  b.Step({"a;;b"});
  EXPECT_EQ(parts(), (std::vector<std::string>{"a", "", "b"}));
  b.Step({"a;b;c;d"});
  // Three outputs allow two cuts; the third separator stays in the last part, giving "c;d".
  EXPECT_EQ(parts(), (std::vector<std::string>{"a", "b", "c;d"}));
  b.Step({""});
  EXPECT_EQ(parts(), (std::vector<std::string>{"", "", ""}));

  b.Block.Separator = 0;
  // The separator is a character code, so 0 is a valid one. The explicit length 3 keeps the text
  // from ending at its zero character.
  b.Step({std::string("x\0y", 3)});
  EXPECT_EQ(parts(), (std::vector<std::string>{"x", "y", ""}));
}

TEST(StringBlocks, TextOutputsDriveLogicAndNumbersReadAsText) {
  // "true" in any case on a string output is a high level.
  TextBench<TBTStrUpper> up(2);
  // The second input is high, so the output reads "IS TRUE", and its value as a level must be 5.
  up.Step({"is true", "5"});
  EXPECT_EQ(up.Value(), 5.0L);

  // A numeric output read by a string input: general format, the system's decimal separator.
  LocaleScope comma([](TLocaleInfo& l) { l.DecimalSeparator = ','; });
  BoardRig rig;
  auto& src = rig.Add<TScriptBlock>(1);
  auto& plus = rig.Add<TBTStrPlus>();
  src.Script = [](TScriptBlock& b, int) { b.SetAnalogOutput(0, 2.5L); };
  rig.Wire(src, 0, plus, 0);
  rig.Start();
  rig.Step();
  EXPECT_EQ(plus.Outputs[0].GetStrValue(), "2,5");  // the second input is open: empty
}

TEST(StringBlocks, HoldFollowsWhileHighAndKeepsWhileLow) {
  TextBench<TBTStrHold> open(1);  // "/Hld" unconnected reads high
  EXPECT_EQ(open.Step({"abc"}).Text(), "abc");

  TextBench<TBTStrHold> b(2);
  EXPECT_EQ(b.Step({"one", "5"}).Text(), "one");
  EXPECT_EQ(b.Step({"two", "0"}).Text(), "one");
  EXPECT_EQ(b.Step({"three", "5"}).Text(), "three");

  TempDir dir;
  TIniFile ini(dir.File("state.ini"));
  // Stopping with a state file stores the held text before the output is cleared: the output is
  // empty afterwards, yet the file has "three".
  b.Rig.Stop(ini);
  EXPECT_EQ(b.Text(), "");  // the stop repeats the start
  // The "?" is returned if the key is missing, which keeps that apart from a stored empty text.
  EXPECT_EQ(ini.ReadString(b.Block.StateSection("MAIN"), "Hold", "?"), "three");
  b.Block.LoadState(ini, "MAIN", 0);
  EXPECT_EQ(b.Text(), "three");
}

TEST(StringBlocks, BufferAppendsAndReadsOnFallingEdges) {
  // $, |W, |R, /CLR, N
  TextBench<TBTStrBuffer> b(5);
  b.Step({"ab", "5", "0", "5", "1"});
  b.Step({"ab", "5", "0", "5", "1"});
  EXPECT_EQ(b.Text(0), "");  // "|W" held high writes nothing
  // "|W" falls here and "ab" is appended. The next step changes the text while "|W" stays low, so
  // "cd" is not taken yet.
  b.Step({"ab", "0", "0", "5", "1"});
  b.Step({"cd", "0", "0", "5", "1"});
  EXPECT_EQ(b.Text(0), "ab");  // one falling edge, one append
  b.Step({"cd", "5", "0", "5", "1"});
  // "|W" falls and appends "cd", while "|R" rises to prepare the read. The next step lets "|R"
  // fall with N = 3, which moves "abc" to the second output and leaves "d" in the buffer.
  b.Step({"cd", "0", "5", "5", "3"});
  EXPECT_EQ(b.Text(0), "abcd");
  b.Step({"", "0", "0", "5", "3"});
  EXPECT_EQ(b.Text(1), "abc");
  EXPECT_EQ(b.Text(0), "d");
  b.Step({"", "0", "5", "5", "0"});
  b.Step({"", "0", "0", "5", "0"});
  EXPECT_EQ(b.Text(1), "");  // N = 0 reads nothing and removes nothing
  EXPECT_EQ(b.Text(0), "d");
  // A write and a read edge in one step: the write first.
  b.Step({"ef", "5", "5", "5", "2"});
  // The buffer holds "d". Writing first makes it "def", of which two characters are read; reading
  // first would have given just "d".
  b.Step({"ef", "0", "0", "5", "2"});
  EXPECT_EQ(b.Text(1), "de");
  EXPECT_EQ(b.Text(0), "f");
  // "/CLR" acts on its low level without an edge on the other inputs, and it empties the text read
  // last as well as the buffer.
  b.Step({"", "0", "0", "0", "2"});
  EXPECT_EQ(b.Text(0), "");
  EXPECT_EQ(b.Text(1), "");
}

TEST(StringBlocks, MultiplexerModesAndEnable) {
  // No inputs are wired here, so the pin count can be changed freely to check the names.
  TextBench<TBTStrMux> b(0);
  b.Block.SetChannelMode(0);
  ASSERT_EQ(b.Block.InputCount, 4);
  EXPECT_EQ(b.Block.Inputs[1].Name, "S0");
  EXPECT_EQ(b.Block.Inputs[3].Name, "$1");
  b.Block.SetChannelMode(3);
  // Mode 3 means 16 channels: one enable, four select inputs and 16 texts make 21. Mode 0 above
  // has 1 + 1 + 2 = 4.
  ASSERT_EQ(b.Block.InputCount, 21);
  EXPECT_EQ(b.Block.Inputs[4].Name, "S3");
  EXPECT_EQ(b.Block.Inputs[20].Name, "$15");

  // 2 channels: EN, S0, $0, $1 all wired.
  BoardRig rig;
  auto& src = rig.Add<TScriptBlock>(4);
  auto* shaped = new TBTStrMux;
  shaped->SetChannelMode(0);
  auto& mux = PlaceBlock(rig.Board, shaped, 1000, 300);
  std::vector<std::string> in{"5", "5", "zero", "one"};
  for (int i = 0; i < 4; ++i) {
    src.Outputs[(size_t)i].SetName("$" + std::to_string(i));
    rig.Wire(src, i, mux, i);
  }
  // The texts are captured by reference, so changing `in` between steps takes effect at the next
  // step.
  src.Script = [&](TScriptBlock& s, int) {
    for (int i = 0; i < 4; ++i) s.SetOutputText(i, in[(size_t)i]);
  };
  rig.Start();
  rig.Step();
  EXPECT_EQ(mux.Outputs[0].GetStrValue(), "one");
  in[1] = "0";
  rig.Step();
  EXPECT_EQ(mux.Outputs[0].GetStrValue(), "zero");
  // With EN low the output goes empty instead of keeping the last text.
  in[0] = "0";
  rig.Step();
  EXPECT_EQ(mux.Outputs[0].GetStrValue(), "");
}

TEST(StringBlocks, RecordsAndDialogs) {
  RegisterClasses();
  BoardRig rig;
  auto& parts = rig.Add<TBTStrParts>();
  auto& fest = rig.Add<TBT_Str_Fest>();
  auto& fmt = rig.Add<TBTStrFormat>();
  auto& plus = rig.Add<TBTStrPlus>();

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The separator's list index is the character code itself, 44 being the comma. The output
  // count's list starts at 2, so index 4 means 6 outputs. The labels are matched in their one-byte
  // encoding, hence the \xE4.
  dlg.SetIndex("Trennzeichen", 44).SetIndex("Ausg\xE4nge", 4).Ok();
  parts.EditProperties();
  EXPECT_EQ(parts.Separator, 44);
  EXPECT_EQ(parts.OutputCount, 6);
  dlg.SetText("String", "Hello \"you\"").Ok();
  fest.EditProperties();
  EXPECT_EQ(fest.Text, "Hello \"you\"");
  EXPECT_NE(fest.GetHint().find("\r= \"Hello \"you\"\""), std::string::npos);
  dlg.SetIndex("Eing\xE4nge", 3).Ok();
  // This list starts at 2 as well: index 3 gives 5 inputs.
  plus.EditProperties();
  EXPECT_EQ(plus.InputCount, 5);
  EXPECT_EQ(plus.Inputs[4].Name, "$5");
  fmt.Format.Options = {TFormatOption::Fixed};
  fmt.Format.Decimals = 1;
  fmt.Format.Suffix = " V";

  // While the simulation runs the output count is not offered.
  RunState().SimRunning = true;
  dlg.SetIndex("Trennzeichen", 59).Ok();
  parts.EditProperties();
  RunState().SimRunning = false;
  EXPECT_FALSE(dlg.LastShown().Has("Ausg\xE4nge"));
  EXPECT_FALSE(dlg.LastShown().Has("Name"));
  // Entry 65 is labelled with its code in hex and its character, which confirms that index and
  // code agree.
  EXPECT_EQ(dlg.LastShown().Row("Trennzeichen").Items[65], "$41 - A");

  TPlatine loaded;
  auto blocks = ReloadedBlocks(rig.Board, loaded);
  ASSERT_EQ(blocks.size(), 4u);
  auto* p2 = dynamic_cast<TBTStrParts*>(blocks[0]);
  auto* f2 = dynamic_cast<TBT_Str_Fest*>(blocks[1]);
  auto* m2 = dynamic_cast<TBTStrFormat*>(blocks[2]);
  auto* a2 = dynamic_cast<TBTStrPlus*>(blocks[3]);
  // The blocks come back in the order they were added. All four casts must hold before the
  // pointers are used.
  ASSERT_TRUE(p2 && f2 && m2 && a2);
  // The value of the second dialog, 59, is the one saved, while the count of 6 from the first is
  // untouched.
  EXPECT_EQ(p2->Separator, 59);
  EXPECT_EQ(p2->OutputCount, 6);
  EXPECT_EQ(f2->Text, "Hello \"you\"");
  EXPECT_EQ(m2->Format.Suffix, " V");
  EXPECT_EQ(a2->InputCount, 5);

  // The constant reaches its output at the start.
  rig.Start();
  EXPECT_EQ(fest.Outputs[0].GetStrValue(), "Hello \"you\"");
  rig.Stop();
}

// ---- date, time, slow pulse ----

class WallClockTest : public ::testing::Test {
protected:
  // Seconds since 1970 of a UTC date and time.
  static timing::WallTime At(int y, int mo, int d, int h, int mi, int s, int ms) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the fields as UTC whatever the local zone is. The milliseconds are added
    // afterwards because time_t is turned into whole seconds.
    return std::chrono::system_clock::from_time_t(timegm(&tm)) + std::chrono::milliseconds(ms);
  }
  timing::ManualTimeSource clock_;
  // Puts the manual clock in place for the test; it follows `clock_` because it is built from it.
  timing::ScopedTimeSource use_{clock_};

private:
  // Fixes the local zone to UTC, so a time built by At shows the same hour and day on the blocks'
  // outputs.
  TimeZoneScope utc_{"UTC0"};
};

TEST_F(WallClockTest, DateAndTimeOnTheirOutputs) {
  LocaleScope de([](TLocaleInfo& l) {
    l.ShortDateFormat = "%d.%m.%Y";
    l.LongTimeFormat = "%H:%M:%S";
  });
  BoardRig rig;
  auto& date = rig.Add<TBTSysDate>();
  auto& time = rig.Add<TBTSysTime>();
  rig.Start();

  // The last millisecond of a day, which would expose rounding up: seconds must stay 59 and the
  // day 20. The first output counts weekdays from Sunday = 1, so the Saturday below gives 7.
  clock_.SetWallClock(At(2026, 12, 20, 23, 59, 59, 999));  // a Sunday
  rig.Step();
  EXPECT_EQ(date.Outputs[0].Value, 1);
  EXPECT_EQ(date.Outputs[1].Value, 20);
  EXPECT_EQ(date.Outputs[2].Value, 12);
  EXPECT_EQ(date.Outputs[3].Value, 2026);
  EXPECT_EQ(date.Outputs[4].GetStrValue(), "20.12.2026");
  EXPECT_EQ(time.Outputs[0].Value, 999);
  EXPECT_EQ(time.Outputs[1].Value, 59);
  EXPECT_EQ(time.Outputs[2].Value, 59);
  EXPECT_EQ(time.Outputs[3].Value, 23);
  EXPECT_EQ(time.Outputs[4].GetStrValue(), "23:59:59");
  EXPECT_EQ(time.TimeText, "23:59:59");

  clock_.SetWallClock(At(2026, 12, 19, 0, 0, 0, 0));  // a Saturday
  rig.Step();
  EXPECT_EQ(date.Outputs[0].Value, 7);
  EXPECT_NE(date.GetHint().find("\r19.12.2026"), std::string::npos);
}

TEST_F(WallClockTest, OldDateAndTimeBlocksWithoutTheTextOutput) {
  RegisterClasses();
  BoardRig rig;
  auto& date = rig.Add<TBTSysDate>();
  auto& time = rig.Add<TBTSysTime>();
  // Four outputs are what older boards have; the count is saved with the block and must survive
  // the reload without the text output coming back.
  date.SetOutputCount(4);
  time.SetOutputCount(4);
  TPlatine loaded;
  auto blocks = ReloadedBlocks(rig.Board, loaded);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0]->OutputCount, 4);
  // The reloaded board does not belong to the rig, so the test runs it by hand: prepare, set the
  // running flag, take one step and clear the flag.
  loaded.PrepareSimulation();
  RunState().SimRunning = true;
  loaded.SimStep();
  RunState().SimRunning = false;
  EXPECT_EQ(static_cast<TBTSysDate*>(blocks[0])->DateText, "");
  EXPECT_EQ(blocks[0]->Outputs[3].Value, 2027);  // the manual clock's start: January 2027
  loaded.StopSimulation();
}

TEST_F(WallClockTest, SlowPulseFollowsTheTimerTicks) {
  BoardRig rig;
  auto& g = rig.Add<TBTTaktgeber>();
  auto level = [&] {
    // The step brings the output up to date before it is read. Steps do not advance the pulse,
    // which moves only with DisplayTick, so reading the level repeatedly does no harm.
    rig.Step();
    return g.Outputs[0].Value == 5.0L;
  };
  g.Interval = 1;
  rig.Start();
  bool first = level();
  rig.Board.DisplayTick();
  EXPECT_NE(level(), first);  // every tick toggles
  rig.Board.DisplayTick();
  EXPECT_EQ(level(), first);
  rig.Stop();

  // Interval 10: 0.5 s high, 0.5 s low.
  g.Interval = 10;
  rig.Start();
  bool start = level();
  std::vector<int> toggles;
  for (int tick = 1; tick <= 40; ++tick) {
    // The level is read on both sides of the tick, so a change is credited to exactly this tick.
    bool before = level();
    rig.Board.DisplayTick();
    if (level() != before) toggles.push_back(tick);
  }
  EXPECT_EQ(toggles, (std::vector<int>{10, 20, 30, 40}));
  // Four toggles are an even number, which brings the level back to where it began.
  EXPECT_EQ(level(), start);  // the phase survives the run...
  rig.Stop();
  rig.Start();
  EXPECT_EQ(level(), start);  // ...and the stop

  // Lowered from 100 to 10 after 50 ticks: toggles at the next tick, then every 10.
  g.Interval = 100;
  for (int i = 0; i < 50; ++i) rig.Board.DisplayTick();
  bool before = level();
  // 50 ticks have been counted, below 100 but already past the new limit of 10, so the very next
  // tick toggles and the count starts afresh. Nine more ticks change nothing and the tenth toggles
  // again.
  g.Interval = 10;
  rig.Board.DisplayTick();
  EXPECT_NE(level(), before);
  for (int i = 0; i < 9; ++i) rig.Board.DisplayTick();
  EXPECT_NE(level(), before);
  rig.Board.DisplayTick();
  EXPECT_EQ(level(), before);
  rig.Stop();

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetSpin("Intervall [x100ms]", 25).Ok();
  g.EditProperties();
  EXPECT_EQ(g.Interval, 25);
  // The hint gives the full period. The output toggles after 25 ticks, so a period is 50 ticks,
  // and 2500 ms fits a tick of 50 ms.
  EXPECT_NE(g.GetHint().find("\rT = 2500 ms"), std::string::npos);
}

}  // namespace
