// A serial port's registers in the register simulator: modem and line control drive the line
// model, modem status shows its inputs, settings name the model and its parameters.
#include "platform/UartSim.h"

#include <gtest/gtest.h>

using portio::UartLines;

TEST(UartSim, ControlRegistersDriveTheLinesAndStatusShowsThem) {
  UartLines uart;
  std::string error;
  ASSERT_TRUE(uart.Configure("Line", "loopback", error)) << error;
  EXPECT_EQ(uart.In8(4), 0x00);  // reset state
  EXPECT_EQ(uart.In8(6), 0x00);
  uart.Out8(4, 0x02);  // RTS: CTS on the plug
  EXPECT_EQ(uart.In8(6), 0x10);
  uart.Out8(4, 0x01);  // DTR: DSR and DCD
  EXPECT_EQ(uart.In8(6), 0xA0);
  uart.Out8(3, 0x43);  // break: RI
  EXPECT_EQ(uart.In8(6), 0xE0);
  EXPECT_EQ(uart.In8(3), 0x43);
  EXPECT_EQ(uart.In8(4), 0x01);
  // The divisor and the other registers keep what was written.
  uart.Out8(1, 0x00);
  EXPECT_EQ(uart.In8(1), 0x00);
  EXPECT_EQ(uart.In8(0), 0x00);
}

TEST(UartSim, SettingsChooseTheModelAndItsParameters) {
  portio::RegisterUartPortModels();
  const portio::PortModelType* type = portio::FindPortModel("tserai18");
  ASSERT_NE(type, nullptr);
  auto model = type->Create();
  auto& uart = dynamic_cast<UartLines&>(*model);
  std::string error;
  ASSERT_TRUE(uart.Configure("IN0", "0x80", error)) << error;
  uart.Out8(3, 0x40);  // powered
  uart.Out8(4, 0x02);  // RTS loads the reading: its top bit on CTS
  EXPECT_EQ(uart.In8(6) & 0x10, 0x10);
  uart.Out8(4, 0x01);  // a clock: the next bit
  uart.Out8(4, 0x00);
  EXPECT_EQ(uart.In8(6) & 0x10, 0x00);

  EXPECT_FALSE(uart.Configure("in9", "1", error));  // the board has one channel
  EXPECT_FALSE(uart.Configure("in0", "many", error));
  EXPECT_EQ(error, "a whole number is expected");
  EXPECT_FALSE(uart.Configure("Line", "nosuchmodel", error));
  EXPECT_NE(error.find("serai812"), std::string::npos) << error;
  EXPECT_TRUE(uart.Configure("In+0", "0x55", error)) << error;
  EXPECT_EQ(uart.In8(0), 0x55);
}
