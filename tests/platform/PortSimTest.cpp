// The machine's port back end deciding why it cannot serve a port (system calls played by the
// test), the PCI windows from a sysfs tree, the register fake with simulated cards and word
// accesses, and the simulator's chips and settings.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/PortIo.h"
#include "platform/PortSim.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using portio::PortRefusal;

namespace {
// What the played machine answers.
int g_ioperm = 0, g_iopl = 0, g_open = 0;
int Ioperm(unsigned long, unsigned long, int) { return g_ioperm ? (errno = g_ioperm, -1) : 0; }
int Iopl(int) { return g_iopl ? (errno = g_iopl, -1) : 0; }
int Open(const char*, int) { return g_open ? (errno = g_open, -1) : 99; }
}  // namespace

TEST(SystemPortIoRefusal, NamesMissingPermissionOrMissingAccess) {
  struct Case {
    int ioperm, iopl, open;
    PortRefusal refusal;
    int result;
  } cases[] = {
      {EPERM, EPERM, EACCES, PortRefusal::NoPermission, EACCES},    // an ordinary user
      {ENOSYS, ENOSYS, ENOENT, PortRefusal::NotAvailable, ENOENT},  // no ioperm, no /dev/port
      {ENOSYS, EPERM, ENOENT, PortRefusal::NoPermission, EPERM},    // iopl refused for rights
      {0, 0, 0, PortRefusal::None, 0},
  };
  for (const Case& c : cases) {
    g_ioperm = c.ioperm;
    g_iopl = c.iopl;
    g_open = c.open;
    portio::SystemPortIo io;
    io.Sys = {&Ioperm, &Iopl, &Open};
    io.ProcParportDir = "/nonexistent";  // no kernel table: parport windows at 378, 278, 3BC
    io.DevDir = "/nonexistent";
    EXPECT_EQ(io.Enable(0x300, 0x303), c.result) << c.ioperm;
    EXPECT_EQ(io.Refusal(), c.refusal) << c.ioperm;
    if (c.result == 0) {
      EXPECT_TRUE(io.Enabled(0x303));
      EXPECT_EQ(io.BackendOf(0x300), "ioperm");
      io.DisableAll();
    } else {
      EXPECT_FALSE(io.Enabled(0x300));
      EXPECT_NE(io.Problem().find("0300h: ioperm: "), std::string::npos) << io.Problem();
      EXPECT_THROW(io.In8(0x300), portio::EPortIoError);
      EXPECT_THROW(io.Out16(0x300, 1), portio::EPortIoError);
    }
  }
  // Above $3FF only iopl can help.
  g_ioperm = 0;
  g_iopl = EPERM;
  g_open = ENOENT;
  portio::SystemPortIo io;
  io.Sys = {&Ioperm, &Iopl, &Open};
  io.DevDir = "/nonexistent";
  EXPECT_EQ(io.Enable(0xE000, 0xE005), EPERM);
  EXPECT_EQ(io.Refusal(), PortRefusal::NoPermission);
  EXPECT_EQ(io.Problem().find("ioperm"), std::string::npos) << io.Problem();
}

TEST(PciIoWindows, ReadsTheIoRegionsOfEveryDevice) {
  TempDir tmp;
  fs::path root = tmp.Path();
  fs::create_directories(root / "0000:03:00.0");
  fs::create_directories(root / "0000:00:1f.2");
  std::ofstream(root / "0000:03:00.0" / "vendor") << "0x1234\n";
  std::ofstream(root / "0000:03:00.0" / "device") << "0x5678\n";
  // BAR0 memory, BAR1 I/O E000-E0FF, BAR2 unused, BAR3 I/O E400-E47F.
  std::ofstream(root / "0000:03:00.0" / "resource")
      << "0x00000000fe000000 0x00000000fe000fff 0x0000000000040200\n"
         "0x000000000000e000 0x000000000000e0ff 0x0000000000040101\n"
         "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
         "0x000000000000e400 0x000000000000e47f 0x0000000000040101\n";
  std::ofstream(root / "0000:00:1f.2" / "resource") << "garbage\n";
  std::vector<portio::PciIoWindow> w = portio::PciIoWindows(root.string());
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].Device, "0000:03:00.0");
  EXPECT_EQ(w[0].Vendor, 0x1234);
  EXPECT_EQ(w[0].DeviceId, 0x5678);
  EXPECT_EQ(w[0].First, 0xE000);
  EXPECT_EQ(w[0].Last, 0xE0FF);
  EXPECT_EQ(w[0].Bar, 1);
  EXPECT_EQ(w[1].Bar, 3);
  EXPECT_EQ(portio::FindPciIoWindow(w, 0xE47F), &w[1]);
  EXPECT_EQ(portio::FindPciIoWindow(w, 0xE100), nullptr);
  EXPECT_TRUE(portio::PciIoWindows((root / "none").string()).empty());
}

