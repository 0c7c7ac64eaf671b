// Kolter mini USB modules on the line simulator's module model: the words each module clocks
// out, the bits it reads in, one port a step.
#include "drivers/serial/IO_KolterUSB.h"

#include <gtest/gtest.h>

#include "drivers/serial/SerialDeviceFixture.h"
#include "hardware/BT_Hardware.h"
#include "platform/LineSim.h"
#include "services/RecordFields.h"

namespace {

struct ComOverride {
  int n;
  ComOverride(int com, const std::string& path) : n(com) { serial::SetComPathOverride(com, path); }
  ~ComOverride() { serial::SetComPathOverride(n, ""); }
};

template <class T>
struct OnModel {
  ComOverride map;
  std::unique_ptr<DriverHarness> h;
  explicit OnModel(const std::string& model, int com = 11) : map(com, "sim:kolter" + model) {
    h = SerialHarness<T>(com);
  }
  T& Device() { return h->DeviceAs<T>(); }
  // The words the module took in since the start.
  std::vector<std::string> Words() {
    std::vector<std::string> out;
    auto* trace = serial::LineTrace(Device().CommOf().Device());
    if (!trace) return out;
    for (auto& t : *trace)
      if (t.rfind("W:", 0) == 0) out.push_back(t.substr(2));
    return out;
  }
};

}  // namespace

TEST(KolterUSB, ProtoWritesAChangedPatternOnceAndReadsInTheOtherSteps) {
  OnModel<TMini_Proto> t(",in=0xA001");
  t.h->In.assign(16, 0);
  t.h->In[0] = 5;
  t.h->In[2] = 5;
  t.h->Start();
  auto* trace = serial::LineTrace(t.Device().CommOf().Device());
  ASSERT_NE(trace, nullptr);
  // The module reset: every line off, then eight RTS pulses.
  EXPECT_EQ(std::count(trace->begin(), trace->end(), "RTS1"), 8);
  t.h->Step();  // port 1: the inputs
  EXPECT_TRUE(t.Words().empty());
  EXPECT_EQ(t.h->DeviceInput(0), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(1), 0.0L);
  EXPECT_EQ(t.h->DeviceInput(13), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(15), 5.0L);
  t.h->Step(5);  // port 0 in the second step only; unchanged afterwards
  EXPECT_EQ(t.Words(), std::vector<std::string>{"0005/16"});
  t.h->Stop();

  // All sixteen on equals the armed pattern: nothing is sent.
  OnModel<TMini_Proto> all(",in=0");
  all.h->In.assign(16, 5);
  all.h->Start();
  all.h->Step(4);
  EXPECT_TRUE(all.Words().empty());
}

TEST(KolterUSB, DacSendsTheComplementOnlyWhenItChanged) {
  OnModel<TMini_DAC> t("");
  t.h->In = {10};  // +10 V is the word 0000, which a new port counts as sent
  t.h->Start();
  t.h->Step(2);
  EXPECT_TRUE(t.Words().empty());
  t.h->In = {-10};
  t.h->Step(2);
  t.h->In = {-25};  // clamped to -10 V: the same word
  t.h->Step();
  t.h->In = {15};
  t.h->Step();
  t.h->In = {0};
  t.h->Step();
  EXPECT_EQ(t.Words(), (std::vector<std::string>{"FFFF/16", "0000/16", "7FFF/16"}));
  t.h->Stop();
  // The last word outlives the run.
  t.h->Start();
  t.h->Step(2);
  EXPECT_TRUE(t.Words().empty());
}

TEST(KolterUSB, CounterReadsBothWordsAndResetsOnAFallingInput) {
  OnModel<TMini_Counter> t(",count=65538");
  t.h->In = {0};
  t.h->Start();
  t.h->Step();  // port 1: the reset input, low as it was
  t.h->Step();  // port 0: the count
  EXPECT_EQ(t.h->DeviceInput(0), 65538.0L);
  EXPECT_EQ(t.Words(), (std::vector<std::string>{"0000/16", "8000/16"}));
  t.h->In = {5};
  t.h->Step(2);  // raised: nothing sent
  EXPECT_EQ(t.Words().size(), 4u);
  t.h->In = {0};
  t.h->Step();  // lowered: the two reset words
  auto words = t.Words();
  ASSERT_EQ(words.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(words.begin() + 4, words.end()),
            (std::vector<std::string>{"6000/16", "0000/16"}));
  t.h->Step();
  EXPECT_EQ(t.h->DeviceInput(0), 0.0L);
}

TEST(KolterUSB, OptoAndIoModules) {
  {
    OnModel<TOpto4In> t(",in=5");
    t.h->Start();
    t.h->Step();
    EXPECT_EQ(t.h->DeviceInput(0), 5.0L);
    EXPECT_EQ(t.h->DeviceInput(1), 0.0L);
    EXPECT_EQ(t.h->DeviceInput(2), 5.0L);
    EXPECT_EQ(t.h->DeviceInput(3), 0.0L);
  }
  {
    OnModel<TOpto4Out> t("");
    t.h->In = {0, 5, 0, 5};
    t.h->Start();
    t.h->Step(3);
    EXPECT_EQ(t.Words(), std::vector<std::string>{"000A/4"});
  }
  {
    OnModel<TMini_IO> t(",in=2");
    t.h->In = {0, 5};
    t.h->Start();
    t.h->Step(2);
    EXPECT_EQ(t.h->DeviceInput(0), 0.0L);
    EXPECT_EQ(t.h->DeviceInput(1), 5.0L);
    EXPECT_EQ(t.Words(), std::vector<std::string>{"0002/2"});
  }
}

TEST(KolterUSB, NoLineKeepsThePinsAndRecordsKeepTheCom) {
  auto h = SerialHarness<TMini_IO>(0);
  h->Start();
  auto& d = h->DeviceAs<TMini_IO>();
  d.Ports[1]->Pins[0]->SetValue(5.0L);
  h->Step(3);
  EXPECT_EQ(d.Ports[1]->Pins[0]->GetValue(), 5.0L);
  h->Stop();

  TMini_Counter c;
  c.SelectCom(4);
  TMemoryStream s;
  {
    TWriter w(s);
    c.writeToStream(s, w);
  }
  s.Seek(0);
  TMini_Counter back;
  TReader r(s);
  back.readFromStream(s, r);
  EXPECT_EQ(back.ComNumber, 4);
  EXPECT_EQ(back.OutputCount, 1);
  EXPECT_EQ(back.HelpContext, 38000);
  EXPECT_EQ(LegacyHardwareClass("TBTUSB_Counter"), "TMini_Counter");
  EXPECT_EQ(LegacyHardwareClass("TBT_USB_Opto4_In"), "TOpto4In");
}
