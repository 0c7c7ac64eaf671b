// The Toradex Oak sensors against the HID fake: the reports each type decodes, the outputs and
// feature reports they send, the device list by product ID, and no device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/DriverHarness.h"
#include "drivers/libraries/io_OAK.h"
#include "platform/Hid.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"

namespace {
using Report = std::vector<uint8_t>;

// An input report whose words 0, 1, ... are `words` (little-endian from byte 3).
Report Words(std::initializer_list<uint16_t> words) {
  Report r(33, 0);
  size_t k = 0;
  for (uint16_t w : words) {
    r[3 + 2 * k] = uint8_t(w);
    r[4 + 2 * k] = uint8_t(w >> 8);
    ++k;
  }
  return r;
}

TEST(OakReports, DecodeByType) {
  struct Case {
    TOakKind kind;
    Report report;
    std::vector<Extended> values;
  } cases[] = {
      {TOakKind::Humidity, Words({4321, 29815}), {0.4321L, 298.15L}},
      {TOakKind::Pressure, Words({10132, 2981}), {101320, 298.1L}},
      {TOakKind::Acc, Words({0xFC18, 1000, 0}), {-1.0L, 1.0L, 0}},
      {TOakKind::Tilt, Words({0xFC18, 15708, 0}), {64.536L, 1.5708L, 0}},  // unsigned
      {TOakKind::MagR, Words({31416, 77, 2}), {3.1416L, 77, 2}},
      {TOakKind::Current420, Words({12000}), {12.0L}},
      {TOakKind::OptoIn, Report{0, 0, 0, 0x81}, {5, 0, 0, 0, 0, 0, 0, 5}},
  };
  for (const Case& c : cases) {
    std::vector<Extended> v = DecodeOakReport(c.kind, c.report.data(), c.report.size());
    ASSERT_EQ(v.size(), c.values.size()) << int(c.kind);
    for (size_t i = 0; i < v.size(); ++i)
      EXPECT_NEAR((double)v[i], (double)c.values[i], 1e-9) << int(c.kind) << " " << i;
  }
  Report volts = Words({0xFC18, 10000, 0, 0, 0, 0, 0, 0x8000});
  std::vector<Extended> v = DecodeOakReport(TOakKind::Volt10, volts.data(), volts.size());
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0], -1.0L);
  EXPECT_EQ(v[1], 10.0L);
  EXPECT_EQ(v[7], -32.768L);
  // A report too short for the type's words gives nothing (the pins keep their values).
  Report shortOne{0, 0, 0, 1};
  EXPECT_TRUE(DecodeOakReport(TOakKind::Humidity, shortOne.data(), shortOne.size()).empty());
}

class OakTest : public ::testing::Test {
protected:
  hid::FakeHid Fake;
  hid::ScopedBackend scope{Fake};
  template <class D>
  std::unique_ptr<DriverHarness> Make(Word product, int index = 1) {
    auto d = std::make_unique<D>();
    d->Device.VendorID = 0x1B67;
    d->Device.ProductID = product;
    d->Device.Index = Word(index);
    auto h = std::make_unique<DriverHarness>(std::move(d));
    auto* tick = new TScriptBlock(1);
    DriverHarness* hp = h.get();
    tick->Script = [hp](TScriptBlock&, int) { hp->Clock.AdvanceMs(100); };
    Place(hp->Board, tick, 6000, 6000);
    return h;
  }
};

TEST_F(OakTest, TypesHaveTheirNamesPinsAndProductIds) {
  TOak_Feuchte f;
  EXPECT_EQ(f.Name, "Toradex Oak\rHumidity Sensor");
  EXPECT_EQ(f.BiboName(), f.Name);
  EXPECT_EQ(f.Praefix(), "OAK");
  EXPECT_EQ(f.ProductId, 1);
  EXPECT_EQ(f.Ports[0]->Pins[1]->ShortName, "T");
  TOak_Acc a;
  TOak_Tilt t;
  EXPECT_EQ(a.ProductId, 10);  // built as 0x100A for its port, listed as 10
  EXPECT_EQ(a.Ports[0]->Pins[0]->ShortName, "AX");
  EXPECT_EQ(t.Ports[0]->Pins[0]->ShortName, "ACC");
  TOak_DIO d;
  ASSERT_EQ(d.Ports.size(), 3u);
  EXPECT_EQ(d.OutputCount, 12);  // A4..A7 and port C
  EXPECT_EQ(d.Ports[2]->Pins[7]->ShortName, "C7");
  TOak_Relais r;
  EXPECT_EQ(r.OutputCount, 4);
  THID_OAK base;
  EXPECT_EQ(base.Name, "Toradex Oak");
  EXPECT_EQ(base.PinCount(), 0);
}

TEST_F(OakTest, AccelerationAndInclinationBothListProductTen) {
  Fake.Add(0x1B67, 10, "Toradex", "Oak Tilt");
  Fake.Add(0x1B67, 1, "Toradex", "Oak RH");
  Fake.Add(0x1234, 4, "Other", "Four");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  for (auto make : {&ConstructDevice<TOak_Acc>, &ConstructDevice<TOak_Tilt>}) {
    DriverHarness h(make());
    dlg.Do([](TScriptedPropDialog& s) {
         EXPECT_EQ(s.Row<TComboProp>("Ger\xE4t").Items(),
                   (std::vector<std::string>{"Kein", "Toradex: Oak Tilt", "Other: Four"}));
       })
        .SetIndex("Ger\xE4t", 1)
        .Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    auto& d = static_cast<THID_OAK&>(h.Device());
    EXPECT_EQ(d.Device.ProductID, 10);
    EXPECT_EQ(d.Device.Index, 1);
  }
}

