/*
 * Checks the joystick numbers this machine reports, then swaps in a fixed lister and puts the old
 * one back.
 */
#include "platform/Joystick.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Joystick, RealBackEndListsOnlyReadableNumbersAndAListerReplacesIt) {
  // Whatever this machine has (usually none): numbers in range, ascending, each once.
  std::vector<int> real = joystick::ReadableJoysticks();
  EXPECT_TRUE(std::is_sorted(real.begin(), real.end()));
  // Finds equal neighbours only, which is enough because the list is sorted.
  EXPECT_TRUE(std::adjacent_find(real.begin(), real.end()) == real.end());
  for (int n : real) {
    EXPECT_GE(n, 0);
    EXPECT_LT(n, joystick::kMaxJoysticks);
  }
  joystick::TLister old = joystick::SetLister([] { return std::vector<int>{1}; });
  EXPECT_EQ(joystick::ReadableJoysticks(), std::vector<int>{1});
  // The lister is shared, so later callers need the old one.
  joystick::SetLister(std::move(old));
  EXPECT_EQ(joystick::ReadableJoysticks(), real);
}
