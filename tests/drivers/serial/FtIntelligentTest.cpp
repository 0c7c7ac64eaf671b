// The fischertechnik interface polled on the scripted responder: the command pair taking turns,
// the inputs and the analog reading of the answer, the 21 ms rhythm.
#include "drivers/serial/IO_FT_Intelligent.h"

#include <gtest/gtest.h>

#include <thread>

#include "drivers/serial/SerialDeviceFixture.h"
#include "hardware/BT_Hardware.h"
#include "services/RecordFields.h"

using namespace responder;

namespace {
constexpr int kCom = 24;

template <class T>
struct FtRun {
  SerialResponder peer{kCom};
  std::unique_ptr<DriverHarness> h = SerialHarness<T>(kCom);
  std::unique_ptr<PtyRun> run;
  T& Device() { return h->DeviceAs<T>(); }
  void Start() {
    ASSERT_TRUE(peer.Ok());
    run = std::make_unique<PtyRun>(peer, *h);
    h->Start();
    ASSERT_TRUE(Device().CommOf().IsOpen()) << Device().CommOf().OpenProblem();
    run->Settle();
  }
  // A poll: 21 ms later, a step, and the answer let in.
  void Poll() {
    h->Clock.AdvanceMs(21);
    run->Step();
  }
};
}  // namespace

TEST(FtIntelligent, PollsTakeTurnsAndAnswersSetInputsAndAnalogs) {
  FtRun<TFT_Intelligent> t;
  t.peer.On(Hex("C9 81"), Answer().Send({0x05, 0x01, 0x00}));
  t.peer.On(Hex("C5 81"), Answer().Send({0x80, 0x02, 0x00}));
  t.Start();
  t.h->In = {5, 0, 0, 0, 0, 0, 0, 5};  // motor 1 left, motor 4 right
  t.Poll();                            // first poll: C9, no answer yet
  EXPECT_EQ(t.h->DeviceInput(0), 0.0L);
  t.Poll();  // C5 out, the answer to C9 in: E1, E3 and 256 counts to EY
  EXPECT_EQ(t.h->DeviceInput(0), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(1), 0.0L);
  EXPECT_EQ(t.h->DeviceInput(2), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(9), 25.0L);
  EXPECT_EQ(t.h->DeviceInput(8), 0.0L);
  t.run->Step(3);  // within 20 ms: no poll
  t.Poll();        // C9 out, the answer to C5 in: E8 and 512 counts to EX
  EXPECT_EQ(t.h->DeviceInput(0), 0.0L);
  EXPECT_EQ(t.h->DeviceInput(7), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(8), 50.0L);
  EXPECT_EQ(t.h->DeviceInput(9), 25.0L);
  t.h->Stop();
  EXPECT_EQ(t.peer.RequestLog(), (std::vector<std::string>{"C9 81", "C5 81", "C9 81"}));
  EXPECT_EQ(t.peer.Unmatched(), 0u);
}

TEST(FtIntelligent, ExtensionSendsBothMotorBytesAndReadsFourBytes) {
  FtRun<TFT_IntelligentExtension> t;
  t.peer.On(Hex("CA 01 80"), Answer().Send({0x01, 0x80, 0x03, 0xFF}));
  t.peer.On(Hex("C6 01 80"), Answer().Send({0x00, 0x00, 0x00, 0x00}));
  t.Start();
  auto& d = t.Device();
  EXPECT_EQ(d.Ports[2]->Pins[0]->ShortName, "E9");
  EXPECT_EQ(d.Ports[3]->Pins[0]->ShortName, "M5L");
  EXPECT_EQ(d.Ports[4]->Pins[1]->ShortName, "EY");
  t.h->In.assign(16, 0);
  t.h->In[0] = 5;   // M1L
  t.h->In[15] = 5;  // M8R
  t.Poll();
  t.Poll();  // the answer to CA: E1, E16, 1023 counts to EY (the extension's command is C6 now)
  EXPECT_EQ(t.h->DeviceInput(0), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(15), 5.0L);
  EXPECT_NEAR((double)t.h->DeviceInput(16), 1023 * 100.0 / 1024, 1e-9);  // EX
  t.h->Stop();
  EXPECT_EQ(t.peer.RequestLog(), (std::vector<std::string>{"CA 01 80", "C6 01 80"}));
}

// Two answers waiting: one poll takes the older; silence keeps every input.
TEST(FtIntelligent, OnePollReadsOneAnswerAndSilenceKeepsTheInputs) {
  FakeSerialLines lines;
  auto h = SerialHarness<TFT_Intelligent>(3);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(3);
  ASSERT_NE(line, nullptr);
  line->Feed({0x01, 0x00, 0x10, 0x02, 0x00, 0x20});
  auto& d = h->DeviceAs<TFT_Intelligent>();
  for (int i = 0; i < 200 && d.CommOf().PendingInput() < 6; ++i) std::this_thread::yield();
  h->Clock.AdvanceMs(21);
  h->Step();
  EXPECT_EQ(h->DeviceInput(0), 5.0L);
  EXPECT_EQ(d.CommOf().PendingInput(), 3);
  h->Clock.AdvanceMs(21);
  h->Step();
  EXPECT_EQ(h->DeviceInput(1), 5.0L);
  long double ex = h->DeviceInput(8), ey = h->DeviceInput(9);
  for (int i = 0; i < 3; ++i) {
    h->Clock.AdvanceMs(21);
    h->Step();
  }
  EXPECT_EQ(h->DeviceInput(1), 5.0L);
  EXPECT_EQ(h->DeviceInput(8), ex);
  EXPECT_EQ(h->DeviceInput(9), ey);
  EXPECT_EQ(line->Written.size(), 2u * 5u);  // a command in every poll
}

TEST(FtIntelligent, RecordAndOldBlockNames) {
  TFT_IntelligentExtension dev;
  dev.SelectCom(5);
  TMemoryStream s;
  {
    TWriter w(s);
    dev.writeToStream(s, w);
  }
  s.Seek(0);
  TFT_IntelligentExtension back;
  TReader r(s);
  back.readFromStream(s, r);
  EXPECT_EQ(back.ComNumber, 5);
  EXPECT_EQ(back.OutputCount, 16);
  EXPECT_EQ(back.InputPinCount(), 18);
  EXPECT_EQ(LegacyHardwareClass("TBTIntelligent"), "TFT_Intelligent");
  EXPECT_EQ(LegacyHardwareClass("TBTIntelligentExtension"), "TFT_IntelligentExtension");
}
