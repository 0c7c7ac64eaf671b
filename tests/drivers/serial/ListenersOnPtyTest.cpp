// The devices that only listen (and the two that ask and then listen), each in a hardware block
// against the scripted responder on a pseudo-terminal: frames and lines whole and split across
// steps, garbage that must not pass as a value, silence, and lines that never end.
#include <gtest/gtest.h>

#include "drivers/serial/IO_HygroSens.h"
#include "drivers/serial/IO_Wettersensor.h"
#include "drivers/serial/Io_Voltcraft_AN80.h"
#include "drivers/serial/Io_Voltcraft_IR365RF.h"
#include "drivers/serial/Io_Voltcraft_LCR_4080.h"
#include "drivers/serial/SerialLine.h"
#include "drivers/serial/io_ELV_SLA1.h"
#include "drivers/serial/io_IBP.h"
#include "drivers/serial/io_User.h"
#include "support/SerialOnPty.h"

using namespace responder;

namespace {
constexpr int kCom = 25;
}  // namespace

TEST(ListenersOnPty, WeatherSensorTakesOneByteAStepAndOnlyItsOwnCode) {
  WeatherFrame() = TWeatherFrame{};
  SerialOnPty<TWettersensor> m(kCom);
  m.D().InPort().SetSensorCode(5);
  m.D().RebuildPinList();
  m.Repin();
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(m.D().CommOf().BaudRate(), TBaudRate::b19200);
  EXPECT_EQ(m.D().CommOf().Parity(), TParity::Odd);
  m.Send(HexBytes("02 05 00 D7 00 00 00 03"));
  m.Step(7);
  EXPECT_EQ(m.In(0), 0);  // seven bytes of eight
  m.Step();
  EXPECT_NEAR((double)m.In(0), 8.7, 1e-12);
  // Another sensor's frame and garbage leave the value; the frame after them counts.
  m.Send(HexBytes("02 06 00 10 00 00 00 03 41 42 03 02 05 7F 7F 00 00"));
  m.Step(17);
  EXPECT_NEAR((double)m.In(0), 8.7, 1e-12);
  m.Send(HexBytes("00 03"));
  m.Step(2);
  EXPECT_NEAR((double)m.In(0), -0.1, 1e-12);
  // Silence: the value stays.
  m.Advance(60000);
  m.Step(5);
  EXPECT_NEAR((double)m.In(0), -0.1, 1e-12);
}

TEST(ListenersOnPty, TwoWeatherSensorsShareOneReceiver) {
  WeatherFrame() = TWeatherFrame{};
  FakeSerialLines lines;
  TWettersensor outdoor, rain;
  outdoor.SelectCom(3);
  rain.SelectCom(3);
  rain.InPort().SetSensorCode(33);
  outdoor.SimStart();
  rain.SimStart();
  ASSERT_EQ(&outdoor.CommOf(), &rain.CommOf());
  lines.Line(3)->Feed(HexBytes("02 21 01 05 00 00 00 03"));
  for (int i = 0; i < 4; ++i) {
    outdoor.MachEsJetzt();
    rain.MachEsJetzt();
  }
  EXPECT_EQ(rain.InPort().Pins[0]->Value, 133);  // eight bytes read in four steps
  EXPECT_EQ(outdoor.InPort().Pins[0]->Value, 0);
  rain.SimStop();
  outdoor.SimStop();
}

