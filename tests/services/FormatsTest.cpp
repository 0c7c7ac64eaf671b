/*
 * Pins down how a number becomes display text under a TFormat, how that format is stored as a
 * record, and how text is read back as a number. Most formatting tests are tables run through one
 * helper, which formats a value once with a point and once with a comma as separator. Numbers that
 * do not fit are expected as a row of > characters that fills the field. The record tests save to
 * a memory stream and load from its bytes, some of them altered or cut short. Locale and language
 * are shared state, so tests that depend on them set them first.
 */
#include "services/Formats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/LocaleScope.h"
#include "services/Translate.h"

namespace {

using O = TFormatOption;

// Decimals matter to Fixed, so the tables for the other notations mostly leave them at the default
// of 2.
TFormat Make(TFormatOptions o, int digits, int decimals = 2, bool plus = false) {
  TFormat f;
  f.Options = o;
  f.Digits = digits;
  f.Decimals = decimals;
  f.ShowPlus = plus;
  return f;
}

struct Case {
  TFormat format;
  double value;
  std::string dot;    // with "." as decimal separator
  std::string comma;  // with ","
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    {
      // Each guard sits in a block of its own, so the point setting has ended before the comma
      // setting begins.
      LocaleGuard g('.');
      EXPECT_EQ(c.format.FormatValue(c.value), c.dot) << "value " << c.value;
    }
    {
      LocaleGuard g(',');
      EXPECT_EQ(c.format.FormatValue(c.value), c.comma) << "value " << c.value;
    }
  }
}

TEST(FormatTest, DefaultsAreFloatWithThreeDigits) {
  TFormat f;
  EXPECT_EQ(f.Options, (TFormatOptions{O::Float}));
  EXPECT_EQ(f.Digits, 3);
  EXPECT_EQ(f.Decimals, 2);
  EXPECT_TRUE(f.Prefix.empty());
  EXPECT_TRUE(f.Suffix.empty());
  EXPECT_FALSE(f.ShowPlus);
}

// The field is one sign position plus Digits + 1 characters, five for three digits. 999.9 becomes
// 999.900, is cut to "999." and then has its bare separator replaced by a blank. 999.9999 becomes
// 1000.000, whose four integer digits no longer fit. 2e12 has 13 digits and would fit a 13-digit
// field, but lies above the notation's upper limit.
TEST(FormatTest, FloatCutsToSignificantDigitsAndKeepsTheSignPosition) {
  TFormat f;
  RunCases({
      {f, 3.14159, " 3.14", " 3,14"},
      {f, -3.14159, "-3.14", "-3,14"},
      {f, 2.71828, " 2.71", " 2,71"},  // rounded to three places first, then cut
      {f, 123.4, " 123 ", " 123 "},    // no separator: a blank takes its place
      {f, 0.001234, " 0.00", " 0,00"},
      {f, 0, " 0.00", " 0,00"},
      {f, 999.9, " 999 ", " 999 "},
      {f, 999.9999, " >>>>", " >>>>"},  // rounds up to four integer digits
      {f, 1234, " >>>>", " >>>>"},
      {f, -1234, "->>>>", "->>>>"},
      {Make({O::Float}, 6), 2e12, " " + std::string(7, '>'), " " + std::string(7, '>')},
      {Make({O::Float}, 13), 2e12, " " + std::string(14, '>'),
       " " + std::string(14, '>')},  // > 1.0E12
      {Make({O::Float}, 3, 2, true), 3.14159, "+3.14", "+3,14"},
      {Make({O::Float}, 3, 2, true), -3.14159, "-3.14", "-3,14"},
      {Make({O::Float}, 3, 2, true), 1234, "+>>>>", "+>>>>"},
  });
}

