// When the TCP devices try again after a lost or refused connection: the value channels once
// the clock's minute has changed, the text devices in the seconds 0 and 30, the remote panel
// link every ten seconds; and the dialogs that set where they connect.
#include <gtest/gtest.h>

#include "drivers/net/IO_RemotePanel.h"
#include "drivers/net/IO_TCP.h"
#include "drivers/net/IO_TCP_Pure.h"
#include "drivers/net/NetDevice.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "NetRig.h"

using namespace net;

namespace {
// The harness's wall clock starts at a full minute; this moves it to minute:second.
void SetClock(DriverHarness& h, int minute, int second) {
  h.Clock.SetWallClock(
      timing::WallTime(std::chrono::seconds(1'800'000'000 + minute * 60 + second)));
}
}  // namespace

TEST(Reconnect, AValueClientTriesAgainWhenTheMinuteChanges) {
  NetRun run;
  Word port = loopback::FreePort();
  auto d = std::make_unique<TTCP>();
  d->Port = port;
  DriverHarness h(std::move(d));
  h.In[0] = 1.5;
  h.In[1] = 5.0;
  SetClock(h, 7, 10);
  h.Start();  // nobody listens: refused, and retried once in this minute
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceAs<TTCP>().AttemptMinute == 7; }));
  ASSERT_TRUE(loopback::WaitFor([&] { return !h.DeviceAs<TTCP>().Client->Connecting(); }));
  loopback::Server peer(port);
  SetClock(h, 7, 50);
  h.Step(5);
  Flush();
  h.Step();
  EXPECT_EQ(h.DeviceInput(1), 0.0L);
  SetClock(h, 8, 0);
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(1) == 5.0L; }));
  ASSERT_TRUE(peer.WaitClients(1));
  // Value and request again, as at the start.
  EXPECT_TRUE(loopback::WaitFor([&] { return peer.At(0)->Received().size() == 2 * kPacketSize; }));
  peer.At(0)->Close();
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(1) == 0.0L; }));
  h.Step(10);
  Flush();
  EXPECT_EQ(peer.Count(), 1u);  // minute 8 again: no attempt
  SetClock(h, 9, 0);
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(1) == 5.0L; }));
  // The client may see the connection before the peer's accept has counted it.
  EXPECT_TRUE(peer.WaitClients(2));
  EXPECT_EQ(peer.Count(), 2u);
}

TEST(Reconnect, TextClientsTryInTheSecondsZeroAndThirty) {
  NetRun run;
  Word port = loopback::FreePort();
  auto d = std::make_unique<TPureTCP>();
  d->Port = port;
  DriverHarness h(std::move(d));
  SetClock(h, 3, 5);
  h.Start();  // refused
  ASSERT_TRUE(loopback::WaitFor([&] { return !h.DeviceAs<TPureTCP>().Client->Connecting(); }));
  loopback::Server peer(port);
  for (int s : {6, 15, 29, 31}) {
    SetClock(h, 3, s);
    h.Step(3);
    Flush();
    h.Step();
    EXPECT_EQ(h.DeviceInput(1), 0.0L) << s;
  }
  SetClock(h, 3, 30);
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(1) == 5.0L; }));
}

TEST(Reconnect, TheRemotePanelLinkTriesEveryTenSeconds) {
  NetRun run;
  Word port = loopback::FreePort();
  auto d = std::make_unique<TflTCP>();
  d->Port = port;
  DriverHarness h(std::move(d));
  SetClock(h, 1, 1);
  h.Start();  // refused
  ASSERT_TRUE(loopback::WaitFor([&] { return !h.DeviceAs<TflTCP>().Client->Connecting(); }));
  loopback::Server app(port);
  auto up = [&] { return h.DeviceAs<TflTCP>().Client->Connected(); };
  SetClock(h, 1, 9);
  h.Step(3);
  Flush();
  h.Step();
  EXPECT_FALSE(up());
  SetClock(h, 1, 20);
  ASSERT_TRUE(StepUntil(h, up));
}

TEST(NetDialogs, TheSignalMovesThePinsAtOnceAndABadPortTextKeepsThePort) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TTCP>());
  std::vector<std::string> errors;
  h.Desk.OnPrompt = [&](const std::string& text, TUserPromptKind) {
    errors.push_back(text);
    return false;
  };
  auto& d = h.DeviceAs<TTCP>();
  dlg.SetIndex(Translate("Signal"), 1)
      .Do([&](TScriptedPropDialog&) { EXPECT_EQ(d.OutputCount, 17); })
      .Cancel();
  h.Block->EditProperties();
  EXPECT_EQ(d.Signal, 0);
  EXPECT_EQ(d.OutputCount, 2);
  dlg.SetIndex(Translate("Signal"), 1)
      .SetText("Port [TCP]", "4711")
      .SetSpin(Translate("Kanal"), 9)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(d.Signal, 1);
  EXPECT_EQ(d.Port, 4711);
  EXPECT_EQ(d.Channel, 9);
  EXPECT_EQ(h.Block->InputCount, 17);
  dlg.SetText("Port [TCP]", "47x1").Ok();
  h.Block->EditProperties();
  EXPECT_EQ(d.Port, 4711);
  ASSERT_EQ(errors.size(), 1u) << errors[0] << " / " << errors.back();
  EXPECT_NE(errors[0].find("47x1"), std::string::npos);

  TPureTCP p;
  uint16_t port = 0;
  for (const char* bad : {"", "65536", "-1", "12 3", "abc"})
    EXPECT_FALSE(ParsePortText(bad, port)) << bad;
  EXPECT_TRUE(ParsePortText(" 502 ", port));
  EXPECT_EQ(port, 502);
}
