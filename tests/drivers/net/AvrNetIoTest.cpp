// The AVR-NET-IO board against a loopback peer that plays its firmware: every command it gets
// is logged and answered with one line.
#include <gtest/gtest.h>

#include <cmath>

#include "drivers/net/IO_AvrNetIo.h"
#include "NetRig.h"

using namespace net;

namespace {

// The board: analog codes, digital input levels, and what it was told.
struct Board {
  std::array<std::string, 5> Adc{"", "1023", "512", "0", "oops"};
  std::array<std::string, 5> In{"", "1", "0", "1", "x"};
  bool Silent = false;
  std::mutex m;
  std::vector<std::string> Log;
  loopback::Server Peer;

  Board() {
    Peer.OnAccept = [this](loopback::Link& link) {
      link.OnData = [this](loopback::Link& l, std::string& in) {
        std::string cmd;
        cmd.swap(in);
        std::lock_guard<std::mutex> lock(m);
        Log.push_back(cmd);
        if (Silent) return;
        int n = cmd.empty() ? 0 : cmd.back() - '0';
        if (n < 0 || n > 4) n = 0;
        if (cmd.rfind("GETADC ", 0) == 0) l.Send(Adc[(size_t)n] + "\r\n");
        else if (cmd.rfind("GETPORT ", 0) == 0) l.Send(In[(size_t)n] + "\r\n");
        else l.Send("ACK\r\n");
      };
    };
  }
  std::vector<std::string> Commands() {
    std::lock_guard<std::mutex> lock(m);
    return Log;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(m);
    Log.clear();
  }
};

std::unique_ptr<TNetAVRTCP> Device(Word port, int delay = 0) {
  auto d = std::make_unique<TNetAVRTCP>();
  d->Host = "127.0.0.1";
  d->Port = port;
  d->RequestDelay = delay;
  return d;
}

}  // namespace

TEST(AvrNetIo, ThePortsAreAnalogInDigitalOutDigitalIn) {
  TNetAVRTCP d;
  EXPECT_EQ(d.Host, "192.168.0.90");
  EXPECT_EQ(d.Port, 50290);
  ASSERT_EQ(d.Ports.size(), 3u);
  EXPECT_EQ(d.OutputCount, 8);
  EXPECT_EQ(d.Ports[0]->Pins[3]->ShortName, "AI3");
  EXPECT_EQ(d.Ports[1]->Pins[7]->ShortName, "DO7");
  EXPECT_EQ(d.Ports[2]->Pins[0]->ShortName, "DI0");
  EXPECT_EQ(d.Praefix(), "AVRNETIO-");
}

TEST(AvrNetIo, EachStepServesOnePortInTurnAndAnswersBecomeChannels) {
  NetRun run;
  Board board;
  DriverHarness h(Device(board.Peer.Port()));
  PatientWaits waits(h);
  h.In[2] = 5.0;  // DO2
  h.Start();
  ASSERT_TRUE(loopback::WaitFor([&] { return h.DeviceAs<TNetAVRTCP>().Client->Connected(); }));
  board.Forget();
  h.Step();  // analog: one dropped conversion, then the four
  EXPECT_EQ(board.Commands(),
            (std::vector<std::string>{"GETADC 1", "GETADC 1", "GETADC 2", "GETADC 3", "GETADC 4"}));
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_NEAR((double)h.DeviceInput(1), 2.502, 0.001);
  EXPECT_EQ(h.DeviceInput(2), 0.0L);
  EXPECT_EQ(h.DeviceInput(3), 0.0L);  // "oops" left it as it was
  board.Forget();
  h.Step();  // digital out: only the changed output
  EXPECT_EQ(board.Commands(), (std::vector<std::string>{"SETPORT 3.1"}));
  board.Forget();
  h.Step();  // digital in
  EXPECT_EQ(board.Commands(),
            (std::vector<std::string>{"GETPORT 1", "GETPORT 2", "GETPORT 3", "GETPORT 4"}));
  EXPECT_EQ(h.DeviceInput(4), 5.0L);
  EXPECT_EQ(h.DeviceInput(5), 0.0L);
  EXPECT_EQ(h.DeviceInput(6), 5.0L);
  EXPECT_EQ(h.DeviceInput(7), 0.0L);  // "x" changes nothing
  board.Forget();
  h.Step(2);  // analog again, then outputs: DO2 is still high and is not sent again
  h.Step();
  for (const std::string& c : board.Commands())
    EXPECT_EQ(c.rfind("SETPORT", 0), std::string::npos) << c;
}

TEST(AvrNetIo, TheRequestDelayPacesThePorts) {
  NetRun run;
  Board board;
  DriverHarness h(Device(board.Peer.Port(), 300));
  PatientWaits waits(h);
  h.Start();
  ASSERT_TRUE(loopback::WaitFor([&] { return h.DeviceAs<TNetAVRTCP>().Client->Connected(); }));
  board.Forget();
  auto& d = h.DeviceAs<TNetAVRTCP>();
  // One port every 100 ms: over 1000 ms of 1 ms steps, about ten ports are served.
  int served = 0, last = d.NextPort;
  uint64_t start = h.Clock.TickCount();
  while (h.Clock.TickCount() - start < 1000) {
    h.Clock.AdvanceMs(1);
    h.Step();
    if (d.NextPort != last) ++served, last = d.NextPort;
  }
  EXPECT_GE(served, 8);
  EXPECT_LE(served, 11);
}

TEST(AvrNetIo, ASilentBoardLeavesTheChannelsAndTheRunGoesOn) {
  NetRun run;
  Board board;
  board.Silent = true;
  DriverHarness h(Device(board.Peer.Port()));
  PatientWaits waits(h);
  h.Start();
  ASSERT_TRUE(loopback::WaitFor([&] { return h.DeviceAs<TNetAVRTCP>().Client->Connected(); }));
  uint64_t before = h.Clock.TickCount();
  h.Step();
  // Five commands, each given up after the read time-out.
  EXPECT_GE(h.Clock.TickCount() - before, 5u * kReadTimeoutMs);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(h.DeviceInput(k), 0.0L);
  EXPECT_TRUE(h.DeviceAs<TNetAVRTCP>().Client->Connected());
  EXPECT_TRUE(h.Status.empty());
}
