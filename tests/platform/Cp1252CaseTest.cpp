// Letter case of Windows-1252 text: ASCII, the Latin-1 letters and the code page's extra pairs;
// everything else stays as it is.
#include <gtest/gtest.h>

#include "platform/Cp1252.h"

TEST(Cp1252Case, PairsFoldBothWaysAndOthersStay) {
  struct Pair {
    unsigned char lower, upper;
  };
  const Pair pairs[] = {{'a', 'A'},           {'z', 'Z'},           {0xE4, 0xC4} /* ä */,
                        {0xE9, 0xC9} /* é */, {0xFE, 0xDE} /* þ */, {0x9A, 0x8A} /* š */,
                        {0x9C, 0x8C} /* œ */, {0x9E, 0x8E} /* ž */, {0xFF, 0x9F} /* ÿ */};
  for (const Pair& p : pairs) {
    EXPECT_EQ(cp1252::UpperChar(p.lower), p.upper) << int(p.lower);
    EXPECT_EQ(cp1252::LowerChar(p.upper), p.lower) << int(p.upper);
  }
  // ß has no capital, ÷ and × are no letters, digits and signs stay.
  for (int c : {0xDF, 0xF7, 0xD7, 0x31, 0x5F, 0x80})
    EXPECT_EQ(cp1252::UpperChar((unsigned char)c), c) << c;
  EXPECT_EQ(cp1252::LowerChar(0xD7), 0xD7);
  EXPECT_EQ(cp1252::LowerChar(0xDF), 0xDF);
}

TEST(Cp1252Case, TextComparesWithoutRegardToCase) {
  EXPECT_EQ(cp1252::Upper("Z\xE4hler tbtAnd"), "Z\xC4HLER TBTAND");
  EXPECT_EQ(cp1252::Lower("Z\xC4HLER"), "z\xE4hler");
  EXPECT_TRUE(cp1252::SameText("TBTAnd", "tbtand"));
  EXPECT_TRUE(cp1252::SameText("\xC4nderung", "\xE4NDERUNG"));
  EXPECT_FALSE(cp1252::SameText("TBTAnd", "TBTAnd2"));
  EXPECT_FALSE(cp1252::SameText("a", "b"));
}
