// H-TRONIC, DLP, Brixel, SIOS and CompuLAB modules on fake lines: commands, fixed-length
// answers onto pins, the Bluetooth reconnect after silence on the manual clock, garbage kept out.
#include <gtest/gtest.h>

#include "drivers/serial/IO_HTronic.h"
#include "drivers/serial/Io_sios_clab.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "drivers/serial/io_DLP.h"
#include "drivers/serial/io_brixel.h"

namespace {
Bytes Take(serial::FakeSerialPort* line) {
  Bytes b = line->Written;
  line->Written.clear();
  return b;
}
Bytes Str(const char* s) { return Bytes(s, s + std::strlen(s)); }
Bytes Answer17(uint8_t hi0, uint8_t lo0) {
  Bytes a(17, 0);
  a[0] = hi0;
  a[1] = lo0;
  return a;
}
}  // namespace

TEST(HTronic, UsbAnswerOfSeventeenBytesOverSeveralSteps) {
  FakeSerialLines lines;
  auto h = SerialHarness<THTronic_USB_Modul>(2);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 115200);
  auto& d = h->DeviceAs<THTronic_USB_Modul>();
  h->Step();
  EXPECT_EQ(Take(line), Str("s9"));
  Bytes a = Answer17(0x03, 0xFF);
  line->Feed(Bytes(a.begin(), a.begin() + 10));
  h->Step();
  EXPECT_EQ(d.GetInputValue(0), 0);
  line->Feed(Bytes(a.begin() + 10, a.end()));
  h->Step();
  EXPECT_NEAR((double)d.GetInputValue(0), 2.047, 1e-12);
  h->Step();
  EXPECT_EQ(Take(line), Str("s9"));
}

TEST(HTronic, BluetoothMasksTheTopNibbleAndKeepsOutputsAndMeasurementsApart) {
  FakeSerialLines lines;
  auto h = SerialHarness<THTronic_BT_Modul>(3);
  h->In[0] = h->In[2] = 5;
  h->Start();
  serial::FakeSerialPort* line = lines.Line(3);
  ASSERT_NE(line, nullptr);
  auto& d = h->DeviceAs<THTronic_BT_Modul>();
  h->Step();  // the changed outputs first
  EXPECT_EQ(Take(line), (Bytes{0x63, 0x31, 0x39, 0x05, 0xFA}));
  h->Step();  // no measurement while the acknowledgement is awaited
  EXPECT_TRUE(Take(line).empty());
  line->Feed(Bytes(6, 0x55));
  h->Step();  // acknowledgement taken, then the measurement asked for
  EXPECT_EQ(Take(line), Str("c09"));
  h->In[1] = 5;  // a changed output waits for the measurement's answer
  h->Step();
  EXPECT_TRUE(Take(line).empty());
  line->Feed(Answer17(0xF8, 0x00));
  h->Step();
  EXPECT_NEAR((double)d.GetInputValue(0), 2.048, 1e-12);
  h->Step();
  EXPECT_EQ(Take(line), (Bytes{0x63, 0x31, 0x39, 0x07, 0xF8}));
}

TEST(HTronic, BluetoothReconnectsAfterFiveSecondsOfSilence) {
  FakeSerialLines lines;
  auto h = SerialHarness<THTronic_HB627>(4);
  h->Start();
  auto& d = h->DeviceAs<THTronic_HB627>();
  EXPECT_EQ(d.OutputCount, 0);
  EXPECT_EQ(d.Ports.size(), 1u);
  size_t opened = lines.Opened.size();
  h->Step();
  EXPECT_EQ(Take(lines.Line(4)), Str("c09"));
  h->Clock.AdvanceMs(5000);
  h->Step(2);
  EXPECT_EQ(d.Reconnects, 0);  // 5000 ms is not late yet
  h->Clock.AdvanceMs(100);
  h->Step();  // marked late
  h->Step();  // reconnected: the line closed and opened again
  EXPECT_EQ(d.Reconnects, 1);
  EXPECT_EQ(lines.Opened.size(), opened + 1);
  serial::FakeSerialPort* line = lines.Line(4);
  ASSERT_NE(line, nullptr);
  h->Step();
  EXPECT_EQ(Take(line), Str("c09"));
  EXPECT_TRUE(h->Status.empty());
}

