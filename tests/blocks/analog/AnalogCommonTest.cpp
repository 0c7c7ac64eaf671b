/*
 * Checks the number handling shared by the analog blocks: 6-byte reals against the sample period
 * table in both directions, powers that signal failure by their return value, and texts typed into
 * number rows. The last test takes such rows through a dialog: TwoNumbers builds them from a field
 * table, a scripted dialog answers them and a scripted desktop collects the refusals. A script is
 * set up before EditProperties and serves that one call.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/analog/AnalogCommon.h"
#include "core/BlockDialog.h"
#include "services/FieldBinding.h"
#include "services/Props.h"
#include "support/ScriptedPropDialog.h"
#include "services/Desktop.h"
#include "support/ScriptedDesktop.h"

using namespace analog;

TEST(Real48, TheSamplePeriodPatternsDecodeAndEncodeExactly) {
  const auto& table = SamplePeriodTable();
  ASSERT_EQ(table.size(), 21u);
  EXPECT_EQ(Real48ToExtended(table[0].Stored), -1.0L);
  EXPECT_EQ(Real48ToExtended(table[9].Stored), 0.5L);
  EXPECT_EQ(Real48ToExtended(table[10].Stored), 1.0L);
  EXPECT_EQ(Real48ToExtended(table[14].Stored), 30.0L);
  EXPECT_EQ(Real48ToExtended(table[20].Stored), 1800.0L);
  // The short periods are the nearest 6-byte reals, not the decimal values.
  EXPECT_NE(Real48ToExtended(table[1].Stored), 0.001L);
  EXPECT_NEAR((double)Real48ToExtended(table[1].Stored), 0.001, 1e-14);
  EXPECT_NEAR((double)SamplePeriodSeconds(6), 0.05, 1e-13);
  const double seconds[] = {-1, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2,  0.5, 1,
                            2,  5,     10,    30,    60,   120,  300,  600, 1200, 1800};
  // Encoding must give the table's bytes from the decimal value and from the decoded one alike, so
  // 0.001, which a 6-byte real only approximates, still lands on entry 1 either way.
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(ExtendedToReal48(seconds[i]), table[(size_t)i].Stored) << table[(size_t)i].Text;
    EXPECT_EQ(ExtendedToReal48(SamplePeriodSeconds(i)), table[(size_t)i].Stored);
  }
  EXPECT_EQ(std::string(table[14].Text), "30 s");
  EXPECT_EQ(SamplePeriodTexts(7, 20).size(), 14u);
  // An index past the last entry, 20, reads as -1, the same value as entry 0.
  EXPECT_EQ(SamplePeriodSeconds(99), -1.0L);
}

TEST(Real48, ZeroTinyHugeAndNaN) {
  EXPECT_EQ(ExtendedToReal48(0), TReal48{});
  EXPECT_EQ(ExtendedToReal48(NAN), TReal48{});
  EXPECT_EQ(ExtendedToReal48(1e-60L), TReal48{});
  // A value too large for the format is held at the top exponent, byte 0 at 255, and keeps its
  // sign: minus infinity decodes to a number below -1e38.
  TReal48 big = ExtendedToReal48(1e300L);
  EXPECT_EQ(big[0], 255);
  EXPECT_GT(Real48ToExtended(big), 1e38L);
  TReal48 negBig = ExtendedToReal48(-INFINITY);
  EXPECT_LT(Real48ToExtended(negBig), -1e38L);
  EXPECT_EQ(Real48ToExtended(TReal48{}), 0.0L);
  for (Extended v : {3.25L, -7.0L, 123456.789L, 1e-30L})
    EXPECT_NEAR((double)(Real48ToExtended(ExtendedToReal48(v)) / v), 1.0, 1e-11);
}

// A zero base gives 0 for the fractional exponent -2.5 but fails for the whole exponent -1. 3e9 is
// whole yet too large for a 32-bit integer, and with base -1 it fails as well.
TEST(AnalogPower, WholeAndFractionalExponentsAndFailures) {
  struct Case {
    Extended base, e;
    bool ok;
    Extended result;
  } cases[] = {
      {2, 10, true, 1024},      {0, 0, true, 1},      {-2, 3, true, -8},    {2, -2, true, 0.25},
      {0, 2.5, true, 0},        {0, -2.5, true, 0},   {4, 0.5, true, 2},    {0, -1, false, 0},
      {-8, 1.0L / 3, false, 0}, {10, 5000, false, 0}, {-1, 3e9L, false, 0},
  };
  for (const Case& c : cases) {
    Extended r = -12345;
    bool ok = Power(c.base, c.e, r);
    EXPECT_EQ(ok, c.ok) << (double)c.base << "^" << (double)c.e;
    if (ok && c.ok) {
      EXPECT_NEAR((double)r, (double)c.result, 1e-12);
    }
  }
}

// Point and comma both serve as decimal mark, and digits may be missing on one side of it but not
// on both.
TEST(DialogNumbers, OnlyNumberTextsAreTaken) {
  for (const char* t : {"1", "-2.5", "+3,25", " 4 ", "1E3", "1,5e-7", ".5", "5.", "1E0020"})
    EXPECT_TRUE(IsNumberText(t)) << t;
  for (const char* t : {"", " ", "abc", "1.2.3", "1E", "--1", "1e+", "12x", "$FF", "."})
    EXPECT_FALSE(IsNumberText(t)) << t;
}

// Two number rows as the analog blocks' dialogs make them.
struct TwoNumbers : public TGrundBT {
  Extended A = 1.23456789012L, B = 2;
  static const TFieldTable<TwoNumbers>& Fields() {
    using F = TFieldOf<TwoNumbers>;
    static const TFieldTable<TwoNumbers> table{
        F::Float("A", &TwoNumbers::A).DecimalRow("A").Verbatim(),
        F::Float("B", &TwoNumbers::B).DecimalRow("B").Verbatim()};
    return table;
  }
  int EditProperties() override {
    TBlockDialog dlg(*this, "Two");
    dlg.AddAll(*this, Fields());
    return dlg.Show();
  }
};

TEST(DialogNumbers, AChangedTextThatIsNoNumberIsReportedAndNothingStored) {
  std::vector<std::string> messages;
  TScriptedDesktop old;
  old.OnPrompt = [&](const std::string& text, TUserPromptKind) {
    messages.push_back(text);
    return false;
  };
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TwoNumbers b;
  dlg.SetText("A", "1").SetText("B", "zwei").Ok();
  b.EditProperties();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("zwei"), std::string::npos);
  EXPECT_EQ(b.A, 1.23456789012L) << "a refused row takes no other row either";
  EXPECT_EQ(b.B, 2.0L);
  // A is not scripted this time, so its row keeps the text it was opened with.
  dlg.SetText("B", "2,5").Ok();
  b.EditProperties();
  // The untouched value keeps all its digits.
  EXPECT_EQ(b.A, 1.23456789012L);
  EXPECT_EQ(b.B, 2.5L);
  old.OnPrompt = nullptr;
}
