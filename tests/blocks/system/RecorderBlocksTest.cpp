// The sampler on a manual clock and the data recorder writing into a temporary program folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "blocks/system/BT_Recorders.h"
#include "blocks/system/SystemClasses.h"
#include "core/ClassRegistry.h"
#include "core/TestBlocks.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "support/BoardRig.h"
#include "support/TempDir.h"
#include "support/StateScope.h"
#include "support/EnvScope.h"
#include "support/LocaleScope.h"

namespace {

// The static flag makes the registration run once, however many tests of this file ask for it. The
// tests that save and reload a board call this first.
void RegisterClasses() {
  static bool once = [] {
    RegisterCoreClasses(CircuitClasses());
    RegisterSystemClasses(CircuitClasses());
    return true;
  }();
  (void)once;
}

// Reads in binary, so line ends and raw numbers come back unchanged. A missing file gives an empty
// text just as an empty file does, so a test that must tell them apart also checks that the file
// exists.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// The expected file content: the floats' own bytes in the machine's order, one after another, with
// no header or separator.
std::string Floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float v : values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  return bytes;
}

// A block of class T shaped before placing, with every input driven by a number of `In`.
template <class T>
struct Bench {
  BoardRig Rig;
  T* Shaped;
  TScriptBlock& Source;
  T& Block;
  std::vector<Extended> In;
  // The block must have its channel count before it comes here, because the source's outputs, the
  // wiring and `In` are all sized from its input count. The board is not started: a test first
  // sets file names and options and then calls Rig.Start itself.
  explicit Bench(T* shaped)
      : Shaped(shaped),
        Source(Rig.Add<TScriptBlock>(shaped->InputCount)),
        Block(PlaceBlock(Rig.Board, shaped, 1200, 300)),
        In((size_t)shaped->InputCount) {
    // The script holds a pointer to this bench, so the bench must stay where it was built.
    Source.Script = [this](TScriptBlock& b, int) {
      for (size_t i = 0; i < In.size(); ++i) b.SetAnalogOutput((int)i, In[i]);
    };
    for (int i = 0; i < Block.InputCount; ++i) Rig.Wire(Source, i, Block, i);
  }
  Extended Out(int i) const { return Block.Outputs[(size_t)i].Value; }
};

TBTSampler* Sampler(int channels, int interval, bool loop) {
  auto* s = new TBTSampler;
  s->SetChannels(channels);
  s->Interval = interval;
  s->Loop = loop;
  return s;
}

class Recorders : public ::testing::Test {
protected:
  TempDir Dir;
  timing::ManualTimeSource Clock;
  // Declared after `Clock`, since it is built from it and must be gone before the clock is.
  timing::ScopedTimeSource Use{Clock};
  StateScope state_;
  void SetUp() override {
    // The closing slash matters because the tests append "Data/..." directly to this folder.
    ProgramSettings().ProgramDir = Dir.File("prog") + "/";
    std::filesystem::create_directories(Dir.File("prog/Data"));
  }
};

TEST_F(Recorders, SamplerRecordsAtOnceThenOnceAnIntervalAndSavesOnStop) {
  Bench<TBTSampler> b(Sampler(2, 100, true));  // RUN, P/R, E1, E2; outputs A2, A1, PLY, REC
  b.Block.RecordToFile = true;
  b.Block.FileName = Dir.File("rec.smp");
  b.Rig.Start();
  // RUN low and P/R high: the block is set to record but not yet running.
  b.In = {0, 5, 1, 2};
  b.Rig.Step();
  EXPECT_EQ(b.Out(1), 1);  // idle: the inputs pass through
  EXPECT_EQ(b.Out(3), 0);
  for (int step = 0; step < 6; ++step) {  // RUN high for 6 steps of 40 ms: frames at 0 and 120 ms
    b.In = {5, 5, (Extended)step, (Extended)(10 + step)};
    b.Rig.Step();
    EXPECT_EQ(b.Out(3), 5);  // "REC"
    EXPECT_EQ(b.Out(2), 0);
    EXPECT_EQ(b.Out(1), step);  // recording passes the inputs through
    Clock.AdvanceMs(40);
  }
  b.In = {0, 5, 0, 0};
  b.Rig.Step();
  EXPECT_EQ(b.Out(3), 0);
  // With steps at 0, 40, 80, 120, 160 and 200 ms, the frames hold the inputs of steps 0 and 3.
  // Step 5 at 200 ms is absent, so the 100 ms count from the last frame taken at 120 ms and not
  // from a fixed grid. The file is already written when RUN falls, without stopping the board.
  EXPECT_EQ(Slurp(Dir.File("rec.smp")), Floats({0, 10, 3, 13}));
}

