// The shared endpoints against peers on the loopback interface: receptions of every mode,
// records of the value channels, and peers that send garbage, too much, nothing, or leave.
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/net/NetPools.h"
#include "platform/TimeSource.h"
#include "support/LoopbackPeer.h"

using namespace net;

namespace {

struct PoolsFixture : ::testing::Test {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource scope{clock};
  void TearDown() override { NetRunStopped(); }

  // A pooled text client connected to `server`, with the given receive settings.
  TPureClient& ClientOf(loopback::Server& server, RxSettings s) {
    TPureClient& c = PureClients().ClientFor(server.Port(), "127.0.0.1");
    c.Settings = s;
    c.Connect(5000);
    EXPECT_TRUE(loopback::WaitFor([&] { return c.Connected(); }));
    EXPECT_TRUE(server.WaitClients(1));
    return c;
  }
  // Waits for the armed reception of `c` to end (real time: the peer's bytes have to come).
  static bool Ended(TPureClient& c) {
    return loopback::WaitFor([&] { return !c.Armed(); });
  }
};

RxSettings Mode(RxMode m, std::string terminator = {}, int length = 1) {
  RxSettings s;
  s.Mode = m;
  s.Terminator = std::move(terminator);
  s.FrameLength = length;
  return s;
}

}  // namespace

