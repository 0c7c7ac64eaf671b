// Adders, comparators and decoders on real boards: sums with carry over the whole range, the
// comparator's cascade table for equal operands, the BCD decoder's blank codes, the 7-segment
// glyphs, its start with every segment lit and its drive-on-change, and the family tables.
#include <gtest/gtest.h>

#include <string>

#include "NewBlock.h"
#include "blocks/logic/BT_Arithmetic.h"
#include "services/Translate.h"
#include "support/BlockTable.h"
#include "support/StateScope.h"

namespace {

TEST(Adders, EverySumOfTwoBitOperandsAndCarry) {
  BlockTable t(NewBlock("TBTADD2"));
  t.Start();
  for (unsigned a = 0; a < 4; ++a)
    for (unsigned b = 0; b < 4; ++b)
      for (unsigned c = 0; c < 2; ++c) {
        t.SetBus(0, 2, a);
        t.SetBus(2, 2, b);
        t.Set(4, c);
        t.Step();
        EXPECT_EQ(t.WordHighFirst(0, 3), a + b + c) << a << "+" << b << "+" << c;
      }
}

TEST(Adders, FourBitOverflowAndOpenInputs) {
  BlockTable t(NewBlock("TBTADD4"));
  t.Start();
  t.Run({
      // A0..A3 B0..B3 C0    C4 S3..S0
      {"1111"
       "1000"
       "0",
       "10000"},  // 15 + 1
      {"1111"
       "1111"
       "1",
       "11111"},  // 31
      {"1010"
       "0101"
       "0",
       "01111"},  // 5 + 10
  });
  // Nothing wired: every input reads high, 15 + 15 + 1 = 31.
  BlockTable open(NewBlock("TBTADD4"), {0});
  open.Set(0, true);
  open.Start();
  open.Step();
  EXPECT_EQ(open.Outs(), "11111");
}

TEST(Adders, EightBitSamples) {
  BlockTable t(NewBlock("TBTADD8"));
  t.Start();
  const unsigned cases[][3] = {{200, 100, 0}, {255, 255, 1}, {0, 0, 0}, {128, 127, 1}, {17, 3, 1}};
  for (const auto& c : cases) {
    t.SetBus(0, 8, c[0]);
    t.SetBus(8, 8, c[1]);
    t.Set(16, c[2]);
    t.Step();
    EXPECT_EQ(t.WordHighFirst(0, 9), c[0] + c[1] + c[2]);
  }
}

TEST(Comparators, MagnitudeAndTheCascadeTableForEqualOperands) {
  BlockTable t(NewBlock("TBTVGL4"));
  t.Start();
  t.Run({
      // A0..A3 B0..B3 A<B A>B A=B     A=B A>B A<B
      {"1000"
       "0100"
       "000",
       "001"},  // 1 < 2
      {"0010"
       "0100"
       "111",
       "010"},  // 4 > 2, cascade ignored
      {"1010"
       "1010"
       "001",
       "100"},  // equal: cascade A=B true
      {"1010"
       "1010"
       "111",
       "100"},
      {"1010"
       "1010"
       "000",
       "100"},  // none: equality
      {"1010"
       "1010"
       "100",
       "001"},  // A<B only
      {"1010"
       "1010"
       "010",
       "010"},  // A>B only
      {"1010"
       "1010"
       "110",
       "010"},  // A>B and A<B: A>B
  });
}

TEST(Comparators, EightBitWithOpenCascadeReportsEquality) {
  std::vector<int> wired;
  for (int i = 0; i < 16; ++i) wired.push_back(i);
  BlockTable t(NewBlock("TBTVGL8"), wired);
  t.Start();
  for (unsigned a : {0u, 77u, 255u}) {
    t.SetBus(0, 8, a);
    t.SetBus(8, 8, a);
    t.Step();
    EXPECT_EQ(t.Outs(), "100");
    t.SetBus(8, 8, a ^ 0x80);
    t.Step();
    EXPECT_EQ(t.Outs(), a & 0x80 ? "010" : "001");
  }
}

TEST(Comparators, PrefixFollowsTheLanguageAtCreation) {
  StateScope state;
  const char* want[] = {"VGL", "CMP", "CMP", ""};
  for (uint8_t lang = 0; lang < 4; ++lang) {
    ProgramSettings().CurrentLanguage = lang;
    std::unique_ptr<TIOBauteil> b(NewBlock("TBTVGL8"));
    EXPECT_EQ(b->DesignatorPrefix, want[lang]) << int(lang);
  }
}

TEST(BcdDecoder, OneOfTenAndBlankAboveNine) {
  BlockTable t(NewBlock("TBTBCDDekoder"));
  t.Start();
  EXPECT_EQ(t.Outs(), "1111111111");  // every output high after the start
  for (unsigned v = 0; v < 16; ++v) {
    t.SetBus(0, 4, v);
    t.Step();
    std::string want(10, '0');
    if (v < 10) want[9 - v] = '1';
    EXPECT_EQ(t.Outs(), want) << v;
  }
  t.Stop();
  EXPECT_EQ(t.Outs(), "1111111111");  // and again in the editor
}

TEST(Seg7Decoder, GlyphsWithTailsAndBlankCodes) {
  // Outputs in index order g f e d c b a.
  const char* glyphs[16] = {"0111111", "0000110", "1011011", "1001111", "1100110", "1101101",
                            "1111101", "0000111", "1111111", "1101111", "0000000", "0000000",
                            "0000000", "0000000", "0000000", "0000000"};
  BlockTable t(NewBlock("TBTSeg7Decoder"));
  t.Start();
  EXPECT_EQ(t.Outs(), "1111111");
  for (unsigned v = 0; v < 16; ++v) {
    t.SetBus(0, 4, v);
    t.Step();
    EXPECT_EQ(t.Outs(), glyphs[v]) << v;
  }
}

TEST(Seg7Decoder, DrivesOnlyWhenTheValueChanges) {
  TIOBauteil* b = NewBlock("TBTSeg7Decoder");
  BlockTable t(b);
  t.Start();
  t.SetBus(0, 4, 1);
  t.Step();
  EXPECT_EQ(t.Outs(), "0000110");
  b->Outputs[0].Value = 5.0L;  // forced; the same value drives nothing
  t.Step();
  EXPECT_EQ(t.Outs(), "1000110");
  t.SetBus(0, 4, 7);
  t.Step();
  EXPECT_EQ(t.Outs(), "0000111");
  // Unconnected inputs read 15: every segment off after the first step.
  BlockTable open(NewBlock("TBTSeg7Decoder"), {0});
  open.Set(0, true);
  open.Start();
  EXPECT_EQ(open.Outs(), "1111111");
  open.Step();
  EXPECT_EQ(open.Outs(), "0000000");
}

TEST(Arithmetic, FamilyTables) {
  struct Want {
    const char* name;
    const char* prefix;
    int in, out, help;
    const char* lastIn;
    const char* firstOut;
    const char* lastOut;
  } rows[] = {
      {"TBTADD2", "2ADD", 5, 3, 18375, "C0", "C2", "S0"},
      {"TBTADD4", "4ADD", 9, 5, 18375, "C0", "C4", "S0"},
      {"TBTADD8", "8ADD", 17, 9, 18375, "C0", "C8", "S0"},
      {"TBTVGL4", "VGL", 11, 3, 18380, "A=B", "A=B", "A<B"},
      {"TBTVGL8", "VGL", 19, 3, 18380, "A=B", "A=B", "A<B"},
      {"TBTBCDDekoder", "BCD", 4, 10, 18350, "B3", "D9", "D0"},
      {"TBTSeg7Decoder", "7SDEC", 4, 7, 18355, "S3", "g", "a"},
  };
  StateScope state;
  ProgramSettings().CurrentLanguage = 0;
  for (const Want& w : rows) {
    std::unique_ptr<TIOBauteil> b(NewBlock(w.name));
    ASSERT_TRUE(b) << w.name;
    EXPECT_EQ(b->DesignatorPrefix, w.prefix);
    EXPECT_EQ(b->InputCount, w.in) << w.name;
    EXPECT_EQ(b->OutputCount, w.out) << w.name;
    EXPECT_EQ(b->HelpContext, w.help);
    EXPECT_EQ(std::string(b->Inputs.back().Name), w.lastIn) << w.name;
    EXPECT_EQ(std::string(b->Outputs.front().Name), w.firstOut) << w.name;
    EXPECT_EQ(std::string(b->Outputs.back().Name), w.lastOut) << w.name;
  }
  std::unique_ptr<TIOBauteil> cmp(NewBlock("TBTVGL4"));
  EXPECT_EQ(std::string(cmp->Inputs[8].Name), "A<B");
  EXPECT_EQ(std::string(cmp->Inputs[9].Name), "A>B");
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(std::unique_ptr<TIOBauteil>(NewBlock("TBTSeg7Decoder"))->GetTypeName(),
            "D\xE9"
            "codeur\r7 segments");
}

}  // namespace