TEST_F(Recorders, SamplerPlaysFramesAndLoopsAfterAnEmptySample) {
  std::ofstream(Dir.File("three.smp"), std::ios::binary) << Floats({1, 2, 3});
  for (bool loop : {true, false}) {
    Bench<TBTSampler> b(Sampler(1, 1000, loop));  // RUN, P/R, E1; outputs A1, PLY, REC
    b.Block.RecordToFile = true;
    b.Block.FileName = Dir.File("three.smp");
    b.Rig.Start();
    std::vector<Extended> seen;
    std::vector<bool> playing;
    for (int sample = 0; sample < 8; ++sample) {
      // RUN high with P/R low plays. The 99 on E1 appears at the output only when the block passes
      // its input through, so it marks samples that were not played.
      b.In = {5, 0, 99};
      b.Rig.Step();
      seen.push_back(b.Out(0));
      playing.push_back(b.Out(1) == 5.0L);
      Clock.AdvanceMs(1000);
    }
    if (loop) {
      // The fourth sample finds no more data and keeps the last value, 3; the fifth starts again
      // at the first frame. One round of three frames therefore takes four samples.
      EXPECT_EQ(seen, (std::vector<Extended>{1, 2, 3, 3, 1, 2, 3, 3}));
      EXPECT_EQ(playing, std::vector<bool>(8, true));
    } else {
      // The end of the data ends the playback: "PLY" low and the inputs through again.
      EXPECT_EQ(seen, (std::vector<Extended>{1, 2, 3, 3, 99, 99, 99, 99}));
      EXPECT_EQ(playing, (std::vector<bool>{true, true, true, false, false, false, false, false}));
    }
    b.Rig.Stop();
  }
}

TEST_F(Recorders, SamplerReadsTheFileWithItsOwnChannelCount) {
  // 12 bytes on 2 channels: one frame, then only A1 changes and the data ends.
  std::ofstream(Dir.File("odd.smp"), std::ios::binary) << Floats({1, 2, 3}) << "xy";
  Bench<TBTSampler> b(Sampler(2, 1000, false));  // outputs A2, A1, PLY, REC
  b.Block.RecordToFile = true;
  b.Block.FileName = Dir.File("odd.smp");
  b.Rig.Start();
  b.In = {5, 0, 0, 0};
  b.Rig.Step();
  EXPECT_EQ(b.Out(1), 1);
  EXPECT_EQ(b.Out(0), 2);
  Clock.AdvanceMs(1000);
  b.Rig.Step();
  EXPECT_EQ(b.Out(1), 3);
  EXPECT_EQ(b.Out(0), 2);
  EXPECT_EQ(b.Out(2), 0);  // ended in the same sample
}

