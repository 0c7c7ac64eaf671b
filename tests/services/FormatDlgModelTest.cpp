/*
 * Checks the state behind the number format dialog and the storage of custom colours. The dialog
 * tests drive a model through its notation, its options and its three number inputs, then compare
 * the example texts, the enabled controls and the format written back. The colour test goes
 * through a real temporary file: load, change, save and load again, so that parsing and writing
 * are checked against each other.
 */
#include "services/FormatDlgModel.h"

#include <gtest/gtest.h>

#include "services/ColorFile.h"
#include "support/TempDir.h"

namespace {

using O = TFormatOption;

TEST(FormatDlgModelTest, ExamplesForEveryNotation) {
  struct Row {
    TFormatOption notation;
    bool noZero, plus;
    int v, k, n;
    const char* min;
    const char* max;
  } rows[] = {
      {O::Expo, false, false, 4, 2, 4, "0,001E-99", "9,999E+99"},
      {O::Expo, false, true, 4, 2, 2, "-0,1E-99", "+9,9E+99"},
      {O::Float, false, false, 4, 2, 4, "0,001", "9999"},
      {O::Float, false, true, 4, 2, 3, "-0,01", "+999"},
      {O::Fixed, false, false, 4, 2, 4, "0000,01", "9999,99"},
      {O::Fixed, true, false, 3, 2, 4, "0,01", "999,99"},
      {O::Fixed, false, true, 2, 0, 4, "-00", "+99"},
      {O::Hexadecimal, false, true, 4, 2, 4, "0000", "FFFF"},  // no sign for hex
      {O::Binary, false, false, 4, 2, 6, "000000", "111111"},
      {O::Unformatted, false, true, 4, 2, 4, "\"String\"", "\"String\""},
  };
  // A fresh model per row keeps one row's edits out of the next. Fixed takes its places from v and
  // k, so 4 and 2 give 9999,99, while the other numeric notations take their length from n.
  for (const Row& r : rows) {
    TFormatDlgModel m;
    m.ChooseNotation(r.notation);
    m.SetZero(r.noZero);
    m.SetPlus(r.plus);
    m.VK.Edit(r.v);
    m.NK.Edit(r.k);
    m.Stellen.Edit(r.n);
    EXPECT_EQ(m.MinExample(), r.min) << int(r.notation);
    EXPECT_EQ(m.MaxExample(), r.max) << int(r.notation);
  }
}

TEST(FormatDlgModelTest, PrefixIsCutToTenCharactersSuffixIsNot) {
  TFormatDlgModel m;
  m.ChooseNotation(O::Hexadecimal);
  m.Stellen.Edit(2);
  m.Prefix = "0123456789ABC";
  m.Suffix = "suffix-is-long";
  // The prefix keeps 0123456789, the two hexadecimal digits add 00, and the suffix follows whole.
  EXPECT_EQ(m.MinExample(), "012345678900suffix-is-long");
}

TEST(FormatDlgModelTest, NotationSwitchingKeepsNoZeroAndControlsFollow) {
  TFormatDlgModel m;
  m.ChooseNotation(O::Fixed);
  m.SetZero(true);
  EXPECT_TRUE(m.DigitsEnabled());
  EXPECT_FALSE(m.StellenEnabled());
  m.ChooseNotation(O::Binary);
  // Binary replaces Fixed, but NoZero stays set although its control is now disabled.
  EXPECT_EQ(m.Options, (TFormatOptions{O::Binary, O::NoZero}));
  EXPECT_FALSE(m.DigitsEnabled());
  EXPECT_FALSE(m.ZeroEnabled());
  EXPECT_TRUE(m.StellenEnabled());
  EXPECT_FALSE(m.PlusEnabled());
  m.ChooseNotation(O::Unformatted);
  EXPECT_FALSE(m.StellenEnabled());
  EXPECT_FALSE(m.DigitsEnabled());
  m.ChooseNotation(O::Expo);
  EXPECT_TRUE(m.PlusEnabled());
}

TEST(FormatDlgModelTest, CallerContractRoundTrip) {
  TFormat f;
  f.Options = {O::Float, O::NoZero};
  f.Digits = 7;
  f.Decimals = 99;
  f.ShowPlus = true;
  f.Prefix = "p";
  TFormatDlgModel m;
  m.LoadFormat(f);
  EXPECT_EQ(m.Stellen.Value, 7);
  EXPECT_EQ(m.VK.Value, 4);  // presets stay for the other notation
  EXPECT_TRUE(m.Zero);
  // The target starts with the default of 2 decimals, which is how the 99 in f can be seen not to
  // arrive.
  TFormat g;
  m.StoreFormat(g);
  EXPECT_EQ(g.Options, f.Options);
  EXPECT_EQ(g.Digits, 7);
  EXPECT_EQ(g.Decimals, 2);  // not Fixed: the target's own value stays
  EXPECT_TRUE(g.ShowPlus);
  EXPECT_EQ(g.Prefix, "p");

  // Several notation bits (a broken record): the dialog shows the one the number text uses.
  f.Options = {O::Hexadecimal, O::Fixed, O::NoZero};
  m.LoadFormat(f);
  EXPECT_EQ(m.Options, (TFormatOptions{O::Fixed, O::NoZero}));
}

TEST(CustomColorFileTest, LinesValuesAndOrder) {
  TempDir dir;
  // Mixes LF and CRLF line ends, an unrelated line and a key in capitals.
  std::string path =
      dir.Touch("c.dat", "ColorC=00ff00\nx=y\r\nCOLORA=FFFFFFFF\r\nColorB=123456789\r\n");
  TCustomColorFile f;
  ASSERT_TRUE(f.Load(path));
  TCustomColors c = f.Colors();
  EXPECT_EQ(c[0], -1);  // FFFFFFFF is the empty slot
  EXPECT_EQ(c[1], -1);  // more than 32 bits: not a colour
  EXPECT_EQ(c[2], 0x00FF00);
  EXPECT_EQ(c[3], -1);  // missing
  c[1] = 0xABCDEF;
  f.SetColors(c);
  ASSERT_TRUE(f.Save(path));
  TCustomColorFile g;
  ASSERT_TRUE(g.Load(path));
  // Four lines came from the file, and the thirteen missing colours D to P are appended behind
  // them: 17.
  ASSERT_EQ(g.Lines.size(), 17u);
  EXPECT_EQ(g.Lines[0], "ColorC=00FF00");
  EXPECT_EQ(g.Lines[1], "x=y");
  // Known keys are rewritten in place with their standard spelling, so the order of the lines
  // survives.
  EXPECT_EQ(g.Lines[2], "ColorA=FFFFFFFF");
  EXPECT_EQ(g.Lines[3], "ColorB=ABCDEF");
  EXPECT_EQ(g.Lines[4], "ColorD=FFFFFFFF");
  EXPECT_EQ(g.Lines[16], "ColorP=FFFFFFFF");
  EXPECT_EQ(g.Colors(), c);
  TCustomColorFile missing;
  EXPECT_FALSE(missing.Load(dir.Path() + "/none.dat"));
  EXPECT_TRUE(missing.Lines.empty());
}

}  // namespace
