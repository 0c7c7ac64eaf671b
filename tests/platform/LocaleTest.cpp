/*
 * Checks the expansion of date and time patterns, the replaceable locale record and the
 * conventions read from the environment.
 */
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include "support/EnvScope.h"

namespace {

TEST(LocaleTest, DateTimePatterns) {
  // The modifiers O and E are skipped (%OH gives the plain hour, 14), while an unsupported letter
  // such as %a or a lone final percent sign stays in the text as written.
  struct Row {
    const char* pattern;
    const char* text;
  } rows[] = {
      {"%H:%M:%S", "14:05:09"}, {"%I:%M:%S %p", "02:05:09 PM"},
      {"%r", "02:05:09 PM"},    {"%T", "14:05:09"},
      {"%R", "14:05"},          {"%d.%m.%Y", "03.07.2024"},
      {"%m/%d/%y", "07/03/24"}, {"%D", "07/03/24"},
      {"%F", "2024-07-03"},     {"%e.%m.", " 3.07."},
      {"%OH:%EY", "14:2024"},   {"100%%", "100%"},
      {"%a %d", "%a 03"},       {"trailing %", "trailing %"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(FormatDateTimePattern(r.pattern, 2024, 7, 3, 14, 5, 9), r.text) << r.pattern;
  EXPECT_EQ(FormatDateTimePattern("%I %p", 2024, 1, 1, 0, 0, 0), "12 AM");
}

TEST(LocaleTest, SettableForTests) {
  // The record is shared by the whole process, so the old one goes back at the end for later
  // tests.
  TLocaleInfo saved = LocaleInfo();
  TLocaleInfo comma;
  comma.DecimalSeparator = ',';
  SetLocaleInfo(comma);
  EXPECT_EQ(LocaleInfo().DecimalSeparator, ',');
  SetLocaleInfo(saved);
  EXPECT_EQ(LocaleInfo().DecimalSeparator, saved.DecimalSeparator);
}

TEST(LocaleTest, SystemConventionsComeFromTheEnvironment) {
  EnvScope locale("LC_ALL", "C");
  TLocaleInfo c = SystemLocaleInfo();
  EXPECT_EQ(c.DecimalSeparator, '.');
  EXPECT_EQ(c.LongTimeFormat, "%H:%M:%S");
  EXPECT_EQ(c.ShortDateFormat, "%m/%d/%y");
  // An unknown locale falls back to the defaults instead of failing.
  locale.Set("xx_NOWHERE.UTF-8");
  EXPECT_EQ(SystemLocaleInfo().DecimalSeparator, '.');
}

}  // namespace
