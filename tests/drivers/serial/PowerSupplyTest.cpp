// The power supplies and the counter and thermometer on fake lines: exact command texts, the
// waits after them, and the answers decoded onto the pins.
#include <gtest/gtest.h>

#include "drivers/serial/IO_CounterThermometer.h"
#include "drivers/serial/IO_PowerSupply.h"
#include "drivers/serial/SerialDeviceFixture.h"

namespace {

std::string Text(serial::FakeSerialPort* line) {
  std::string s(line->Written.begin(), line->Written.end());
  line->Written.clear();
  return s;
}

}  // namespace

TEST(PowerSupply, NumberTexts) {
  struct {
    Extended v;
    const char* text;
  } digi[] = {{12.34L, "123"}, {35, "350"}, {0, "000"}, {0.05L, "000"}, {0.15L, "002"}, {5, "050"}};
  for (auto c : digi) EXPECT_EQ(Digi35Number(c.v), c.text) << (double)c.v;
  EXPECT_EQ(MotechNumber(12.5L), "12.5");
  EXPECT_EQ(MotechNumber(0), "0");
  EXPECT_EQ(MotechNumber(30), "30");
  EXPECT_EQ(MotechNumber(1e-9L), "");  // would need an exponent
}

TEST(PowerSupply, Digi35SendsChangedValuesLimitedAndWaitsAfterEach) {
  FakeSerialLines lines;
  auto h = SerialHarness<TVoltcraft_Digi35CPU>(3);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(3);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 9600);
  EXPECT_FALSE(line->Settings.DtrOn);
  // Start: everything once, each followed by its 75 ms wait.
  EXPECT_EQ(Text(line), "V000\r\nC000\r\nL\r");
  EXPECT_GE(h->Clock.Elapsed(), std::chrono::milliseconds(225));
  struct {
    Extended u, i, en;
    const char* sent;
  } steps[] = {
      {12.34L, 0, 0, "V123\r\n"}, {40, 0, 0, "V350\r\n"}, {40, 0, 0, ""},    {-1, 0, 0, "V000\r\n"},
      {-1, 0.5L, 0, "C050\r\n"},  {-1, 3, 0, "C250\r\n"}, {-1, 3, 5, "E\r"}, {-1, 3, 2.5L, "L\r"},
  };
  for (auto s : steps) {
    h->In = {s.u, s.i, s.en};
    h->Step();
    EXPECT_EQ(Text(line), s.sent) << (double)s.u << " " << (double)s.i << " " << (double)s.en;
  }
  // The line goes with the stop: what it carries is kept aside.
  std::string atStop;
  line->Peer = [&](const Bytes& w) {
    atStop.append(w.begin(), w.end());
    return Bytes{};
  };
  h->Stop();
  EXPECT_EQ(atStop, "E\r");  // the keyboard is given back
}

TEST(PowerSupply, MotechSendsAllNineCommandsAtStartThenOnlyChanges) {
  FakeSerialLines lines;
  auto h = SerialHarness<TMotech_LPS305>(4);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(4);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 2400);
  EXPECT_EQ(Text(line), "VSET1 0\rVSET2 0\rOUT0\rISET1 0\rISET2 0\rTRACK0\rVDD0\rBEEP0\rLOWA0\r");
  h->In[0] = 12.5L;
  h->Step();  // the control port's turn
  EXPECT_EQ(Text(line), "VSET1 12.5\r");
  h->Step();  // the status port's turn: the first query
  EXPECT_EQ(Text(line), "VOUT1\r");
  h->Step();
  EXPECT_EQ(Text(line), "");  // 12.5 again: nothing
  h->In[5] = h->In[6] = 5;    // both tracking switches: "TRACK0" (code 3), a change from 0
  h->In[2] = 5;               // outputs on: the digital voltage goes out again
  h->Step(2);
  EXPECT_EQ(Text(line), "VOUT1\rOUT1\rTRACK0\rVDD0\r");
}

