// COM blocks and the relay card against peer processes on pseudo-terminals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "comm/Io_com.h"
#include "drivers/DriverHarness.h"
#include "drivers/serial/Io_K8056.h"
#include "drivers/serial/PtyPeer.h"
#include "support/TempDir.h"

namespace {

// Answers every line "ping <text>" (ended by CR LF) with "pong <text>" and a CR.
const char* kPongPeer = R"(
import os
fd = 3
buf = b""
while True:
    data = os.read(fd, 256)
    if not data:
        break
    buf += data
    while b"\r\n" in buf:
        line, buf = buf.split(b"\r\n", 1)
        if line.startswith(b"ping "):
            os.write(fd, b"pong " + line[5:] + b"\r")
)";

// Checks the relay card's frames (13, address, 'B', mask, checksum: all add up to 0 mod 256)
// and writes one line per frame to the file named by its argument: "address mask ok|bad".
const char* kRelayPeer = R"(
import os, sys
fd = 3
log = sys.argv[1]
buf = b""
while True:
    data = os.read(fd, 64)
    if not data:
        break
    buf += data
    while len(buf) >= 5:
        i = buf.find(b"\r")
        if i < 0:
            buf = b""
            break
        buf = buf[i:]
        if len(buf) < 5:
            break
        f, buf = buf[:5], buf[5:]
        ok = sum(f) % 256 == 0 and f[2] == 0x42
        with open(log, "a") as out:
            out.write("%d %d %s\n" % (f[1], f[3], "ok" if ok else "bad"))
)";

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Steps a device by hand (the receive modes take the clock on pin 0).
void Clock(TComInterface& d, bool level) { d.SetPinValue(0, level ? 5.0L : 0.0L); }

}  // namespace

TEST(ComBlocksOnPty, SendAndReceiveShareThePortAndTalkToThePeer) {
  PtyPeer peer(12, kPongPeer);
  ASSERT_TRUE(peer.Running());
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource useClock(clock);
  TComStringSenden send;
  TComStringEmpfangen receive;
  send.SelectCom(12);
  receive.SelectCom(12);
  send.PropagateBaseAddress();
  receive.PropagateBaseAddress();
  EXPECT_EQ(&send.CommOf(), &receive.CommOf());  // one shared port object per COM number
  receive.SimStart();
  send.SimStart();
  ASSERT_TRUE(send.CommOf().IsOpen()) << send.CommOf().OpenProblem();

  // Arm the reception (falling clock, then one step before reading starts).
  Clock(receive, true);
  Clock(receive, false);
  receive.MachEsJetzt();
  EXPECT_EQ(receive.GetInputValue(1), 5.0L);  // BSY

  // "ping 42" with the default frame CR LF, on the falling send clock.
  send.ModePort().SetPinString(0, "ping 42");
  send.ModePort().SetPinValue(1, 5.0L);
  send.MachEsJetzt();
  send.ModePort().SetPinValue(1, 0);
  send.MachEsJetzt();

  ASSERT_TRUE(PtyPeer::WaitFor([&] {
    receive.MachEsJetzt();
    return receive.GetInputValue(1) == 0;
  }));
  EXPECT_EQ(receive.GetInputString(0), "pong 42");
  send.SimStop();
  receive.SimStop();
}

TEST(K8056OnPty, FramesReachThePeerChecksummedAndOnlyOnChange) {
  TempDir tmp;
  const std::string logName = tmp.Touch("peer.log", "");
  {
    PtyPeer peer(13, kRelayPeer, {logName});
    DriverHarness h([] {
      auto d = std::make_unique<TK8056>();
      d->SelectCom(13);
      d->SetKartenAdresse(7);
      return d;
    }());
    h.Desk.OnProcessMessages = [&] { h.Clock.AdvanceMs(50); };
    h.Start();
    h.In[0] = 5.0L;  // relay 1
    h.Step(3);
    h.In[7] = 5.0L;  // and relay 8
    h.Step(3);
    ASSERT_TRUE(PtyPeer::WaitFor([&] { return Lines(logName).size() >= 2; }));
    h.Stop();
    h.Desk.OnProcessMessages = nullptr;
  }
  EXPECT_EQ(Lines(logName), (std::vector<std::string>{"7 128 ok", "7 129 ok"}));
}
