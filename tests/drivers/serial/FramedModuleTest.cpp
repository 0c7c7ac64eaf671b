// The framings as descriptions, and the modules on them (ELV M232, IO88, CSI 7002, PC-IO 16,
// Elexol USB I/O 24) on fake lines: exact frames, answers onto pins, garbage kept out.
#include <gtest/gtest.h>

#include "drivers/serial/Framing.h"
#include "drivers/serial/IO_ELV_Framed.h"
#include "drivers/serial/IO_IO88.h"
#include "drivers/serial/IO_M232.h"
#include "drivers/serial/IO_Ravar_USB_IO24.h"
#include "drivers/serial/Io_K8056.h"
#include "drivers/serial/SerialDeviceFixture.h"

namespace {
Bytes Take(serial::FakeSerialPort* line) {
  Bytes b = line->Written;
  line->Written.clear();
  return b;
}
}  // namespace

TEST(Framing, DescriptionsBuildTheModulesFrames) {
  struct {
    const TFraming* framing;
    std::vector<uint8_t> command, data, frame;
  } rows[] = {
      {&kSohCrFraming, {'W', 'F', '5'}, {}, {0x01, 0x57, 0x46, 0x35, 0x0D}},
      {&kStxEtxFraming, {'o'}, {0x03}, {0x02, 0x6F, 0x05, 0x13, 0x03}},
      {&kStxEtxFraming, {'o'}, {0x81}, {0x02, 0x6F, 0x81, 0x03}},
      {&kElvCsiFraming, {'A'}, {0x04}, {0x01, 0x41, 0x10, 0x14, 0x44, 0x04}},
      {&kElvCsiFraming, {'A'}, {0x41}, {0x01, 0x41, 0x41, 0x10, 0x11, 0x04}},
      {&kElvCsiFraming, {'D'}, {}, {0x01, 0x44, 0x45, 0x04}},
      {&kElvPcIoFraming, {'C'}, {0x01, 0x00}, {0x01, 0x43, 0x10, 0x81, 0x00, 0x43, 0x04}},
      {&kElvPcIoFraming, {'S'}, {}, {0x01, 0x53, 0x52, 0x04}},
  };
  for (const auto& r : rows) {
    std::vector<uint8_t> f;
    if (r.command.size() == 3)
      f = BuildFrame(*r.framing, {r.command[0], r.command[1], r.command[2]}, r.data);
    else f = BuildFrame(*r.framing, {r.command[0]}, r.data);
    EXPECT_EQ(f, r.frame);
    // Taken apart again: the command and data come back and the check holds.
    auto parsed = ParseFrame(*r.framing, f, r.command.size());
    ASSERT_TRUE(parsed);
    std::vector<uint8_t> body = r.command;
    body.insert(body.end(), r.data.begin(), r.data.end());
    EXPECT_EQ(parsed->Body, body);
    EXPECT_TRUE(parsed->CheckOk);
  }
  // The relay card's frame is the CR framing with the sum check.
  auto k = K8056Frame(7, 0x81);
  EXPECT_EQ(BuildFrame(kCrSumFraming, {7, 'B'}, {0x81}), std::vector<uint8_t>(k.begin(), k.end()));
  // A wrong check is seen; an escape without its code is no frame.
  auto bad = ParseFrame(kElvCsiFraming, Bytes{0x01, 0x41, 0x05, 0x44, 0x04}, 1);
  ASSERT_TRUE(bad);
  EXPECT_FALSE(bad->CheckOk);
  EXPECT_FALSE(ParseFrame(kStxEtxFraming, Bytes{0x02, 0x49, 0x05, 0x03}, 1));
  EXPECT_FALSE(ParseFrame(kStxEtxFraming, Bytes{0x49, 0x01, 0x03}, 1));
}