// Here Digits counts the places before the separator, so 3 and 2 give a sign, three digits, the
// separator and two decimals: seven characters. With NoZero the blanks come first and the sign
// moves next to the number, but the width stays the same. With no decimals the separator goes too,
// leaving four characters. The overflow test applies to the rounded value: 999.996 is below 1000
// and still overflows.
TEST(FormatTest, FixedPadsWithZerosOrMovesTheSignToTheDigits) {
  TFormat fixed = Make({O::Fixed}, 3, 2);
  TFormat noZero = Make({O::Fixed, O::NoZero}, 3, 2);
  RunCases({
      {fixed, 3.14159, " 003.14", " 003,14"},
      {fixed, -3.14159, "-003.14", "-003,14"},
      {noZero, 3.14159, "   3.14", "   3,14"},
      {noZero, -3.14159, "  -3.14", "  -3,14"},
      {Make({O::Fixed}, 3, 2, true), 3.14159, "+003.14", "+003,14"},
      {Make({O::Fixed, O::NoZero}, 3, 2, true), 3.14159, "  +3.14", "  +3,14"},
      {Make({O::Fixed, O::NoZero}, 3, 2, true), -3.14159, "  -3.14", "  -3,14"},
      {fixed, 999.99, " 999.99", " 999,99"},
      {fixed, -999.99, "-999.99", "-999,99"},
      {fixed, 999.996, " >>>>>>", " >>>>>>"},  // rounds to 1000.00
      {fixed, 1000, " >>>>>>", " >>>>>>"},
      {fixed, -1000, "->>>>>>", "->>>>>>"},
      {Make({O::Fixed}, 3, 2, true), 1000, "+>>>>>>", "+>>>>>>"},
      {fixed, 0, " 000.00", " 000,00"},
      {noZero, 0, "   0.00", "   0,00"},
      {fixed, 0.125, " 000.13", " 000,13"},  // an exact half rounds away from zero
      {fixed, -0.125, "-000.13", "-000,13"},
      {Make({O::Fixed}, 3, 0), 5.6, " 006", " 006"},
      {Make({O::Fixed}, 3, 0), 2.5, " 003", " 003"},
      {Make({O::Fixed, O::NoZero}, 3, 0), -42, " -42", " -42"},
      {Make({O::Fixed}, 1, 3), 1.0625, " 1.063", " 1,063"},
  });
}

TEST(FormatTest, ExponentialHasABlankForNonNegativeValues) {
  TFormat e = Make({O::Expo}, 4);
  RunCases({
      {e, 1234, " 1.234E+03", " 1,234E+03"},
      {e, -0.001234, "-1.234E-03", "-1,234E-03"},
      {e, 0, " 0.000E+00", " 0,000E+00"},
      {e, 1.5e100, " 1.500E+100", " 1,500E+100"},
      {Make({O::Expo}, 4, 2, true), 1234, "+1.234E+03", "+1,234E+03"},
      {Make({O::Expo}, 2), 99.6, " 1.0E+02", " 1,0E+02"},
  });
}

// There is no sign position, so the text is exactly Digits long. Fractions are cut, not rounded:
// 255.9 stays 00FF. Four hexadecimal digits end at 65535 and four binary digits at 15; the next
// value and negative ones give the overflow marks. The 40-digit row is 2^40 - 1, which does not
// fit in 32 bits.
TEST(FormatTest, HexadecimalAndBinaryIgnoreSignsAndSeparators) {
  TFormat hex = Make({O::Hexadecimal}, 4);
  TFormat bin = Make({O::Binary}, 4);
  RunCases({
      {hex, 255, "00FF", "00FF"},
      {hex, 255.9, "00FF", "00FF"},
      {hex, 65535, "FFFF", "FFFF"},
      {hex, 65536, ">>>>", ">>>>"},
      {hex, -1, ">>>>", ">>>>"},
      {Make({O::Hexadecimal}, 8), 4294967295.0, "FFFFFFFF", "FFFFFFFF"},
      {Make({O::Hexadecimal}, 8), 4294967296.0, ">>>>>>>>", ">>>>>>>>"},
      {Make({O::Hexadecimal, O::NoZero}, 4, 2, true), 10, "000A", "000A"},
      {bin, 5, "0101", "0101"},
      {bin, 15, "1111", "1111"},
      {bin, 16, ">>>>", ">>>>"},
      {bin, -1, ">>>>", ">>>>"},
      {Make({O::Binary}, 40), 1099511627775.0, std::string(40, '1'), std::string(40, '1')},
  });
}

