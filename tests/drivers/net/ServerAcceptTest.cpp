// Servers that keep serving: a listener whose accept fails for want of descriptors accepts again
// once there are some and says meanwhile that it is down; a server serves at most its limit of
// clients and closes the ones beyond it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>

#include "drivers/net/NetPools.h"
#include "support/LoopbackPeer.h"

using namespace net;

namespace {

struct ServerAccept : ::testing::Test {
  void TearDown() override { NetRunStopped(); }
};

// The highest descriptor open in this process.
int HighestOpenDescriptor() {
  int highest = 2;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    int own = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
      int fd = std::atoi(e->d_name);
      if (fd != own) highest = std::max(highest, fd);
    }
    ::closedir(d);
  }
  return highest;
}

// Uses up every descriptor this process may open (its soft limit lowered to a little above what
// is open) until `Release`, which gives them back and restores the limit.
class DescriptorsUsedUp {
public:
  DescriptorsUsedUp() {
    int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0) return;
    held_.push_back(null);
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = (rlim_t)HighestOpenDescriptor() + 8;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    for (int fd; ok_ && (fd = ::fcntl(null, F_DUPFD_CLOEXEC, 0)) >= 0;) held_.push_back(fd);
  }
  ~DescriptorsUsedUp() { Release(); }
  bool Ok() const { return ok_ && held_.size() > 1; }
  void Release() {
    for (int fd : held_) ::close(fd);
    held_.clear();
    if (ok_) ::setrlimit(RLIMIT_NOFILE, &saved_);
    ok_ = false;
  }

private:
  rlimit saved_{};
  bool ok_ = false;
  std::vector<int> held_;
};

bool ConnectSocket(int fd, Word port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return ::connect(fd, (sockaddr*)&a, sizeof a) == 0;
}

}  // namespace

TEST_F(ServerAccept, AcceptingResumesWhenDescriptorsComeBackAndTheOutageIsReported) {
  // Both kinds of server share the listener; each is tried.
  for (int kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "value-channel server" : "text server");
    Word port = loopback::FreePort();
    std::function<int()> count;
    std::function<std::string()> error;
    if (kind == 0) {
      TQDServer& s = ValueServers().ServerForPort(port);
      count = [&s] { return s.ConnectionCount(); };
      error = [&s] { return s.ListenError(); };
    } else {
      TPureServer& s = PureServers().ServerForPort(port);
      count = [&s] { return s.ConnectionCount(); };
      error = [&s] { return s.ListenError(); };
    }
    NetRunStarted();
    {
      auto first = loopback::ConnectWhenUp(port);
      ASSERT_TRUE(first);
      ASSERT_TRUE(loopback::WaitFor([&] { return count() == 1; }));
    }
    ASSERT_TRUE(loopback::WaitFor([&] { return count() == 0; }));
    EXPECT_EQ(error(), "");

    // Sockets made beforehand: connecting them needs no descriptor, accepting them does.
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(::socket(AF_INET, SOCK_STREAM, 0));
    DescriptorsUsedUp used;
    ASSERT_TRUE(used.Ok());
    for (int fd : clients) ASSERT_TRUE(ConnectSocket(fd, port));
    ASSERT_TRUE(loopback::WaitFor([&] { return !error().empty(); }, 10.0))
        << "the outage is not reported";
    EXPECT_EQ(error().rfind("TCP port " + std::to_string(port) + ": ", 0), 0u) << error();
    EXPECT_EQ(count(), 0);
    used.Release();
    EXPECT_TRUE(loopback::WaitFor([&] { return count() == 3; }, 10.0)) << "served " << count();
    EXPECT_EQ(error(), "");
    for (int fd : clients) ::close(fd);
    NetRunStopped();
  }
}

TEST_F(ServerAccept, AServerServesItsLimitOfClientsAndClosesTheOnesBeyond) {
  Word port = loopback::FreePort();
  TQDServer& server = ValueServers().ServerForPort(port);
  NetRunStarted();
  std::vector<std::unique_ptr<loopback::Link>> links;
  for (size_t i = 0; i < kMaxServerConnections; ++i) {
    links.push_back(i == 0 ? loopback::ConnectWhenUp(port) : loopback::Connect(port));
    ASSERT_TRUE(links.back());
  }
  ASSERT_TRUE(
      loopback::WaitFor([&] { return server.ConnectionCount() == (int)kMaxServerConnections; }));
  auto extra = loopback::Connect(port);
  ASSERT_TRUE(extra);
  EXPECT_TRUE(loopback::WaitFor([&] { return extra->Closed(); }))
      << "a client beyond the limit was kept";
  for (const auto& l : links) EXPECT_FALSE(l->Closed());
  EXPECT_EQ(server.ConnectionCount(), (int)kMaxServerConnections);
  // One leaves: the next one is served.
  links.front().reset();
  ASSERT_TRUE(loopback::WaitFor(
      [&] { return server.ConnectionCount() == (int)kMaxServerConnections - 1; }));
  auto next = loopback::Connect(port);
  ASSERT_TRUE(next);
  EXPECT_TRUE(
      loopback::WaitFor([&] { return server.ConnectionCount() == (int)kMaxServerConnections; }));
  EXPECT_FALSE(next->Closed());
}
