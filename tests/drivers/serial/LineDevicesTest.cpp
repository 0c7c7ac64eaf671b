// Devices on a COM port's control lines, run against the line simulator (the COM number maps
// to "sim:MODEL"), on a pseudo-terminal (no modem lines) and on a path that does not open.
#include <gtest/gtest.h>

#include <cmath>

#include "drivers/DriverHarness.h"
#include "drivers/serial/IO_Com_D.h"
#include "drivers/serial/IO_LTC2400.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "platform/LineSim.h"
#include "services/RecordFields.h"

namespace {

struct ComOverride {
  int n;
  ComOverride(int com, const std::string& path) : n(com) { serial::SetComPathOverride(com, path); }
  ~ComOverride() { serial::SetComPathOverride(n, ""); }
};

std::vector<std::string> TraceOf(const serial::SerialPort* port) {
  auto* t = serial::LineTrace(port);
  return t ? *t : std::vector<std::string>{};
}

std::unique_ptr<DriverHarness> ComD(int com) {
  auto d = std::make_unique<TCOM_D>();
  d->SetComIndex(com);
  return std::make_unique<DriverHarness>(std::move(d));
}

template <class D>
std::unique_ptr<D> RoundTrip(D& device) {
  TMemoryStream s;
  {
    TWriter w(s);
    device.writeToStream(s, w);
  }
  s.Seek(0);
  auto back = std::make_unique<D>();
  TReader r(s);
  back->readFromStream(s, r);
  return back;
}

}  // namespace

// ---- COM-port control lines -----------------------------------------------------------------

TEST(ComLines, OutputsDriveTheLinesAndInputsReadThemEveryStep) {
  ComOverride map(3, "sim:loopback");
  auto h = ComD(3);
  auto& dev = h->DeviceAs<TCOM_D>();
  ASSERT_EQ(h->Block->InputCount, 3);
  h->Start();
  ASSERT_NE(dev.Handle(), nullptr);
  // Loop-back plug: RTS to CTS, DTR to DSR and DCD, the break state to RI.
  struct Case {
    long double dtr, rts, txd;
    long double cts, dsr, ri, dcd;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 5, 0, 5},        {0, 5, 0, 5, 0, 0, 0},
      {0, 0, 5, 0, 0, 5, 0}, {2.5L, 2.51L, 0, 5, 0, 0, 0},  // exactly 2.5 is low
  };
  for (auto& c : cases) {
    h->In = {c.dtr, c.rts, c.txd};
    h->Step();
    EXPECT_EQ(h->DeviceInput(0), c.cts);
    EXPECT_EQ(h->DeviceInput(1), c.dsr);
    EXPECT_EQ(h->DeviceInput(2), c.ri);
    EXPECT_EQ(h->DeviceInput(3), c.dcd);
  }
  // Every step sets all three lines, then reads the status once; unchanged lines too.
  auto trace = TraceOf(dev.Handle());
  ASSERT_GE(trace.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(trace.end() - 4, trace.end()),
            (std::vector<std::string>{"DTR0", "RTS1", "BRK0", "ST"}));
  h->Stop();
  EXPECT_EQ(dev.Handle(), nullptr);
}

TEST(ComLines, NoPortOrOneThatDoesNotOpenLeavesTheInputsAlone) {
  ComOverride map(4, "/nonexistent/ttyQD");
  for (int com : {0, 4}) {
    auto h = ComD(com);
    auto& dev = h->DeviceAs<TCOM_D>();
    h->Start();
    EXPECT_EQ(dev.Handle(), nullptr);
    dev.InPort().Pins[1]->SetValue(5.0L);
    h->In = {5, 5, 5};
    h->Step(2);
    EXPECT_EQ(dev.InPort().Pins[1]->GetValue(), 5.0L) << com;
    EXPECT_TRUE(h->Status.empty());
  }
}

// A pseudo-terminal opens but refuses every modem-line call (ENOTTY): nothing changes, no
// message, and the run goes on.
TEST(ComLines, APseudoTerminalWithoutModemLinesIsLeftAlone) {
  responder::SerialResponder peer;
  ASSERT_TRUE(peer.Ok());
  ComOverride map(5, peer.Path());
  auto h = ComD(5);
  auto& dev = h->DeviceAs<TCOM_D>();
  h->Start();
  ASSERT_NE(dev.Handle(), nullptr);
  int bits = 0;
  EXPECT_EQ(dev.Handle()->GetModemLines(bits), ENOTTY);
  dev.InPort().Pins[0]->SetValue(5.0L);
  h->In = {5, 0, 5};
  h->Step(3);
  EXPECT_EQ(dev.InPort().Pins[0]->GetValue(), 5.0L);
  EXPECT_TRUE(h->Status.empty());
}

TEST(ComLines, ResetDrivesTheResetLevelsAndLeavesAStoppedDeviceStopped) {
  ComOverride map(6, "sim:loopback");
  TCOM_D dev;
  dev.SetComIndex(6);
  dev.OutPort().Pins[0]->SetValue(5.0L);
  dev.ResetPins();
  EXPECT_EQ(dev.Running, 0);
  EXPECT_EQ(dev.Handle(), nullptr);
  EXPECT_EQ(dev.OutPort().Pins[0]->GetValue(), 0.0L);
}