TEST(HTronic, Hb628SendsItsWatchdogAndAWriteErrorReconnects) {
  FakeSerialLines lines;
  auto dev = std::make_unique<THTronic_HB628>();
  dev->SelectCom(5);
  dev->Watchdog = true;
  DriverHarness h(std::move(dev));
  h.In[0] = 5;
  h.Start();
  serial::FakeSerialPort* line = lines.Line(5);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(Take(line), Str("c101"));
  h.Step();  // the output write waits for the watchdog's acknowledgement
  EXPECT_TRUE(Take(line).empty());
  line->Feed(Bytes(6, 0));
  h.Step();  // the acknowledgement, then a measurement: the write waits for its answer
  EXPECT_EQ(Take(line), Str("c09"));
  line->Feed(Bytes(17, 0));
  h.Step(2);
  EXPECT_EQ(Take(line), (Bytes{0x63, 0x31, 0x39, 0x01, 0xFE}));
  // The record keeps the watchdog after the COM number.
  TMemoryStream s;
  {
    TWriter w(s);
    h.Device().writeToStream(s, w);
  }
  s.Seek(0);
  THTronic_HB628 back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_TRUE(back.Watchdog);
  EXPECT_EQ(back.ComNumber, 5);
}

TEST(Dlp, Ior4SendsEachRelayOnceOnChange) {
  FakeSerialLines lines;
  auto h = SerialHarness<TDLP_IOR4>(6);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(6);
  ASSERT_NE(line, nullptr);
  h->Step(4);
  EXPECT_TRUE(Take(line).empty());
  h->In[2] = 5;
  h->Step(8);
  EXPECT_EQ(Take(line), Str("3"));
  h->In[2] = 0;
  h->Step(4);
  EXPECT_EQ(Take(line), Str("E"));
}

TEST(Dlp, Io8ReadsEachModeAndTakesEveryAnswerAsItComes) {
  FakeSerialLines lines;
  auto dev = std::make_unique<TDLP_IO8>();
  dev->SelectCom(7);
  auto& pins = dev->Ports[0]->Pins;
  pins[1]->Options[0] = TDlpChannel::Digital;
  pins[2]->Options = {TDlpChannel::Temperature, 2, 0};  // DS18B20, degC
  pins[3]->Options = {TDlpChannel::Temperature, 0, 1};  // DS1820, degF
  pins[4]->Settings[0] = 1;                             // disabled
  pins[5]->Options[0] = TDlpChannel::Digital;
  pins[5]->IsOutput = 1;
  dev->RebuildPinList();
  DriverHarness h(std::move(dev));
  auto& d = h.DeviceAs<TDLP_IO8>();
  ASSERT_EQ(d.OutputCount, 1);
  h.Start();
  serial::FakeSerialPort* line = lines.Line(7);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 115200);
  EXPECT_EQ(Take(line), Str("\\"));
  auto exchange = [&](const char* command, Bytes answer) {
    h.Step();
    EXPECT_EQ(Take(line), Str(command));
    line->Feed(answer);
    h.Step();
  };
  // Device inputs: channels 1, 2, 3, 4, 5, 7, 8 (channel 6 is an output).
  exchange("Z", {0x02, 0x00});
  EXPECT_NEAR((double)d.GetInputValue(0), 512 * 5.0 / 1023, 1e-12);
  exchange("S", {0x02});  // any byte other than 0 reads high
  EXPECT_EQ(d.GetInputValue(1), 5);
  exchange("-", {0x32, 0x00});
  EXPECT_EQ(d.GetInputValue(2), 3.125L);
  exchange("=", {0x32, 0x00});
  EXPECT_EQ(d.GetInputValue(3), 77.0L);
  h.Step();  // channel 5 disabled: 0, nothing sent
  EXPECT_TRUE(Take(line).empty());
  EXPECT_EQ(d.GetInputValue(4), 0);
  h.Step();  // channel 6 output, low as remembered: nothing
  EXPECT_TRUE(Take(line).empty());
  exchange("M", {0x7F, 0xFF});  // beyond ten bits: converted all the same
  EXPECT_NEAR((double)d.GetInputValue(5), 32767 * 5.0 / 1023, 1e-9);
  exchange(",", {0x03, 0xFF});
  EXPECT_EQ(d.GetInputValue(6), 5.0L);
  // Next pass: surplus bytes go with the answer.
  exchange("Z", {0x00, 0x10, 0x55});
  EXPECT_NEAR((double)d.GetInputValue(0), 16 * 5.0 / 1023, 1e-12);
  exchange("S", {0x00});
  EXPECT_EQ(d.GetInputValue(1), 0);
}