TEST(M232, CycleOfThreeExchangesWithAnswersByteByByte) {
  FakeSerialLines lines;
  auto d = std::make_unique<TM232>();
  d->SelectCom(2);
  for (size_t n = 0; n < 4; ++n) d->KonfigLineDirection[n] = 1;  // lines 0..3 outputs
  d->ApplyLineDirections();
  DriverHarness h(std::move(d));
  auto& m = h.DeviceAs<TM232>();
  ASSERT_EQ(m.OutputCount, 4);
  EXPECT_EQ(m.GetPinShortName(0), "I00");
  EXPECT_EQ(m.GetInputShortName(0), "I04");
  h.In = {5, 0, 5, 0};
  h.Start();
  serial::FakeSerialPort* line = lines.Line(2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 2400);
  EXPECT_EQ(Take(line), (Bytes{0x01, 'M', '0', 0x0D}));
  h.Step();  // the output exchange takes the start command's ACK first
  EXPECT_TRUE(Take(line).empty());
  line->Feed({0x06});
  h.Step();  // taken: on to the inputs
  h.Step();
  EXPECT_EQ(Take(line), (Bytes{0x01, 'w', 0x0D}));
  line->Feed({'A', '5', 0x06});
  h.Step(3);
  // 0xA5 = lines 0, 2, 5, 7 set: of the inputs 4..7 lines 5 and 7.
  EXPECT_EQ(m.GetInputValue(0), 0);
  EXPECT_EQ(m.GetInputValue(1), 5);
  EXPECT_EQ(m.GetInputValue(2), 0);
  EXPECT_EQ(m.GetInputValue(3), 5);
  h.Step();
  EXPECT_EQ(Take(line), (Bytes{0x01, 'a', '0', 0x0D}));
  line->Feed({'3', 'F', 'F', 0x06});
  h.Step(4);
  EXPECT_NEAR((double)m.GetInputValue(4), 1023 * 5.0 / 1024, 1e-12);
  h.Step();
  EXPECT_EQ(Take(line), (Bytes{0x01, 0x57, 0x46, 0x35, 0x0D}));  // 0xF5, written in every cycle
  line->Feed({0x06});
  h.Step(2);
  EXPECT_EQ(Take(line), (Bytes{0x01, 'w', 0x0D}));
  // Garbage before the ACK reads as nothing: the pins keep their values, the cycle goes on.
  line->Feed({'Z', '?', 0x06});
  h.Step(3);
  EXPECT_EQ(m.GetInputValue(1), 5);
  // Six analog exchanges bring the channel back to 0.
  for (int c = 1; c <= 6; ++c) {
    h.Step();
    EXPECT_EQ(Take(line), (Bytes{0x01, 'a', uint8_t('0' + (c % 6)), 0x0D})) << c;
    line->Feed({'0', '0', '0', 0x06});
    h.Step(4);
    line->Feed({0x06});  // outputs
    h.Step(2);
    line->Feed({'0', '0', 0x06});  // inputs
    h.Step(4);
    Take(line);
  }
}

TEST(M232, DirectionsMoveThePinsAndTheRecordKeepsThem) {
  TM232 m;
  m.KonfigLineDirection = {1, 0, 1, 0, 0, 0, 0, 1};
  m.ApplyLineDirections();
  EXPECT_EQ(m.OutputCount, 3);
  EXPECT_EQ(m.InputPinCount(), 5 + 6);
  m.SelectCom(9);
  TMemoryStream s;
  {
    TWriter w(s);
    m.writeToStream(s, w);
  }
  s.Seek(0);
  TM232 back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.ComNumber, 9);
  EXPECT_EQ(back.OutputCount, 3);
  EXPECT_FALSE(back.LineIsInput[0]);
  EXPECT_TRUE(back.LineIsInput[1]);
  EXPECT_FALSE(back.LineIsInput[7]);
  EXPECT_EQ(back.GetPinShortName(2), "I07");
}

TEST(IO88, AlternatesInputsAndOutputsWithEscapesAndWaits) {
  FakeSerialLines lines;
  auto h = SerialHarness<TIO88>(3);
  h->In[0] = h->In[1] = 5;  // pattern 0x03
  h->Start();
  serial::FakeSerialPort* line = lines.Line(3);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 9600);
  EXPECT_EQ(line->Settings.ParityMode, serial::Parity::Even);
  auto& d = h->DeviceAs<TIO88>();
  line->Peer = [](const Bytes& w) {
    return w == Bytes{0x02, 'I', 0x03} ? Bytes{0x02, 0x49, 0x05, 0x15, 0x03} : Bytes{};
  };
  auto t0 = h->Clock.Elapsed();
  h->Step();  // inputs first
  EXPECT_EQ(Take(line), (Bytes{0x02, 0x49, 0x03}));
  EXPECT_GE(h->Clock.Elapsed() - t0, std::chrono::milliseconds(10));
  EXPECT_EQ(d.GetInputValue(0), 5);  // 5 = inputs 0 and 2
  EXPECT_EQ(d.GetInputValue(1), 0);
  EXPECT_EQ(d.GetInputValue(2), 5);
  h->Step();
  EXPECT_EQ(Take(line), (Bytes{0x02, 0x6F, 0x05, 0x13, 0x03}));
  h->Step(2);
  EXPECT_EQ(Take(line), (Bytes{0x02, 0x49, 0x03}));  // unchanged outputs: nothing, still a wait
  h->In = {5, 0, 0, 0, 0, 0, 0, 5};
  h->Step(2);
  EXPECT_EQ(Take(line), (Bytes{0x02, 0x49, 0x03, 0x02, 0x6F, 0x81, 0x03}));
  // Frames without STX or "I" are dropped at their ETX.
  line->Peer = {};
  line->Feed({0x49, 0xFF, 0x03, 0x02, 0x4A, 0xFF, 0x03});
  h->Step(2);
  EXPECT_EQ(d.GetInputValue(0), 5);
  EXPECT_EQ(d.GetInputValue(1), 0);
}

