// The ROBO Interface against the generated fake of "FTLib.dll" and a transfer area owned by the
// test: a thread of the test's own stands in for the library's refresh of the area, and the
// values reach the pins only in the GUI thread's step.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/Io_Fischertechnik_RoboInterface.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// Block inputs: O1..O32, PW1..PW32. Device inputs: E1..E32, 16 analogue, T0..T3, C, 6 timers.
enum { O1 = 0, PW1 = 32 };
enum { E1 = 0, AX = 32, A1 = 34, T0 = 48, C = 52, TIMER1 = 53 };

class RoboInterfaceTest : public VendorLibraryMap {
protected:
  FakeLibrary ft{"FTLib.dll"};
  alignas(8) std::array<uint8_t, 0x100> area{};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"FTLib.dll", ft.Path()}});
  }
  // Device 1 opens; the area is this test's memory.
  std::unique_ptr<DriverHarness> Make(const std::string& open = "0") {
    ft.Script("GetFtUsbDeviceHandle = 0x33\nOpenFtUsbDevice = " + open +
              "\nGetFtTransferAreaAddress = " + std::to_string(uintptr_t(area.data())) + "\n");
    auto h = std::make_unique<DriverHarness>(std::make_unique<TRoboInterface>());
    h->Device().BaseAddress = 1;
    return h;
  }
  // The library's side: writes the bytes on a thread of its own, finished before the next step.
  void LibraryWrites(std::vector<std::pair<size_t, uint8_t>> bytes) {
    std::thread t([&] {
      for (auto [at, v] : bytes) area[at] = v;
    });
    t.join();
  }
};
}  // namespace

TEST_F(RoboInterfaceTest, PortsPinsAndTexts) {
  TRoboInterface d;
  d.Settle();  // what every use of the device does first
  EXPECT_EQ(d.Ports.size(), 12u);
  EXPECT_EQ(d.OutputCount, 64);
  EXPECT_EQ(d.PinCount() - d.OutputCount, 59);
  EXPECT_EQ(d.Ports[1]->Name, "ROBO Ext.1: E9..E16");
  EXPECT_EQ(d.Ports[7]->Name, "ROBO Ext.3: O25..O32 (M13-M16)");
  EXPECT_EQ(d.Ports[8]->Pins[8]->Name, "AX (Ext1) (0x20)");
  EXPECT_EQ(d.Ports[8]->Pins[2]->RangeMax, 10.0L);
  EXPECT_EQ(d.Ports[11]->Pins[5]->ShortName, "1m");
  EXPECT_EQ(d.Praefix(), "ROBO Interface-");
  EXPECT_EQ(d.Beschriftung(), "ROBO Interface (93293)");
  EXPECT_EQ(d.BiboName(), "fischertechnik\rROBO Interface");
}

TEST_F(RoboInterfaceTest, StartOpensTheDeviceAndStartsTheTransferStopEndsIt) {
  auto h = Make();
  ft.ClearLog();
  h->Start();
  EXPECT_EQ(ft.Log(),
            (Lines{"InitFtLib()", "InitFtUsbDeviceList()", "GetFtUsbDeviceHandle(0)",
                   "OpenFtUsbDevice(0x33)", "SetDistanceSensorMode(0x33,1,20,20,500,500,2,2)",
                   "StartFtTransferArea(0x33,0x0)", "GetFtTransferAreaAddress(0x33)"}));
  ft.ClearLog();
  h->Step(3);
  EXPECT_EQ(ft.LogText(), "");  // the step only touches the area
  h->Stop();
  EXPECT_EQ(ft.Log(), (Lines{"StopFtTransferArea(0x33)", "CloseFtDevice(0x33)"}));
}

