// The line reader and the byte reader and writer on files of a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "blocks/system/BT_File.h"
#include "core/TestBlocks.h"
#include "services/Globals.h"
#include "support/BoardRig.h"
#include "support/TempDir.h"
#include "support/StateScope.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void Put(const std::string& path, const std::string& bytes, bool append = false) {
  std::ofstream f(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  f << bytes;
}

// The block's inputs driven by numbers the test sets before each step.
template <class T>
struct Bench {
  BoardRig Rig;
  TScriptBlock& Source;
  T& Block;
  std::vector<Extended> In;
  explicit Bench(const std::string& file)
      : Source(Rig.Add<TScriptBlock>(T::Row.Inputs)),
        Block(Rig.Add<T>()),
        In((size_t)T::Row.Inputs) {
    Block.FileName = file;
    Source.Script = [this](TScriptBlock& b, int) {
      for (size_t i = 0; i < In.size(); ++i) b.SetAnalogOutput((int)i, In[i]);
    };
    for (int i = 0; i < T::Row.Inputs; ++i) Rig.Wire(Source, i, Block, i);
    Rig.Start();
  }
  void Step() { Rig.Step(); }
  bool High(int out) const { return Block.Outputs[(size_t)out].Value == 5.0L; }
};

class FileBlocks : public ::testing::Test {
protected:
  TempDir Dir;
  StateScope state_;
  void SetUp() override {
    ProgramSettings().ProgramDir = Dir.File("prog") + "/";
    ProgramSettings().ProjectDir.clear();
    std::filesystem::create_directories(Dir.File("prog/Data"));
  }
};