TEST_F(PoolsFixture, ReceptionsEndAsTheirModeSays) {
  struct Case {
    const char* what;
    RxSettings settings;
    std::string sent;
    std::vector<std::string> texts;  // one reception each
  };
  const Case cases[] = {
      {"terminator CR LF", Mode(RxMode::Terminator, "\r\n"), "ABC\r\nDE\r\n", {"ABC", "DE"}},
      {"LF drops a CR before it", Mode(RxMode::Terminator, "\n"), "42\r\n7\n", {"42", "7"}},
      {"no terminator: one byte", Mode(RxMode::Terminator), std::string("x\0y", 3), {"x", "", "y"}},
      {"fixed length", Mode(RxMode::Fixed, {}, 4), "abcdef", {"abcd"}},
      {"one Modbus frame",
       Mode(RxMode::ModbusFrame),
       std::string("\0\0\0\0\0\3\1\3\0", 9) + std::string("\0\0\0\0\0\2\1\5", 8),
       {std::string("\0\0\0\0\0\3\1\3\0", 9), std::string("\0\0\0\0\0\2\1\5", 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    loopback::Server server;
    TPureClient& client = ClientOf(server, c.settings);
    server.At(0)->Send(c.sent);
    for (const std::string& want : c.texts) {
      client.Arm(kReadTimeoutMs);
      ASSERT_TRUE(Ended(client));
      EXPECT_EQ(client.Received(), want);
    }
    NetRunStopped();
  }
}

TEST_F(PoolsFixture, AFixedFrameLeavesTheRestForTheNextReception) {
  loopback::Server server;
  TPureClient& c = ClientOf(server, Mode(RxMode::Fixed, {}, 4));
  server.At(0)->Send("123456");
  c.Arm(kReadTimeoutMs);
  ASSERT_TRUE(Ended(c));
  EXPECT_EQ(c.Received(), "1234");
  c.Arm(kReadTimeoutMs);
  server.At(0)->Send("78");
  ASSERT_TRUE(Ended(c));
  EXPECT_EQ(c.Received(), "5678");
}

TEST_F(PoolsFixture, TimeOutsRunOnTheTimeSource) {
  loopback::Server server;
  TPureClient& c = ClientOf(server, Mode(RxMode::ModbusFrame));
  c.Arm(500);
  clock.AdvanceMs(499);
  EXPECT_TRUE(c.Armed());
  clock.AdvanceMs(1);
  EXPECT_FALSE(c.Armed());
  EXPECT_EQ(c.Received(), "");
  // Without a time limit the reception waits for the data.
  c.Arm(0);
  clock.AdvanceMs(100000);
  EXPECT_TRUE(c.Armed());
  server.At(0)->Send(std::string("\0\0\0\0\0\2\1\1", 8));
  ASSERT_TRUE(Ended(c));
  EXPECT_EQ(c.Received().size(), 8u);

  // A line that times out is an empty line; a fixed frame that times out keeps the old text.
  c.Settings = Mode(RxMode::Terminator, "\r");
  server.At(0)->Send("old\r");
  c.Arm(kReadTimeoutMs);
  ASSERT_TRUE(Ended(c));
  EXPECT_EQ(c.Received(), "old");
  c.Arm(kReadTimeoutMs);
  clock.AdvanceMs(kReadTimeoutMs);
  EXPECT_FALSE(c.Armed());
  EXPECT_EQ(c.Received(), "");
  c.Settings = Mode(RxMode::Fixed, {}, 3);
  server.At(0)->Send("abc");
  c.Arm(kReadTimeoutMs);
  ASSERT_TRUE(Ended(c));
  c.Arm(kReadTimeoutMs);
  clock.AdvanceMs(kReadTimeoutMs);
  EXPECT_FALSE(c.Armed());
  EXPECT_EQ(c.Received(), "abc");
}

TEST_F(PoolsFixture, PeersThatMisbehaveNeverStallAReception) {
  // An endless line ends the reception with nothing; a line after it is read normally.
  {
    loopback::Server server;
    TPureClient& c = ClientOf(server, Mode(RxMode::Terminator, "\r"));
    c.Arm(0);
    server.At(0)->Send(std::string(kMaxLineLength + 100, 'x'));
    ASSERT_TRUE(Ended(c));
    EXPECT_EQ(c.Received(), "");
    c.Arm(0);
    server.At(0)->Send("ok\r");
    ASSERT_TRUE(Ended(c));
    EXPECT_EQ(c.Received(), "ok");
    NetRunStopped();
  }
  // A Modbus header with an impossible length is no frame.
  {
    loopback::Server server;
    TPureClient& c = ClientOf(server, Mode(RxMode::ModbusFrame));
    c.Arm(0);
    server.At(0)->Send(std::string("\0\0\0\0\xFF\xFF", 6));
    ASSERT_TRUE(Ended(c));
    EXPECT_EQ(c.Received(), "");
    NetRunStopped();
  }
  // The peer leaves in the middle of a frame: the reception ends, the client is down.
  {
    loopback::Server server;
    TPureClient& c = ClientOf(server, Mode(RxMode::ModbusFrame));
    c.Arm(0);
    server.At(0)->Send(std::string("\0\0\0\0\0\6\1", 7));
    server.At(0)->Close();
    ASSERT_TRUE(Ended(c));
    EXPECT_EQ(c.Received(), "");
    EXPECT_TRUE(loopback::WaitFor([&] { return !c.Connected(); }));
    // Armed while down: ends at once.
    c.Arm(0);
    EXPECT_TRUE(Ended(c));
    NetRunStopped();
  }
  // A flood while nothing is armed is held back, and the line after it still arrives whole.
  {
    loopback::Server server;
    TPureClient& c = ClientOf(server, Mode(RxMode::Fixed, {}, 1000));
    std::thread flood([&] { server.At(0)->Send(std::string(4 * 1024 * 1024, 'z')); });
    for (int i = 0; i < 20; ++i) {
      c.Arm(0);
      ASSERT_TRUE(Ended(c));
      EXPECT_EQ(c.Received(), std::string(1000, 'z'));
    }
    c.Disconnect();
    flood.join();
    NetRunStopped();
  }
}

TEST_F(PoolsFixture, DevicesOfOneHostAndPortShareOneClient) {
  TPureClient& a = PureClients().ClientFor(40000, "127.0.0.1");
  TPureClient& b = PureClients().ClientFor(40000, "127.0.0.1");
  TPureClient& other = PureClients().ClientFor(40000, "localhost");
  EXPECT_EQ(&a, &b);
  EXPECT_NE(&a, &other);
  EXPECT_EQ(PureClients().Count(), 2u);
  EXPECT_EQ(&ValueServers().ServerForPort(30000), &ValueServers().ServerForPort(30000));
  NetRunStopped();
  EXPECT_EQ(PureClients().Count(), 0u);
  EXPECT_EQ(ValueServers().Count(), 0u);
}

TEST_F(PoolsFixture, AServerTakesTheFirstCompleteReceptionOfAnyClient) {
  uint16_t port = loopback::FreePort();
  TPureServer& s = PureServers().ServerForPort(port);
  s.Settings = Mode(RxMode::Terminator, "\r");
  NetRunStarted();
  auto one = loopback::ConnectWhenUp(port);
  auto two = loopback::ConnectWhenUp(port);
  ASSERT_TRUE(one && two);
  ASSERT_TRUE(loopback::WaitFor([&] { return s.ConnectionCount() == 2; }));
  one->Send("part");
  s.Arm();
  two->Send("whole\r");
  ASSERT_TRUE(loopback::WaitFor([&] { return !s.Armed(); }));
  EXPECT_EQ(s.LastText(), "whole");
  s.WriteToAll("hi");
  EXPECT_TRUE(
      loopback::WaitFor([&] { return one->Received() == "hi" && two->Received() == "hi"; }));
  two.reset();
  EXPECT_TRUE(loopback::WaitFor([&] { return s.ConnectionCount() == 1; }));
}

TEST_F(PoolsFixture, ValueRecordsAreSixteenBytesAndOddOnesChangeNothing) {
  ChannelPacket p{9.1L, 0, 7};
  auto b = EncodePacket(p);
  long double v = 0;
  std::memcpy(&v, b.data(), 10);
  EXPECT_EQ(v, 9.1L);
  EXPECT_EQ(b[10], 0);
  EXPECT_EQ(b[11], 7);
  ChannelPacket back = DecodePacket(b.data());
  EXPECT_EQ(back.Value, 9.1L);
  EXPECT_EQ(back.Channel, 7);

  uint16_t port = loopback::FreePort();
  TQDServer& s = ValueServers().ServerForPort(port);
  NetRunStarted();
  auto peer = loopback::ConnectWhenUp(port);
  ASSERT_TRUE(peer);
  auto send = [&](ChannelPacket q) {
    auto r = EncodePacket(q);
    peer->Send(std::string((const char*)r.data(), r.size()));
  };
  send({3.5L, 0, 1});
  send({99, 2, 1});  // kind 2: ignored
  send({0, 1, 4});   // request for channel 4
  ASSERT_TRUE(loopback::WaitFor([&] { return s.Selected() == 4; }));
  EXPECT_EQ(s.Value(1), 3.5);
  EXPECT_FALSE(s.TakeSelected(3));
  EXPECT_TRUE(s.TakeSelected(4));
  EXPECT_EQ(s.Selected(), -1);
  // Half a record, then the peer leaves: nothing of it is taken.
  peer->Send(std::string(10, '\x7F'));
  peer.reset();
  ASSERT_TRUE(loopback::WaitFor([&] { return s.ConnectionCount() == 0; }));
  EXPECT_EQ(s.Value(1), 3.5);
}

TEST_F(PoolsFixture, AServerPortThatIsTakenSaysSo) {
  loopback::Server taken;
  TQDServer& s = ValueServers().ServerForPort(taken.Port());
  NetRunStarted();
  Flush();
  EXPECT_NE(s.ListenError().find(std::to_string(taken.Port())), std::string::npos)
      << s.ListenError();
}
