// The line simulator: device paths, its models, and its trace.
#include "platform/LineSim.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include "support/TempDir.h"

using namespace serial;

TEST(LineSim, PathsNameAModelAndItsParameters) {
  std::string model;
  LineParams p;
  // A name without "=" gets the value "1", while "x=" keeps an empty text.
  ASSERT_TRUE(ParseSimPath("sim:ltc2400,code=0x10,busy,x=", model, p));
  EXPECT_EQ(model, "ltc2400");
  EXPECT_EQ(p, (LineParams{{"code", "0x10"}, {"busy", "1"}, {"x", ""}}));
  EXPECT_EQ(ParamInt(p, "code", 0), 16);
  // An empty value gives the default, just like a missing name.
  EXPECT_EQ(ParamInt(p, "x", 7), 7);
  EXPECT_EQ(ParamInt(p, "missing", 7), 7);
  EXPECT_EQ(ParamInt(LineParams{{"n", "12abc"}}, "n", -1), -1);  // no half-read numbers
  // Too large for an integer: the default again, not a clipped number.
  EXPECT_EQ(ParamInt(LineParams{{"n", "99999999999999999999999"}}, "n", -1), -1);
  for (const char* bad : {"/dev/ttyS0", "sim:", "sim:,a=1", "SIM:lines"})
    EXPECT_FALSE(ParseSimPath(bad, model, p)) << bad;
}

TEST(LineSim, OnlySimPathsGetTheSimulatorAndUnknownModelsDoNotOpen) {
  auto port = CreateSerialPort("sim:loopback");
  ASSERT_NE(LineTrace(port.get()), nullptr);
  // An ordinary device path gives a port without a trace, so the null result tells the two kinds
  // apart.
  EXPECT_EQ(LineTrace(CreateSerialPort("/dev/null").get()), nullptr);
  EXPECT_EQ(port->Open("sim:nosuchmodel"), ENOENT);
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(port->Open("sim:loopback"), 0);
  port->Close();
}

TEST(LineSim, FixedLinesAndLoopBack) {
  LineSimPort port;
  ASSERT_EQ(port.Open("sim:lines,cts=1,ri=1"), 0);
  int bits = -1;
  port.SetDtr(true);
  ASSERT_EQ(port.GetModemLines(bits), 0);
  // The lines are fixed by the path, so raising DTR changes nothing.
  EXPECT_EQ(bits, kCts | kRing);
  port.Close();

  ASSERT_EQ(port.Open("sim:loopback"), 0);
  EXPECT_TRUE(port.Trace.empty());  // a new open starts a new trace
  port.SetRts(true);
  port.GetModemLines(bits);
  EXPECT_EQ(bits, kCts);
  port.SetDtr(true);
  port.SetBreak(true);
  port.GetModemLines(bits);
  // RTS alone gave CTS; DTR and break add the other three lines.
  EXPECT_EQ(bits, kCts | kDsr | kCarrier | kRing);
  // Reading the lines is traced too, as ST, so the trace also shows when the program looked.
  EXPECT_EQ(port.Trace, (std::vector<std::string>{"RTS1", "ST", "DTR1", "BRK1", "ST"}));
}

// The converter model shifts out its word MSB first on CTS, one bit per falling DTR, after a
// rising RTS; a second RTS pulse starts over; after 32 bits CTS is off (ready).
TEST(LineSim, ConverterShiftsItsWordOut) {
  LineSimPort port;
  ASSERT_EQ(port.Open("sim:ltc2400,code=0xA5000001"), 0);
  // CTS is sampled before the DTR pulse, because the falling edge already moves on to the next
  // bit. Each bit enters from the right, so the first one read ends up highest.
  auto read = [&](int count) {
    uint64_t word = 0;
    for (int i = 0; i < count; ++i) {
      int bits = 0;
      port.GetModemLines(bits);
      word = word << 1 | ((bits & kCts) ? 1 : 0);
      port.SetDtr(true);
      port.SetDtr(false);
    }
    return word;
  };
  port.SetRts(true);
  port.SetRts(false);
  // The top four bits of 0xA5000001 are 1010.
  EXPECT_EQ(read(4), 0xAu);
  port.SetRts(true);
  port.SetRts(false);
  // Had the second RTS pulse not started over, the word would begin with its fifth bit.
  EXPECT_EQ(read(32), 0xA5000001u);
  EXPECT_EQ(read(4), 0u);  // finished: CTS off
  port.Close();
  ASSERT_EQ(port.Open("sim:ltc2400,busy=1"), 0);
  port.SetRts(true);
  port.SetRts(false);
  // While busy, CTS stays on at each read, which gives eight ones.
  EXPECT_EQ(read(8), 0xFFu);
}

TEST(LineSim, TraceFileGetsEveryAction) {
  TempDir tmp;
  std::string file = tmp.File("trace.txt");
  {
    // The port is destroyed at the end of this block, before the trace file is read.
    LineSimPort port;
    ASSERT_EQ(port.Open("sim:lines,trace=" + file), 0);
    port.SetBreak(true);
    const uint8_t bytes[] = {0x0D, 0xA0};
    EXPECT_EQ(port.Write(bytes, 2, 100), 2);
    int bits = 0;
    port.GetModemLines(bits);
  }
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  // Sent bytes appear as two hex digits each, without a separator.
  EXPECT_EQ(ss.str(), "BRK1\nTX:0DA0\nST\n");
}
