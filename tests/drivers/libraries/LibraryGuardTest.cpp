// The configuration dialog of a library device whose library is missing: one driver-missing
// warning under the device's caption, then the dialog all the same or no dialog (Cancel), as
// each device's row says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/libraries/VendorDrivers.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "support/ScriptedPropDialog.h"

namespace {

const TDeviceClass* RowNamed(const std::string& name) {
  for (const TDeviceClass* r : VendorDriverTable())
    if (name == r->Name) return r;
  return nullptr;
}

class LibraryGuardTest : public VendorLibraryMap {};

}  // namespace

TEST_F(LibraryGuardTest, AMissingLibraryWarnsOnceThenShowsOrCancelsTheDialog) {
  Map({});  // no library installed
  struct Case {
    const char* cls;
    bool shown;           // the dialog opens all the same (OK), else it answers Cancel
    const char* caption;  // of the warning
  } cases[] = {
      {"TWasco", true, "Wasco"},
      {"TQuancom_USBREL8", true, "Quancom"},
      {"TOpenLayer_DIN", true, "Data Translation"},
      {"TOpenLayer_CT", true, "Data Translation"},
      {"TOpenLayer_AD", true, "Data Translation"},
      {"TCH341A", true, "CH341A"},
      {"TBRIXEL_LRB", true, "USB LRB"},
      {"TUSBOUT9", true, "USB-OUT9"},
      {"TELV_CSI8", true, "ELV-CSI 8"},
      {"TLabJack_U12", true, "LabJack U12"},
      {"TPMD1024", false, "PMD-1024"},
      {"TPMD1208LS", false, "PMD-1208LS"},
      {"TPMD_RLTempAI", false, "RL TEMP/TC-AI"},
      {"TPhidgets_IFK", false, "Interface Kit"},
      {"TPhidgets_Servo", false, "Servo"},
      {"TRoboInterface", false, "ROBO Interface"},
      {"TLabJack_U3", false, "LabJack U3"},
      {"TLabJack_UE9_Timer_Counter", false, "LabJack UE9"},
      {"TVoltcraft_AD_USB4", false, "Voltcraft AD-USB 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    const TDeviceClass* row = RowNamed(c.cls);
    ASSERT_NE(row, nullptr);
    TScriptedPropDialog dlg;
    TDefaultDlgScope use(dlg);
    std::vector<std::string> warned;
    use.OnWarning = [&](const std::string& title, const std::string&) { warned.push_back(title); };
    TBTHardware block(row->Create());
    dlg.Ok();
    EXPECT_EQ(block.EditProperties(), c.shown ? mrOk : mrCancel);
    EXPECT_EQ(dlg.ShowCount(), c.shown ? 1u : 0u);
    EXPECT_EQ(warned, (std::vector<std::string>{c.caption}));
  }
}