TEST_F(OakTest, HumiditySensorReadsOnItsPeriodAndSetsTheReportMode) {
  auto& dev = Fake.Add(0x1B67, 1, "Toradex", "Oak RH");
  auto h = Make<TOak_Feuchte>(1);
  h->Start();
  ASSERT_EQ(dev.Features.size(), 1u);
  Report mode1(33, 0);
  mode1[3] = 1, mode1[4] = 1, mode1[6] = 1;
  EXPECT_EQ(dev.Features[0], mode1);
  for (int i = 0; i < 4; ++i) dev.Input.push_back(Words({4321, 29815}));
  h->Step(12);  // 1.2 s of steps: one read (the period is 1000 ms)
  EXPECT_EQ(dev.Input.size(), 3u);
  EXPECT_NEAR((double)h->DeviceInput(0), 0.4321, 1e-12);
  EXPECT_NEAR((double)h->DeviceInput(1), 298.15, 1e-12);
  h->Stop();
  Report mode0(33, 0);
  mode0[3] = 1, mode0[4] = 1;
  EXPECT_EQ(dev.Features.back(), mode0);
}

TEST_F(OakTest, OptoStepWithoutReportGivesZeros) {
  auto& dev = Fake.Add(0x1B67, 15, "Toradex", "Oak Opto");
  auto h = Make<TOak_OptoIn>(15);
  h->Start();
  dev.Input.push_back(Report{0, 0, 0, 0xFF});
  h->Step();
  for (int k = 0; k < 8; ++k) EXPECT_EQ(h->DeviceInput(k), 5.0L);
  h->Step(3);  // no report: all eight 0
  for (int k = 0; k < 8; ++k) EXPECT_EQ(h->DeviceInput(k), 0.0L);
}

TEST_F(OakTest, RelaysAreWrittenOnChangeOnly) {
  auto& dev = Fake.Add(0x1B67, 13, "Toradex", "Oak Relais");
  auto h = Make<TOak_Relais>(13);
  h->Start();
  h->Step(3);
  EXPECT_TRUE(dev.Written.empty());  // all off, as kept
  h->In[1] = 5.0;
  h->Step(3);
  ASSERT_EQ(dev.Written.size(), 1u);
  EXPECT_EQ(dev.Written[0], (Report{0, 0, 1, 0, 0}));
}

TEST_F(OakTest, DigitalIoSendsDirectionsAndOnlyChangedOutputs) {
  auto& dev = Fake.Add(0x1B67, 16, "Toradex", "Oak DIO");
  auto h = Make<TOak_DIO>(16);
  h->Start();
  // Each port's directions and output modes as the ports start, then the report mode.
  ASSERT_EQ(dev.Features.size(), 7u);
  const int regs[7] = {2, 5, 3, 6, 4, 7, 1}, values[7] = {0xF0, 0, 0, 0, 0xFF, 0, 1};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(dev.Features[(size_t)i][4], regs[i]) << i;
    EXPECT_EQ(dev.Features[(size_t)i][6], values[i]) << i;  // A4..A7 and port C are outputs
  }
  // Block inputs: A4..A7, then C0..C7. C3 goes high with inputs A0 and B7 set on the device.
  h->In[4 + 3] = 5.0;
  dev.Input.push_back(Report{0, 0, 0, 0x01, 0x80, 0x00});
  h->Step();
  ASSERT_EQ(dev.Written.size(), 1u);
  EXPECT_EQ(dev.Written[0], (Report{0, 0, 0, 0, 0, 0x08, 0}));
  auto& d = h->DeviceAs<TOak_DIO>();
  EXPECT_EQ(d.Ports[0]->Pins[0]->Value, 5.0L);
  EXPECT_EQ(d.Ports[1]->Pins[7]->Value, 5.0L);
  // No report: the outputs are not looked at; unchanged: nothing written.
  h->In[0] = 5.0;
  h->Step(3);
  EXPECT_EQ(dev.Written.size(), 1u);
  dev.Input.push_back(Report{0, 0, 0, 0, 0, 0});
  h->Step();
  ASSERT_EQ(dev.Written.size(), 2u);
  EXPECT_EQ(dev.Written[1], (Report{0, 0x10, 0, 0, 0, 0x08, 0}));
}

TEST_F(OakTest, WithoutTheDeviceNothingIsSentAndPinsStay) {
  auto h = Make<TOak_Feuchte>(1);
  h->Start();
  h->Step(20);
  EXPECT_EQ(h->DeviceInput(0), 0.0L);
  h->Stop();
  // The record keeps the ids as raw words and the index in the address.
  TOak_Pressure p;
  p.Device.VendorID = 0x1B67;
  p.Device.ProductID = 2;
  p.Device.Index = 3;
  TMemoryStream s;
  {
    TWriter w(s);
    p.writeToStream(s, w);
  }
  s.Seek(0);
  TOak_Pressure back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.Device.Index, 3);
  EXPECT_EQ(back.Device.ProductID, 2);
  EXPECT_EQ(back.Device.VendorID, 0x1B67);
}
}  // namespace
