#include "platform/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessTest, FindsProgramsOnThePath) {
  EXPECT_FALSE(process::FindOnPath("sh").empty());
  EXPECT_TRUE(process::FindOnPath("no-such-program-qd").empty());
  EXPECT_TRUE(process::FindOnPath("").empty());
}

TEST(ProcessTest, SpawnReportsWhetherTheProgramStarted) {
  EXPECT_TRUE(process::SpawnDetached({"true"}));
  EXPECT_FALSE(process::SpawnDetached({"no-such-program-qd"}));
  EXPECT_FALSE(process::SpawnDetached({}));
}

}  // namespace
