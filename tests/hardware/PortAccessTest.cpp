/*
 * Checks port access through the driver object against a fake port backend. The path is
 * DeviceOpen, then GrantPortRange to clear bits in the permission map, then ActivateIopm to apply
 * the map, and only then the register reads and writes. A call made too early returns an error
 * code, and access to a port that is not enabled throws. NT40() hands out one shared object, so
 * its state is reset before and after each test.
 */
#include <gtest/gtest.h>

#include "hardware/DRV_NT40.h"
#include "platform/PortIo.h"

namespace {
// The scope refers to the fake, so the fake is declared first. TearDown runs before both are
// destroyed, so the reset still finds the fake in place.
struct NT40Fixture : ::testing::Test {
  portio::FakePortIo io;
  portio::ScopedPortIo use{io};
  void SetUp() override { NT40().Reset(); }
  void TearDown() override { NT40().Reset(); }
};
}  // namespace

TEST_F(NT40Fixture, ControlCodes) {
  // The function number is shifted left by two bits and added to 0xF1000000: 0x911 becomes 0x2444.
  EXPECT_EQ(TNT40::ControlCode(0x911), 0xF1002444u);
  EXPECT_EQ(TNT40::ControlCode(0x912), 0xF1002448u);
  EXPECT_EQ(TNT40::ControlCode(0x920), 0xF1002480u);
}

TEST_F(NT40Fixture, CallsWhileNotOpenAreRefused) {
  uint8_t v = 0;
  // Starts at 5 to make it visible that a refused DeviceCall still sets its result to 0.
  int32_t out = 5;
  EXPECT_EQ(NT40().GetIopmByte(0x6F, v), 9997);
  EXPECT_EQ(NT40().SetIopmByte(0x6F, 0), 9997);
  EXPECT_EQ(NT40().DeviceCall(out, 0x920), 9997);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(NT40().ActivateIopm(), 9997);
  EXPECT_EQ(NT40().GrantPortRange(0x378, 0x37A, true), 9997);
  EXPECT_EQ(NT40().MapReads + NT40().MapWrites, 0);
  EXPECT_EQ(io.EnableCalls, 0);
}

TEST_F(NT40Fixture, GrantTouchesEachMapByteOnceAndKeepsOtherBits) {
  ASSERT_EQ(NT40().DeviceOpen(), 0);
  EXPECT_EQ(NT40().GrantPortRange(0x378, 0x37A, true), 0);
  EXPECT_EQ(NT40().MapReads, 1);
  EXPECT_EQ(NT40().MapWrites, 1);
  // A set bit denies a port and a cleared one grants it, eight ports to a byte. 0x378 / 8 is 0x6F,
  // and clearing bits 0 to 2 turns 0xFF into 0xF8.
  EXPECT_EQ(NT40().Map()[0x6F], 0xF8);

  NT40().MapReads = NT40().MapWrites = 0;
  // This range crosses a byte border: 0x3FE and 0x3FF are bits 6 and 7 of byte 0x7F, 0x400 and
  // 0x401 are bits 0 and 1 of byte 0x80.
  EXPECT_EQ(NT40().GrantPortRange(0x3FE, 0x401, true), 0);
  EXPECT_EQ(NT40().MapReads, 2);
  EXPECT_EQ(NT40().MapWrites, 2);
  EXPECT_EQ(NT40().Map()[0x7F], 0x3F);
  EXPECT_EQ(NT40().Map()[0x80], 0xFC);

  NT40().MapReads = NT40().MapWrites = 0;
  // A range whose end lies before its start counts as empty: it succeeds without touching the map.
  EXPECT_EQ(NT40().GrantPortRange(0x37A, 0x378, true), 0);
  EXPECT_EQ(NT40().MapReads + NT40().MapWrites, 0);

  // Denying sets the bit again.
  EXPECT_EQ(NT40().GrantPortRange(0x379, 0x379, false), 0);
  // 0x379 is bit 1, so 0xF8 becomes 0xFA and both neighbours stay granted.
  EXPECT_EQ(NT40().Map()[0x6F], 0xFA);
}

TEST_F(NT40Fixture, ActivationEnablesTheAllowedPortsAndRegisterAccessFollows) {
  NT40().DeviceOpen();
  NT40().GrantPortRange(0x378, 0x37B, true);
  EXPECT_THROW(ReadIoPort8(0x379), portio::EPortIoError);  // granted, not yet applied
  EXPECT_EQ(NT40().ActivateIopm(), 0);
  EXPECT_TRUE(io.Enabled(0x378));
  EXPECT_TRUE(io.Enabled(0x37B));
  EXPECT_FALSE(io.Enabled(0x37C));
  WriteIoPort8(0x378, 0xA5);
  EXPECT_EQ(io.Register(0x378), 0xA5);
  // The low byte goes to the given port and the high byte to the next one, so both have to be
  // enabled.
  WriteIoPort16(0x37A, 0x1234);
  EXPECT_EQ(io.Register(0x37A), 0x34);
  EXPECT_EQ(io.Register(0x37B), 0x12);
  EXPECT_EQ(ReadIoPort16(0x37A), 0x1234);
  EXPECT_THROW(WriteIoPort8(0x37C, 1), portio::EPortIoError);

  // The map stays granted across device runs; closing gives the ports up.
  NT40().DeviceClose();
  EXPECT_FALSE(io.Enabled(0x378));
  NT40().DeviceOpen();
  NT40().ActivateIopm();
  EXPECT_TRUE(io.Enabled(0x378));
}

TEST_F(NT40Fixture, ServiceCallsSucceedWhereThereIsNoServiceToInstall) {
  EXPECT_EQ(NT40().InstallDriver(), 9998);  // no service manager open
  EXPECT_EQ(NT40().OpenServiceManager(), 0);
  EXPECT_EQ(NT40().InstallDriver(), 0);
  EXPECT_EQ(NT40().StartDriver(), 0);
  EXPECT_EQ(NT40().DriverName, "gwiopm");
  EXPECT_EQ(NT40().DriverPath.substr(NT40().DriverPath.size() - 10), "gwiopm.sys");
  EXPECT_EQ(NT40().CloseServiceManager(), 0);
}
