// The Voltcraft AD-USB 4 and AD-USB 3 against the generated fakes of their back ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_Voltcraft_AD_USB.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// The fakes hand out different handles, 1 for adusb.dll and 2 for adusb2xx.dll, so the handle in a
// logged call shows which library it belongs to.
class ADUSBTest : public VendorLibraryMap {
protected:
  FakeLibrary four{"adusb.dll"}, three{"adusb2xx.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"adusb.dll", four.Path()}, {"adusb2xx.dll", three.Path()}});
    // Analogue port 5 reads -2.5. The digital value 0x181 has bits 0, 7 and 8 set; the device has
    // eight digital inputs, so bit 8 reaches no pin.
    four.Script(
        "ADUSBCreate = 1\nADUSBOpen = 1\nADUSBAnalogIn(_,_,5) = 0 *-2.5\nADUSBDigitalIn = 0 "
        "*0x181\n");
    three.Script("ADUSBCreate = 2\nADUSBOpen = 1\n");
  }
};
}  // namespace

TEST_F(ADUSBTest, OnePortPerStepInRotationOutputsEveryPass) {
  auto d = std::make_unique<TVoltcraft_AD_USB4>();
  d->BaseAddress = 7;
  d->PropagateBaseAddress();
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->InputCount, 10);
  EXPECT_EQ(h.Block->OutputCount, 16);
  // Block inputs 0 and 1 are the analogue outputs and 2 to 9 the digital ones, which makes the
  // ten.
  h.In[0] = 1.5;  // AO0
  h.In[2] = 5.0;  // DO0
  h.In[9] = 5.0;  // DO7
  h.Start();
  EXPECT_EQ(four.Count("ADUSBOpen(0x1,7)"), 1);
  h.Step();  // analogue inputs
  // One step reads all eight channels of the analogue port, not one channel.
  EXPECT_EQ(four.Count("ADUSBAnalogIn"), 8);
  EXPECT_EQ(four.Count("ADUSBAnalogIn(0x1,7,0,*)"), 1);
  EXPECT_EQ(four.Count("ADUSBAnalogOut"), 0);
  EXPECT_EQ(h.DeviceInput(5), -2.5L);
  h.Step();  // analogue outputs
  EXPECT_EQ(four.Calls("ADUSBAnalogOut"),
            (Lines{"ADUSBAnalogOut(0x1,7,0,1.5)", "ADUSBAnalogOut(0x1,7,1,0)"}));
  h.Step();  // digital inputs
  EXPECT_EQ(h.DeviceInput(8), 5.0L);
  EXPECT_EQ(h.DeviceInput(8 + 7), 5.0L);
  EXPECT_EQ(h.DeviceInput(8 + 1), 0.0L);
  h.Step();  // digital outputs
  // DO0 and DO7 are high: 1 + 128 = 129.
  EXPECT_EQ(four.Calls("ADUSBDigitalOut"), (Lines{"ADUSBDigitalOut(0x1,7,129)"}));
  // A pass is four steps, so these two are analogue again: 8 more reads make 16, and 2 more writes
  // make 4.
  h.Step(2);  // the next pass: inputs, then the unchanged outputs again
  EXPECT_EQ(four.Count("ADUSBAnalogIn"), 16);
  EXPECT_EQ(four.Count("ADUSBAnalogOut"), 4);
  h.Stop();
  EXPECT_EQ(four.Count("ADUSBClose"), 0);  // the AD-USB 4 has no closing call
}

TEST_F(ADUSBTest, Usb3ClosesAtStopAndAnAbsentModuleStaysSilent) {
  {
    DriverHarness h(std::make_unique<TVoltcraft_AD_USB3>());
    h.Start();
    h.Step(4);
    h.Stop();
    // The close has to be the last call, after all port access.
    EXPECT_EQ(three.Log().back(), "ADUSBClose(0x2)");
  }
  three.Reset();
  three.Script("ADUSBCreate = 2\nADUSBOpen = 0\n");
  DriverHarness h(std::make_unique<TVoltcraft_AD_USB3>());
  h.Start();
  h.Step(4);
  h.Stop();
  // An open that returns 0 means no module: the four steps and the stop add no further call, not
  // even a close.
  EXPECT_EQ(three.Log(), (Lines{"ADUSBCreate()", "ADUSBOpen(0x2,0)"}));
}

TEST_F(ADUSBTest, DialogTakesTheDeviceNumberUpTo126AndWarnsWithoutTheBackEnd) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  {
    DriverHarness h(std::make_unique<TVoltcraft_AD_USB4>());
    dlg.SetSpin(Translate("Ger\xE4t") + " #", 200).Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    // The entered 200 is limited to 126, which is 7E in the four hex digits of the INI value.
    EXPECT_EQ(h.Device().BaseAddress, 126);
    TIniFile ini((dir_ / "HARDWARE.INI").string());
    h.Device().WriteIni(ini, "MAIN.AD-USB4-1");
    EXPECT_EQ(ini.ReadString("MAIN.AD-USB4-1", "Device", ""), "007E");
  }
  Map({});
  // Emptying the map does not affect a library already loaded, so it has to be unloaded too.
  UnloadAll();
  DriverHarness h(std::make_unique<TVoltcraft_AD_USB4>());
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(titles, (Lines{"Voltcraft AD-USB 4"}));
  h.Start();
  h.Step(4);
  // The log still covers the whole test, but the first harness was never started, so no open may
  // appear in it.
  EXPECT_EQ(four.LogText().find("ADUSBOpen"), std::string::npos);
}
