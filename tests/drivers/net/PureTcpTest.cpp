// The generic text device as client and as server against loopback peers.
#include <gtest/gtest.h>

#include "drivers/net/IO_TCP_Pure.h"
#include "services/IniFile.h"
#include "support/TempDir.h"
#include "NetRig.h"

using namespace net;

namespace {
// Block inputs: $TX, |SND, |REC. Device inputs: $RX, CN, BSY.
constexpr int kSnd = 1, kRec = 2;
constexpr int kRx = 0, kCn = 1, kBsy = 2;

std::unique_ptr<TPureTCP> Device(uint8_t link, Word port) {
  auto d = std::make_unique<TPureTCP>();
  d->LinkType = link;
  d->Port = port;
  return d;
}
std::string Rx(DriverHarness& h) {
  return h.Block->Outputs[(size_t)h.Block->OutputCount - 1 - kRx].GetStrValue();
}
}  // namespace

TEST(PureTcp, AFallingSendClockSendsTheFramedTextAndNothingElseDoes) {
  NetRun run;
  loopback::Server peer;
  DriverHarness h(Device(0, peer.Port()));
  h.DeviceAs<TPureTCP>().SuffixText = "13 10";
  h.Start();
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
  h.InText[0] = "ABC";
  h.In[kSnd] = 5.0;
  h.Step();  // rising: nothing
  h.In[kRec] = 5.0;
  h.Step();
  Flush();
  EXPECT_EQ(h.DeviceInput(kBsy), 0.0L);
  h.In[kSnd] = 0.0;
  h.Step();
  ASSERT_TRUE(loopback::WaitFor([&] { return peer.At(0)->Received() == "ABC\r\n"; }))
      << peer.At(0)->Received();
}

TEST(PureTcp, AFallingReceiveClockArmsOneReceptionShownWhenItEnds) {
  NetRun run;
  loopback::Server peer;
  DriverHarness h(Device(0, peer.Port()));
  h.Start();
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kCn) == 5.0L; }));
  h.In[kRec] = 5.0;
  h.Step();
  h.In[kRec] = 0.0;
  h.Step();
  EXPECT_EQ(h.DeviceInput(kBsy), 5.0L);
  h.Step(3);
  EXPECT_EQ(h.DeviceInput(kBsy), 5.0L);  // nothing came yet
  peer.At(0)->Send("42\r");
  ASSERT_TRUE(StepUntil(h, [&] { return h.DeviceInput(kBsy) == 0.0L; }));
  EXPECT_EQ(Rx(h), "42");
  // The text stays until the next reception ends; a read time-out ends one with an empty line.
  h.In[kRec] = 5.0;
  h.Step();
  h.In[kRec] = 0.0;
  h.Step();
  EXPECT_EQ(Rx(h), "42");
  h.Clock.AdvanceMs(kReadTimeoutMs);
  h.Step();
  EXPECT_EQ(h.DeviceInput(kBsy), 0.0L);
  EXPECT_EQ(Rx(h), "");
}

TEST(PureTcp, TwoServerDevicesOnOnePortShareWhatArrivesAndSendToEveryClient) {
  NetRun run;
  Word port = loopback::FreePort();
  DriverHarness a(Device(1, port));
  DriverHarness b(Device(1, port));
  a.DeviceAs<TPureTCP>().SuffixText = "10";
  a.Start();
  b.Start();
  EXPECT_EQ(PureServers().Count(), 1u);
  run.Started();
  auto one = loopback::ConnectWhenUp(port);
  auto two = loopback::ConnectWhenUp(port);
  ASSERT_TRUE(one && two);
  ASSERT_TRUE(StepUntil(
      a, [&] { return a.DeviceInput(kCn) == 5.0L; }, &b));
  a.In[kRec] = 5.0;
  a.Step();
  a.In[kRec] = 0.0;
  a.Step();
  one->Send("hello\r");
  ASSERT_TRUE(StepUntil(
      a, [&] { return Rx(a) == "hello"; }, &b));
  EXPECT_EQ(Rx(b), "hello");
  // The send clock is sampled at most once a millisecond by all server devices together (the
  // time source in use is the last harness's clock).
  a.InText[0] = "out";
  a.In[kSnd] = 5.0;
  b.Clock.AdvanceMs(2);
  a.Step();
  a.In[kSnd] = 0.0;
  a.Step();  // the same millisecond: not sampled
  Flush();
  EXPECT_EQ(one->Received(), "");
  b.Clock.AdvanceMs(2);
  a.Step();
  EXPECT_TRUE(
      loopback::WaitFor([&] { return one->Received() == "out\n" && two->Received() == "out\n"; }));
}

TEST(PureTcp, TheHostComesFromTheHardwareIniAndIsZeroWithoutIt) {
  TempDir dir;
  TIniFile ini(dir.File("HARDWARE.INI"));
  TPureTCP d;
  d.Host = "10.1.2.3";
  d.WriteIni(ini, "1.$TCP1");
  EXPECT_EQ(ini.ReadString("1.$TCP1", "ADDRESS", ""), "10.1.2.3");
  TPureTCP e;
  e.ReadIni(ini, "1.$TCP1");
  EXPECT_EQ(e.Host, "10.1.2.3");
  e.ReadIni(ini, "1.$TCP2");
  EXPECT_EQ(e.Host, "0");
}

TEST(PureTcp, NoServerMeansNotConnectedAndNoFault) {
  NetRun run;
  DriverHarness h(Device(0, loopback::FreePort()));
  h.Start();
  h.Step(20);
  Flush();
  h.Step(5);
  EXPECT_EQ(h.DeviceInput(kCn), 0.0L);
  EXPECT_TRUE(h.Status.empty());
}