TEST_F(Recorders, SamplerRecordRoundTrip) {
  RegisterClasses();
  BoardRig rig;
  auto* s = Sampler(3, 250, false);
  s->RecordToFile = true;
  s->FileName = "DATA\\X.SMP";
  PlaceBlock(rig.Board, s, 300, 300);
  TPlatine loaded;
  auto blocks = ReloadedBlocks(rig.Board, loaded);
  ASSERT_EQ(blocks.size(), 1u);
  auto* r = dynamic_cast<TBTSampler*>(blocks[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Channels, 3);
  // Two control inputs, RUN and P/R, come on top of the three channels. The outputs run backwards
  // from A3 to A1, followed by PLY and REC, which puts REC at index 4.
  EXPECT_EQ(r->InputCount, 5);
  EXPECT_EQ(r->Outputs[4].Name, "REC");
  EXPECT_EQ(r->Outputs[0].Name, "A3");
  EXPECT_EQ(r->Interval, 250);
  EXPECT_FALSE(r->Loop);
  EXPECT_EQ(r->FileName, "DATA\\X.SMP");
  EXPECT_NE(r->GetHint().find("\rX.SMP\rT = 250 ms"), std::string::npos);
}

TBTMesswertRecorder* DataRecorder(int channels, bool overwrite) {
  auto* r = new TBTMesswertRecorder;
  r->SetChannels(channels);
  r->Overwrite = overwrite;
  r->FilePrefix = "Datei";
  return r;
}

TEST_F(Recorders, DataRecorderLinesOnFallingEdgesOfAdd) {
  LocaleScope de([](TLocaleInfo& l) {
    l.DecimalSeparator = ',';
    l.LongTimeFormat = "%H:%M:%S";
  });
  TimeZoneScope utc("UTC0");
  std::tm tm{};
  // tm counts years from 1900 and months from 0, so 126 and 11 mean December 2026. timegm reads
  // the fields as UTC, and the zone set above makes the local time the same 14:05:09.
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 19;
  tm.tm_hour = 14;
  tm.tm_min = 5;
  tm.tm_sec = 9;
  Clock.SetWallClock(std::chrono::system_clock::from_time_t(timegm(&tm)));

  Bench<TBTMesswertRecorder> b(DataRecorder(2, true));  // E1, E2, |Add, /RST
  b.Rig.Start();
  const std::string file = ProgramSettings().ProgramDir + "Data/Datei.TXT";
  auto step = [&](Extended add, Extended reset) {
    b.In = {1.234L, 0.5L, add, reset};
    b.Rig.Step();
  };
  step(5, 5);
  // This is the falling edge that writes; the step after it keeps "|Add" low and must not add a
  // second line.
  step(0, 5);
  step(0, 5);
  const std::string values =
      b.Block.Formats[0].FormatValue(1.234) + ";" + b.Block.Formats[1].FormatValue(0.5);
  // The expected text comes from the block's own formats, so this check is what ties it to the
  // decimal comma.
  EXPECT_NE(values.find("1,23"), std::string::npos);
  EXPECT_EQ(Slurp(file), values + ";14:05:09\r\n");
  step(5, 5);
  step(0, 0);  // a falling "|Add" while "/RST" is low writes nothing, and the reset empties
  EXPECT_EQ(Slurp(file), "");
  // Without the time the line ends right after the last value, with no semicolon left over. Both
  // inputs go high again before the next fall, so that edge is counted and the emptied file gets a
  // line.
  b.Block.RecordTime = false;
  step(5, 5);
  step(0, 5);
  EXPECT_EQ(Slurp(file), values + "\r\n");
}

TEST_F(Recorders, DataRecorderNumberedFilesAndUnformattedText) {
  // Numbers 1 and 2 are taken, so the start must go on to 3 and leave these files alone.
  std::ofstream(ProgramSettings().ProgramDir + "Data/Datei1.TXT") << "keep";
  std::ofstream(ProgramSettings().ProgramDir + "Data/Datei2.TXT") << "keep";
  BoardRig rig;
  auto& src = rig.Add<TScriptBlock>(3);
  auto* shaped = DataRecorder(1, false);
  shaped->RecordTime = false;
  shaped->Formats[0].Options = {TFormatOption::Unformatted};
  // The unformatted option must bypass this prefix and pass the text on as it is, including its
  // semicolon.
  shaped->Formats[0].Prefix = "<";
  auto& rec = PlaceBlock(rig.Board, shaped, 1200, 300);
  src.Outputs[0].SetName("$T");
  Extended add = 5, reset = 5;
  src.Script = [&](TScriptBlock& s, int) {
    s.SetOutputText(0, "a;b 1.5");
    s.SetAnalogOutput(1, add);
    s.SetAnalogOutput(2, reset);
  };
  for (int i = 0; i < 3; ++i) rig.Wire(src, i, rec, i);
  rig.Start();
  // The block's name keeps a backslash before the file, while the file on disk is found with a
  // forward slash.
  EXPECT_EQ(rec.FileName, ProgramSettings().ProgramDir + "Data\\Datei3.TXT");
  rig.Step();
  add = 0;
  rig.Step();
  EXPECT_EQ(Slurp(ProgramSettings().ProgramDir + "Data/Datei3.TXT"), "a;b 1.5\r\n");
  // Without overwriting, a low "/RST" moves on to the next free number instead of emptying the
  // current file. The new file exists at once, before a line is written to it.
  reset = 0;
  rig.Step();
  EXPECT_EQ(rec.FileName, ProgramSettings().ProgramDir + "Data\\Datei4.TXT");
  EXPECT_TRUE(std::filesystem::exists(ProgramSettings().ProgramDir + "Data/Datei4.TXT"));
  EXPECT_EQ(Slurp(ProgramSettings().ProgramDir + "Data/Datei1.TXT"), "keep");
  rig.Stop();
}

TEST_F(Recorders, DataRecorderWithAddOpenWritesNothing) {
  BoardRig rig;
  auto& rec = PlaceBlock(rig.Board, DataRecorder(1, true), 300, 300);
  rig.Start();
  rig.Step(5);  // "|Add" unconnected reads high: no edge
  rig.Stop();
  // Needed beside the next check, because Slurp also returns an empty text for a missing file.
  EXPECT_TRUE(std::filesystem::exists(ProgramSettings().ProgramDir + "Data/Datei.TXT"));
  EXPECT_EQ(Slurp(ProgramSettings().ProgramDir + "Data/Datei.TXT"), "");
  rec.RecordTime = false;
  EXPECT_EQ(rec.Line(), rec.Formats[0].FormatValue(0));  // both off: the bare value
}

TEST_F(Recorders, DataRecorderRecordKeepsTheFormatsOfItsChannels) {
  RegisterClasses();
  BoardRig rig;
  auto* r = DataRecorder(2, false);
  r->Formats[1].Suffix = " V";
  r->RecordDate = true;
  PlaceBlock(rig.Board, r, 300, 300);
  TPlatine loaded;
  auto blocks = ReloadedBlocks(rig.Board, loaded);
  ASSERT_EQ(blocks.size(), 1u);
  auto* back = dynamic_cast<TBTMesswertRecorder*>(blocks[0]);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Channels, 2);
  EXPECT_EQ(back->InputCount, 4);
  // The control inputs follow the channels, so with two channels "|Add" sits at index 2.
  EXPECT_EQ(back->Inputs[2].Name, "|Add");
  EXPECT_EQ(back->Formats[1].Suffix, " V");
  EXPECT_TRUE(back->RecordDate);
  EXPECT_FALSE(back->Overwrite);
  EXPECT_NE(back->GetHint().find("\r\"Datei\""), std::string::npos);
}

}  // namespace