TEST(ComLines, OldRecordsGetAComNumberAndTheTransmitLine) {
  struct Case {
    Word stored, com;
  } cases[] = {{0x3F8, 1}, {0x2F8, 2}, {0x3E8, 3}, {0x2E8, 4}, {100, 0}, {20, 0}, {19, 19}, {7, 7}};
  for (auto& c : cases) {
    TCOM_D dev;
    dev.BaseAddress = c.stored;
    dev.PropagateBaseAddress();
    auto back = RoundTrip(dev);
    EXPECT_EQ(back->ComIndex(), c.com) << c.stored;
    EXPECT_EQ(back->OutPort().BaseAddress, c.com);
  }
  TCOM_D old;
  old.OutPort().Pins.pop_back();
  old.RebuildPinList();
  auto back = RoundTrip(old);
  ASSERT_EQ(back->OutPort().Pins.size(), 3u);
  EXPECT_EQ(back->OutPort().Pins[2]->ShortName, "TXD");
  EXPECT_EQ(back->OutPort().Pins[2]->RangeMax, 5.0L);
  EXPECT_EQ(back->OutPort().Pins[2]->IsOutput, 1);
  EXPECT_EQ(back->GetPinShortName(2), "TXD");
}

TEST(ComLines, SettingsFileKeepsTheComNumber) {
  TCOM_D dev;
  dev.SetComIndex(12);
  dev.UpdateInfo();
  EXPECT_EQ(dev.Info.at(0), "COM-Port: COM 12");
  TCOM_D none;
  none.UpdateInfo();
  EXPECT_EQ(none.Info.at(0), "COM-Port: keine");
}

// ---- LTC2400 --------------------------------------------------------------------------------

TEST(Ltc2400, ResultWordsScaleToThePinRange) {
  struct Case {
    uint32_t word;
    long double value;
  } cases[] = {
      {0x2FFFFFFF, 5.0L},                                 // sign set, range clear: full scale
      {0x00000000, -268435456.0L / 268435455.0L * 5.0L},  // sign clear: below zero
      {0x30000000, 5.0L},                                 // sign and range set
      {0x28000000, 134217728.0L / 268435455.0L * 5.0L},   // half scale
      {0xEFFFFFFF, 5.0L},                                 // b31, b30 ignored
  };
  for (auto& c : cases)
    EXPECT_NEAR((double)Ltc2400Value(c.word, 5.0L), (double)c.value, 1e-12) << std::hex << c.word;
  EXPECT_NEAR((double)Ltc2400Value(0x2FFFFFFF, 2.0L), 2.0, 1e-12);
}

TEST(Ltc2400, StartAndReadFollowTheLineSequence) {
  ComOverride map(7, "sim:ltc2400,code=0x28000000");
  auto h = SerialHarness<TLTC2400>(7);
  h->Start();
  auto& dev = h->DeviceAs<TLTC2400>();
  const serial::SerialPort* line = dev.CommOf().Device();
  ASSERT_NE(line, nullptr);
  // What the serial base does when it opens the line comes first.
  auto opened = TraceOf(line);
  auto start = std::find(opened.begin(), opened.end(), "BRK1");
  EXPECT_EQ(std::vector<std::string>(start, opened.end()),
            (std::vector<std::string>{"BRK1", "BRK0", "BRK1", "RTS1", "RTS0"}));
  size_t before = opened.size();
  h->Step();
  EXPECT_NEAR((double)h->DeviceInput(0), 134217728.0 / 268435455.0 * 5.0, 1e-9);
  // One status read for the finished conversion, one RTS pulse, then 32 samples each followed
  // by a DTR pulse, no waits.
  std::vector<std::string> read{"ST", "RTS1", "RTS0"};
  for (int i = 0; i < 32; ++i) read.insert(read.end(), {"ST", "DTR1", "DTR0"});
  auto trace = TraceOf(line);
  ASSERT_EQ(trace.size(), before + read.size());
  EXPECT_EQ(std::vector<std::string>(trace.begin() + (long)before, trace.end()), read);
  h->Stop();
}

TEST(Ltc2400, ABusyConverterOrNoLineLeavesThePinAlone) {
  ComOverride map(8, "sim:ltc2400,busy=1");
  for (int com : {8, 0}) {
    auto h = SerialHarness<TLTC2400>(com);
    h->Start();
    auto& dev = h->DeviceAs<TLTC2400>();
    dev.InPort().Pins[0]->SetValue(1.25L);
    h->Step(3);
    EXPECT_EQ(dev.InPort().Pins[0]->GetValue(), 1.25L) << com;
    if (com) {
      auto trace = TraceOf(dev.CommOf().Device());
      // Only status reads after the start: no clocking while CTS is on.
      auto start = std::find(trace.begin(), trace.end(), "RTS0");
      ASSERT_NE(start, trace.end());
      EXPECT_EQ(std::vector<std::string>(start + 1, trace.end()),
                (std::vector<std::string>{"ST", "ST", "ST"}));
    }
    h->Stop();
  }
}

TEST(Ltc2400, RecordKeepsTheComNumberAfterTheDeviceRecord) {
  TLTC2400 dev;
  dev.SelectCom(9);
  dev.InPort().Pins[0]->RangeMax = 2.5L;
  auto back = RoundTrip(dev);
  EXPECT_EQ(back->ComNumber, 9);
  EXPECT_EQ(back->InPort().Pins[0]->RangeMax, 2.5L);
  EXPECT_EQ(back->OutputCount, 0);
  EXPECT_EQ(back->InputPinCount(), 1);
}
