// The remote control-panel link end to end: a loopback peer plays the application's server.
#include <gtest/gtest.h>

#include "drivers/net/IO_RemotePanel.h"
#include "NetRig.h"

using namespace net;

namespace {
std::unique_ptr<TflTCP> Device(Word port, int kind, int number) {
  auto d = std::make_unique<TflTCP>();
  d->Port = port;
  d->Kind = kind;
  d->Number = number;
  return d;
}
std::string Rx(DriverHarness& h) { return h.Block->Outputs[0].GetStrValue(); }
bool Up(DriverHarness& h) {
  return h.DeviceAs<TflTCP>().Client && h.DeviceAs<TflTCP>().Client->Connected();
}
}  // namespace

TEST(RemotePanel, LinesReachTheDevicesWhoseKeyTheyBeginWith) {
  NetRun run;
  loopback::Server app;
  DriverHarness three(Device(app.Port(), 0, 3));
  DriverHarness one(Device(app.Port(), 0, 1));
  three.Start();
  one.Start();
  EXPECT_EQ(PureClients().Count(), 1u);  // one shared connection
  ASSERT_TRUE(StepUntil(
      three, [&] { return Up(three); }, &one));
  ASSERT_TRUE(app.WaitClients(1));
  EXPECT_EQ(app.Count(), 1u);
  struct Case {
    const char* line;
    const char* three;
    const char* one;
  };
  const Case cases[] = {
      {"flButton3;1\r", "1", ""},      {"flTextBox3;x\r", "1", ""},  // another kind
      {"flButton3\r", "1", ""},                                      // no ";"
      {"flButton12;5\r", "1", "5"},     // the key is matched as a prefix
      {"flButton3;a;b\r", "a;b", "5"},  // the text after the first ";"
      {"flButton3;2\r\n", "2", "5"},    // CR LF: the LF does not stick to the next line
      {"flButton1;6\r", "2", "6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    app.At(0)->Send(c.line);
    // A line goes round in the step that finds it; both devices see it.
    StepUntil(
        three, [&] { return Rx(three) == c.three && Rx(one) == c.one; }, &one);
    EXPECT_EQ(Rx(three), c.three);
    EXPECT_EQ(Rx(one), c.one);
  }
}

TEST(RemotePanel, AChangedTextIsSentOnceAfterTheGraceTimeAndStopSaysGoodbye) {
  NetRun run;
  loopback::Server app;
  DriverHarness h(Device(app.Port(), 7, 2));
  h.InText[0] = "hello";
  h.Start();
  ASSERT_TRUE(StepUntil(h, [&] { return Up(h); }));
  ASSERT_TRUE(app.WaitClients(1));
  h.Step(5);
  Flush();
  EXPECT_EQ(app.At(0)->Received(), "");  // within 2 s of the connection attempt
  h.Clock.AdvanceMs(2001);
  h.Step(3);
  ASSERT_TRUE(loopback::WaitFor([&] { return app.At(0)->Received() == "flTextBox2;hello\r\n"; }))
      << app.At(0)->Received();
  h.Step(5);
  h.InText[0] = "world";
  h.Step(3);
  ASSERT_TRUE(loopback::WaitFor(
      [&] { return app.At(0)->Received() == "flTextBox2;hello\r\nflTextBox2;world\r\n"; }));
  h.Stop();
  EXPECT_TRUE(loopback::WaitFor(
      [&] { return app.At(0)->Received().ends_with("Disconnect\r\n") && app.At(0)->Closed(); }));
}
