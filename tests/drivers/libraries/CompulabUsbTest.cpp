// The CompuLAB USB module against its simulated twin: the exchange of every step, the
// multiplexer cycle for each combination of group modes, the answer frame's values, the record,
// the settings keys and the dialog, and a module that is not there.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Schaltung.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_Compulab_USB.h"
#include "drivers/libraries/UsbModels.h"
#include "platform/Usb.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/TempDir.h"

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

namespace {
class CompulabUsbTest : public ::testing::Test {
protected:
  usb::FakeUsb fake;
  usb::ScopedBackend scope{fake};
  std::shared_ptr<TCompulabSim> sim;

  void SetUp() override {
    usb::ClearNameOverrides();
    usb::SetNameOverride("CompuLABusb", "16c0:05dc");
    sim = std::make_shared<TCompulabSim>(usb::SimParams{{"in", "0xA5"},
                                                        {"a", "1023"},
                                                        {"b", "512"},
                                                        {"c", "1"},
                                                        {"d0", "100"},
                                                        {"d1", "200"},
                                                        {"d2", "300"},
                                                        {"d3", "400"},
                                                        {"d4", "1023"},
                                                        {"d5", "0"},
                                                        {"d6", "3"},
                                                        {"d7", "1022"}});
    fake.Add(0x16c0, 0x05dc, sim);
  }
  void TearDown() override { usb::ClearNameOverrides(); }

  std::unique_ptr<DriverHarness> Make(Word device, bool low, bool high) {
    auto d = std::make_unique<TCompulab_USB>();
    d->LowGroupAnalog = low;
    d->HighGroupAnalog = high;
    auto h = std::make_unique<DriverHarness>(std::move(d));
    h->Device().SetAddress(device);
    return h;
  }
  static long double V(int count) { return count / 1023.0L * 5.0L; }
};
}  // namespace

TEST_F(CompulabUsbTest, PortsPinsAndTexts) {
  ProgramSettings().CurrentLanguage = 2;
  TCompulab_USB d;
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(d.Praefix(), "CLAB");
  EXPECT_EQ(d.BiboName(), "CompuLAB USB");
  EXPECT_EQ(d.Beschriftung(), "CompuLAB USB");
  ASSERT_EQ(d.Ports.size(), 3u);
  EXPECT_EQ(d.Ports[0]->Name, "Sorties digitales");
  EXPECT_EQ(d.Ports[1]->Name,
            "Entr\xE9"
            "es digitales");
  EXPECT_EQ(d.Ports[2]->Name,
            "Entr\xE9"
            "es analogiques");
  EXPECT_EQ(d.Ports[2]->Pins[1]->Name, "Analogique B");
  EXPECT_EQ(d.Ports[2]->Pins[2]->ShortName, "C");
  EXPECT_EQ(d.OutputCount, 8);
  EXPECT_EQ(d.PinCount(), 19);
  EXPECT_EQ(TCompulab_USB::DevicePath(1), "CompuLABusb_0");
}

// Values of the frame: high byte * 4 + two low bits, the pairs' low bits sharing bytes 4 and 7.
TEST_F(CompulabUsbTest, FrameValues) {
  struct Case {
    Bytes frame;
    int values[4];
  } cases[] = {
      {{0, 0, 0xFF, 0xFF, 0x33, 0xFF, 0xFF, 0x33}, {1023, 1023, 1023, 1023}},
      {{0, 0, 0x80, 0x00, 0x21, 0x01, 0x02, 0x12}, {513, 2, 6, 9}},
      {{0, 0, 0, 0, 0xCC, 0, 0, 0xCC}, {0, 0, 0, 0}},  // bits the format does not use
  };
  for (const Case& c : cases)
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(TCompulab_USB::FrameValue(c.frame.data(), k), c.values[k]) << k;
  EXPECT_EQ(TCompulab_USB::Volts(1023), 5.0L);
}

// One exchange per step, however many nested steps the 5 ms wait runs; the outputs go out as a
// byte, the inputs come back; with both groups digital the multiplexer stays on A, B, C.
TEST_F(CompulabUsbTest, BothGroupsDigitalRefreshABCEveryStepWithoutSelections) {
  auto h = Make(1, false, false);
  h->In[0] = 5.0;
  h->In[7] = 5.0;
  h->Start();
  EXPECT_EQ(fake.Opened, Lines{fake.Devices[0].Entry.Path});
  EXPECT_EQ(sim->Trace, Lines{"MUX:80"});
  h->Step();
  EXPECT_EQ(sim->Trace, (Lines{"MUX:80", "OUT:81"}));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h->DeviceInput(i), (0xA5 >> i & 1) ? 5.0L : 0.0L) << i;
  EXPECT_EQ(h->DeviceInput(8), 5.0L);
  EXPECT_EQ(h->DeviceInput(9), V(512));
  EXPECT_EQ(h->DeviceInput(10), V(1));
  sim->Abc[2] = 700;
  h->Step(3);
  EXPECT_EQ(h->DeviceInput(10), V(700));
  EXPECT_EQ(sim->MuxHistory, Bytes{0x80});
  EXPECT_EQ(std::count(sim->Trace.begin(), sim->Trace.end(), "OUT:81"), 4);
  h->Stop();
}

