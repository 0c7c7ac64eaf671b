/*
 * Runs two relay cards in the harness. The LPT card writes its pattern as one byte to a printer
 * device, which a FIFO replaces here, and its BaseAddress holds an LPT number. The watchdog card
 * works on port registers, so its tests read the fake port and advance the harness clock by hand.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PortTestSupport.h"
#include "drivers/port/Io_rel.h"
#include "platform/PrinterPort.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "support/TempDir.h"

namespace {
// A FIFO standing for the printer device of LPT 2, read by the test.
struct PrinterFifo {
  // Declared before path, whose initializer asks it for a file name.
  TempDir dir;
  std::string path = dir.File("lp1");
  int reader = -1;
  PrinterFifo() {
    ::mkfifo(path.c_str(), 0600);
    // Without O_NONBLOCK, opening a FIFO for reading would block until a writer opens it.
    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    printer::SetPathOverride(2, path);
  }
  ~PrinterFifo() {
    ::close(reader);
    printer::SetPathOverride(2, "");
  }
  // Takes what has arrived, up to 64 bytes. A read that returns 0 (no writer) or -1 (nothing
  // waiting) gives an empty vector.
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> bytes(64);
    ssize_t n = ::read(reader, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? size_t(n) : 0);
    return bytes;
  }
};
}  // namespace

TEST(LptRelayCard, ShapeAndTexts) {
  DriverHarness h(std::make_unique<TRelaiskarte>());
  EXPECT_EQ(h.Block->InputCount, 8);
  EXPECT_EQ(h.Block->OutputCount, 0);
  EXPECT_EQ(h.Block->Inputs[0].Name, "RL1");
  EXPECT_EQ(h.Block->DesignatorPrefix, "PREL");
  EXPECT_EQ(h.Block->HelpContext, 37000);
  EXPECT_EQ(h.Device().Name, "LPT-Relaiskarte");
  // Device numbers start at 0, so LPT 1 is lp0; there is no path for LPT 4.
  EXPECT_EQ(printer::DevicePath(1), "/dev/lp0");
  EXPECT_EQ(printer::DevicePath(4), "");
}

TEST(LptRelayCard, WritesOneByteToThePrinterDeviceOnlyWhenThePatternChanges) {
  PrinterFifo fifo;
  DriverHarness h(std::make_unique<TRelaiskarte>());
  SetAddress(h, 2);
  h.In[0] = 5.0;
  h.In[7] = 5.0;
  h.Start();
  h.Step();
  // RL1 is bit 0 and the eighth relay bit 7, which makes 0x81.
  EXPECT_EQ(fifo.Take(), (std::vector<uint8_t>{0x81}));
  h.Step(3);
  EXPECT_TRUE(fifo.Take().empty());
  h.In[7] = 0;
  h.Step();
  EXPECT_EQ(fifo.Take(), (std::vector<uint8_t>{0x01}));
  EXPECT_TRUE(h.Io.Log.empty());  // no port registers
  EXPECT_TRUE(h.Status.empty());
  // A reset of the pins writes the next pattern again, whatever it is.
  h.Device().ResetPins();
  h.Step();
  EXPECT_EQ(fifo.Take(), (std::vector<uint8_t>{0x01}));
}

TEST(LptRelayCard, AMissingDeviceIsNamedOnceAndStaysQuiet) {
  TempDir dir;
  printer::SetPathOverride(3, dir.File("no-such-printer"));
  DriverHarness h(std::make_unique<TRelaiskarte>());
  SetAddress(h, 3);
  h.Start();
  h.In[0] = 5.0;
  h.Step();
  h.In[1] = 5.0;
  h.Step(2);
  // The pattern changes twice, to 0x01 and then 0x03, yet only one message appears.
  ASSERT_EQ(h.Status.size(), 1u);
  EXPECT_NE(h.Status[0].find("LPT 3"), std::string::npos);
  EXPECT_NE(h.Status[0].find("no-such-printer"), std::string::npos);
  EXPECT_EQ(h.Board.StepCounter, 3);  // the circuit goes on
  printer::SetPathOverride(3, "");
}

TEST(LptRelayCard, NoLptMeansNoWritesAndTheInfoSaysSo) {
  PrinterFifo fifo;
  DriverHarness h(std::make_unique<TRelaiskarte>());
  // No address is set, so the card keeps its initial state without an LPT.
  h.In[0] = 5.0;
  h.Start();
  h.Step();
  EXPECT_TRUE(fifo.Take().empty());
  h.Device().UpdateInfo();
  EXPECT_EQ(h.Device().Info, (std::vector<std::string>{"LPT-Relaiskarte: keine"}));
}

TEST(LptRelayCard, DialogAndSettingsKeepTheLptNumber) {
  TempDir dir;
  TRelaiskarte d;
  d.BaseAddress = 2;
  TIniFile ini(dir.File("HARDWARE.INI"));
  d.WriteIni(ini, "PREL1");
  EXPECT_EQ(ini.ReadInteger("PREL1", "LPT", -1), 2);
  TRelaiskarte e;
  e.ReadIni(ini, "PREL1");
  EXPECT_EQ(e.BaseAddress, 2);
  // ReadIni also passes the number on to the port; the test makes no separate call for it.
  EXPECT_EQ(e.Ports[0]->BaseAddress, 2);
}

TEST(WatchdogRelayCard, RewritesTheRelaysWithAStrobeEveryFiveMilliseconds) {
  DriverHarness h(std::make_unique<TWatchdogRel>());
  EXPECT_EQ(h.Block->InputCount, 8);
  EXPECT_EQ(h.Block->OutputCount, 4);
  EXPECT_EQ(h.Block->DesignatorPrefix, "Rel-");
  SetAddress(h, 0x378);
  h.In[2] = 5.0;
  h.Start();
  // Counts writes to the data register alone, because the strobe at 0x37A goes through the same
  // log.
  auto dataWrites = [&] {
    int n = 0;
    for (auto& a : h.Io.Log)
      if (a.op == portio::AccessOp::Out && a.port == 0x378) ++n;
    return n;
  };
  h.Io.Log.clear();
  h.Clock.AdvanceMs(3);
  h.Step();
  EXPECT_EQ(dataWrites(), 0);  // 3 ms: not yet
  // 3 + 3 = 6 ms passes the 5 ms period, so the first rewrite falls in this step.
  h.Clock.AdvanceMs(3);
  h.Step();
  EXPECT_EQ(dataWrites(), 1);  // 6 ms since the start
  EXPECT_EQ(h.Io.Register(0x378), 0x04);
  EXPECT_EQ(h.Io.Register(0x37A), 0x00);  // the strobe is over
  h.Clock.AdvanceMs(6);
  h.Step();
  EXPECT_EQ(dataWrites(), 2);  // also when unchanged
}

TEST(WatchdogRelayCard, StatusLinesAreTheInputs) {
  DriverHarness h(std::make_unique<TWatchdogRel>());
  SetAddress(h, 0x378);
  // 0x28 sets bits 3 and 5 and leaves bit 7 clear; input 2 shows bit 7 inverted, so it reads 5 V.
  h.Io.SetRegister(0x379, 0x28);
  h.Start();
  h.Step();
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_EQ(h.DeviceInput(1), 0.0L);
  EXPECT_EQ(h.DeviceInput(2), 5.0L);  // bit 7 clear
  EXPECT_EQ(h.DeviceInput(3), 5.0L);
}