TEST(ElvFramed, Csi7002AlternatesAndDecodesStuffedAnswers) {
  FakeSerialLines lines;
  auto h = SerialHarness<TCSI7002>(4);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(4);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 38400);
  EXPECT_EQ(line->Settings.ParityMode, serial::Parity::Odd);
  EXPECT_EQ(line->Settings.StopBits, 2);
  auto& d = h->DeviceAs<TCSI7002>();
  h->Step();  // all off, but the first exchange always sends
  EXPECT_EQ(Take(line), (Bytes{0x01, 0x41, 0x00, 0x40, 0x04}));
  line->Feed({0x33, 0x04});  // anything before EOT is dropped
  h->Step(2);
  h->Step();
  EXPECT_EQ(Take(line), (Bytes{0x01, 0x44, 0x45, 0x04}));
  line->Feed({0x01, 0x10, 0x20, 0x31, 0x04});
  h->Step(5);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(d.GetInputValue(k), k == 4 ? 5 : 0) << k;
  h->In[2] = 5;  // relay byte 0x04
  h->Step(2);
  EXPECT_EQ(Take(line), (Bytes{0x01, 0x41, 0x10, 0x14, 0x44, 0x04}));
}

TEST(ElvFramed, PcIo16SendsSAtStartAndSixteenBits) {
  FakeSerialLines lines;
  auto h = SerialHarness<TELVInterface>(5);
  h->In[0] = 5;  // A0
  h->Start();
  serial::FakeSerialPort* line = lines.Line(5);
  ASSERT_NE(line, nullptr);
  auto& d = h->DeviceAs<TELVInterface>();
  EXPECT_EQ(d.OutputCount, 16);
  EXPECT_EQ(d.GetPinShortName(8), "OB0");
  EXPECT_EQ(Take(line), (Bytes{0x01, 0x53, 0x52, 0x04}));
  h->Step();
  EXPECT_TRUE(Take(line).empty());  // the answer to "S" first
  line->Feed({0x04});
  h->Step();  // the acknowledgement ends the output exchange
  h->Step();
  EXPECT_EQ(Take(line), (Bytes{0x01, 0x46, 0x47, 0x04}));
  line->Feed({0x01, 0x10, 0x90, 0x80, 0xAA, 0x04});  // first byte 0x10, second 0x80
  h->Step(6);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(d.GetInputValue(i), i == 4 || i == 15 ? 5 : 0) << i;
  h->Step();  // the outputs: the remembered word is -1 after start
  EXPECT_EQ(Take(line), (Bytes{0x01, 0x43, 0x10, 0x81, 0x00, 0x43, 0x04}));
}

TEST(Elexol, DirectionsAtStartWritesOnChangeAndPollsInputs) {
  FakeSerialLines lines;
  auto dev = std::make_unique<TRavar_USB_IO24>();
  dev->SelectCom(6);
  dev->Port(1).SetIsInput(false);
  dev->Port(2).SetIsInput(false);
  dev->RebuildPinList();
  DriverHarness h(std::move(dev));
  auto& d = h.DeviceAs<TRavar_USB_IO24>();
  ASSERT_EQ(d.OutputCount, 16);
  h.In.assign(16, 5.0L);  // B all on: 0xFF, the value after reset: not sent
  h.In[8] = 5;
  for (int i = 8; i < 16; ++i) h.In[(size_t)i] = (i == 8 || i == 15) ? 5 : 0;  // C = 0x81
  h.Start();
  serial::FakeSerialPort* line = lines.Line(6);
  ASSERT_NE(line, nullptr);
  // The directions went out before the start's reset reopened the line.
  EXPECT_EQ(lines.Log["fake6"], (Bytes{0x21, 0x41, 0xFF, 0x21, 0x42, 0x00, 0x21, 0x43, 0x00}));
  h.Step();
  EXPECT_EQ(Take(line), (Bytes{0x43, 0x81, 0x61}));
  line->Feed({0x12, 0x34});  // only the last byte counts
  h.Step();
  EXPECT_EQ(d.GetInputValue(2), 5);  // 0x34: bits 2, 4, 5
  EXPECT_EQ(d.GetInputValue(4), 5);
  EXPECT_EQ(d.GetInputValue(1), 0);
  h.Step(3);  // B and C are outputs: the cycle comes back to A
  EXPECT_EQ(Take(line), (Bytes{0x61}));
  // Silence: the cycle waits on A, outputs still go out.
  h.In[8] = 0;
  h.Step(3);
  EXPECT_EQ(Take(line), (Bytes{0x43, 0x80}));
}
