// Flip-flops on real boards: timing tables step by step (edges, asynchronous set and reset,
// master stages), open inputs, retained state through an INI file across runs, and the class
// table (pins, prefixes by language, type names).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogicBoard.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "services/Translate.h"
#include "services/ValueStream.h"
#include "support/BlockTable.h"
#include "support/TempDir.h"
#include "support/StateScope.h"

TEST(DFlipFlopMasterSlave, TimingTable) {
  auto* ff = new TBTDFFF;  // inputs /S, 1D, C1, /R
  BlockTable t(ff);
  t.Start();
  t.Expect({H, L}, "after start");
  t.Run({{{H, H, L, H}, {H, L}},
         {{H, H, H, H}, {H, L}},  // rising edge: the master takes D, Q does not move
         {{H, L, H, H}, {H, L}},
         {{H, L, L, H}, {L, H}},  // falling edge: Q follows the master
         {{H, L, H, H}, {L, H}},  // master := 0
         {{L, H, H, L}, {H, L}},  // set and reset both low: reset wins
         {{L, H, L, L}, {H, L}},  // edges are ignored meanwhile
         {{H, H, L, H}, {H, L}},  // released with the clock low: Q stays low
         {{H, H, H, H}, {H, L}},  // rising: master := 1
         {{L, H, H, H}, {L, H}},  // set
         {{H, L, H, L}, {H, L}},  // reset; the master keeps its 1
         {{H, L, H, H}, {H, L}},
         {{H, L, L, H}, {L, H}}});  // falling: Q := master (1)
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
  auto* ff = new TBTDFFF;
  BlockTable t(ff);
  ff->Inputs[2].Inverted = 1;
  t.Start();
  t.Expect({H, L}, "after start");
  t.Run({{{H, H, H, H}, {H, L}},    // reads low
         {{H, H, L, H}, {H, L}},    // reads high: master := 1
         {{H, L, H, H}, {L, H}}});  // reads low again: Q := 1
}

TEST(JKFlipFlop, TimingTable) {
  auto* ff = new TBTJKFF;  // inputs /S, 1J, C1, 1K, /R
  BlockTable t(ff);
  t.Start();
  t.Expect({L, H}, "after start");
  t.Run({{{H, L, L, L, H}, {L, H}},
         {{H, H, H, H, H}, {L, H}},  // rising: J = K = 1 into the master
         {{H, H, L, H, H}, {H, L}},  // falling: toggle
         {{H, H, H, H, H}, {H, L}},
         {{H, H, L, H, H}, {L, H}},  // toggle again
         {{H, L, H, L, H}, {L, H}},
         {{H, L, L, L, H}, {L, H}},  // J = K = 0 holds
         {{H, L, H, H, H}, {L, H}},
         {{H, L, L, H, H}, {H, L}},  // K alone resets
         {{H, H, H, L, H}, {H, L}},
         {{H, H, L, L, H}, {L, H}},    // J alone sets
         {{H, H, H, H, H}, {L, H}},    // J = K = 1 sampled at the rising edge ...
         {{H, L, L, L, H}, {H, L}},    // ... toggles at the falling edge whatever J and K are now
         {{L, L, L, L, L}, {H, L}},    // set and reset: reset wins
         {{L, L, L, L, H}, {L, H}}});  // set alone
}

TEST(RSFlipFlopMasterSlave, TimingTable) {
  auto* ff = new TBTRSFFF;  // inputs /S, 1S, C1, 1R, /R
  BlockTable t(ff);
  t.Start();
  t.Expect({L, H}, "after start");
  t.Run({{{H, L, L, H, H}, {L, H}},
         {{H, L, H, H, H}, {L, H}},  // rising: R loads the master with 0
         {{H, L, L, L, H}, {H, L}},  // falling: Q := 0
         {{L, L, L, L, H}, {L, H}},  // asynchronous set loads the master too
         {{H, L, L, L, H}, {L, H}},  // released with the clock low
         {{H, L, H, L, H}, {L, H}},  // rising with S and R low: master stays 1
         {{H, L, L, L, H}, {L, H}},  // falling keeps Q high
         {{H, H, H, H, H}, {L, H}},  // rising with S and R: R wins
         {{H, L, L, L, H}, {H, L}},
         {{H, H, H, L, H}, {H, L}},  // master := 1
         {{H, L, L, L, L}, {H, L}},  // asynchronous reset loads the master with 0
         {{H, L, H, L, H}, {H, L}},
         {{H, L, L, L, H}, {H, L}}});  // the falling edge shows the master's 0
}