// The cycles: both groups 80, 00, 40, 80...; one group alone 80 and its own selection.
TEST_F(CompulabUsbTest, MultiplexerCycles) {
  struct Case {
    bool low, high;
    Bytes selections;  // after four steps
  } cases[] = {
      {true, true, {0x80, 0x00, 0x40, 0x80, 0x00}},
      {true, false, {0x80, 0x00, 0x80, 0x00, 0x80}},
      {false, true, {0x80, 0x40, 0x80, 0x40, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + std::to_string(c.high));
    sim->MuxHistory.clear();
    sim->Mux = 0x80;
    auto h = Make(1, c.low, c.high);
    h->Start();
    h->Step(4);
    h->Stop();
    EXPECT_EQ(sim->MuxHistory, c.selections);
  }
}

// Both groups analogue: three steps give A..C, DI0..DI3 and DI4..DI7 in volts; the digital bits
// of the answer do not touch analogue inputs.
TEST_F(CompulabUsbTest, AnalogueGroupsCarryVolts) {
  auto h = Make(1, true, true);
  h->Start();
  h->Step(3);
  const int d[8] = {100, 200, 300, 400, 1023, 0, 3, 1022};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h->DeviceInput(i), V(d[i])) << "DI" << i;
  EXPECT_EQ(h->DeviceInput(8), 5.0L);
  h->Stop();
  // Only the low group analogue: DI4..DI7 follow the digital bits.
  auto g = Make(1, true, false);
  g->Start();
  g->Step(2);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g->DeviceInput(i), V(d[i])) << "DI" << i;
  for (int i = 4; i < 8; ++i) EXPECT_EQ(g->DeviceInput(i), (0xA5 >> i & 1) ? 5.0L : 0.0L) << i;
}

TEST_F(CompulabUsbTest, NoDeviceNumberOrNoModuleLeavesEverythingAlone) {
  auto h = Make(0, true, true);
  h->Start();
  h->Step(2);
  h->Stop();
  EXPECT_TRUE(fake.Opened.empty());
  EXPECT_TRUE(sim->Trace.empty());
  // Module 2 is not there: steps leave the inputs as they were.
  auto g = Make(2, false, false);
  g->Start();
  g->Step(2);
  g->Stop();
  EXPECT_TRUE(fake.Opened.empty());
  EXPECT_EQ(g->DeviceInput(0), 0.0L);
}

// A module that stops answering: the exchange fails and the pins keep their last values.
TEST_F(CompulabUsbTest, AFailedExchangeKeepsThePins) {
  auto h = Make(1, false, false);
  h->Start();
  h->Step();
  EXPECT_EQ(h->DeviceInput(0), 5.0L);
  struct Mute : usb::Link {
    int Control(uint8_t, uint8_t, uint16_t, uint16_t, uint8_t*, uint16_t, unsigned) override {
      return -1;
    }
    int Transfer(uint8_t, uint8_t*, int, unsigned) override { return -7; }
  };
  h->DeviceAs<TCompulab_USB>().Handle = std::make_unique<Mute>();
  h->Step(2);
  EXPECT_EQ(h->DeviceInput(0), 5.0L);
  EXPECT_EQ(h->DeviceInput(9), V(512));
}

TEST(CompulabUsbRealBackend, AbsentModuleLeavesTheDeviceIdle) {
  usb::ClearNameOverrides();
  // Without IDs the family names no device; with IDs nobody has, none is found.
  for (const char* ids : {"", "0001:0001"}) {
    usb::SetNameOverride("CompuLABusb", ids);
    DriverHarness h(std::make_unique<TCompulab_USB>());
    h.Device().SetAddress(1);
    h.Start();
    EXPECT_EQ(h.DeviceAs<TCompulab_USB>().Handle, nullptr);
    h.Step(2);
    h.Stop();
    EXPECT_EQ(h.DeviceInput(8), 0.0L);
    EXPECT_TRUE(h.Status.empty());
  }
  usb::ClearNameOverrides();
}

TEST_F(CompulabUsbTest, RecordSettingsAndDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TCompulab_USB>());
  Lines devices;
  dlg.Do([&](TScriptedPropDialog& s) { devices = s.Row<TComboProp>("Ger\xE4t").Items(); })
      .SetIndex("Ger\xE4t", 9)
      .SetIndex("DI4 .. DI7", 1)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  ASSERT_EQ(devices.size(), 10u);
  EXPECT_EQ(devices[1], "CompuLAB USB #1");
  const auto& shown = dlg.LastShown();
  EXPECT_TRUE(shown.Has(Translate("Modus")));
  EXPECT_EQ(shown.Row("DI0 .. DI3").Items, (Lines{Translate("Digital"), Translate("Analog")}));
  EXPECT_EQ(shown.Row("DI0 .. DI3").Index, 0);
  auto& d = h.DeviceAs<TCompulab_USB>();
  EXPECT_EQ(d.BaseAddress, 9);
  EXPECT_FALSE(d.LowGroupAnalog);
  EXPECT_TRUE(d.HighGroupAnalog);

  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TCompulab_USB back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_FALSE(back.LowGroupAnalog);
  EXPECT_TRUE(back.HighGroupAnalog);
  EXPECT_EQ(back.BaseAddress, 9);

  TempDir dir;
  TIniFile ini(dir.File("HARDWARE.INI"));
  d.WriteIni(ini, "MAIN.CLAB1");
  EXPECT_EQ(ini.ReadString("MAIN.CLAB1", "Name", ""), "CompuLAB USB");
  EXPECT_EQ(ini.ReadString("MAIN.CLAB1", "Device", ""), "0009");
  ini.WriteString("MAIN.CLAB1", "Device", "0002");
  back.ReadIni(ini, "MAIN.CLAB1");
  EXPECT_EQ(back.BaseAddress, 2);
}
