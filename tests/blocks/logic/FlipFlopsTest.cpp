// Flip-flops on real boards: timing tables step by step (edges, asynchronous set and reset,
// master stages), open inputs, retained state through an INI file across runs, and the class
// table (pins, prefixes by language, type names).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogicBoard.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "services/Translate.h"
#include "services/ValueStream.h"

namespace {

// One step: the levels the source drives onto the block's inputs, and the Q expected after it.
struct Row {
  std::vector<int> in;
  int q;
};

// A flip-flop of class T with every input wired to one source output.
template <class T>
struct Wired {
  LogicBoard lb;
  TLevelSource* src;
  T* ff;
  Wired() {
    T probe;
    src = &lb.Source(probe.InputCount);
    ff = &lb.template Add<T>();
    for (int i = 0; i < ff->InputCount; ++i) lb.Wire(*src, i, *ff, i);
  }
  void Run(const std::vector<Row>& rows, int startQ) {
    ASSERT_EQ(Out(*ff, 1), startQ != 0) << "Q after start";
    ASSERT_EQ(Out(*ff, 0), startQ == 0) << "/Q after start";
    int n = 0;
    for (const Row& r : rows) {
      ++n;
      for (size_t i = 0; i < r.in.size(); ++i) src->Levels[i] = r.in[i] != 0;
      lb.Step();
      EXPECT_EQ(Out(*ff, 1), r.q != 0) << "Q in row " << n;
      EXPECT_EQ(Out(*ff, 0), r.q == 0) << "/Q in row " << n;
    }
  }
};

class TempIni {
public:
  TempIni() {
    dir_ = std::filesystem::temp_directory_path() /
           ("qd_logic_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "state.ini").string();
    std::filesystem::remove(path_);
  }
  ~TempIni() { std::filesystem::remove_all(dir_); }
  const std::string& Path() const { return path_; }

private:
  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace

TEST(DFlipFlopMasterSlave, TimingTable) {
  Wired<TBTDFFF> w;  // inputs /S, 1D, C1, /R
  w.lb.Start();
  w.Run({{{1, 1, 0, 1}, 0},
         {{1, 1, 1, 1}, 0},   // rising edge: the master takes D, Q does not move
         {{1, 0, 1, 1}, 0},
         {{1, 0, 0, 1}, 1},   // falling edge: Q follows the master
         {{1, 0, 1, 1}, 1},   // master := 0
         {{0, 1, 1, 0}, 0},   // set and reset both low: reset wins
         {{0, 1, 0, 0}, 0},   // edges are ignored meanwhile
         {{1, 1, 0, 1}, 0},   // released with the clock low: Q stays low
         {{1, 1, 1, 1}, 0},   // rising: master := 1
         {{0, 1, 1, 1}, 1},   // set
         {{1, 0, 1, 0}, 0},   // reset; the master keeps its 1
         {{1, 0, 1, 1}, 0},
         {{1, 0, 0, 1}, 1}},  // falling: Q := master (1)
        0);
}

TEST(DFlipFlopMasterSlave, OpenInputsKeepTheStartValue) {
  LogicBoard lb;
  TBTDFFF& ff = lb.Add<TBTDFFF>();
  lb.Start();
  lb.Step(5);
  EXPECT_FALSE(Out(ff, 1));
  EXPECT_TRUE(Out(ff, 0));
}

TEST(DFlipFlopMasterSlave, InvertedClockPinSwapsTheEdges) {
  Wired<TBTDFFF> w;
  w.ff->Inputs[2].Inverted = 1;
  w.lb.Start();
  w.Run({{{1, 1, 1, 1}, 0},   // reads low
         {{1, 1, 0, 1}, 0},   // reads high: master := 1
         {{1, 0, 1, 1}, 1}},  // reads low again: Q := 1
        0);
}

TEST(JKFlipFlop, TimingTable) {
  Wired<TBTJKFF> w;  // inputs /S, 1J, C1, 1K, /R
  w.lb.Start();
  w.Run({{{1, 0, 0, 0, 1}, 1},
         {{1, 1, 1, 1, 1}, 1},   // rising: J = K = 1 into the master
         {{1, 1, 0, 1, 1}, 0},   // falling: toggle
         {{1, 1, 1, 1, 1}, 0},
         {{1, 1, 0, 1, 1}, 1},   // toggle again
         {{1, 0, 1, 0, 1}, 1},
         {{1, 0, 0, 0, 1}, 1},   // J = K = 0 holds
         {{1, 0, 1, 1, 1}, 1},
         {{1, 0, 0, 1, 1}, 0},   // K alone resets
         {{1, 1, 1, 0, 1}, 0},
         {{1, 1, 0, 0, 1}, 1},   // J alone sets
         {{1, 1, 1, 1, 1}, 1},   // J = K = 1 sampled at the rising edge ...
         {{1, 0, 0, 0, 1}, 0},   // ... toggles at the falling edge whatever J and K are now
         {{0, 0, 0, 0, 0}, 0},   // set and reset: reset wins
         {{0, 0, 0, 0, 1}, 1}},  // set alone
        1);
}

TEST(RSFlipFlopMasterSlave, TimingTable) {
  Wired<TBTRSFFF> w;  // inputs /S, 1S, C1, 1R, /R
  w.lb.Start();
  w.Run({{{1, 0, 0, 1, 1}, 1},
         {{1, 0, 1, 1, 1}, 1},   // rising: R loads the master with 0
         {{1, 0, 0, 0, 1}, 0},   // falling: Q := 0
         {{0, 0, 0, 0, 1}, 1},   // asynchronous set loads the master too
         {{1, 0, 0, 0, 1}, 1},   // released with the clock low
         {{1, 0, 1, 0, 1}, 1},   // rising with S and R low: master stays 1
         {{1, 0, 0, 0, 1}, 1},   // falling keeps Q high
         {{1, 1, 1, 1, 1}, 1},   // rising with S and R: R wins
         {{1, 0, 0, 0, 1}, 0},
         {{1, 1, 1, 0, 1}, 0},   // master := 1
         {{1, 0, 0, 0, 0}, 0},   // asynchronous reset loads the master with 0
         {{1, 0, 1, 0, 1}, 0},
         {{1, 0, 0, 0, 1}, 0}},  // the falling edge shows the master's 0
        1);
}

TEST(RSLatches, ClockedLatchTimingTable) {
  Wired<TBTRSFFZ> w;  // inputs 1S, C1, 1R
  w.lb.Start();
  w.Run({{{0, 1, 1}, 0},
         {{1, 0, 0}, 0},   // clock low: no change
         {{1, 1, 0}, 1},
         {{1, 1, 1}, 1},   // both high: hold
         {{0, 1, 1}, 0},
         {{1, 1, 1}, 0},   // both high: hold
         {{0, 1, 0}, 0}},  // both low: hold
        1);
}

TEST(RSLatches, PlainLatchTimingTable) {
  Wired<TBTRSFF> w;  // inputs S, R
  w.lb.Start();
  w.Run({{{1, 0}, 1}, {{0, 0}, 1}, {{1, 1}, 0}, {{0, 1}, 0}, {{1, 0}, 1}, {{0, 0}, 1}}, 0);
}

TEST(DLatch, TimingTable) {
  Wired<TBTDFFZ> w;  // inputs 1D, C1
  w.lb.Start();
  w.Run({{{0, 0}, 1}, {{0, 1}, 0}, {{1, 1}, 1}, {{0, 0}, 1}, {{0, 1}, 0}}, 1);
}

TEST(DLatch, OpenClockFollowsDAtOnce) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(1);
  TBTDFFZ& ff = lb.Add<TBTDFFZ>();
  lb.Wire(src, 0, ff, 0);
  lb.Start();
  EXPECT_TRUE(Out(ff, 1)) << "Q high directly after start";
  lb.Step();
  EXPECT_FALSE(Out(ff, 1));
  src.Levels[0] = true;
  lb.Step();
  EXPECT_TRUE(Out(ff, 1));
}

TEST(FlipFlopState, MasterSlaveRestoresAndDrivesAtStart) {
  TempIni tmp;
  Wired<TBTDFFF> w;
  {
    TIniFile ini(tmp.Path());
    w.lb.Start(ini);
    w.Run({{{1, 1, 1, 1}, 0}, {{1, 1, 0, 1}, 1}}, 0);
    w.lb.Stop(ini);
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
  }
  EXPECT_FALSE(Out(*w.ff, 1)) << "stopping shows the start values again";
  TIniFile ini(tmp.Path());
  EXPECT_TRUE(ini.ReadBool(w.ff->StateSection("MAIN"), "Q", false));
  EXPECT_TRUE(ini.ReadBool(w.ff->StateSection("MAIN"), "Qinternal", false));
  w.lb.Start(ini);
  EXPECT_TRUE(Out(*w.ff, 1)) << "LoadState drives Q before the first step";
  EXPECT_FALSE(Out(*w.ff, 0));
  EXPECT_EQ(w.ff->MasterState, 1);
}

TEST(FlipFlopState, PlainLatchRestoresWithoutDriving) {
  TempIni tmp;
  Wired<TBTRSFF> w;
  {
    TIniFile ini(tmp.Path());
    w.lb.Start(ini);
    w.Run({{{1, 0}, 1}, {{0, 0}, 1}}, 0);
    w.lb.Stop(ini);
    ASSERT_TRUE(ini.UpdateFile());
  }
  TIniFile ini(tmp.Path());
  w.lb.Start(ini);
  EXPECT_EQ(w.ff->QState, 1);
  EXPECT_FALSE(Out(*w.ff, 1)) << "the RS latch drives from the restored state in its next step";
  w.src->Levels = {false, false};
  w.lb.Step();
  EXPECT_TRUE(Out(*w.ff, 1));
}

TEST(FlipFlopState, KeysAndDefaults) {
  uint8_t saved = CurrentLanguage;
  CurrentLanguage = 0;
  TempIni tmp;
  TIniFile ini(tmp.Path());
  LogicBoard lb;
  TBTDFFF& d = lb.Add<TBTDFFF>();
  TBTDFFZ& dz = lb.Add<TBTDFFZ>();
  TBTJKFF& jk = lb.Add<TBTJKFF>();
  TBTRSFFF& rsf = lb.Add<TBTRSFFF>();
  TBTRSFFZ& rsz = lb.Add<TBTRSFFZ>();
  TBTRSFF& rs = lb.Add<TBTRSFF>();
  // Defaults of an empty file equal the start values.
  lb.Start(ini);
  EXPECT_EQ(d.QState, 0);
  EXPECT_EQ(d.MasterState, 0);
  EXPECT_EQ(dz.QState, 1);
  EXPECT_EQ(jk.QState, 1);
  EXPECT_EQ(jk.JMaster, 0);
  EXPECT_EQ(rsf.QState, 1);
  EXPECT_EQ(rsf.MasterState, 1);
  EXPECT_EQ(rsz.QState, 1);
  EXPECT_EQ(rs.QState, 0);
  d.MasterState = 1;
  jk.JMaster = 1;
  jk.KMaster = 1;
  jk.QState = 0;
  rsf.MasterState = 0;
  lb.Board.SaveBlockStates(ini);
  EXPECT_EQ(ini.ReadSection("MAIN.DF1"), (std::vector<std::string>{"Q", "Qinternal"}));
  EXPECT_EQ(ini.ReadString("MAIN.DF1", "Qinternal", ""), "1");
  EXPECT_EQ(ini.ReadSection("MAIN.DZ1"), (std::vector<std::string>{"Q"}));
  EXPECT_EQ(ini.ReadSection("MAIN.JK1"),
            (std::vector<std::string>{"Q", "J1internal", "K1internal"}));
  EXPECT_EQ(ini.ReadString("MAIN.JK1", "Q", ""), "0");
  EXPECT_EQ(ini.ReadSection("MAIN.RSF1"), (std::vector<std::string>{"Q", "Qinternal"}));
  EXPECT_EQ(ini.ReadString("MAIN.RSF1", "Qinternal", ""), "0");
  EXPECT_EQ(ini.ReadSection("MAIN.RSZ1"), (std::vector<std::string>{"Q"}));
  EXPECT_EQ(ini.ReadSection("MAIN.RS1"), (std::vector<std::string>{"Q"}));
  lb.Stop();
  CurrentLanguage = saved;
}

// Every class restores every retained field through the file; the master-slave ones drive their
// outputs from it at once, the latches only in their next step. A language number outside 0..2
// gives the German prefixes, so the sections of different classes stay apart.
TEST(FlipFlopState, EveryClassRestoresItsFieldsThroughTheFile) {
  uint8_t saved = CurrentLanguage;
  for (uint8_t lang : {0, 5}) {
    CurrentLanguage = lang;
    TempIni tmp;
    LogicBoard lb;
    TBTDFFF& d = lb.Add<TBTDFFF>();
    TBTDFFZ& dz = lb.Add<TBTDFFZ>();
    TBTJKFF& jk = lb.Add<TBTJKFF>();
    TBTRSFFF& rsf = lb.Add<TBTRSFFF>();
    TBTRSFFZ& rsz = lb.Add<TBTRSFFZ>();
    TBTRSFF& rs = lb.Add<TBTRSFF>();
    {
      TIniFile ini(tmp.Path());
      lb.Start(ini);
      // Every field the opposite of its start value.
      d.QState = 1;
      d.MasterState = 1;
      dz.QState = 0;
      jk.QState = 0;
      jk.JMaster = 1;
      jk.KMaster = 1;
      rsf.QState = 0;
      rsf.MasterState = 0;
      rsz.QState = 0;
      rs.QState = 1;
      lb.Stop(ini);
      ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
    }
    TIniFile ini(tmp.Path());
    lb.Start(ini);
    struct Row {
      TFlipFlopBlock* ff;
      int q;         // restored QState
      bool drivenQ;  // Q output right after the start
    };
    const Row rows[] = {{&d, 1, true},   {&dz, 0, true},  {&jk, 0, false},
                        {&rsf, 0, false}, {&rsz, 0, true}, {&rs, 1, false}};
    for (const Row& r : rows) {
      EXPECT_EQ(r.ff->QState, r.q) << r.ff->ClassName() << " language " << (int)lang;
      EXPECT_EQ(Out(*r.ff, 1), r.drivenQ) << r.ff->ClassName() << " language " << (int)lang;
      EXPECT_EQ(Out(*r.ff, 0), !r.drivenQ) << r.ff->ClassName();
    }
    EXPECT_EQ(d.MasterState, 1);
    EXPECT_EQ(jk.JMaster, 1);
    EXPECT_EQ(jk.KMaster, 1);
    EXPECT_EQ(rsf.MasterState, 0);
    lb.Stop();
  }
  CurrentLanguage = saved;
}

TEST(FlipFlopState, FallingEdgeInTheFirstStepOfTheNextRun) {
  TempIni tmp;
  Wired<TBTDFFF> w;
  {
    TIniFile ini(tmp.Path());
    w.lb.Start(ini);
    // The run ends with the clock high and a 1 in the master.
    w.Run({{{1, 1, 0, 1}, 0}, {{1, 1, 1, 1}, 0}}, 0);
    w.lb.Stop(ini);
    ASSERT_TRUE(ini.UpdateFile());
  }
  TIniFile ini(tmp.Path());
  w.lb.Start(ini);
  w.src->Levels = {true, false, false, true};
  w.lb.Step();
  EXPECT_TRUE(Out(*w.ff, 1)) << "the clock fell between the runs";
}

TEST(FlipFlops, ClassTable) {
  struct Row {
    std::function<TFlipFlopBlock*()> make;
    std::vector<std::string> inputs;
    const char* prefix[3];
    const char* type[3];
    int help;
    bool clockMark;
  };
  const Row rows[] = {
      {[] { return new TBTDFFF; }, {"/S", "1D", "|C1", "/R"}, {"DF", "D-MS", "D-MS"},
       {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(ma\xEEtre-esclave)"}, 18325, true},
      {[] { return new TBTDFFZ; }, {"1D", "C1"}, {"DZ", "DL", "LT"},
       {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"}, 18320,
       false},
      {[] { return new TBTJKFF; }, {"/S", "1J", "|C1", "1K", "/R"}, {"JK", "JK", "JK"},
       {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(ma\xEEtre-esclave)"}, 18315,
       true},
      {[] { return new TBTRSFFF; }, {"/S", "1S", "|C1", "1R", "/R"}, {"RSF", "RS-MS", "RS-MS"},
       {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(ma\xEEtre-esclave)"}, 18310, true},
      {[] { return new TBTRSFFZ; }, {"1S", "C1", "1R"}, {"RSZ", "RSC", "RSC"},
       {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"}, 18305, false},
      {[] { return new TBTRSFF; }, {"S", "R"}, {"RS", "RS", "RS"},
       {"RS-FlipFlop", "RS-FF", "RS-FF"}, 18300, false},
  };
  uint8_t saved = CurrentLanguage;
  for (const Row& r : rows) {
    for (uint8_t lang = 0; lang < 3; ++lang) {
      CurrentLanguage = lang;
      std::unique_ptr<TFlipFlopBlock> b(r.make());
      EXPECT_EQ(b->DesignatorPrefix, r.prefix[lang]);
      EXPECT_EQ(b->GetTypeName(), r.type[lang]);
      std::string label = r.type[lang];
      std::replace(label.begin(), label.end(), '\r', ' ');
      EXPECT_EQ(b->GetLabel(), label) << "the label starts as the type name without line break";
      ASSERT_EQ(b->InputCount, (int)r.inputs.size());
      for (size_t i = 0; i < r.inputs.size(); ++i) EXPECT_EQ(b->Inputs[i].Name, r.inputs[i]);
      ASSERT_EQ(b->OutputCount, 2);
      EXPECT_EQ(b->Outputs[0].Name, "/Q");
      EXPECT_EQ(b->Outputs[1].Name, "Q");
      EXPECT_LT(b->Outputs[1].Y, b->Outputs[0].Y) << "Q is drawn above /Q";
      EXPECT_EQ(b->HelpContext, r.help);
      EXPECT_EQ(b->HasProperties, 0);
    }
    // Another language number: German prefix and type name.
    CurrentLanguage = 9;
    std::unique_ptr<TFlipFlopBlock> b(r.make());
    EXPECT_EQ(b->DesignatorPrefix, r.prefix[0]);
    EXPECT_EQ(b->GetTypeName(), r.type[0]);
  }
  CurrentLanguage = saved;
}

TEST(FlipFlops, PrefixFollowsTheLanguageOfTheLoadNotTheSave) {
  uint8_t saved = CurrentLanguage;
  CurrentLanguage = 1;
  TBTDFFF english;
  english.Inputs[1].Inverted = 1;
  TMemoryStream ms;
  {
    TWriter wr(ms);
    english.SaveToStream(ms, wr);
  }
  CurrentLanguage = 0;
  TBTDFFF german;
  ms.Seek(0);
  TReader rd(ms);
  german.LoadFromStream(ms, rd, 44);
  EXPECT_EQ(german.DesignatorPrefix, "DF");
  EXPECT_EQ(german.Inputs[1].Inverted, 1);
  EXPECT_EQ(german.Inputs[2].Name, "|C1");
  EXPECT_EQ(rd.BytesLeft(), 0) << "flip-flops add nothing to the block record";
  CurrentLanguage = saved;
}