TEST_F(RoboInterfaceTest, InputsComeFromTheAreaOnlyInTheStep) {
  auto h = Make();
  h->Start();
  LibraryWrites({{0x01, 0x05},
                 {0x0E, 0xFF},
                 {0x10, 0xFF},
                 {0x11, 0x03},
                 {0x14, 0xFF},
                 {0x15, 0x03},
                 {0x30, 0x34},
                 {0x31, 0x12}});
  EXPECT_EQ(h->DeviceInput(E1 + 8), 0.0L);  // nothing before the step
  h->Step();
  EXPECT_EQ(h->DeviceInput(E1 + 8), 5.0L);  // E9
  EXPECT_EQ(h->DeviceInput(E1 + 9), 0.0L);
  EXPECT_EQ(h->DeviceInput(E1 + 10), 5.0L);  // E11
  EXPECT_EQ(h->DeviceInput(E1 + 0), 0.0L);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(h->DeviceInput(T0 + k), 5.0L) << k;  // bits 5..7 dropped
  EXPECT_EQ(h->DeviceInput(AX), 1023.0L);
  EXPECT_NEAR(double(h->DeviceInput(A1)), 10.0, 1e-12);
  EXPECT_EQ(h->DeviceInput(TIMER1), 0x1234);
}

TEST_F(RoboInterfaceTest, OutputsAndPwmLevelsGoIntoTheArea) {
  auto h = Make();
  h->In[O1] = 5.0;
  h->In[O1 + 9] = 5.0;  // O10
  struct Case {
    int pin;
    long double value;
    uint8_t level;
  } cases[] = {{4, 50, 4}, {0, 100, 7},         {1, 150, 7},        {2, -3, 0},
               {3, 0, 0},  {5, 100.0L / 14, 0}, {6, 300.0L / 14, 2}};
  for (const Case& c : cases) h->In[size_t(PW1 + c.pin)] = c.value;
  h->Start();
  h->Step();
  EXPECT_EQ(area[0x40], 0x01);
  EXPECT_EQ(area[0x41], 0x02);
  for (const Case& c : cases) EXPECT_EQ(area[0x50 + size_t(c.pin)], c.level) << c.pin;
}

TEST_F(RoboInterfaceTest, DeviceThatDoesNotOpenStaysIdle) {
  auto h = Make("1");
  h->Device().BaseAddress = 0;  // no interface chosen: index -1
  area[0x00] = 0xFF;
  h->In[O1] = 5.0;
  h->Start();
  EXPECT_EQ(ft.Count("GetFtUsbDeviceHandle(-1)"), 1);
  EXPECT_EQ(ft.Count("StartFtTransferArea"), 0);
  h->Step(2);
  EXPECT_EQ(h->DeviceInput(E1), 0.0L);
  EXPECT_EQ(area[0x40], 0);
  h->Stop();
  EXPECT_EQ(ft.Count("CloseFtDevice"), 0);
}

TEST_F(RoboInterfaceTest, DialogListsTheInterfacesAndTheLibraryMissingShowsNone) {
  ft.Script("GetAnzFtUsbDevice = 2\nGetFtLongNameStrg = \"ROBO I/O Extension\"\n");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  {
    DriverHarness h(std::make_unique<TRoboInterface>());
    const std::string row = Translate("Ger\xE4t");
    dlg.Do([&](TScriptedPropDialog& s) {
         EXPECT_EQ(s.Row<TComboProp>(row).Items(),
                   (Lines{Translate("Kein"), "Interface #1-ROBO I/O Extension",
                          "Interface #2-ROBO I/O Extension"}));
       })
        .SetIndex(row, 2)
        .Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    EXPECT_EQ(h.Device().BaseAddress, 2);
    TIniFile ini((dir_ / "HARDWARE.INI").string());
    h.Device().WriteIni(ini, "1.ROBO Inter1");
    EXPECT_EQ(ini.ReadString("1.ROBO Inter1", "Device", ""), "0002");
  }
  Map({});
  UnloadAll();
  ft.ClearLog();
  DriverHarness h(std::make_unique<TRoboInterface>());
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& t, const std::string&) { titles.push_back(t); };
  TScriptedPropDialog none;  // a dialog that opened would throw
  TDefaultDlgScope useNone(none);
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  h.Start();
  h.Step();
  h.Stop();
  EXPECT_EQ(titles, (Lines{"ROBO Interface", "ROBO Interface"}));
  EXPECT_EQ(ft.LogText(), "");
}
