#include "platform/Process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "support/TempDir.h"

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

// A started program sees only its standard input, output and error: not a listening socket nor
// a file of ours, even one that is not marked close-on-exec.
TEST(ProcessTest, AStartedProgramInheritsNoDescriptorOfOurs) {
  TempDir dir;
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, (sockaddr*)&a, sizeof a), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  int file = ::open(dir.Touch("held.txt").c_str(), O_RDONLY);
  ASSERT_GE(file, 0);
  // High numbers, so that nothing the listing program opens itself can be taken for them.
  ASSERT_EQ(::dup2(listener, 200), 200);
  ASSERT_EQ(::dup2(file, 201), 201);

  process::TSystemStarter starter;
  process::TStartRequest r;
  r.File = "/bin/sh";
  r.Parameters = "-c \"ls /proc/self/fd > fds.tmp && mv fds.tmp fds.txt\"";
  r.Folder = dir.Path();
  ASSERT_TRUE(starter.Start(r));
  std::string listing;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(dir.File("fds.txt"));
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      listing = ss.str();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (int fd : {listener, file, 200, 201}) ::close(fd);
  ASSERT_FALSE(listing.empty()) << "the program did not run";
  std::set<int> seen;
  std::istringstream words(listing);
  for (int fd; words >> fd;) seen.insert(fd);
  // 0, 1, 2 and the listing's own handle of the folder it lists.
  EXPECT_EQ(seen.count(200), 0u) << listing;
  EXPECT_EQ(seen.count(201), 0u) << listing;
  EXPECT_LE(seen.size(), 4u) << listing;
  for (int fd : seen) EXPECT_LE(fd, 3) << listing;
}

}  // namespace