TEST(ListenersOnPty, HygroSensWeatherStationLinesOneAStep) {
  SerialOnPty<THT_Wetter> m(kCom);
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(m.D().CommOf().BaudRate(), TBaudRate::b4800);
  // The station's inputs from the top: TA first.
  m.Send("V01FF9C\rV020FA0\r");
  m.Step();
  EXPECT_NEAR((double)m.In(0), -1.0, 1e-12);
  EXPECT_EQ(m.In(1), 0);
  m.Step();
  EXPECT_NEAR((double)m.In(1), 20.0, 1e-12);
  // A line in two pieces; the pressure as a float's bits.
  m.Send("V0947C3");
  m.Step();
  m.Send("5000\r");
  m.Step();
  EXPECT_EQ(m.In(8), 100000);
  // Garbage, a channel beyond the pins and short lines change nothing.
  m.Send("xyzzy12345\rV0A1234\rV01\rI01ABCD\r");
  m.Step(4);
  EXPECT_NEAR((double)m.In(0), -1.0, 1e-12);
  // A line that never ends is dropped at the cap, with its tail up to the CR.
  m.Send(std::string(1500, '7'));
  m.Step();
  m.Send("V04" + std::string(600, '1') + "\rV050123\r");
  m.Step(2);
  EXPECT_LE(m.D().Ports[0]->Pins.size(), 9u);
  EXPECT_EQ(static_cast<THT_WetterAInPort&>(*m.D().Ports[0]).LineBuffer.size(), 0u);
  EXPECT_EQ(m.In(3), 0);       // the tail of the endless line read nothing
  EXPECT_EQ(m.In(4), 0x0123);  // the line after it did
}

TEST(ListenersOnPty, HygroSensTemperatureSystemAssignsSensorsByIdentification) {
  SerialOnPty<THT_Temp16> m(kCom);
  auto& port = m.D().InPort();
  port.Pins[0]->Name = "#AAAAAAAAAAAA";  // sensor 1 is taken by another
  m.D().RebuildPinList();
  ASSERT_TRUE(m.Start());
  m.Send("V000A28\r");  // before any identification: dropped
  m.Step();
  EXPECT_EQ(m.In(1), 0);
  m.Send(
      "I123456"
      "0123456789AB\rV000A28\r");
  m.Step(2);
  EXPECT_EQ(port.Pins[1]->Name, "#0123456789AB");
  EXPECT_NEAR((double)m.In(1), 26.0, 1e-12);
  // A later run finds the same pin by its name; a "?" in it becomes "#".
  m.H->Stop();
  port.Pins[1]->Name = "?0123456789AB";
  m.H->Start();
  m.Run.Settle();
  m.Send(
      "I123456"
      "0123456789AB\rV00FF38\r");
  m.Step(2);
  EXPECT_EQ(port.Pins[1]->Name, "#0123456789AB");
  EXPECT_NEAR((double)m.In(1), -2.0, 1e-12);
  EXPECT_EQ(port.Pins[2]->Name, "Sensor 3");
}

TEST(ListenersOnPty, HygroSensHumiditySensor) {
  SerialOnPty<THT_Feuchte> m(kCom);
  ASSERT_TRUE(m.Start());
  m.Send("V0109C4\rV023E80\rV031111\r");
  m.Step(3);
  EXPECT_NEAR((double)m.In(0), 25.0, 1e-12);
  EXPECT_NEAR((double)m.In(1), 80.0, 1e-12);
}

TEST(ListenersOnPty, UserDeviceLinesInPiecesAndAnEndlessOne) {
  SerialOnPty<TUserInterface> m(kCom);
  m.D().SetChannelCount(3);
  m.D().BaudIndex = 12;
  m.Repin();
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(m.D().CommOf().BaudRate(), TBaudRate::b115200);
  m.Send("1.5\\2,25\\ 7\r\n");
  m.Step();
  EXPECT_EQ(m.In(0), 1.5L);
  EXPECT_EQ(m.In(1), 2.25L);
  EXPECT_EQ(m.In(2), 7);
  m.Send("3.");
  m.Step();
  EXPECT_EQ(m.In(0), 1.5L);
  m.Send("3\r");
  m.Step();
  EXPECT_NEAR((double)m.In(0), 3.3, 1e-12);
  EXPECT_EQ(m.In(1), 0);
  // Garbage reads as the Part's numbers: no digits, 0.
  m.Send("ab\\cd\\ef\n");
  m.Step();
  EXPECT_EQ(m.In(0), 0);
  // An endless line is dropped up to its end; the line after it counts.
  m.Send(std::string(kUserLineCap + 500, '9'));
  m.Step();
  EXPECT_LE(m.D().InPort().Frame.size(), kUserLineCap);
  m.Send("\r4\\5\\6\r");
  m.Step();
  EXPECT_EQ(m.In(0), 4);
  EXPECT_EQ(m.In(2), 6);
}

