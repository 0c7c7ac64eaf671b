// The scripted responder itself, and a pulled line: answers computed from the request, rules
// used up, unmatched bytes logged, and a hang-up that the program survives.
#include <gtest/gtest.h>

#include "drivers/serial/IO_HTronic.h"
#include "drivers/serial/SerialDeviceFixture.h"

using namespace responder;

TEST(Responder, TableOrderUsesAndComputedAnswers) {
  SerialResponder peer(22);
  ASSERT_TRUE(peer.Ok());
  peer.On("A", Answer().Send("first"), 1);
  peer.On("A", Answer().Send("again"));
  peer.On(Hex("45 ??"), Answer().Compute([](const Bytes& r) { return Bytes{r[1], r[1]}; }));
  TCate c;
  c.SetPort(22);
  ASSERT_TRUE(c.IsOpen()) << c.OpenProblem();
  auto send = [&](const std::string& s) { c.SendBytes(s.data(), (int)s.size()); };
  auto read = [&](size_t n) {
    std::string got;
    peer.WaitUntil([&] {
      got += ReadWaiting(c);
      return got.size() >= n;
    });
    return got;
  };
  send("A");
  EXPECT_EQ(read(5), "first");
  send("A");
  EXPECT_EQ(read(5), "again");
  send("xE7");  // "x" matches nothing
  EXPECT_EQ(read(2), "77");
  EXPECT_EQ(peer.Unmatched(), 1u);
  EXPECT_EQ(peer.RequestLog(), (std::vector<std::string>{"41", "41", "45 37"}));
  // The responder notes an answer once it is written, which may be after the bytes arrived.
  auto logged = [&](const char* entry) {
    return peer.WaitUntil([&] {
      auto log = peer.Log();
      return std::find(log.begin(), log.end(), entry) != log.end();
    });
  };
  EXPECT_TRUE(logged("? 78"));
  EXPECT_TRUE(logged("< 37 37"));
  c.SetPort(NoPort);
}

// The module's far end hangs up: the failed write is shown once, the device keeps stepping and
// tries the line again after every silence.
TEST(Responder, AHangUpIsReportedOnceAndTheBluetoothModuleTriesAgain) {
  SerialResponder peer(23);
  peer.On(Hex("63 31 39 ?? ??"), Answer().Send(Bytes(6, 0)), 1);
  auto h = SerialHarness<THTronic_BT_Modul>(23);
  {
    PtyRun run(peer, *h);
    h->In[0] = 5;
    h->Start();
    run.Step();  // the write and its answer
    peer.HangUp();
    ASSERT_TRUE(peer.WaitAnswered());
    auto& d = h->DeviceAs<THTronic_BT_Modul>();
    // The program's line learns of the hang-up on its own thread: the steps come after it did.
    ASSERT_TRUE(peer.WaitUntil([&] { return d.CommOf().HungUp(); }));
    h->Step(3);
    auto log = peer.Log();
    ASSERT_NE(std::find(log.begin(), log.end(), "hangup"), log.end());
    for (int i = 0; i < 4; ++i) {
      h->Clock.AdvanceMs(5100);
      h->Step(3);
    }
    EXPECT_GE(d.Reconnects, 1);
    ASSERT_EQ(h->Status.size(), 1u);
    EXPECT_NE(h->Status[0].find("HTBT1"), std::string::npos) << h->Status[0];
    EXPECT_GE(h->Board.StepCounter, 16);
    h->Stop();
  }
}