TEST(TextLines, EveryLineEndEndsALine) {
  EXPECT_EQ(SplitTextLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitTextLines("a\n\nb\n"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitTextLines("").empty());
}

TEST_F(FileBlocks, LineReaderPicksTheRoundedIndexAndReloadsOnReset) {
  const std::string file = Dir.File("lines.txt");
  Put(file, "zero\r\none\ntwo\rthree\nfour\n");
  Bench<TBTFileReadLine> b(file);  // i, |RST
  b.Block.Outputs[1].SetStrValue("before");
  b.In = {-1, 5};
  b.Step();
  EXPECT_EQ(b.Block.Outputs[1].GetStrValue(), "before");  // -1 right after the start: nothing

  struct Case {
    Extended Index;
    bool Eof;
    std::string Line;
  };
  const Case cases[] = {{2.5L, false, "two"}, {3.5L, false, "four"}, {0, false, "zero"},
                        {-2, true, ""},       {5, true, ""},         {1.4L, false, "one"}};
  for (const Case& c : cases) {
    b.In = {c.Index, 5};
    b.Step();
    EXPECT_EQ(b.High(0), c.Eof) << (double)c.Index;
    EXPECT_EQ(b.Block.Outputs[1].GetStrValue(), c.Line) << (double)c.Index;
  }

  // Lines added since the start appear after a falling edge on "|RST".
  Put(file, "five\n", true);
  b.In = {5, 5};
  b.Step();
  EXPECT_TRUE(b.High(0));
  b.In = {5, 0};
  b.Step();
  EXPECT_FALSE(b.High(0));
  EXPECT_EQ(b.Block.Outputs[1].GetStrValue(), "five");
}

TEST_F(FileBlocks, LineReaderWithoutLines) {
  const std::string empty = Dir.File("empty.txt");
  Put(empty, "");
  for (const std::string& file : {empty, Dir.File("missing.txt")}) {
    Bench<TBTFileReadLine> b(file);
    for (Extended i : {0.0L, 1.0L, 7.0L}) {
      b.In = {i, 5};
      b.Step();
      EXPECT_TRUE(b.High(0)) << file;
      EXPECT_EQ(b.Block.Outputs[1].GetStrValue(), "") << file;
    }
  }
}

TEST_F(FileBlocks, ByteReaderDeliversOneBytePerFallingEdge) {
  const std::string file = Dir.File("bytes.bin");
  Put(file, "\x81\x02");
  Bench<TBTFileRead> b(file);  // |CLK, /RST; outputs /EOF, D7..D0
  auto byte = [&] {
    int v = 0;
    for (int k = 0; k < 8; ++k)
      if (b.High(8 - k)) v |= 1 << k;
    return v;
  };
  auto edge = [&] {
    b.In = {5, 5};
    b.Step();
    b.In = {0, 5};
    b.Step();
  };
  edge();
  EXPECT_TRUE(b.High(0));
  EXPECT_EQ(byte(), 0x81);
  edge();
  EXPECT_TRUE(b.High(0));  // still high at the edge of the last byte
  EXPECT_EQ(byte(), 0x02);
  edge();
  EXPECT_FALSE(b.High(0));
  EXPECT_EQ(byte(), 0);

  // "/RST" low is seen at a rising edge; falling edges read nothing while it stays low.
  b.In = {5, 0};
  b.Step();
  EXPECT_EQ(b.Block.Position, 0);
  b.In = {0, 0};
  b.Step();
  EXPECT_EQ(byte(), 0);
  EXPECT_EQ(b.Block.Position, 0);
  edge();  // "/RST" high again: the next rising edge lifts the reset level
  EXPECT_EQ(byte(), 0x81);

  // A file that does not open: "/EOF" low, no bytes.
  b.Block.FileName = Dir.File("nowhere/none.bin");
  b.Block.Position = 0;
  edge();
  EXPECT_FALSE(b.High(0));
  EXPECT_EQ(byte(), 0);
}

TEST_F(FileBlocks, ByteWriterAppendsOnRisingEdgesAndEmptiesOnReset) {
  const std::string file = Dir.File("out.bin");
  Put(file, "old");
  Bench<TBTFileWrite> b(file);  // D0..D7, |CLK, /RST
  auto set = [&](int value, bool clock, bool reset) {
    for (int k = 0; k < 8; ++k) b.In[(size_t)k] = (value >> k) & 1 ? 5 : 0;
    b.In[8] = clock ? 5 : 0;
    b.In[9] = reset ? 5 : 0;
    b.Step();
  };
  set('A', true, true);
  set('A', true, true);  // held high: one byte
  set('B', false, true);
  set('B', true, true);
  EXPECT_EQ(Slurp(file), "oldAB");

  set('C', false, true);
  set('C', true, false);  // "/RST" low: seen at the next falling edge, not at this one
  EXPECT_EQ(Slurp(file), "oldABC");
  set('C', false, false);
  EXPECT_EQ(Slurp(file), "");
  set('D', true, false);  // the reset level is low: nothing written
  set('D', false, true);
  set('E', true, true);
  EXPECT_EQ(Slurp(file), "E");
}

// A relative name with a folder is taken from the project's folder: whoever runs the project
// from another working folder writes the same file.
TEST_F(FileBlocks, ByteWriterTakesARelativeFolderFromTheProjectFolder) {
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Mkdir("work/inner"));
  ProgramSettings().ProjectDir = Dir.Mkdir("proj/inner");
  {
    BoardRig rig;
    auto& src = rig.Add<TScriptBlock>(10);
    auto& w = rig.Add<TBTFileWrite>();
    w.FileName = "..\\outside.txt";
    int step = 0;
    src.Script = [&](TScriptBlock& s, int) {
      for (int k = 0; k < 10; ++k) s.SetAnalogOutput(k, 0);
      s.SetAnalogOutput(1, 5);                   // the byte 2
      s.SetAnalogOutput(8, step++ % 2 ? 5 : 0);  // the clock
      s.SetAnalogOutput(9, 5);
    };
    for (int i = 0; i < 10; ++i) rig.Wire(src, i, w, i);
    rig.Start();
    rig.Step(3);
    rig.Stop();
    EXPECT_EQ(w.FileName, "..\\outside.txt");
  }
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(std::filesystem::exists(Dir.File("work/outside.txt")));
  EXPECT_EQ(Slurp(Dir.File("proj/outside.txt")), "\x02");
}

TEST_F(FileBlocks, ByteWriterDefaultNameGoesToTheProgramsDataFolder) {
  std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(Dir.Path());
  {
    BoardRig rig;
    auto& src = rig.Add<TScriptBlock>(10);
    auto& w = rig.Add<TBTFileWrite>();
    EXPECT_EQ(w.FileName, "DATA\\BYTES.TXT");
    int step = 0;
    src.Script = [&](TScriptBlock& s, int) {
      for (int k = 0; k < 10; ++k) s.SetAnalogOutput(k, 0);
      s.SetAnalogOutput(0, 5);                   // the byte 1
      s.SetAnalogOutput(8, step++ % 2 ? 5 : 0);  // the clock
      s.SetAnalogOutput(9, 5);
    };
    for (int i = 0; i < 10; ++i) rig.Wire(src, i, w, i);
    rig.Start();
    rig.Step(3);
    rig.Stop();
    EXPECT_EQ(w.FileName, ProgramSettings().ProgramDir + "Data/BYTES.TXT");
  }
  std::filesystem::current_path(cwd);
  EXPECT_EQ(Slurp(ProgramSettings().ProgramDir + "Data/BYTES.TXT"), "\x01");
}

}  // namespace