TEST(ListenersOnPty, IbpAsksWaitsAfterEachLineAndRestartsASilentDevice) {
  SerialOnPty<TIBP> m(kCom);
  m.D().SetChannelCount(3);
  m.Repin();
  m.Peer.On("HDMCMO\r", Answer::Silence());
  m.Peer.On("HDMCMF\r", Answer::Silence());
  m.Peer.On("hdm\r", Answer().Send("1.2/3,4").Hold().Send("/5\r\n"), 1);
  m.Peer.On("hdm\r", Answer().Send("9\r\n"), 1);
  m.Peer.On("hdm\r", Answer::Silence());
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(m.Peer.RequestLog(), std::vector<std::string>{"48 44 4D 43 4D 4F 0D"});
  m.Step();  // the request
  m.Step();  // half the answer
  EXPECT_EQ(m.In(0), 0);
  m.Peer.Release();
  m.Run.Settle();
  uint64_t before = m.H->Clock.TickCount();
  m.Step();
  EXPECT_EQ(m.In(0), 1.2L);
  EXPECT_EQ(m.In(1), 3.4L);
  EXPECT_EQ(m.In(2), 5);
  EXPECT_GE(m.H->Clock.TickCount() - before, 500u);  // the wait after the line
  m.Step(2);
  EXPECT_EQ(m.In(0), 9);
  EXPECT_EQ(m.In(1), 0);
  // Silence: five watchdog seconds switch the measuring mode off and, 500 ms later, on again.
  m.Step();  // asks, nobody answers
  size_t asked = m.Peer.RequestLog().size();
  for (int s = 0; s < 5; ++s) {
    m.Advance(1000);
    m.Step();
  }
  auto log = m.Peer.RequestLog();
  ASSERT_GE(log.size(), asked + 2);
  EXPECT_EQ(log[asked], "48 44 4D 43 4D 46 0D");
  EXPECT_EQ(log[asked + 1], "48 44 4D 43 4D 4F 0D");
  m.H->Stop();
  ASSERT_TRUE(
      m.Peer.WaitUntil([&] { return m.Peer.RequestLog().back() == "48 44 4D 43 4D 46 0D"; }));
}

TEST(ListenersOnPty, IbpTakesAnAnswerWithoutWhatTrailedTheLastOne) {
  // Bytes after an answer's line end, in the same read, are no part of the next answer.
  SerialOnPty<TIBP> m(kCom);
  m.D().SetChannelCount(2);
  m.Repin();
  m.Peer.On("HDMCMO\r", Answer::Silence());
  m.Peer.On("HDMCMF\r", Answer::Silence());
  m.Peer.On("hdm\r", Answer().Send("1/2\r\n3"), 1);
  m.Peer.On("hdm\r", Answer().Send("4/5\r\n"), 1);
  m.Peer.On("hdm\r", Answer::Silence());
  ASSERT_TRUE(m.Start());
  m.Step(2);
  EXPECT_EQ(m.In(0), 1);
  EXPECT_EQ(m.In(1), 2);
  m.Step(2);
  EXPECT_EQ(m.In(0), 4);
  EXPECT_EQ(m.In(1), 5);
}

TEST(ListenersOnPty, Sla1FramesWithEscapesAndGarbage) {
  SerialOnPty<TELV_SLA1> m(kCom);
  ASSERT_TRUE(m.Start());
  // The value byte 03 escaped, as the module sends it.
  m.Send(HexBytes("02 01 55 55 E8 10 03 00 00 03"));
  m.Step();
  EXPECT_EQ(m.In(1), 10.0L);
  m.Send(HexBytes("02 00 00 00 10 03 10 10"));
  m.Step();
  m.Send(HexBytes("00 00 03"));
  m.Step();
  EXPECT_NEAR((double)m.In(0), 40.99, 1e-12);
  // Frames without STX, of a channel the module lacks, and noise set nothing.
  m.Send(HexBytes("41 01 00 00 10 00 00 00 03 02 07 00 00 01 00 00 00 03 FF FF FF 03"));
  m.Step();
  EXPECT_EQ(m.In(1), 10.0L);
  // Channel 3 is an ETX byte: escaped too.
  m.Send(HexBytes("02 10 03 00 00 FF FF FF FF 03"));
  m.Step();
  EXPECT_NEAR((double)m.In(3), -0.01, 1e-12);
}