// Digits is 3 here and has no effect. 0.0001 is still written out, while 0.00001 switches to an
// exponent, which carries neither a plus nor leading zeros.
TEST(FormatTest, UnformattedIsTheGeneralTextWithFifteenDigits) {
  TFormat u = Make({O::Unformatted}, 3);
  RunCases({
      {u, 0.1, "0.1", "0,1"},
      {u, -2.5, "-2.5", "-2,5"},
      {u, 1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {u, 123456789012345.0, "123456789012345", "123456789012345"},
      {u, 1e20, "1E20", "1E20"},
      {u, 0.0001, "0.0001", "0,0001"},
      {u, 0.00001, "1E-5", "1E-5"},
  });
}

TEST(FormatTest, PrefixAndSuffixFrameTheNumber) {
  TFormat f = Make({O::Fixed, O::NoZero}, 3, 1, true);
  f.Prefix = "U=";
  f.Suffix = " V";
  LocaleGuard g(',');
  // The sign, three places, the separator and one decimal make six characters; +12,3 uses five, so
  // one blank comes first.
  EXPECT_EQ(f.FormatValue(12.34), "U= +12,3 V");  // field of six
  f.Options = {O::Hexadecimal};
  f.Digits = 2;
  // Two hexadecimal digits end at 255. ShowPlus is still set from above but adds nothing in this
  // notation.
  EXPECT_EQ(f.FormatValue(300), "U=>> V");
}

// NaN compares false with every limit, and converting it or an infinity to an integer is undefined
// in C++, so these values need an answer of their own. NaN gets the overflow marks with the sign
// position of a non-negative number.
TEST(FormatTest, NonFiniteValuesNeverShowGarbage) {
  double inf = std::numeric_limits<double>::infinity();
  double nan = std::numeric_limits<double>::quiet_NaN();
  LocaleGuard g('.');
  EXPECT_EQ(Make({O::Fixed}, 3, 2).FormatValue(inf), " >>>>>>");
  EXPECT_EQ(Make({O::Fixed}, 3, 2).FormatValue(-inf), "->>>>>>");
  EXPECT_EQ(Make({O::Fixed}, 3, 2).FormatValue(nan), " >>>>>>");
  EXPECT_EQ(Make({O::Float}, 3).FormatValue(nan), " >>>>");
  EXPECT_EQ(Make({O::Hexadecimal}, 2).FormatValue(nan), ">>");
  EXPECT_EQ(Make({O::Binary}, 2).FormatValue(inf), ">>");
  EXPECT_EQ(Make({O::Unformatted}, 2).FormatValue(-inf), "-INF");
}

TEST(FormatTest, DigitCountsFromBrokenRecordsStayBounded) {
  LocaleGuard g('.');
  for (int digits : {std::numeric_limits<int>::min(), -5, 0, 1000, std::numeric_limits<int>::max()})
    for (TFormatOptions o :
         {TFormatOptions{O::Fixed}, TFormatOptions{O::Float}, TFormatOptions{O::Expo},
          TFormatOptions{O::Hexadecimal}, TFormatOptions{O::Binary}}) {
      // The same extreme count goes into Digits and Decimals. Only an upper bound on the length is
      // checked, not the exact text.
      std::string s = Make(o, digits, digits).FormatValue(12.5);
      EXPECT_LE(s.size(), 200u);
    }
}

// NoZero modifies a notation and is not one itself, so the number part is empty while prefix and
// suffix are still added.
TEST(FormatTest, NoNotationGivesAnEmptyNumber) {
  TFormat f = Make({O::NoZero}, 3);
  f.Prefix = "<";
  f.Suffix = ">";
  EXPECT_EQ(f.FormatValue(1), "<>");
}

// FormatText gets a finished number text and adds no padding. It swaps a leading blank for the
// plus, so the length does not change, and an empty text has no first character to look at.
TEST(FormatTest, FormatTextTurnsALeadingBlankIntoPlus) {
  TFormat f = Make({O::Fixed, O::NoZero}, 3, 2, true);
  f.Prefix = "[";
  f.Suffix = "]";
  EXPECT_EQ(f.FormatText(" 3.14"), "[+3.14]");
  EXPECT_EQ(f.FormatText("  3.14"), "[+ 3.14]");  // only the first character
  EXPECT_EQ(f.FormatText("-3.14"), "[-3.14]");
  EXPECT_EQ(f.FormatText(""), "[]");
  f.ShowPlus = false;
  EXPECT_EQ(f.FormatText(" 3.14"), "[ 3.14]");
  f.ShowPlus = true;
  f.Options = {O::Hexadecimal};
  EXPECT_EQ(f.FormatText(" FF"), "[ FF]");
}

TEST(FormatTest, OptionNamesInEveryLanguage) {
  struct Row {
    TFormatOptions o;
    const char* de;
    const char* en;
  } rows[] = {
      {{O::Float}, "Fliesskomma", "Float"},
      {{O::Fixed, O::NoZero}, "Fest", "Fixed"},
      {{O::Hexadecimal}, "Hexadezimal", "Hexadecimal"},
      {{O::Binary}, "Bin\xE4r", "Binary"},
      {{O::Expo}, "Exponentiell", "Exponential"},
      {{O::Unformatted}, "Unformatiert/$String", "Unformated/$String"},
      {{O::Float, O::Fixed}, "Fest", "Fixed"},  // the last one tested wins
      {{O::Expo, O::Float}, "Exponentiell", "Exponential"},
      {{O::NoZero}, "", ""},
  };
  for (const Row& r : rows) {
    // The name is looked up by the current language at the time of the call, so one option set
    // gives different texts in turn.
    ProgramSettings().CurrentLanguage = 0;
    EXPECT_EQ(FormatOptionName(r.o), r.de);
    ProgramSettings().CurrentLanguage = 1;
    EXPECT_EQ(FormatOptionName(r.o), r.en);
  }
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(FormatOptionName({O::Fixed}), "Fixe");
  // The language is a program-wide setting, so it goes back to 0 for the tests that follow.
  ProgramSettings().CurrentLanguage = 0;
}

std::vector<uint8_t> Saved(const TFormat& f) {
  TMemoryStream s;
  {
    // The writer's block ends before the bytes are taken, so anything its destructor still has to
    // do is done by then.
    TWriter w(s);
    f.SaveToStream(w);
  }
  return s.Bytes();
}

TFormat Loaded(std::vector<uint8_t> bytes) {
  TMemoryStream s(std::move(bytes));
  TReader r(s);
  TFormat f;
  f.LoadFromStream(r);
  return f;
}

TEST(FormatTest, RecordBytesOfTheDefaultFormat) {
  // Integer 1, Digits 3, Decimals 2, seven option Booleans (only Float), ShowPlus, two strings.
  std::vector<uint8_t> expected = {2, 1, 2, 3, 2, 2, 8, 8, 9, 8, 8, 8, 8, 8, 6, 0, 6, 0};
  EXPECT_EQ(Saved(TFormat{}), expected);
}

TEST(FormatTest, RecordRoundTripsByteExactly) {
  // 300 and -7 test integers beyond one unsigned byte and below zero. The suffix is longer than
  // the 255 characters a one-byte length can count.
  TFormat f = Make({O::Fixed, O::NoZero}, 300, -7, true);
  f.Prefix = "Z\xE4hler: ";
  f.Suffix = std::string(300, 'x');  // long string form
  std::vector<uint8_t> bytes = Saved(f);
  TFormat g = Loaded(bytes);
  EXPECT_EQ(g, f);
  EXPECT_EQ(Saved(g), bytes);
}

TEST(FormatTest, RecordVersionIsReadButNotUsed) {
  std::vector<uint8_t> bytes = Saved(Make({O::Binary}, 8));
  // Byte 0 is the tag of the leading integer and byte 1 its value, so this changes the version
  // from 1 to 77 and leaves the rest readable.
  bytes[1] = 77;
  TFormat g = Loaded(bytes);
  EXPECT_EQ(g, Make({O::Binary}, 8));
}

TEST(FormatTest, BrokenRecordIsAReadErrorAndLeavesTheFormat) {
  std::vector<uint8_t> bytes = Saved(Make({O::Hexadecimal}, 8));
  TFormat f = Make({O::Expo}, 5);
  // The cuts leave nothing, stop between the tag and the value of Digits, stop among the Booleans,
  // and drop just the last byte. After each failure f must still equal its old value, so a load
  // may not leave a mixture of old and new fields.
  for (size_t cut : {size_t(0), size_t(3), size_t(9), bytes.size() - 1}) {
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(cut)));
    TReader r(s);
    EXPECT_THROW(f.LoadFromStream(r), EReadError) << cut;
    EXPECT_EQ(f, Make({O::Expo}, 5));
  }
  // Three integers of two bytes and eight Booleans of one byte come first, so the prefix starts at
  // index 14.
  bytes[14] = 19;  // a 64-bit integer tag where the prefix string belongs
  TMemoryStream s(bytes);
  TReader r(s);
  EXPECT_THROW(f.LoadFromStream(r), EReadError);
  EXPECT_EQ(f, Make({O::Expo}, 5));
}

