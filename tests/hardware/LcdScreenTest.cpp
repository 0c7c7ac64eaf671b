/*
 * Checks how LCD inserts become text and how a screen places them on four lines of fifty
 * characters. An insert holds a format and optional pointers to a value or a text; RenderInsert
 * formats what they point to, or a full-width sample when nothing is bound. ComposeScreen writes
 * the inserts into Lines in list order. Scopes set the locale for decimal output, and the clock as
 * well for time and date, and the remaining cases cover saving, reading, copying and the display
 * geometry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hardware/LCD_Screens.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "services/ValueStream.h"
#include "support/LocaleScope.h"

namespace {
TInsert Make(uint8_t type, int digits = 5) {
  TInsert in;
  in.InsertType = type;
  in.Digits = digits;
  return in;
}
// The insert is taken by value, so the pointer to the local v disappears with the copy and the
// caller's insert stays unbound.
std::string Render(TInsert in, Extended v) {
  in.ValueRef = &v;
  return RenderInsert(in);
}
std::string Blocks(int n) { return std::string(size_t(n), kLcdBlockChar); }
}  // namespace

TEST(LcdInsert, RendersEveryNumberFormat) {
  struct Case {
    const char* what;
    TInsert in;
    Extended v;
    std::string want;
  };
  // Changes a copy, so each table row starts from a plain insert of its type.
  auto with = [](TInsert in, auto change) {
    change(in);
    return in;
  };
  auto noSign = [](TInsert& in) { in.Sign = false; };
  // Turns the sign off as well, so the zeros fill the whole width: 42 in four digits is "0042".
  auto zeros = [](TInsert& in) {
    in.Sign = false;
    in.LeadingZeros = true;
  };
  auto left = [](TInsert& in) { in.RightAlign = false; };
  // A signed number is one place wider than its digits, so -7 in three digits gives "  -7". A
  // value that does not fit fills the digits with ">" and leaves the sign place blank. Halves go
  // to the even neighbour: 50 percent of a five-wide bar is 2.5 and draws two blocks.
  const Case cases[] = {
      {"int sign", Make(itInt, 3), -7, "  -7"},
      {"int overflow keeps the sign place", Make(itInt, 3), 1234, " >>>"},
      {"int zeros", with(Make(itInt, 4), zeros), 42, "0042"},
      {"int negative without sign is 0", with(Make(itInt, 4), zeros), -5, "0000"},
      {"int halves to even", with(Make(itInt, 3), noSign), 2.5, "  2"},
      {"int left aligned", with(Make(itInt, 5), left), 12, " 12"},
      {"int beyond 32 bits", Make(itInt, 3), 1e12, " >>>"},
      {"int not a number", Make(itInt, 2), std::numeric_limits<Extended>::quiet_NaN(), " >>"},
      {"hex", Make(itHex, 4), 255, "00FF"},
      {"hex overflow", Make(itHex, 2), 256, ">>"},
      {"hex negative is 32 bits", Make(itHex, 8), -1, "FFFFFFFF"},
      {"bool high", Make(itBool), 2.6, "HIGH"},
      {"bool 2.5 is low", Make(itBool), 2.5, "LOW"},
      {"bin msb first", Make(itBin, 4), 5, "LHLH"},
      {"bin overflow", Make(itBin, 4), 16, ">>>>"},
      {"bin negative", Make(itBin, 4), -1, ">>>>"},
      {"bar half", Make(itBar, 10), 50, "     " + Blocks(5)},
      {"bar full", Make(itBar, 10), 100, Blocks(10)},
      {"bar over 100", Make(itBar, 10), 101, ">>>>>>>>>>"},
      {"bar below 0", Make(itBar, 4), -0.1, ">>>>"},
      {"bar rounds halves to even", Make(itBar, 5), 50, "   " + Blocks(2)},
      {"exp", Make(itExp, 5), -1.2345678e12, "-1.2346E+12"},
      {"exp positive keeps the sign place", Make(itExp, 5), 1.2345678e12, " 1.2346E+12"},
      {"exp without sign", with(Make(itExp, 3), noSign), -2e-5, "2.00E-05"},
  };
  LocaleScope dot{TLocaleInfo{}};
  for (const Case& c : cases) EXPECT_EQ(Render(c.in, c.v), c.want) << c.what;
}

TEST(LcdInsert, FixedAndFloatPadToTheirWidths) {
  LocaleScope dot{TLocaleInfo{}};
  TInsert fixed = Make(itFixed, 3);
  std::string t = Render(fixed, 1.5);
  // Three digits, two decimals, the point and the sign make seven characters.
  EXPECT_EQ(t.size(), 3u + 2 + 1 + 1);
  EXPECT_EQ(t.substr(t.find_first_not_of(' ')), "1.50");
  fixed.Sign = false;
  // Without the sign place the width is six, hence two blanks before "1.50".
  EXPECT_EQ(Render(fixed, -1.5), "  1.50");  // the minus sign is dropped
  fixed.RightAlign = false;
  EXPECT_EQ(Render(fixed, 1.5), "1.50");
  TInsert flt = Make(itFloat, 4);
  std::string f = Render(flt, 2.25);
  EXPECT_EQ(f.size(), 4u + 1 + 1);
  EXPECT_NE(f.find("2.25"), std::string::npos);
}

TEST(LcdInsert, UnboundInsertsShowTheirFormatAtFullWidth) {
  TInsert in = Make(itInt, 5);
  EXPECT_EQ(RenderInsert(in), "-99999");  // default: with the sign
  in.Sign = false;
  EXPECT_EQ(RenderInsert(in), "99999");
  TInsert hex = Make(itHex, 3);
  // The sample is the largest decimal number with that many digits, converted afterwards: 999 is
  // 3E7.
  EXPECT_EQ(RenderInsert(hex), "3E7");  // 999
  TInsert bar = Make(itBar, 4);
  EXPECT_EQ(RenderInsert(bar), Blocks(4));
  EXPECT_EQ(bar.HighText, "HIGH");  // only an empty text is replaced
  // An empty text is filled in by rendering itself, which changes the insert. The default depends
  // on the type: "=" for a bar, "1" and "0" for binary.
  bar.HighText.clear();
  RenderInsert(bar);
  EXPECT_EQ(bar.HighText, "=");
  TInsert str = Make(itString, 5);
  // The preview text has six characters and is cut to the insert's five.
  EXPECT_EQ(RenderInsert(str), "$ABBC");
  EXPECT_EQ(LcdPreviewText(), "$ABBCC");
  std::string text = "Hi";
  str.TextRef = &text;
  // A bound text replaces the sample and is right-aligned: two characters after three blanks.
  EXPECT_EQ(RenderInsert(str), "   Hi");
  TInsert bin = Make(itBin, 3);
  bin.HighText.clear();
  bin.LowText.clear();
  EXPECT_EQ(RenderInsert(bin), "000");
  EXPECT_EQ(bin.HighText, "1");
  EXPECT_EQ(bin.LowText, "0");
}

TEST(LcdInsert, TimeAndDateFollowTheClockAndLocale) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource scope(clock);
  LocaleScope locale([](TLocaleInfo& l) {
    l = TLocaleInfo{};
    // Formats unlike the usual ones, so a built-in format would not pass by chance.
    l.LongTimeFormat = "%H-%M";
    l.ShortDateFormat = "%Y";
  });
  // The expected text comes from the same clock through local time, so the result holds in
  // whatever time zone the test runs.
  std::time_t t = std::chrono::system_clock::to_time_t(clock.WallClock());
  std::tm tm{};
  localtime_r(&t, &tm);
  char want[16];
  std::snprintf(want, sizeof want, "%02d-%02d", tm.tm_hour, tm.tm_min);
  TInsert time = Make(itTime), date = Make(itDate);
  EXPECT_EQ(RenderInsert(time), want);
  EXPECT_EQ(RenderInsert(date), std::to_string(tm.tm_year + 1900));
}

TEST(LcdInsert, Captions) {
  TInsert in = Make(itFixed);
  in.Channel = 3;
  EXPECT_EQ(InsertCaption(in), "FIXED(IN3)");
  in.InsertType = itBar;
  EXPECT_EQ(InsertCaption(in), "%BAR(IN3)");
  in.InsertType = itText;
  EXPECT_EQ(InsertCaption(in), "TEXT(\"ABC\")");
  in.InsertType = itString;
  EXPECT_EQ(InsertCaption(in), "$STRING");
  in.InsertType = itTime;
  EXPECT_EQ(InsertCaption(in), "TIME");
  // Not a known insert type; the caption falls back to question marks.
  in.InsertType = 12;
  EXPECT_EQ(InsertCaption(in), "???");
}

TEST(LcdScreen, ComposesIntoFourLinesOfFifty) {
  TLCDScreen s;
  // A new screen already holds one insert, "ABC" in the first line.
  ComposeScreen(s);
  EXPECT_EQ(s.Lines[0], "ABC" + std::string(47, ' '));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(s.Lines[(size_t)i], std::string(50, ' '));

  TInsert& edge = s.AddInsert();
  edge.Text = "ABCDE";
  // Columns count from 1, so 48 leaves room for three characters and "DE" is cut off at column 50.
  edge.Column = 48;
  TInsert& over = s.AddInsert();  // a later insert overwrites an earlier one
  over.Text = "xy";
  over.Column = 2;
  TInsert& below = s.AddInsert();
  below.Row = 4;
  below.Text = "Z";
  TInsert& outside = s.AddInsert();  // outside the model: ignored
  outside.Row = 5;
  ComposeScreen(s);
  EXPECT_EQ(s.Lines[0], "Axy" + std::string(44, ' ') + "ABC");
  EXPECT_EQ(s.Lines[3], "Z" + std::string(49, ' '));
}

TEST(LcdScreen, RecordRoundTripsWithoutReferences) {
  TLCDScreen s;
  // Removes the insert a new screen starts with, so the record holds exactly the three added
  // below.
  s.ClearInserts();
  Extended v = 3;
  std::string text = "t";
  for (int i = 0; i < 3; ++i) {
    TInsert& in = s.AddInsert();
    in.InsertType = uint8_t(i + 1);
    // The values differ between fields and between inserts, so swapped or skipped fields show up
    // when they are compared.
    in.Row = i + 1;
    in.Column = 10 * i + 1;
    in.Channel = i;
    in.Digits = 4 + i;
    in.Decimals = i;
    in.Sign = i != 1;
    in.LeadingZeros = i == 2;
    in.RightAlign = i == 0;
    in.Text = "T" + std::to_string(i);
    in.HighText = "on";
    in.LowText = "off";
    // Addresses mean nothing in a saved record, so both references must be null after reading.
    in.ValueRef = &v;
    in.TextRef = &text;
  }
  TMemoryStream m;
  {
    TWriter w(m);
    s.WriteScreen(m, w);
  }
  m.Seek(0);
  TLCDScreen r;
  TReader rd(m);
  r.ReadScreen(m, rd);
  ASSERT_EQ(r.Inserts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const TInsert& a = *s.Inserts[(size_t)i];
    const TInsert& b = *r.Inserts[(size_t)i];
    EXPECT_EQ(b.InsertType, a.InsertType);
    EXPECT_EQ(b.Row, a.Row);
    EXPECT_EQ(b.Column, a.Column);
    EXPECT_EQ(b.Channel, a.Channel);
    EXPECT_EQ(b.Digits, a.Digits);
    EXPECT_EQ(b.Decimals, a.Decimals);
    EXPECT_EQ(b.Sign, a.Sign);
    EXPECT_EQ(b.LeadingZeros, a.LeadingZeros);
    EXPECT_EQ(b.RightAlign, a.RightAlign);
    EXPECT_EQ(b.Text, a.Text);
    EXPECT_EQ(b.HighText, "on");
    EXPECT_EQ(b.LowText, "off");
    EXPECT_EQ(b.ValueRef, nullptr);
    EXPECT_EQ(b.TextRef, nullptr);
  }
}

TEST(LcdScreen, ABrokenRecordIsAReadErrorAndKeepsTheInserts) {
  TMemoryStream m;
  {
    TWriter w(m);
    w.WriteInteger(int32_t(100000));  // far more inserts than bytes
    w.WriteInteger(int32_t(1));
  }
  m.Seek(0);
  TLCDScreen s;
  s.Inserts[0]->Text = "kept";
  TReader rd(m);
  EXPECT_THROW(s.ReadScreen(m, rd), EReadError);
  // The count is rejected before the present inserts are touched, so a failed read leaves the
  // screen as it was.
  ASSERT_EQ(s.Inserts.size(), 1u);
  EXPECT_EQ(s.Inserts[0]->Text, "kept");
}

TEST(LcdScreen, AssignCopiesLinesAndInserts) {
  TLCDScreen a, b;
  a.Inserts[0]->Text = "X";
  a.AddInsert().Text = "Y";
  // Composed before the copy, so there are finished lines to compare.
  ComposeScreen(a);
  b.Assign(a);
  ASSERT_EQ(b.Inserts.size(), 2u);
  EXPECT_EQ(b.Inserts[1]->Text, "Y");
  EXPECT_EQ(b.Lines[0], a.Lines[0]);
  a.Inserts[1]->Text = "Z";  // a copy, not shared
  EXPECT_EQ(b.Inserts[1]->Text, "Y");
}

TEST(LcdDisplayTypes, Geometry) {
  EXPECT_EQ(LcdLines(0), 1);
  EXPECT_EQ(LcdColumns(0), 8);
  EXPECT_EQ(LcdColumns(2), 16);  // 8+8
  EXPECT_EQ(LcdLines(12), 4);
  EXPECT_EQ(LcdColumns(12), 20);
  // 140 modulo 128 is 12, so the result equals that of type 12.
  EXPECT_EQ(LcdLines(128 + 12), 4);  // modulo 128
  EXPECT_EQ(LcdLines(13), 1);
  // A type number at the end of the range still gives one column, not zero.
  EXPECT_EQ(LcdColumns(127), 1);
}