TEST(ListenersOnPty, An80AndIr365Frames) {
  {
    SerialOnPty<TAN80> m(kCom);
    ASSERT_TRUE(m.Start());
    m.Send("xxx0801000001230");
    m.Step();
    EXPECT_NEAR((double)m.In(0), 12.3, 1e-12);
    m.Send("xxx02120000");
    m.Step();
    m.Send("10500");
    m.Step();
    EXPECT_NEAR((double)m.In(1), -10.5, 1e-12);
    EXPECT_EQ(m.In(3), 0);
    // Two frames in one step are dropped whole, as is a frame of garbage digits.
    m.Send("xxx0801000009990xxx0801000009990");
    m.Step();
    m.Send("xxx08010000x9990");
    m.Step();
    EXPECT_NEAR((double)m.In(0), 12.3, 1e-12);
  }
  {
    SerialOnPty<TIR365RF> m(kCom);
    ASSERT_TRUE(m.Start());
    EXPECT_EQ(m.D().CommOf().BaudRate(), TBaudRate::b2400);
    // Nibbles in the low bits; an end byte after ten nibbles does not end the frame.
    Bytes f = HexBytes("A0 B3 00 00 32 41 50 60 00 A4 F0 F0 F0 F0");
    m.Send(Bytes(f.begin(), f.begin() + 10));
    m.Step();
    EXPECT_EQ(m.In(0), 0);
    m.Send(Bytes(f.begin() + 10, f.begin() + 11));
    m.Step();
    EXPECT_EQ(m.In(0), 0);  // an end byte after eleven nibbles is one more nibble
    m.Send(Bytes(f.begin() + 11, f.end()));
    m.Step();
    EXPECT_NEAR((double)m.In(0), 3.3, 1e-12);
    f[5] = 0x45;  // nibble 6: 5, so 0x25: 3.7
    m.Send(f);
    m.Step();
    EXPECT_NEAR((double)m.In(0), 3.7, 1e-12);
    EXPECT_EQ(m.In(1), 5.0L);
    EXPECT_EQ(m.In(2), 3);
    // No end byte at all: the nibbles do not pile up.
    m.Send(Bytes(300, 0x11));
    m.Step(3);
    EXPECT_LE(m.D().Ports[0]->Pins.size(), 3u);
    EXPECT_LE(static_cast<TIR365RFPort&>(*m.D().Ports[0]).Frame.size(), kIr365FrameCap);
  }
}

TEST(ListenersOnPty, Lcr4080AsksDecodesAndAsksAgainAfterSilence) {
  // C at 1 kHz, 010.00 in range 2; secondary, D and Q values; the flags.
  const std::string frame = std::string("CDAPA") + "01000" + "2" + "1234" + "1" + "0" + "0567" +
                            "3" + "0980" + "2" + "SFHARLTBAB\r\n";
  SerialOnPty<TLCR4080> m(kCom);
  m.Peer.On("N\r\n", Answer().Send(frame.substr(0, 20)).Hold().Send(frame.substr(20)), 1);
  m.Peer.On("N\r\n", Answer().Send(std::string(39, '#')), 1);
  m.Peer.On("N\r\n", Answer::Silence());
  ASSERT_TRUE(m.Start());
  EXPECT_EQ(m.D().CommOf().Databits(), TDataBits::_7);
  m.Step(2);
  EXPECT_EQ(m.In(0), 0);
  m.Peer.Release();
  m.Run.Settle();
  m.Step();
  EXPECT_NEAR((double)m.In(0), 1.0e-8, 1e-20);
  EXPECT_EQ(m.In(3), 5.0L);  // C mode
  // A frame of garbage sets nothing; the next request gets no answer and is repeated after 2 s.
  m.Step(2);
  EXPECT_NEAR((double)m.In(0), 1.0e-8, 1e-20);
  m.Step(2);
  size_t asked = m.Peer.RequestLog().size();
  m.Advance(1500);
  m.Step();
  EXPECT_EQ(m.Peer.RequestLog().size(), asked);
  m.Advance(600);
  m.Step(2);
  EXPECT_EQ(m.Peer.RequestLog().size(), asked + 1);
}