TEST(PowerSupply, MotechQueriesInTurnAndDecodesOnlyNumbers) {
  FakeSerialLines lines;
  auto h = SerialHarness<TMotech_LPS305>(4);
  std::vector<std::string> answers{"12.5\r\n", "ERROR\r\n", "3.25\r\n", "x7\r\n", "68\r\n"};
  size_t next = 0;
  h->Start();
  serial::FakeSerialPort* line = lines.Line(4);
  line->Peer = [&](const Bytes& w) {
    std::string q(w.begin(), w.end());
    if (q.rfind("VOUT", 0) != 0 && q != "STATUS\r") return Bytes{};
    std::string a = next < answers.size() ? answers[next++] : "";
    return Bytes(a.begin(), a.end());
  };
  Text(line);
  auto& d = h->DeviceAs<TMotech_LPS305>();
  for (int i = 0; i < 10; ++i) h->Step();
  // VOUT1 -> 12.5; VOUT2 -> ERROR (asked again) -> 3.25; STATUS -> garbage (asked again) -> 0x44.
  EXPECT_EQ(Text(line), "VOUT1\rVOUT2\rVOUT2\rSTATUS\rSTATUS\r");
  EXPECT_EQ(d.GetInputValue(0), 12.5L);
  EXPECT_EQ(d.GetInputValue(1), 3.25L);
  // Status 0x44: bits 2 and 6: tracking code 1 (neither), outputs on.
  int expect[13] = {-1, -1, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0};
  for (int k = 2; k < 13; ++k) EXPECT_EQ(d.GetInputValue(k), expect[k]) << k;
  EXPECT_EQ(d.Ports[1]->Pins.size(), 13u);
}

TEST(CounterThermometer, MxgLineDecodesAndOnlyWholeLinesCount) {
  FakeSerialLines lines;
  auto h = SerialHarness<TVoltcraft_MXG9810A>(5);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(5);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->Settings.DtrOn);  // the multimeter mode
  auto& d = h->DeviceAs<TVoltcraft_MXG9810A>();
  h->Step();
  EXPECT_EQ(Text(line), "D");
  // 22 characters: ignored, and no new request.
  line->Feed(Bytes{'1', '2', '.', '3', '4', '5', '6', '7', '8', ' ', 'K', ' ',
                   ' ', 'A', ' ', '0', '1', 'F', 'R', 'Q', 'H', 'A', '\r'});
  h->Clock.AdvanceMs(250);
  h->Step();
  EXPECT_EQ(Text(line), "");
  EXPECT_EQ(d.GetInputValue(0), 0);
  std::string good = "12.345678 K  A 01FRQHA \r";
  line->Feed(Bytes(good.begin(), good.end()));
  h->Clock.AdvanceMs(100);
  h->Step();  // within 200 ms of the last read: nothing read yet
  EXPECT_EQ(d.GetInputValue(0), 0);
  h->Clock.AdvanceMs(150);
  h->Step();
  EXPECT_NEAR((double)d.GetInputValue(0), 12345.678, 1e-9);
  EXPECT_EQ(d.GetInputValue(1), 1);
  EXPECT_EQ(d.GetInputValue(2), 5);
  EXPECT_EQ(d.GetInputValue(3), 5);
  EXPECT_EQ(d.GetInputValue(4), 5);
  h->Step();
  EXPECT_EQ(Text(line), "D");  // the next request after the answer
  // A line of the right length whose value is garbage sets nothing but ends the request.
  std::string bad = "12.3x5678 M  B 02FRQ   \r";
  line->Feed(Bytes(bad.begin(), bad.end()));
  h->Clock.AdvanceMs(250);
  h->Step();
  EXPECT_NEAR((double)d.GetInputValue(0), 12345.678, 1e-9);
  h->Step();
  EXPECT_EQ(Text(line), "D");
}

TEST(CounterThermometer, P500AsksOnceASecondAndTakesOneBytePerStep) {
  FakeSerialLines lines;
  auto h = SerialHarness<TP500>(6);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(6);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 2400);
  EXPECT_EQ(line->Settings.StopBits, 2);
  EXPECT_TRUE(line->Rts);
  auto& d = h->DeviceAs<TP500>();
  h->Step();
  EXPECT_EQ(Text(line), "");
  h->Clock.AdvanceMs(1000);
  h->Step();
  EXPECT_EQ(Text(line), "A");
  line->Feed(Bytes{'2', '1', '.', '5', '\r', '\n'});
  for (int i = 0; i < 5; ++i) {
    h->Step();
    EXPECT_EQ(d.GetInputValue(0), 0) << i;  // not before the line feed
  }
  h->Step();
  EXPECT_EQ(d.GetInputValue(0), 21.5L);
  // Garbage keeps the temperature.
  line->Feed(Bytes{'?', '#', '\n'});
  h->Step(3);
  EXPECT_EQ(d.GetInputValue(0), 21.5L);
  h->Clock.AdvanceMs(999);
  h->Step();
  EXPECT_EQ(Text(line), "");
  h->Clock.AdvanceMs(1);
  h->Step();
  EXPECT_EQ(Text(line), "A");
}