TEST(FakePortIoModels, CardsAnswerTheirWindowAndWordsAreOneAccess) {
  portio::FakePortIo io;
  auto card = std::make_shared<portio::RegisterModel>(4);
  card->SetInput(1, 0x5A);
  io.Attach(0x300, card);
  io.Enable(0x300, 0x305);
  std::vector<portio::PortAccess> seen;
  io.OnAccess = [&](const portio::PortAccess& a) { seen.push_back(a); };
  EXPECT_EQ(io.In8(0x301), 0x5A);
  io.Out16(0x302, 0xBEEF);
  EXPECT_EQ(io.In16(0x302), 0xBEEF);  // written registers read back
  EXPECT_EQ(card->Written(3), 0xBE);
  EXPECT_EQ(io.In8(0x304), 0xFF);                      // beyond the card: the empty bus
  EXPECT_THROW(io.In16(0x305), portio::EPortIoError);  // its high byte was not granted
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(portio::FormatAccess(seen[0]), "R 0301 8 5A");
  EXPECT_EQ(portio::FormatAccess(seen[1]), "W 0302 16 BEEF");
  EXPECT_EQ(portio::FormatAccess(seen[2]), "R 0302 16 BEEF");
  EXPECT_EQ(io.Log, seen);
}

TEST(SimChips, The8255ModeWordDirectionsAndBitCommands) {
  portio::Chip8255 c;
  EXPECT_EQ(c.ModeWord(), 0x9B);  // all inputs after reset
  c.Inputs = {0x11, 0x22, 0x3C};
  c.Write(3, 0x8A);  // A out, B in, C low out, C high in
  c.Write(0, 0x77);
  EXPECT_EQ(c.Read(0), 0x77);
  EXPECT_EQ(c.Read(1), 0x22);
  c.Write(3, 0x07);            // set C3
  c.Write(3, 0x01);            // set C0
  c.Write(3, 0x00);            // reset C0
  EXPECT_EQ(c.Read(2), 0x38);  // low nibble from the latch (C3), high from the lines (3)
  c.Write(3, 0x80);            // a new mode word clears the latches
  EXPECT_EQ(c.Read(0), 0x00);
  EXPECT_EQ(c.Read(3), 0xFF);
}

TEST(SimChips, ConverterReadyAfterReadsAndCounterLatch) {
  portio::AdcChip adc(4);
  adc.Codes[2] = 77;
  EXPECT_FALSE(adc.StatusRead());  // nothing started
  adc.ReadyAfter = 2;
  adc.Start(2);
  EXPECT_FALSE(adc.StatusRead());
  EXPECT_FALSE(adc.StatusRead());
  EXPECT_TRUE(adc.StatusRead());
  EXPECT_TRUE(adc.StatusRead());  // stays ready until the next start
  EXPECT_EQ(adc.Result(), 77);
  adc.ReadyAfter = -1;
  adc.Start(9);  // clamped to the last channel
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(adc.StatusRead());
  EXPECT_EQ(adc.Channel(), 3);

  portio::Counter24 c;
  c.Count = -0x1234567;  // beyond 24 bits: the magnitude keeps 24
  c.Latch();
  EXPECT_TRUE(c.Negative());
  EXPECT_EQ(c.Byte(0), 0x67);
  EXPECT_EQ(c.Byte(2), 0x23);
  c.Count = 0;
  c.Increment = 5;
  c.Latch();
  c.Latch();
  EXPECT_FALSE(c.Negative());
  EXPECT_EQ(c.Byte(0), 10);
}

TEST(SimSettings, NumbersAddressesAndKeys) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } numbers[] = {{"12", true, 12}, {"-2048", true, -2048}, {"0x1F", true, 31}, {"$ff", true, 255},
                 {"", false, 0},   {"1e3", false, 0},      {"0x", false, 0},   {"12 ", false, 0}};
  for (const Case& c : numbers) {
    int64_t v = 0;
    EXPECT_EQ(portio::ParseSimNumber(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  uint16_t a = 0;
  EXPECT_TRUE(portio::ParseSimAddress("0300", a));
  EXPECT_EQ(a, 0x300);
  EXPECT_TRUE(portio::ParseSimAddress("$e000", a));
  EXPECT_EQ(a, 0xE000);
  EXPECT_FALSE(portio::ParseSimAddress("10000", a));
  EXPECT_FALSE(portio::ParseSimAddress("-300", a));
  uint16_t off = 0;
  EXPECT_TRUE(portio::ParseOffsetKey("in+0x10", "In", off));
  EXPECT_EQ(off, 16);
  EXPECT_FALSE(portio::ParseOffsetKey("In3", "In", off));
  int index = 0;
  EXPECT_TRUE(portio::ParseIndexKey("ad15", "AD", 16, index));
  EXPECT_EQ(index, 15);
  EXPECT_FALSE(portio::ParseIndexKey("AD16", "AD", 16, index));
}
