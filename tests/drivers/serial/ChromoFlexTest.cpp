// USP3 frames of the LED controller: layout, escaping and CRC, and the falling clock that
// sends one frame, on the scripted responder.
#include "drivers/serial/io_chromoflex.h"

#include <gtest/gtest.h>

#include "drivers/serial/SerialDeviceFixture.h"
#include "services/RecordFields.h"

using namespace responder;

namespace {
constexpr int kCom = 23;

std::string HexOf(const std::vector<uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, s.empty() ? "%02X" : " %02X", b);
    s += buf;
  }
  return s;
}
}  // namespace

TEST(ChromoFlex, FramesAreEscapedAndChecked) {
  struct Case {
    uint32_t address;
    uint8_t command;
    std::string data, frame;
  } cases[] = {
      {0x010203, 0x7E, "AB", "CA 01 02 03 00 02 7E 41 42 AB 17"},
      {0xCA0102, 0xFF, "", "CA CB 00 01 02 00 00 FF 9E 1C"},  // address byte 0xCA escaped
      {0, 0, "\xCB", "CA 00 00 00 00 01 00 CB 01 73 DC"},     // data byte 0xCB escaped
  };
  for (auto& c : cases) EXPECT_EQ(HexOf(Usp3Frame(c.address, c.command, c.data)), c.frame);
  EXPECT_EQ(Usp3Frame(0x111111, 1, "").size(), 9u);  // an empty text: nine bytes
  std::string big(70000, 'x');
  auto f = Usp3Frame(0x111111, 1, big);
  EXPECT_EQ(f[4], 0xFF);
  EXPECT_EQ(f[5], 0xFF);
  EXPECT_EQ(f.size(), 9u + 0xFFFF);
}

// Rising clock: nothing; falling: one frame, its values clamped and rounded.
TEST(ChromoFlex, AFallingClockSendsOneFrameOnTheResponder) {
  SerialResponder peer{kCom};
  ASSERT_TRUE(peer.Ok());
  peer.On(Hex("CA 00 00 02 00 02 FF 41 42 ?? ??"), Answer::Silence());
  peer.On(Hex("CA FF FF FF 00 00 00 ?? ??"), Answer::Silence());
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TChromoFlex dev;
  dev.SelectCom(kCom);
  dev.SimStart();
  ASSERT_TRUE(dev.CommOf().IsOpen()) << dev.CommOf().OpenProblem();
  EXPECT_EQ(dev.CommOf().BaudRate(), TBaudRate::b9600);
  auto step = [&](long double adr, long double cmd, const std::string& text, long double clk) {
    dev.SetPinValue(0, adr);
    dev.SetPinValue(1, cmd);
    dev.SetPinValue(2, 0);
    dev.SetPinString(2, text);
    dev.SetPinValue(3, clk);
    dev.MachEsJetzt();
  };
  step(1.6L, 300, "AB", 5);  // rising: nothing
  step(1.6L, 300, "AB", 5);
  step(1.6L, 300, "AB", 0);  // falling: address 2, command 255
  step(1.6L, 300, "AB", 0);
  step(2e9L, -3, "", 2.51L);
  step(2e9L, -3, "", 2.5L);  // 2.5 is low: address 16777215, command 0
  ASSERT_TRUE(peer.WaitForRequests(2));
  dev.SimStop();
  EXPECT_EQ(peer.RequestLog().size(), 2u);
  EXPECT_EQ(peer.Unmatched(), 0u);
}

TEST(ChromoFlex, NoComSendsNothingAndTheRecordKeepsTheCom) {
  FakeSerialLines lines;
  TChromoFlex dev;
  dev.SimStart();
  dev.SetPinValue(3, 5);
  dev.MachEsJetzt();
  dev.SetPinValue(3, 0);
  dev.MachEsJetzt();
  dev.SimStop();
  EXPECT_TRUE(lines.Log.empty());

  dev.SelectCom(7);
  TMemoryStream s;
  {
    TWriter w(s);
    dev.writeToStream(s, w);
  }
  s.Seek(0);
  TChromoFlex back;
  TReader r(s);
  back.readFromStream(s, r);
  EXPECT_EQ(back.ComNumber, 7);
  EXPECT_EQ(back.OutPort().Comm, &back.CommOf());
  EXPECT_EQ(back.GetPinShortName(2), "$DTA");
}
