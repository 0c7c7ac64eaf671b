#include <gtest/gtest.h>

#include "drivers/DriverHarness.h"
#include "drivers/meters/IO_HID.h"
#include "hardware/DeviceClass.h"
#include "platform/Hid.h"
#include "services/IniFile.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {
// A device on the HID base with one port and one channel, as the HID drivers build theirs.
class TTestHidDevice : public THIDInterface {
public:
  static const TDeviceClass Row;
  TTestHidDevice() : THIDInterface(Row) {
    auto& p = AddPort<THIDPort>();
    p.AddPin("Wert", "V", 0, 5.0L, false);
    p.SetIsInput(true);
    RebuildPinList();
  }
  THIDPort& Port() { return static_cast<THIDPort&>(*Ports[0]); }
};
const TDeviceClass TTestHidDevice::Row{.Name = "TTestHidDevice", .TypeName = {"HID test"}};

class HidTest : public ::testing::Test {
protected:
  hid::FakeHid Fake;
  hid::ScopedBackend scope{Fake};
};
}  // namespace

TEST_F(HidTest, WithoutDevicesTheListHoldsOnlyNone) {
  const char* none[] = {"Kein", "None", "Aucun"};
  for (int lang = 0; lang < 3; ++lang) {
    LanguageScope language{uint8_t(lang)};
    TTestHidDevice d;
    ASSERT_EQ(d.Devices.size(), 1u);
    EXPECT_EQ(d.Devices[0]->DisplayName, none[lang]);
    EXPECT_EQ(d.Devices[0]->Path, "");
  }
  Fake.Loaded = false;  // no HID library: the same list, with devices present
  Fake.Add(0x1234, 0x0001, "Maker", "Thing");
  TTestHidDevice d;
  EXPECT_EQ(d.Devices.size(), 1u);
}

TEST_F(HidTest, NamesAndFiltersKeepTheirQuirks) {
  Fake.Add(0x1111, 0x0004, "Other", "Sensor");
  Fake.Add(0x1B67, 0x000A, "Maker", "Base");
  Fake.Add(0x0925, 0x1234, "USB", "");
  Fake.Add(0x2222, 0x0005, "Other", "Mouse");
  std::vector<std::unique_ptr<TDeviceInfo>> list;
  THIDInterface::EnumerateHidDevices(list, 0x1B67, 0x000A);
  ASSERT_EQ(list.size(), 3u);  // none, the product-4 sensor of any vendor, the base
  EXPECT_EQ(list[1]->VendorID, 0x1111);
  EXPECT_EQ(list[2]->DisplayName, "Maker: Base");
  THIDInterface::EnumerateHidDevices(list, 0x0925, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]->DisplayName, "USB: [3] = M-3890D USB");  // member 2 of the listing
  THIDInterface::EnumerateHidDevices(list, 0, 0);
  EXPECT_EQ(list.size(), 5u);
  EXPECT_EQ(THIDInterface::ReadVendorId(list[4]->Path), 0x2222);
  EXPECT_EQ(THIDInterface::ReadProductString(list[4]->Path), "Mouse");
  EXPECT_EQ(THIDInterface::ReadProductId("/dev/none"), 0);
}