TEST(RSLatches, ClockedLatchTimingTable) {
  auto* ff = new TBTRSFFZ;  // inputs 1S, C1, 1R
  BlockTable t(ff);
  t.Start();
  t.Expect({L, H}, "after start");
  t.Run({{{L, H, H}, {H, L}},
         {{H, L, L}, {H, L}},  // clock low: no change
         {{H, H, L}, {L, H}},
         {{H, H, H}, {L, H}},  // both high: hold
         {{L, H, H}, {H, L}},
         {{H, H, H}, {H, L}},    // both high: hold
         {{L, H, L}, {H, L}}});  // both low: hold
}

TEST(RSLatches, PlainLatchTimingTable) {
  auto* ff = new TBTRSFF;  // inputs S, R
  BlockTable t(ff);
  t.Start();
  t.Expect({H, L}, "after start");
  t.Run({{{H, L}, {L, H}},
         {{L, L}, {L, H}},
         {{H, H}, {H, L}},
         {{L, H}, {H, L}},
         {{H, L}, {L, H}},
         {{L, L}, {L, H}}});
}

TEST(DLatch, TimingTable) {
  auto* ff = new TBTDFFZ;  // inputs 1D, C1
  BlockTable t(ff);
  t.Start();
  t.Expect({L, H}, "after start");
  t.Run({{{L, L}, {L, H}}, {{L, H}, {H, L}}, {{H, H}, {L, H}}, {{L, L}, {L, H}}, {{L, H}, {H, L}}});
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
  TempDir tmp;
  auto* ff = new TBTDFFF;
  BlockTable t(ff);
  {
    TIniFile ini(tmp.File("state.ini"));
    t.Start(ini);
    t.Expect({H, L}, "after start");
    t.Run({{{H, H, H, H}, {H, L}}, {{H, H, L, H}, {L, H}}});
    t.Stop(ini);
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError();
  }
  EXPECT_FALSE(Out(*ff, 1)) << "stopping shows the start values again";
  TIniFile ini(tmp.File("state.ini"));
  EXPECT_TRUE(ini.ReadBool(ff->StateSection("MAIN"), "Q", false));
  EXPECT_TRUE(ini.ReadBool(ff->StateSection("MAIN"), "Qinternal", false));
  t.Start(ini);
  EXPECT_TRUE(Out(*ff, 1)) << "LoadState drives Q before the first step";
  EXPECT_FALSE(Out(*ff, 0));
  EXPECT_EQ(ff->MasterState, 1);
}

TEST(FlipFlopState, PlainLatchRestoresWithoutDriving) {
  TempDir tmp;
  auto* ff = new TBTRSFF;
  BlockTable t(ff);
  {
    TIniFile ini(tmp.File("state.ini"));
    t.Start(ini);
    t.Expect({H, L}, "after start");
    t.Run({{{H, L}, {L, H}}, {{L, L}, {L, H}}});
    t.Stop(ini);
    ASSERT_TRUE(ini.UpdateFile());
  }
  TIniFile ini(tmp.File("state.ini"));
  t.Start(ini);
  EXPECT_EQ(ff->QState, 1);
  EXPECT_FALSE(Out(*ff, 1)) << "the RS latch drives from the restored state in its next step";
  t.Run({{{L, L}, {Any, Any}}});
  EXPECT_TRUE(Out(*ff, 1));
}

TEST(FlipFlopState, KeysAndDefaults) {
  StateScope state;
  ProgramSettings().CurrentLanguage = 0;
  TempDir tmp;
  TIniFile ini(tmp.File("state.ini"));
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
}