// A leading $ reads hexadecimal as a signed 32-bit value, so $FFFFFFFF is -1. The words true and
// false count anywhere in the text and in any case, giving 5 and 0. Otherwise the first number is
// taken: text before it and blanks inside it are skipped, and a second separator ends it. A number
// starts at a digit or sign, which is why .5 gives 5. Results are compared exactly as long double,
// so parsing in double precision would fail on 1.2.
TEST(TextToFloatTest, Table) {
  struct Row {
    const char* text;
    long double value;
  } rows[] = {
      {"$FF", 255},
      {"$1F", 31},
      {"$0000000001", 1},
      {"$FFFFFFFF", -1},
      {"$", 0},
      {"$G1", 1},
      {"$1 V", 1},
      {"true", 5},
      {"xxTrUeyy", 5},
      {"FALSE", 0},
      {"false 12", 0},
      {"12,5 V", 12.5},
      {"12.5", 12.5},
      {"-7", -7},
      {".5", 5},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"U=-12,5V", -12.5},
      {"1e3", 1000},
      {"-2.5E-2x", -0.025L},
      {"1 000", 1000},
      {"1.2.3", 1.2L},
      {"7-3", 7},
      {"1E", 1},
      {"--4", -4},
      {"+4", 4},
  };
  for (const Row& r : rows) EXPECT_EQ(TextToFloat(r.text), r.value) << r.text;
  EXPECT_TRUE(std::isinf(TextToFloat("1e99999")));
  // Leading zeros may not exhaust a buffer or count as overflow, however long the text is.
  EXPECT_EQ(TextToFloat(std::string(5000, '0') + "7"), 7);
}

TEST(TextToFloatTest, IgnoresTheLocaleSeparator) {
  LocaleGuard g(',');
  EXPECT_EQ(TextToFloat("3.25"), 3.25L);
  EXPECT_EQ(TextToFloat("3,25"), 3.25L);
}

// The text holds one point and one comma, so each locale has one character to change and one to
// leave.
TEST(LocalizeDecimalSeparatorTest, PointsThenCommas) {
  {
    LocaleGuard g(',');
    EXPECT_EQ(LocalizeDecimalSeparator("1.5;2,5"), "1,5;2,5");
  }
  {
    LocaleGuard g('.');
    EXPECT_EQ(LocalizeDecimalSeparator("1.5;2,5"), "1.5;2.5");
  }
}

}  // namespace