TEST(Dlp, Io8DecodesTemperaturesAndSwitchesOutputsOnChange) {
  TPin p;
  p.Options = {TDlpChannel::Temperature, 0, 0};
  Extended v = 0;
  const uint8_t minus50[2] = {0xCE, 0xFF}, plus50[2] = {0x32, 0x00};
  ASSERT_TRUE(TDLP_IO8Port::Decode(p, minus50, 2, v));
  EXPECT_EQ(v, -25.0L);
  ASSERT_TRUE(TDLP_IO8Port::Decode(p, plus50, 2, v));
  EXPECT_EQ(v, 25.0L);
  p.Options[2] = 2;
  ASSERT_TRUE(TDLP_IO8Port::Decode(p, plus50, 2, v));
  EXPECT_EQ(v, 298.15L);
  const uint8_t hot[2] = {0x00, 0x7F};  // 32512 / 2: beyond what the sensor measures, yet a reading
  ASSERT_TRUE(TDLP_IO8Port::Decode(p, hot, 2, v));
  EXPECT_EQ(v, 16256 + 273.15L);
  EXPECT_FALSE(TDLP_IO8Port::Decode(p, hot, 1, v));

  FakeSerialLines lines;
  auto dev = std::make_unique<TDLP_IO8>();
  dev->SelectCom(8);
  for (auto& pin : dev->Ports[0]->Pins) pin->Settings[0] = 1;
  TPin& six = *dev->Ports[0]->Pins[5];
  six.Settings[0] = 0;
  six.Options[0] = TDlpChannel::Digital;
  six.IsOutput = 1;
  dev->RebuildPinList();
  DriverHarness h(std::move(dev));
  h.Start();
  serial::FakeSerialPort* line = lines.Line(8);
  Take(line);
  h.In[0] = 5;
  h.Step(8);
  EXPECT_EQ(Take(line), Str("6"));
  h.Step(8);
  EXPECT_TRUE(Take(line).empty());
  h.In[0] = 0;
  h.Step(8);
  EXPECT_EQ(Take(line), Str("Y"));
}

TEST(Brixel, RelayBytesAndATenMillisecondWaitEveryStep) {
  FakeSerialLines lines;
  auto h = SerialHarness<TBrixelRelais>(9);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(9);
  ASSERT_NE(line, nullptr);
  auto t0 = h->Clock.Elapsed();
  h->Step(8);
  EXPECT_TRUE(Take(line).empty());
  EXPECT_GE(h->Clock.Elapsed() - t0, std::chrono::milliseconds(80));
  h->In[2] = 5;
  h->Step(8);
  EXPECT_EQ(Take(line), (Bytes{0x83}));
  h->In[2] = 0;
  h->Step(8);
  EXPECT_EQ(Take(line), (Bytes{0x03}));
  EXPECT_EQ(h->Device().HelpContext, 37000);
}

TEST(Brixel, FrequencyCounterRequestAnswerAndRounding) {
  EXPECT_EQ(BrixelDigits(5000, 127), 3);
  EXPECT_EQ(BrixelDigits(5000, 100), 7);
  EXPECT_EQ(BrixelDigits(5000, 0), 0);
  EXPECT_EQ(BrixelDigits(-1, 0), 7);
  EXPECT_EQ(BrixelDigits(100, 255), 3);
  EXPECT_EQ(BrixelDigits(2e6L, 255), 7);

  FakeSerialLines lines;
  auto h = SerialHarness<TBrixelFreq>(10);
  auto& d = h->DeviceAs<TBrixelFreq>();
  // Block inputs: GT, DO1..5, the nine PWM registers.
  ASSERT_EQ(d.OutputCount, 15);
  h->In[0] = 3;    // gate code
  h->In[1] = 5;    // DO1 -> 0x08
  h->In[5] = 5;    // DO5 -> 0x80
  h->In[6] = 300;  // OCR0A clamped to 255
  h->In[7] = 17.4L;
  h->Start();
  serial::FakeSerialPort* line = lines.Line(10);
  ASSERT_NE(line, nullptr);
  h->Step();
  EXPECT_EQ(Take(line), (Bytes{0x8B, 255, 17, 0, 0, 0, 0, 0, 0, 0}));
  Bytes a(37, 0);
  // h = 127, N = 6350 -> 5000 Hz with 3 digits; ADC1 0x03FF; DI bytes 1, 0, 1, 1.
  a[10] = 6350 & 0xFF;
  a[11] = 6350 >> 8;
  a[14] = 1;
  a[16] = 1;
  a[17] = 127;
  a[18] = 0x03;
  a[19] = 0xFF;
  a[34] = 1;
  line->Feed(Bytes(a.begin(), a.begin() + 36));
  h->Clock.AdvanceMs(20);
  h->Step();  // 36 bytes: not yet
  EXPECT_EQ(d.GetInputValue(0), 0);
  line->Feed({0});
  h->Step();  // within 15 ms of the last poll
  EXPECT_EQ(d.GetInputValue(0), 0);
  h->Clock.AdvanceMs(20);
  h->Step();
  // Device inputs: Z, ADC1..8, DI1..4.
  EXPECT_EQ(d.GetInputValue(0), 5000);
  EXPECT_NEAR((double)d.GetInputValue(1), 1.1, 1e-12);
  EXPECT_EQ(d.GetInputValue(9), 1);  // raw byte, not a logic level
  EXPECT_EQ(d.GetInputValue(10), 0);
  EXPECT_EQ(d.GetInputValue(12), 1);
  h->Step();
  EXPECT_EQ(Take(line).size(), 10u);  // the next request
  // The period path: h = 255, N = 100 over 2.55 s rounds to 39; t2 - t1 = 184320 ticks.
  Bytes b(37, 0);
  b[10] = 100;
  b[17] = 255;
  b[5] = 184320 & 0xFF;
  b[6] = (184320 >> 8) & 0xFF;
  b[7] = 184320 >> 16;
  // The skip counter from the first answer (127 / 2 = 63) leaves Z alone meanwhile.
  for (int i = 0; i < 63; ++i) d.TakeAnswer(b.data());
  EXPECT_EQ(d.GetInputValue(0), 5000);
  d.TakeAnswer(b.data());
  EXPECT_EQ(d.GetInputValue(0), 100);
}

