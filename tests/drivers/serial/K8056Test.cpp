/*
 * Checks the relay card driver from the bare frame up to the stored record. Plain tests call the
 * frame builder and a card object directly; the fixture tests put the card in a harness, set input
 * voltages, step it and compare the bytes that arrive at a fake serial line. The COM number has to
 * be chosen before the start, since the line is opened there. The mask sent last is card state
 * that lasts across steps and across a stop.
 */
#include "drivers/serial/Io_K8056.h"

#include <gtest/gtest.h>

#include "drivers/DriverHarness.h"
#include "drivers/serial/SerialLine.h"
#include "services/RecordFields.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The 400 ms pause after a frame runs on the manual clock: every pending-message call moves it.
struct K8056Fixture : ::testing::Test {
  FakeSerialLines lines;
  std::unique_ptr<DriverHarness> h;
  void SetUp() override {
    h = std::make_unique<DriverHarness>(std::make_unique<TK8056>());
    // A pause of 400 ms thus ends after eight calls; with a clock that stood still the wait after
    // a frame could not finish.
    h->Desk.OnProcessMessages = [this] { h->Clock.AdvanceMs(50); };
  }
  void TearDown() override { h.reset(); }
  TK8056& Card() { return h->DeviceAs<TK8056>(); }
  void Relays(std::initializer_list<int> on) {
    for (auto& v : h->In) v = 0;
    for (int r : on) h->In[(size_t)r - 1] = 5.0L;
  }
};

}  // namespace

TEST(K8056, FramesAddUpToZero) {
  // The last byte brings the sum to a multiple of 256: 0D + 01 + 42 + 81 is D1 hex, and D1 + 2F is
  // 100 hex.
  EXPECT_EQ(K8056Frame(1, 0x81), (std::array<uint8_t, 5>{0x0D, 0x01, 0x42, 0x81, 0x2F}));
  EXPECT_EQ(K8056Frame(1, 0x00), (std::array<uint8_t, 5>{0x0D, 0x01, 0x42, 0x00, 0xB0}));
  for (int a : {1, 17, 255})
    for (int m : {0, 0x55, 0xFF}) {
      auto f = K8056Frame(uint8_t(a), uint8_t(m));
      EXPECT_EQ((f[0] + f[1] + f[2] + f[3] + f[4]) % 256, 0);
    }
}

TEST(K8056, AddressIsClampedAndDescriptionMatches) {
  TK8056 card;
  struct {
    int in, out;
  } cases[] = {{0, 1}, {-5, 1}, {256, 255}, {1000, 255}, {42, 42}};
  for (auto c : cases) {
    card.SetKartenAdresse(c.in);
    EXPECT_EQ(card.KartenAdresse(), c.out) << c.in;
    EXPECT_EQ(card.OutPort().CardAddress, c.out);
  }
  EXPECT_EQ(card.OutputCount, 8);
  EXPECT_EQ(card.HelpContext, 37000);
  EXPECT_EQ(card.Name, "Velleman K8056");
  EXPECT_EQ(card.GetPinShortName(0), "R1");
  EXPECT_EQ(card.GetPinShortName(7), "R8");
  card.UpdateInfo();
  EXPECT_EQ(card.Info.at(0), "Velleman K8056: keine");
}

TEST_F(K8056Fixture, SendsOnlyOnChangeWithTheRightFrameAndLineSettings) {
  Card().SelectCom(2);
  h->Start();
  serial::FakeSerialPort* line = lines.Line(2);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Settings.Baud, 2400);
  EXPECT_FALSE(line->Dtr);  // neither line-control mode
  h->Step();                // all off: the mask equals the one sent before (none): nothing
  EXPECT_TRUE(line->Written.empty());

  Relays({1, 8});
  h->Step();
  EXPECT_EQ(line->Written, (Bytes{0x0D, 0x01, 0x42, 0x81, 0x2F}));
  EXPECT_GE(h->Clock.Elapsed(), std::chrono::milliseconds(400));  // the pause after the frame
  h->Step(3);
  EXPECT_EQ(line->Written.size(), 5u);  // unchanged: no more bytes

  // 2.5 is off, 2.51 on.
  Relays({});
  h->In[1] = 2.5L;
  // Index 2 is relay 3. Relay 1 sits in the top bit and relay 8 in the lowest, so relay 3 alone
  // gives the mask 20 hex.
  h->In[2] = 2.51L;
  line->Written.clear();
  h->Step();
  EXPECT_EQ(line->Written, (Bytes{0x0D, 0x01, 0x42, 0x20, 0x90}));

  // After stop and start with the same inputs nothing is sent.
  h->Stop();
  h->Start();
  line = lines.Line(2);
  ASSERT_NE(line, nullptr);
  h->Step(2);
  EXPECT_TRUE(line->Written.empty());
}

TEST_F(K8056Fixture, NoComChosenSendsNothingAndSaysNothing) {
  h->Start();
  Relays({3});
  h->Step(2);
  EXPECT_TRUE(lines.Opened.empty() || lines.Opened.back()->Written.empty());
  EXPECT_TRUE(h->Status.empty());
}

TEST_F(K8056Fixture, PortThatCannotOpenIsReportedOnceNamingComAndPath) {
  auto fakes = serial::SetSerialPortFactory({});  // the real back end: the path does not exist
  serial::SetComPathOverride(9, "/nonexistent/ttyUSB7");
  Card().SelectCom(9);
  h->Start();
  Relays({1});
  h->Step(3);
  // The fakes go back before the first ASSERT, which leaves the function on failure and would
  // otherwise let later tests run on real ports.
  serial::SetSerialPortFactory(std::move(fakes));
  ASSERT_EQ(h->Status.size(), 1u);
  EXPECT_NE(h->Status[0].find("COM9"), std::string::npos) << h->Status[0];
  EXPECT_NE(h->Status[0].find("/nonexistent/ttyUSB7"), std::string::npos);
}

TEST(K8056, RecordKeepsAddressAndComNumber) {
  TK8056 card;
  card.SetKartenAdresse(77);
  card.SelectCom(4);
  TMemoryStream s;
  {
    // The block ends the writer before the rewind, so bytes it still buffers reach the stream
    // first.
    TWriter w(s);
    card.writeToStream(s, w);
  }
  s.Seek(0);
  TK8056 back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.KartenAdresse(), 77);
  EXPECT_EQ(back.ComNumber, 4);
  back.UpdateInfo();
  EXPECT_EQ(back.Info.at(0), "Velleman K8056: Com 4");
}
