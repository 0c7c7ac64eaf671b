// Latches, edge registers and shift registers on real boards: following and freezing, sampling on
// the rising and showing on the falling edge, the master surviving a reset, shifts in both
// directions with the serial levels of the step before the edge, loading that needs no edge and
// wins over the reset, retained contents across runs, and every row of the family table.
#include <gtest/gtest.h>

#include <string>

#include "NewBlock.h"
#include "blocks/logic/BT_Registers.h"
#include "services/IniFile.h"
#include "services/Translate.h"
#include "support/BlockTable.h"
#include "support/TempDir.h"
#include "support/StateScope.h"

namespace {

TRegisterBlock* Reg(const char* name) { return NewBlock<TRegisterBlock>(name); }

// Latch / register inputs: "/RST", "CK", "D0".."D3". Outputs "Q3".."Q0".
TEST(Registers, LatchFollowsWhileClockHighFreezesWhileLowAndResetWins) {
  BlockTable t(Reg("TBTREG4_T"));
  t.Start();
  t.Run({
      //  /RST CK D0..D3      Q3..Q0
      {"11"
       "1010",
       "0101"},  // follows
      {"11"
       "0110",
       "0110"},
      {"10"
       "1111",
       "0110"},  // CK low: frozen
      {"00"
       "1111",
       "0000"},  // reset
      {"01"
       "1111",
       "0000"},  // reset wins over CK
      {"11"
       "1111",
       "1111"},
  });
}

TEST(Registers, EightBitLatchWithOpenClockFollowsItsData) {
  TRegisterBlock* b = Reg("TBTREG8_T");
  std::vector<int> wired{0};
  for (int i = 2; i < 10; ++i) wired.push_back(i);
  BlockTable t(b, wired);
  t.Start();
  t.Set(0, true);
  for (unsigned v : {0x5Au, 0xFFu, 0x01u, 0x80u}) {
    t.SetBus(2, 8, v);
    t.Step();
    EXPECT_EQ(t.WordHighFirst(0, 8), v);
  }
}

TEST(Registers, EdgeRegisterSamplesOnRisingAndShowsOnFallingEdge) {
  BlockTable t(Reg("TBTREG4"));
  t.Start();
  t.Run({
      //  /RST |CK D0..D3     Q3..Q0
      {"10"
       "1010",
       "0000"},
      {"11"
       "1010",
       "0000"},  // rising: sampled, not shown
      {"11"
       "0101",
       "0000"},
      {"10"
       "0101",
       "0101"},  // falling: shows the sample of the rising edge
      {"10"
       "1111",
       "0101"},
      {"00"
       "1111",
       "0000"},  // reset clears the outputs
      {"11"
       "1111",
       "0000"},  // released: a rising edge samples 15, nothing shown
      {"01"
       "0000",
       "0000"},  // reset again
  });
}

TEST(Registers, ResetKeepsTheMasterStage) {
  BlockTable t(Reg("TBTREG4"));
  t.Start();
  t.Run({
      {"10"
       "1010",
       "0000"},
      {"11"
       "1010",
       "0000"},  // sample 5
      {"01"
       "0000",
       "0000"},  // reset while the clock is high
      {"11"
       "0000",
       "0000"},  // released, clock still high: nothing
      {"10"
       "0000",
       "0101"},  // a falling edge without a rising one shows the old sample
  });
}

TEST(Registers, InvertedClockPinSwapsTheEdges) {
  TRegisterBlock* b = Reg("TBTREG2");
  b->Inputs[1].Inverted = 1;
  BlockTable t(b);
  t.Start();
  t.Run({
      // /RST |CK D0 D1   Q1 Q0
      {"11"
       "11",
       "00"},  // reads low
      {"10"
       "11",
       "00"},  // reads high: rising, sample 3
      {"11"
       "00",
       "11"},  // reads low: falling, show
  });
}

// Shift register inputs: "|CK", "/RST", "L/R", "DL", "DR". Outputs "Q3".."Q0".
TEST(ShiftRegisters, LeftShiftEntersAtQ0RightShiftAtTheTop) {
  BlockTable t(Reg("TBTSREG"));
  t.Start();
  // CK RST L/R DL DR
  t.Run({
      {"11110", "0000"},
      {"01110", "0001"},
      {"11110", "0001"},
      {"01110", "0011"},
      {"11110", "0011"},
      {"01110", "0111"},
      {"11110", "0111"},
      {"01110", "1111"},
      {"11110", "1111"},
      {"01110", "1111"},  // shifted-out bits are lost
      {"11100", "1111"},
      {"01100", "1110"},  // DL low enters a 0
  });
  t.Run({
      {"11001", "1110"},
      {"01001", "1111"},  // right: DR enters at Q3
      {"11000", "1111"},
      {"01000", "0111"},
      {"11000", "0111"},
      {"01000", "0011"},
  });
}

TEST(ShiftRegisters, SerialLevelOfTheStepBeforeTheEdgeCounts) {
  BlockTable t(Reg("TBTSREG8"));
  t.Start();
  t.Run({
      // CK RST L/R DL DR        Q7..Q0
      {"11100", "00000000"},  // DL low while the clock is high
      {"01110", "00000000"},  // DL rises with the edge: the shift takes the old 0
      {"11110", "00000000"},
      {"01100", "00000001"},  // DL falls with the edge: the shift takes the 1 read before
      {"01100", "00000001"},  // no edge
      {"10000", "00000000"},  // reset
      {"11110", "00000000"},
  });
}

TEST(ShiftRegisters, SixteenBitRightShiftFromAllOnes) {
  TRegisterBlock* b = Reg("TBTSREG16");
  BlockTable t(b);
  t.Start();
  // Fill with ones from the left.
  for (int i = 0; i < 16; ++i) {
    t.Run({{"11110", "----------------"}, {"01110", "----------------"}});
  }
  EXPECT_EQ(t.WordHighFirst(0, 16), 0xFFFFu);
  t.Run({{"11000", "1111111111111111"}, {"01000", "0111111111111111"}});
  EXPECT_EQ(b->State, 0x7FFF);
}

// Loadable: "|CK", "/RST", "L/R", "DL", "DR", "/LD", "D0".."D3".
TEST(ShiftRegisters, LoadNeedsNoEdgeAndWinsOverTheReset) {
  BlockTable t(Reg("TBTSREGL"));
  t.Start();
  t.Run({
      // CK RST LR DL DR LD  D0..D3   Q3..Q0
      {"11000"
       "1"
       "0000",
       "0000"},
      {"11000"
       "0"
       "1100",
       "0011"},  // load at once, no edge: 3
      {"11000"
       "1"
       "0010",
       "0011"},
      {"11000"
       "0"
       "0010",
       "0100"},  // clock high, load 4
      {"01000"
       "0"
       "1111",
       "0100"},  // falling-edge step: the value read before (4)
      {"01000"
       "1"
       "1111",
       "0100"},
      {"01000"
       "0"
       "1111",
       "1111"},  // ordinary step: this step's data
      {"00000"
       "1"
       "1000",
       "0000"},  // reset clears
      {"00000"
       "0"
       "0100",
       "1111"},  // reset and load: the value captured before the reset
  });
}

TEST(Registers, ContentsSurviveStopAndRestart) {
  TempDir tmp;
  TIniFile ini(tmp.File("state.ini"));
  BlockTable t(Reg("TBTREG4"));
  t.Start();
  t.Run({{"11"
          "1010",
          "0000"},
         {"10"
          "1010",
          "0101"},
         {"11"
          "0110",
          "0101"}});  // master 6
  t.Stop(ini);
  EXPECT_EQ(t.Outs(), "0000");  // stopped: outputs false in the editor
  EXPECT_EQ(ini.ReadInteger("MAIN.4REG1", "State", -1), 5);
  EXPECT_EQ(ini.ReadInteger("MAIN.4REG1", "StateInternal", -1), 6);
  t.Start(ini);
  EXPECT_EQ(t.Outs(), "0101");  // shown before the first step
  // The clock was high at the end of the last run: the first low step is a falling edge that
  // shows the restored master.
  t.Run(
      {{"10"
        "0000",
        "0110"}});
  t.Stop();

  // A stored value beyond the width shows its low bits; a shift masks it.
  ini.WriteInteger("MAIN.SR-1", "State", 0x1F3);
  BlockTable s(Reg("TBTSREG"));
  s.Start(ini);
  EXPECT_EQ(s.Outs(), "0011");
  s.Run({{"11110", "0011"}, {"01110", "0111"}});
  s.Stop();
}

TEST(Registers, FamilyTable) {
  struct Want {
    const char* name;
    const char* prefix;
    int in, out, help;
    const char* firstIn;
    const char* lastIn;
  };
  const Want rows[] = {
      {"TBTREG2_T", "2LAT", 4, 2, 25000, "/RST", "D1"},
      {"TBTREG4_T", "4LAT", 6, 4, 25000, "/RST", "D3"},
      {"TBTREG8_T", "8LAT", 10, 8, 25000, "/RST", "D7"},
      {"TBTREG16_T", "16LAT", 18, 16, 25000, "/RST", "D15"},
      {"TBTREG2", "2REG", 4, 2, 25000, "/RST", "D1"},
      {"TBTREG4", "4REG", 6, 4, 25000, "/RST", "D3"},
      {"TBTREG8", "8REG", 10, 8, 25000, "/RST", "D7"},
      {"TBTREG16", "16REG", 18, 16, 25000, "/RST", "D15"},
      {"TBTSREG", "SR-", 5, 4, 26000, "|CK", "DR"},
      {"TBTSREG8", "SR8-", 5, 8, 26000, "|CK", "DR"},
      {"TBTSREG16", "SR16-", 5, 16, 26000, "|CK", "DR"},
      {"TBTSREGL", "SRL-", 10, 4, 26000, "|CK", "D3"},
      {"TBTSREGL8", "SRL8-", 14, 8, 26000, "|CK", "D7"},
      {"TBTSREGL16", "SRL16-", 22, 16, 26000, "|CK", "D15"},
  };
  for (const Want& w : rows) {
    std::unique_ptr<TRegisterBlock> b(Reg(w.name));
    ASSERT_TRUE(b) << w.name;
    EXPECT_EQ(b->ClassName(), w.name);
    EXPECT_EQ(b->DesignatorPrefix, w.prefix);
    EXPECT_EQ(b->InputCount, w.in) << w.name;
    EXPECT_EQ(b->OutputCount, w.out) << w.name;
    EXPECT_EQ(b->HelpContext, w.help);
    EXPECT_EQ(b->HasProperties, 0);
    EXPECT_EQ(std::string(b->Inputs.front().Name), w.firstIn);
    EXPECT_EQ(std::string(b->Inputs.back().Name), w.lastIn);
    EXPECT_EQ(std::string(b->Outputs.front().Name), "Q" + std::to_string(w.out - 1));
    EXPECT_EQ(std::string(b->Outputs.back().Name), "Q0");
  }
  std::unique_ptr<TRegisterBlock> latch(Reg("TBTREG4_T")), reg(Reg("TBTREG4"));
  EXPECT_EQ(std::string(latch->Inputs[1].Name), "CK");
  EXPECT_EQ(std::string(reg->Inputs[1].Name), "|CK");
  StateScope state;
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(std::unique_ptr<TRegisterBlock>(Reg("TBTSREGL8"))->GetTypeName(),
            "Reg. \xE0 d\xE9"
            "calage\ravec charg.(8)");
  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(std::unique_ptr<TRegisterBlock>(Reg("TBTREG8"))->GetTypeName(), "Register (8 bit)");
}

}  // namespace