// Every class restores every retained field through the file; the master-slave ones drive their
// outputs from it at once, the latches only in their next step. A language number outside 0..2
// gives the German prefixes, so the sections of different classes stay apart.
TEST(FlipFlopState, EveryClassRestoresItsFieldsThroughTheFile) {
  StateScope state;
  for (uint8_t lang : {0, 5}) {
    ProgramSettings().CurrentLanguage = lang;
    TempDir tmp;
    LogicBoard lb;
    TBTDFFF& d = lb.Add<TBTDFFF>();
    TBTDFFZ& dz = lb.Add<TBTDFFZ>();
    TBTJKFF& jk = lb.Add<TBTJKFF>();
    TBTRSFFF& rsf = lb.Add<TBTRSFFF>();
    TBTRSFFZ& rsz = lb.Add<TBTRSFFZ>();
    TBTRSFF& rs = lb.Add<TBTRSFF>();
    {
      TIniFile ini(tmp.File("state.ini"));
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
    TIniFile ini(tmp.File("state.ini"));
    lb.Start(ini);
    struct Row {
      TFlipFlopBlock* ff;
      int q;         // restored QState
      bool drivenQ;  // Q output right after the start
    };
    const Row rows[] = {{&d, 1, true},    {&dz, 0, true},  {&jk, 0, false},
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
}

TEST(FlipFlopState, FallingEdgeInTheFirstStepOfTheNextRun) {
  TempDir tmp;
  auto* ff = new TBTDFFF;
  BlockTable t(ff);
  {
    TIniFile ini(tmp.File("state.ini"));
    t.Start(ini);
    // The run ends with the clock high and a 1 in the master.
    t.Expect({H, L}, "after start");
    t.Run({{{H, H, L, H}, {H, L}}, {{H, H, H, H}, {H, L}}});
    t.Stop(ini);
    ASSERT_TRUE(ini.UpdateFile());
  }
  TIniFile ini(tmp.File("state.ini"));
  t.Start(ini);
  t.Run({{{H, L, L, H}, {Any, Any}}});
  EXPECT_TRUE(Out(*ff, 1)) << "the clock fell between the runs";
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
      {[] { return new TBTDFFF; },
       {"/S", "1D", "|C1", "/R"},
       {"DF", "D-MS", "D-MS"},
       {"D-FF\r(flankengest.)", "D-FF\r(master-slave)", "D-FF\r(ma\xEEtre-esclave)"},
       18325,
       true},
      {[] { return new TBTDFFZ; },
       {"1D", "C1"},
       {"DZ", "DL", "LT"},
       {"D-FF\r(zustandsgest.)", "D-FF\r(transparent latch)", "Latch D-FF\r(transparent)"},
       18320,
       false},
      {[] { return new TBTJKFF; },
       {"/S", "1J", "|C1", "1K", "/R"},
       {"JK", "JK", "JK"},
       {"JK-FlipFlop\r(master-slave)", "JK-FF\r(master-slave)", "JK-FF\r(ma\xEEtre-esclave)"},
       18315,
       true},
      {[] { return new TBTRSFFF; },
       {"/S", "1S", "|C1", "1R", "/R"},
       {"RSF", "RS-MS", "RS-MS"},
       {"RS-FF\r(flankengest.)", "RS-FF\r(master-slave)", "RS-FF\r(ma\xEEtre-esclave)"},
       18310,
       true},
      {[] { return new TBTRSFFZ; },
       {"1S", "C1", "1R"},
       {"RSZ", "RSC", "RSC"},
       {"RS-FF\r(zustandsgest.)", "RS-FF\rwith clock", "RS-FF\ravec horloge"},
       18305,
       false},
      {[] { return new TBTRSFF; },
       {"S", "R"},
       {"RS", "RS", "RS"},
       {"RS-FlipFlop", "RS-FF", "RS-FF"},
       18300,
       false},
  };
  StateScope state;
  for (const Row& r : rows) {
    for (uint8_t lang = 0; lang < 3; ++lang) {
      ProgramSettings().CurrentLanguage = lang;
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
    ProgramSettings().CurrentLanguage = 9;
    std::unique_ptr<TFlipFlopBlock> b(r.make());
    EXPECT_EQ(b->DesignatorPrefix, r.prefix[0]);
    EXPECT_EQ(b->GetTypeName(), r.type[0]);
  }
}

TEST(FlipFlops, PrefixFollowsTheLanguageOfTheLoadNotTheSave) {
  StateScope state;
  ProgramSettings().CurrentLanguage = 1;
  TBTDFFF english;
  english.Inputs[1].Inverted = 1;
  TMemoryStream ms;
  {
    TWriter wr(ms);
    english.SaveToStream(ms, wr);
  }
  ProgramSettings().CurrentLanguage = 0;
  TBTDFFF german;
  ms.Seek(0);
  TReader rd(ms);
  german.LoadFromStream(ms, rd, 44);
  EXPECT_EQ(german.DesignatorPrefix, "DF");
  EXPECT_EQ(german.Inputs[1].Inverted, 1);
  EXPECT_EQ(german.Inputs[2].Name, "|C1");
  EXPECT_EQ(rd.BytesLeft(), 0) << "flip-flops add nothing to the block record";
}
