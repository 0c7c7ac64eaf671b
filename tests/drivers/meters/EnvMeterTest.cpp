// The environmental instruments and the scale: frame tables without a port, the scale's
// requests, and the scale on a pseudo-terminal with the scripted responder.
#include <gtest/gtest.h>

#include "drivers/DriverHarness.h"
#include "drivers/meters/Io_dmm.h"
#include "drivers/meters/Mm_env.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/SerialLine.h"
#include "support/SerialOnPty.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

// The parser outlives the device that made it, since the device is destroyed on return.
std::unique_ptr<TSerialMultimeter> Parser(int type) {
  TDMMInterface d;
  return d.CreateMeterParser(type);
}

// The sign stands in the first column, apart from the digits, so it has to be read separately: the
// value is -12.345. The unit "g" is present only when the reading is stable, and sets the second
// channel to 5.0.
const std::string kScale = "-   12.345 g \r\n";

}  // namespace

TEST(EnvironmentMeters, FramesDecodeAsTheInstrumentsShowThem) {
  struct Case {
    const char* what;
    int type;
    std::string frame;
    // Channel order is not frame order. The hygrometer sends temperature first but has humidity in
    // channel 0, and the anemometer's second number comes first: "1.23k   4.56" gives 4.56 and
    // 1230, the k multiplying by 1000.
    std::vector<double> values;  // all channels; 7 = unchanged
    // True as soon as part of the frame is usable. A hygrometer frame without C or F still gives
    // its humidity and leaves the temperature at 7, whereas one without the percent sign changes
    // nothing.
    bool decodes;
  };
  Case cases[] = {
      {"hygrometer humidity and temperature", 10, "T23.4 C 45.6%\r", {45.6, 23.4}, true},
      {"hygrometer Fahrenheit", 10, "T74.1 F 45.6%\r", {45.6, 74.1}, true},
      {"hygrometer without C or F keeps the temperature", 10, "T23.4   45.6%\r", {45.6, 7}, true},
      {"hygrometer without % reads nothing", 10, "T23.4 C 45.6 \r", {7, 7}, false},
      {"hygrometer humidity not a number", 10, "T23.4 C 4x.6%\r", {0, 23.4}, true},
      {"anemometer with a prefix letter", 9, "  1.23k   4.56  \r", {4.56, 1230}, true},
      {"anemometer without a prefix", 9, " 12.34    4.56  \r", {4.56, 12.34}, true},
      {"thermometer 8851", 16, " 21.5 C  \r", {21.5}, true},
      {"thermometer 8851 without unit", 16, " 21.5    \r", {7}, false},
      {"thermometer 8856 both", 18, " 21.5 C     -3.2 C     \r", {21.5, -3.2}, true},
      {"thermometer 8856 C only past position 23",
       18,
       " 21.5 C     -3.2         C\r",
       {21.5, 7},
       true},
      {"manometer", 17, "P= 1013.2 hPa\r", {1013.2}, true},
      {"manometer number cut to 8 characters", 17, "1013.24567\r", {1013.245}, true},
      {"manometer without a number", 17, "P= hPa\r", {7}, false},
      {"scale stable, negative", 12, kScale, {-12.345, 5.0}, true},
      {"scale moving: no unit", 12, "    12.345   \r\n", {12.345, 0}, true},
      {"line noise",
       10,
       std::string("T23.4 C\x01"
                   "45.6%\r",
                   14),
       {7, 7},
       false},
      {"line noise at the scale", 12, std::string("-\x02  12.345 g \r\n"), {7, 7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Parser(c.type);
    ASSERT_EQ(p->Values.size(), c.values.size());
    // The marker 7 is no expected reading, so an untouched channel differs from one set to 0.
    for (double& v : p->Values) v = 7;
    p->Frame = c.frame;
    EXPECT_EQ(p->ParseFrame(), c.decodes);
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(p->Values[i], c.values[i], 1e-9) << i;
    // These parsers leave the display text empty even when a frame decodes, unlike the digit-code
    // meters.
    EXPECT_TRUE(p->DisplayText.empty());
  }
}

TEST(EnvironmentMeters, TheScaleNamesItsChannels) {
  // Indexed by the language number, so the order must follow the values 0, 1 and 2 in the loop.
  const char* names[] = {"Wert", "Value", "Valeur"};
  for (uint8_t lang : {0, 1, 2}) {
    // Set before the parser is made, so the names are both created and read under this language.
    // The short names and "Ready" must be the same in all three.
    LanguageScope language(lang);
    auto p = Parser(12);
    ASSERT_EQ(p->KanalAnz(), 2);
    EXPECT_EQ(p->ChannelNames[0], names[lang]);
    EXPECT_EQ(p->ChannelShortNames[0], "Z");
    EXPECT_EQ(p->ChannelNames[1], "Ready");
    EXPECT_EQ(p->ChannelShortNames[1], "RDY");
  }
  EXPECT_EQ(Parser(10)->ChannelShortNames[0], Parser(16)->ChannelShortNames[0]);
}

TEST(EnvironmentMeters, HygrometerOnAFakeLineGarbageAndSilence) {
  FakeSerialLines lines;
  auto d = std::make_unique<THygrotecInterface>();
  d->SelectCom(6);
  DriverHarness h(std::move(d));
  h.Start();
  ASSERT_NE(lines.Line(6), nullptr);
  // The step before the clock moves and the one after give the device a chance to collect the
  // bytes and then to handle them 300 ms later.
  auto feed = [&](const std::string& s) {
    lines.Line(6)->Feed(Bytes(s.begin(), s.end()));
    h.Step();
    h.Clock.AdvanceMs(300);
    h.Step();
  };
  feed("T23.4 C 45.6%\r");
  EXPECT_NEAR((double)h.DeviceInput(0), 45.6, 1e-12);
  EXPECT_NEAR((double)h.DeviceInput(1), 23.4, 1e-12);
  EXPECT_EQ(h.DeviceInput(2), 0);
  std::string junk;
  // A fixed byte pattern keeps the test repeatable. As 37 is odd, the 99 bytes all differ: 5, 42,
  // 79 and so on. Carriage return (13) would first appear at i = 104, so the junk never ends a
  // frame.
  for (int i = 0; i < 99; ++i) junk.push_back(char((i * 37 + 5) & 0xFF));
  feed(junk);
  EXPECT_NEAR((double)h.DeviceInput(0), 45.6, 1e-12);
  h.Clock.AdvanceMs(3000);
  h.Step();
  h.Clock.AdvanceMs(3000);
  h.Step();
  // The error is up after 6000 ms of silence. The value is checked only after a further 3000 ms.
  EXPECT_EQ(h.DeviceInput(2), 5.0L);
  h.Clock.AdvanceMs(3000);
  h.Step();
  EXPECT_EQ(h.DeviceInput(0), 0);
}

TEST(EnvironmentMetersOnPty, TheScaleIsAskedTwiceAtOpeningAndOnceAfterEachFrame) {
  SerialOnPty<TSartoriusInterface> m(13);
  m.Peer.On(responder::Text("\x1B"
                            "P\r\n"),
            responder::Answer().Send(kScale));
  ASSERT_TRUE(m.Start());
  // The answers come from the scripted responder over a real pseudo-terminal, so the test waits
  // for both opening requests before it moves the simulated clock.
  ASSERT_TRUE(m.Peer.WaitForRequests(2));
  m.Run.Settle();
  m.Step();
  m.Advance(200);
  m.Step();
  // Two requests from opening and one that followed the reading. An exact count also catches a
  // device that asks on every step.
  EXPECT_EQ(m.Peer.RequestLog().size(), 3u);
  EXPECT_NEAR((double)m.In(0), -12.345, 1e-12);
  EXPECT_EQ(m.In(1), 5.0L);
  EXPECT_EQ(m.In(2), 0);
  // The scale stops answering: "Error" after one silent interval, zeros after two.
  m.Peer.ClearRules();
  // The third request was made while the rule still stood, so its answer may be on the way. This
  // short round lets it arrive before the long silent intervals begin.
  m.Step();
  m.Advance(200);
  m.Step();
  m.Advance(2000);
  m.Step();
  m.Advance(2000);
  m.Step();
  EXPECT_EQ(m.In(2), 5.0L);
  m.Advance(2000);
  m.Step();
  EXPECT_EQ(m.In(0), 0);
}
