// Rounding of stored and computed values: halves to even, and values no integer holds (a
// damaged file, a division by a tiny number) at the ends of the range instead of anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/Geometry.h"

namespace {

TEST(RoundHalfEven, HalvesGoToEvenAndHugeValuesHoldAtTheEnds) {
  constexpr long double kInf = std::numeric_limits<long double>::infinity();
  struct Case {
    long double x;
    int64_t expected;
  } cases[] = {
      {0.0L, 0},
      {0.5L, 0},
      {1.5L, 2},
      {2.5L, 2},
      {-2.5L, -2},
      {-3.5L, -4},
      {2.4999L, 2},
      {-0.75L, -1},
      {9223372036854775806.0L, INT64_MAX - 1},
      {9223372036854775807.0L, INT64_MAX},
      {9223372036854775807.5L, INT64_MAX},
      {-9223372036854775807.0L, -INT64_MAX},
      {-9223372036854775808.0L, INT64_MIN},
      {1e19L, INT64_MAX},
      {-1e19L, INT64_MIN},
      {1e308L, INT64_MAX},
      {-1e4000L, INT64_MIN},
      {kInf, INT64_MAX},
      {-kInf, INT64_MIN},
      {std::nanl(""), 0},
      {-std::nanl(""), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.expected) << (double)c.x;
}

// The whole-number quotient rounds as the long double one does, halves and signs included.
TEST(RoundHalfEven, RatioOfWholeNumbersAgrees) {
  for (int num = -700; num <= 700; ++num)
    for (int den = 1; den <= 300; ++den)
      ASSERT_EQ(RoundHalfEvenRatio(num, den), RoundHalfEven((long double)num / den))
          << num << " / " << den;
  static_assert(RoundHalfEvenRatio(5, 2) == 2 && RoundHalfEvenRatio(7, 2) == 4);
  static_assert(RoundHalfEvenRatio(-5, 2) == -2 && RoundHalfEvenRatio(8, 3) == 3);
}

}  // namespace
