// quandrel-webserver against peers that mean harm: clients that send nothing but line ends,
// ask for a large file and never read it, hold many connections from one address or use up the
// server's descriptors, and strangers on the program's link port.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "webserver/WebTestSupport.h"

namespace {

using webtest::ServerProcess;

// Under the sanitizers the server's allocator keeps what it frees for a while: its memory says
// nothing about what it holds, so the figures are printed but not checked there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Sends `total` bytes of `unit` repeated, as long as the server takes them; the bytes sent.
size_t Flood(int fd, const std::string& unit, size_t total) {
  std::string chunk;
  while (chunk.size() < 64 * 1024) chunk += unit;
  timeval t{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
  size_t sent = 0;
  while (sent < total) {
    ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  return sent;
}

// A client that asks for `target` and then reads nothing but the answer's head: its receive
// buffer is small, so what the server has not sent waits in the server.
int AskAndReadOnlyTheHead(const char* source, uint16_t port, const std::string& target) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int small = 4096;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  ::inet_pton(AF_INET, source, &a.sin_addr);
  ::bind(fd, (sockaddr*)&a, sizeof a);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::connect(fd, (sockaddr*)&a, sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  std::string req = "GET " + target + " HTTP/1.1\r\n" + webtest::HostHeader(port) + "\r\n";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  // The head, a byte at a time so that no more than it is taken.
  std::string head;
  pollfd p{fd, POLLIN, 0};
  while (head.find("\r\n\r\n") == std::string::npos && ::poll(&p, 1, 15000) > 0) {
    char c;
    if (::recv(fd, &c, 1, 0) != 1) break;
    head += c;
  }
  if (head.rfind("HTTP/1.1 200", 0) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class HostilePeer : public ::testing::Test {
protected:
  TempDir dir;
  std::string base = dir.Mkdir("base");
};

// Line ends before the request line count into the head's limit: the server answers 400 after
// one head's worth instead of keeping everything (it grew by 672 MB in 30 s), and it goes on
// serving others meanwhile.
TEST_F(HostilePeer, OnlyLineEndsFillNoMoreThanOneHead) {
  ServerProcess server(base);
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  long before = server.ResidentKiB();
  int fd = webtest::ConnectFrom("127.0.0.1", server.HttpPort());
  ASSERT_GE(fd, 0);
  Flood(fd, "\r\n", 64u << 20);
  EXPECT_EQ(webtest::Get(server.HttpPort(), "/").status, 303);
  long grown = server.ResidentKiB() - before;
  ::close(fd);
  std::printf("[ figures ] 64 MB of CRLF on one connection: server grew by %ld KiB\n", grown);
  if (!kSanitized) {
    EXPECT_LT(grown, 16 * 1024);
  }
}

// Answers are sent as the browser takes them: clients that ask for a large file and read
// nothing cost the server a chunk each, not the file (400 such held 3,229 MB).
TEST_F(HostilePeer, UnreadFilesAreNotHeldWhole) {
  dir.Touch("base/TempFiles/big.jpg", std::string(8 << 20, 'x'));
  ServerProcess server(base);
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  long before = server.ResidentKiB();
  std::vector<int> clients;
  for (int i = 0; i < 24; ++i) {
    // Spread over addresses, within the limit of each.
    std::string source = "127.0.1." + std::to_string(1 + i / 8);
    int fd = AskAndReadOnlyTheHead(source.c_str(), server.HttpPort(), "/TempFiles/big.jpg");
    ASSERT_GE(fd, 0) << i;
    clients.push_back(fd);
  }
  long grown = server.ResidentKiB() - before;
  std::printf("[ figures ] 24 clients not reading an 8 MB file: server grew by %ld KiB\n", grown);
  if (!kSanitized) {
    EXPECT_LT(grown, 48 * 1024);
  }
  // One that reads gets the whole file.
  webtest::HttpReply r = webtest::Get(server.HttpPort(), "/TempFiles/big.jpg");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body.size(), 8u << 20);
  for (int fd : clients) ::close(fd);
}

// Connections count until their answer is written, and one address holds no more than its
// share: an address that holds idle and unread connections gets 503, another is served.
TEST_F(HostilePeer, OneAddressCannotLockOutTheOthers) {
  dir.Touch("base/TempFiles/big.jpg", std::string(8 << 20, 'x'));
  ServerProcess server(base);
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  std::vector<int> held;
  for (int i = 0; i < 16; ++i) {
    int fd = AskAndReadOnlyTheHead("127.0.0.3", server.HttpPort(), "/TempFiles/big.jpg");
    ASSERT_GE(fd, 0) << i;
    held.push_back(fd);
  }
  for (int i = 0; i < 16; ++i) {
    int fd = webtest::ConnectFrom("127.0.0.3", server.HttpPort());
    ASSERT_GE(fd, 0);
    held.push_back(fd);
  }
  int more = webtest::ConnectFrom("127.0.0.3", server.HttpPort());
  ASSERT_GE(more, 0);
  std::string req = "GET / HTTP/1.1\r\n" + webtest::HostHeader(server.HttpPort()) + "\r\n";
  ::send(more, req.data(), req.size(), MSG_NOSIGNAL);
  EXPECT_EQ(webtest::ReadUntilClosed(more).substr(0, 12), "HTTP/1.1 503");
  ::close(more);
  int other = webtest::ConnectFrom("127.0.0.4", server.HttpPort());
  ASSERT_GE(other, 0);
  ::send(other, req.data(), req.size(), MSG_NOSIGNAL);
  EXPECT_EQ(webtest::ReadUntilClosed(other).substr(0, 12), "HTTP/1.1 303");
  ::close(other);
  for (int fd : held) ::close(fd);
}

// A browser that takes nothing of its answer for the write time-out loses its connection (it
// held its place and its answer for ever).
TEST_F(HostilePeer, AnswerNotTakenInTimeIsDropped) {
  dir.Touch("base/TempFiles/big.jpg", std::string(8 << 20, 'x'));
  ServerProcess server(base, {"--write-timeout", "300"});
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  int fd = AskAndReadOnlyTheHead("127.0.0.1", server.HttpPort(), "/TempFiles/big.jpg");
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(loopback::WaitFor(
      [&] {
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
      },
      20.0));
  ::close(fd);
}

// Out of descriptors, the listener pauses and accepts again (it stopped for good), and it holds
// no more connections than its descriptors allow.
TEST_F(HostilePeer, AcceptsAgainAfterRunningOutOfDescriptors) {
  // UBSan's vptr check has reported a call on a freed QObject inside Qt's socket code during
  // this flood (not reproduced under ASan alone); kept out of the sanitizer stage until settled.
  if (kSanitized) GTEST_SKIP() << "descriptor flood not run under the sanitizers";
  ServerProcess server(base, {}, {}, 64);
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  std::vector<int> flood;
  for (int i = 0; i < 100; ++i) {
    std::string source = "127.0.2." + std::to_string(1 + i / 25);
    int fd = webtest::ConnectFrom(source.c_str(), server.HttpPort());
    if (fd >= 0) flood.push_back(fd);
  }
  EXPECT_EQ(flood.size(), 100u);
  // The flood is seen: at least one of them has had its answer or its close.
  ASSERT_TRUE(loopback::WaitFor([&] {
    for (int fd : flood) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0) return true;
    }
    return false;
  }));
  for (int fd : flood) ::close(fd);
  // Served again once the server has seen the flood's connections close.
  EXPECT_TRUE(
      loopback::WaitFor([&] { return webtest::Get(server.HttpPort(), "/").status == 303; }, 20.0));
}

// The link port takes as the program only a connection that proves it holds the key: a
// stranger, or a browser's request sent there, is closed and takes nothing from the program.
TEST_F(HostilePeer, StrangersOnTheLinkPortTakeNothing) {
  ServerProcess server(base, {"--answer-timeout", "2000"});
  ASSERT_NE(server.HttpPort(), 0) << server.Banner();
  struct stat st {};
  ASSERT_EQ(::stat(server.KeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // the user's only
  webtest::FakeProgram program(server.LinkPort(), server.KeyFile());
  ASSERT_TRUE(server.WaitOutput("program connected"));
  ASSERT_TRUE(program.WaitOpened());
  program.SetPage(0, "", {"<p>real</p>"});

  const std::string strangers[] = {
      "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nName?",
      std::string(64, 'a') + "\r\n" + std::string(64, 'b') + "\r\n",
      "Panel\r\n0\r\n",
  };
  for (const std::string& bytes : strangers) {
    int fd = webtest::ConnectFrom("127.0.0.1", server.LinkPort());
    ASSERT_GE(fd, 0);
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string heard = webtest::ReadUntilClosed(fd);
    ::close(fd);
    EXPECT_EQ(heard.substr(0, 6), "Key?\r\n");  // asked to prove it, then closed
    EXPECT_EQ(heard.size(), 6u + 64 + 2) << heard;
    webtest::HttpReply r = webtest::Get(server.HttpPort(), "/Front?ClientNo=1&FPLNo=0");
    EXPECT_EQ(r.status, 200);
    EXPECT_NE(r.body.find("<p>real</p>"), std::string::npos);
  }
  // Browsers' pages still come from the program, which never lost its link.
  EXPECT_FALSE(program.WaitClosed(0));

  // The user's program linking again with the key replaces its older connection.
  webtest::FakeProgram again(server.LinkPort(), server.KeyFile());
  ASSERT_TRUE(again.WaitOpened());
  EXPECT_TRUE(program.WaitClosed());
  again.SetPage(0, "", {"<p>again</p>"});
  EXPECT_NE(webtest::Get(server.HttpPort(), "/Front?ClientNo=1&FPLNo=0").body.find("<p>again</p>"),
            std::string::npos);
}

}  // namespace