TEST_F(HidTest, EqualDevicesAreChosenByIndexAndOpenedOnlyWhileRunning) {
  Fake.Add(0x04D8, 0xF00D, "A", "Meter");
  Fake.Add(0x1234, 0x0001, "B", "Other");
  Fake.Add(0x04D8, 0xF00D, "A", "Meter");
  struct Case {
    int index;
    int opened;  // which fake device is opened, -1 none
  } cases[] = {{1, 0}, {2, 2}, {3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    DriverHarness h(std::make_unique<TTestHidDevice>());
    auto& d = h.DeviceAs<TTestHidDevice>();
    d.Device.VendorID = 0x04D8;
    d.Device.ProductID = 0xF00D;
    d.Device.Index = Word(c.index);
    h.Start();
    for (size_t k = 0; k < Fake.Devices.size(); ++k)
      EXPECT_EQ(Fake.Devices[k].IsOpen, int(k) == c.opened) << k;
    EXPECT_EQ(d.Port().Handle, d.Handle);
    if (c.opened < 0) {
      EXPECT_EQ(d.Handle, -1);
      EXPECT_TRUE(d.Inert());
      ASSERT_EQ(h.Status.size(), 1u);  // absent: said once
      EXPECT_NE(h.Status[0].find("04D8:F00D #3"), std::string::npos) << h.Status[0];
    } else {
      EXPECT_TRUE(h.Status.empty());
      d.SimStart();  // a second start keeps the open handle
      EXPECT_EQ(Fake.Devices[(size_t)c.opened].Opens, 1);
    }
    h.Stop();
    EXPECT_EQ(d.Handle, -1);
    EXPECT_EQ(d.Port().Handle, -1);
    for (auto& f : Fake.Devices) EXPECT_FALSE(f.IsOpen);
  }
}

TEST_F(HidTest, DeviceNotPermittedNamesTheUdevRule) {
  auto& dev = Fake.Add(0x04D8, 0xF00D, "A", "Meter");
  dev.Permitted = false;
  DriverHarness h(std::make_unique<TTestHidDevice>());
  auto& d = h.DeviceAs<TTestHidDevice>();
  d.Device.VendorID = 0x04D8;
  d.Device.ProductID = 0xF00D;
  d.Device.Index = 1;
  h.Start();
  h.Step(3);
  EXPECT_TRUE(d.Inert());
  ASSERT_EQ(h.Status.size(), 1u);
  EXPECT_NE(h.Status[0].find("udev"), std::string::npos);
  EXPECT_NE(h.Status[0].find("ATTRS{idVendor}==\"04d8\""), std::string::npos) << h.Status[0];
}

TEST_F(HidTest, PortsReadAndWriteReportsOnTheHandle) {
  auto& dev = Fake.Add(0x04D8, 0xF00D, "A", "Meter");
  dev.Input.push_back({0, 1, 2, 3});
  TTestHidDevice d;
  d.Device = TDeviceInfo{0x04D8, 0xF00D, "", "", 1};
  uint8_t buf[8] = {};
  EXPECT_EQ(d.Port().ReadReport(buf, sizeof buf, 100), -1);  // not open
  ASSERT_TRUE(d.OpenHidDevice(d.Devices[1]->Path));
  EXPECT_EQ(d.Port().ReadReport(buf, sizeof buf, 100), 4);
  EXPECT_EQ(buf[3], 3);
  EXPECT_EQ(d.Port().ReadReport(buf, sizeof buf, 100), 0);  // nothing within the time-out
  const uint8_t out[] = {0, 0xAA};
  EXPECT_EQ(d.Port().WriteReport(out, 2), 2);
  EXPECT_EQ(Fake.Devices[0].Written.size(), 1u);
  d.CloseHidDevice();
}

TEST_F(HidTest, SettingsFileKeepsTheIndex) {
  TIniFile ini((::testing::TempDir() + "hid-hardware.ini"));
  TTestHidDevice d;
  d.ReadIni(ini, "MAIN.HID1");
  EXPECT_EQ(d.Device.Index, 1);  // missing key
  d.BaseAddress = 2;
  d.WriteIni(ini, "MAIN.HID1");
  EXPECT_EQ(ini.ReadString("MAIN.HID1", "DeviceIndex", ""), "0002");
  TTestHidDevice e;
  e.ReadIni(ini, "MAIN.HID1");
  EXPECT_EQ(e.Device.Index, 2);
  EXPECT_EQ(e.BaseAddress, 2);
}

TEST(HidRealBackend, NoDeviceIsSaidPlainly) {
  hid::Backend& real = hid::Current();
  real.Init();
  std::string why;
  EXPECT_EQ(real.Open("/dev/hidraw-none", &why), -1);
  EXPECT_FALSE(why.empty());
  uint8_t buf[4];
  EXPECT_EQ(real.Read(7, buf, sizeof buf, 0), -1);
  EXPECT_EQ(real.Write(7, buf, sizeof buf), -1);
  // Whatever is plugged in, listing opens nothing and the list starts with "none".
  std::vector<std::unique_ptr<TDeviceInfo>> list;
  THIDInterface::EnumerateHidDevices(list, 0, 0);
  ASSERT_GE(list.size(), 1u);
  EXPECT_TRUE(list[0]->Path.empty());
}
