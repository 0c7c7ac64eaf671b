/*
 * Exercises port access through a fake with registers in memory, the machine's own back end and
 * the holder that selects the current one. Ports have to be enabled first; reading or writing one
 * that is not throws EPortIoError. The tests that expect the machine to refuse access skip when it
 * grants it.
 */
#include "platform/PortIo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <unistd.h>
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(FakePortIo, RegistersLogAndRefusal) {
  portio::FakePortIo io;
  EXPECT_THROW(io.In8(0x300), portio::EPortIoError);
  EXPECT_EQ(io.Enable(0x300, 0x303), 0);
  io.Out8(0x300, 7);
  EXPECT_EQ(io.In8(0x300), 7);
  EXPECT_EQ(io.In8(0x301), 0xFF);  // never written: an empty bus
  io.ReadHandlers[0x302] = [] { return uint8_t(0x42); };
  EXPECT_EQ(io.In8(0x302), 0x42);
  using A = portio::FakePortIo::Access;
  using Op = portio::FakePortIo::Op;
  // The first read, refused before Enable, is missing from the log. The later reads are logged
  // with the value they returned, whether it came from a register, the empty bus or a handler.
  EXPECT_EQ(
      io.Log,
      (std::vector<A>{
          {Op::Out, 0x300, 7}, {Op::In, 0x300, 7}, {Op::In, 0x301, 0xFF}, {Op::In, 0x302, 0x42}}));
  EXPECT_EQ(io.BackendOf(0x300), "Testregister");
  io.MarkMissing(0x310, 0x310);
  // One missing port makes the call report ENODEV, yet 311h beyond it is still granted, so an
  // error does not mean that nothing was enabled.
  EXPECT_EQ(io.Enable(0x30F, 0x311), ENODEV);
  EXPECT_TRUE(io.Enabled(0x311));
  EXPECT_FALSE(io.Enabled(0x310));
  EXPECT_NE(io.Problem().find("0310h"), std::string::npos);
  io.DisableAll();
  EXPECT_FALSE(io.Enabled(0x300));
}

TEST(SystemPortIo, KnowsTheKernelsParallelPorts) {
  TempDir t;
  // The table holds decimal numbers: 632 is 278h, the base expected for parport1, and the second
  // number, 1656, does not appear in the result.
  t.Touch("parport1/base-addr", "632\t1656\n");
  portio::SystemPortIo io;
  io.ProcParportDir = t.Path();
  EXPECT_EQ(io.ParportBases(), (std::map<int, uint16_t>{{1, 0x278}}));
  io.ProcParportDir = t.File("none");
  EXPECT_EQ(io.ParportBases(), (std::map<int, uint16_t>{{0, 0x378}, {1, 0x278}, {2, 0x3BC}}));
}

// Without a parallel port device, /dev/port or port permission nothing is enabled, every back
// end tried is named, and accesses are refused instead of attempted.
TEST(SystemPortIo, NoDevicePath) {
  TempDir t;  // a device folder with no parport and no port file
  portio::SystemPortIo io;
  io.DevDir = t.Path();
  io.ProcParportDir = t.File("none");
  int rc = io.Enable(0x378, 0x37B);
  if (rc == 0) {
    // A machine that grants port permission to this process (root on x86).
    EXPECT_EQ(io.BackendOf(0x378).substr(0, 2), "io");
    // GTEST_SKIP leaves the test at once, so the ports have to be given back before it.
    io.DisableAll();
    GTEST_SKIP() << "port permission granted on this machine";
  }
  EXPECT_FALSE(io.Enabled(0x378));
  EXPECT_EQ(io.BackendOf(0x378), "");
  const std::string& why = io.Problem();
  EXPECT_NE(why.find("0378h"), std::string::npos) << why;
  EXPECT_NE(why.find("parport0"), std::string::npos) << why;
  EXPECT_NE(why.find("io"), std::string::npos) << why;
  EXPECT_NE(why.find("/port"), std::string::npos) << why;
  EXPECT_THROW(io.In8(0x379), portio::EPortIoError);
  EXPECT_THROW(io.Out8(0x378, 1), portio::EPortIoError);
  io.DisableAll();
}

TEST(SystemPortIo, TheMachinesOwnDevicesWithoutPermission) {
  portio::SystemPortIo io;
  int rc = io.Enable(0x278, 0x27A);
  if (rc == 0) {
    EXPECT_FALSE(io.BackendOf(0x278).empty());
    io.DisableAll();
    GTEST_SKIP() << "this machine has port access";
  }
  EXPECT_THROW(io.In8(0x279), portio::EPortIoError);
  EXPECT_FALSE(io.Problem().empty());
}

TEST(PortIo, InstalledBackEndIsUsed) {
  portio::FakePortIo fake;
  {
    // The fake is installed for this block only; leaving it must put another back end in place, as
    // the fake is a local object.
    portio::ScopedPortIo use(fake);
    EXPECT_EQ(&portio::Current(), &fake);
  }
  EXPECT_NE(&portio::Current(), &fake);
  EXPECT_EQ(portio::Hex4(0x3BC), "03BC");
}