TEST(SiosCompuLab, SiosSendsOutputsWhileIdleAndTakesAnswersInTurn) {
  FakeSerialLines lines;
  auto h = SerialHarness<TSios>(11);
  auto& d = h->DeviceAs<TSios>();
  // Block inputs: DO0..7, AOA, AOB.
  ASSERT_EQ(d.OutputCount, 10);
  h->In[0] = h->In[2] = 5;
  h->In[8] = 2.5L;  // AOA: 127.5 rounds to 128
  h->Start();
  serial::FakeSerialPort* line = lines.Line(11);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 19200);
  EXPECT_EQ(line->Settings.StopBits, 2);
  h->Step();
  EXPECT_EQ(Take(line), (Bytes{0x10, 0x05, 0x20}));
  h->Step();  // a request is outstanding: nothing
  EXPECT_TRUE(Take(line).empty());
  line->Feed({0x81});
  h->Step();
  EXPECT_EQ(d.GetInputValue(0), 5);
  EXPECT_EQ(d.GetInputValue(7), 5);
  h->Step();  // the analog output port's turn (B first), then analog input A
  EXPECT_EQ(Take(line), (Bytes{0x41, 0x00, '0'}));
  line->Feed({255});
  h->Step();
  EXPECT_EQ(d.GetInputValue(8), 5.0L);
  h->Step();  // the analog output port again (one per step): A now, with the digital request
  EXPECT_EQ(Take(line), (Bytes{0x40, 128, 0x20}));
  line->Feed({0});
  h->Step(2);
  EXPECT_EQ(Take(line), (Bytes{0x41, 0x00, '1'}));
  line->Feed({255});
  h->Step(2);
  line->Feed({0});
  h->Step(2);
  EXPECT_EQ(Take(line).back(), '2');
  line->Feed({255});
  h->Step();
  EXPECT_EQ(d.GetInputValue(10), 2.5L);  // input C spans 0..2.5
}

TEST(SiosCompuLab, ResetSendsEverythingOffAndCompuLabAsksBFirst) {
  FakeSerialLines lines;
  auto h = SerialHarness<TSios>(12);
  h->Start();
  h->Step();
  h->Device().ResetPins();
  EXPECT_EQ(lines.Log["fake12"].size() >= 6, true);
  Bytes tail(lines.Log["fake12"].end() - 6, lines.Log["fake12"].end());
  EXPECT_EQ(tail, (Bytes{0x10, 0x00, 0x40, 0x00, 0x41, 0x00}));
  h->Stop();

  auto c = SerialHarness<TCompuLab>(13);
  auto& d = c->DeviceAs<TCompuLab>();
  c->Start();
  serial::FakeSerialPort* line = lines.Line(13);
  c->Step();
  EXPECT_EQ(Take(line), (Bytes{0x48, 0x00, 0x40}));
  line->Feed({0x01});
  c->Step(2);
  EXPECT_EQ(Take(line), (Bytes{0x48, 0x00, ':'}));
  line->Feed({255});
  c->Step();
  EXPECT_EQ(d.GetInputValue(9), 5.0L);  // the answer to ":" is B
  EXPECT_EQ(d.GetInputValue(8), 0);
}
