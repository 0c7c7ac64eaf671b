// The device base's library mechanism: a row names the device's library, the base loads it,
// warns when it is missing and guards the configuration dialog as the row says.
#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "hardware/DeviceClass.h"
#include "support/ScriptedPropDialog.h"

namespace {
// A device on the K8055 library with one field, so a guarded dialog shows whether it changed
// anything.
class TLibDevice : public TIOInterface {
public:
  explicit TLibDevice(const TDeviceClass& row) : TIOInterface(row) { AddPort<TDOutPort>(); }
  int Level = 3;
  static const TFieldTable<TLibDevice>& Fields() {
    using F = TFieldOf<TLibDevice>;
    static const TFieldTable<TLibDevice> table{
        F::Integer("Level", &TLibDevice::Level).SpinRow("Kan\xE4le", 0, 9)};
    return table;
  }
  void RecordFields(TRecordFields& f) override {
    TIOInterface::RecordFields(f);
    f.Fields(*this, Fields());
  }
  void getKonfigData() override {
    TIOInterface::getKonfigData();
    AddKonfigRow(Fields(), "Level");
  }
};

TDeviceClass Row(TLibraryGuard guard, const char* caption = nullptr) {
  return TDeviceClass{.Name = "TLibDevice",
                      .TypeName = {"Bibliotheksger\xE4t"},
                      .DeviceName = {"Testger\xE4t"},
                      .HelpContext = 4711,
                      .Library = TVendorLib::K8055D,
                      .LibraryGuard = guard,
                      .LibraryCaption = caption};
}

using Lines = std::vector<std::string>;
}  // namespace

class DeviceLibraryTest : public VendorLibraryMap {
protected:
  FakeLibrary k8055_{"K8055D.dll"};
};

TEST_F(DeviceLibraryTest, TheRowsGuardDecidesTheDialogWhileTheLibraryIsMissing) {
  struct Case {
    TLibraryGuard guard;
    bool present;
    int result;      // what the dialog answers; OK is scripted
    Lines warnings;  // their captions
    size_t shown;    // showings of the dialog
  } cases[] = {
      {TLibraryGuard::None, false, mrOk, {}, 1},
      {TLibraryGuard::ShowAnyway, false, mrOk, {"Testger\xE4t"}, 1},
      {TLibraryGuard::Cancel, false, mrCancel, {"Testger\xE4t"}, 0},
      {TLibraryGuard::NotShown, false, mrNone, {"Testger\xE4t"}, 0},
      {TLibraryGuard::ShowAnyway, true, mrOk, {}, 1},
      {TLibraryGuard::Cancel, true, mrOk, {}, 1},
      {TLibraryGuard::NotShown, true, mrOk, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.guard)) + (c.present ? " present" : " missing"));
    if (c.present) Map({{"K8055D.dll", k8055_.Path()}});
    else Map({});
    UnloadAll();
    const TDeviceClass row = Row(c.guard);
    DriverHarness h(std::make_unique<TLibDevice>(row));
    Lines warnings;
    h.Desk.OnWarning = [&](const std::string& title, const std::string& text) {
      warnings.push_back(title);
      EXPECT_EQ(text, DriverMissingText());
    };
    TScriptedPropDialog dlg;
    TDefaultDlgScope use(dlg);
    dlg.SetSpin("Kan\xE4le", 7).Ok();
    EXPECT_EQ(h.Block->EditProperties(), c.result);
    EXPECT_EQ(warnings, c.warnings);
    EXPECT_EQ(dlg.ShowCount(), c.shown);
    // A dialog not shown changes nothing; one shown sets its rows.
    EXPECT_EQ(h.DeviceAs<TLibDevice>().Level, c.shown ? 7 : 3);
    if (c.shown) {
      EXPECT_EQ(dlg.LastShown().HelpContext, 4711);
    }
    EXPECT_EQ(VendorLibrary(TVendorLib::K8055D).LibraryLoaded(),
              c.present && c.guard != TLibraryGuard::None);
  }
}

TEST_F(DeviceLibraryTest, TheWarningIsCaptionedAsTheRowSaysAndTheLoadIsTriedAgain) {
  Map({});
  UnloadAll();
  Lines warnings;
  TScriptedDesktop desk;
  desk.OnWarning = [&](const std::string& title, const std::string&) { warnings.push_back(title); };
  const TDeviceClass named = Row(TLibraryGuard::Cancel, "K8055");
  const TDeviceClass bare{.Name = "TLibDevice"};
  TLibDevice d(named), plain(bare);
  EXPECT_FALSE(d.LoadLibraryOrWarn());
  EXPECT_FALSE(d.LoadLibraryOrWarn("Velleman"));
  EXPECT_EQ(warnings, (Lines{"K8055", "Velleman"}));
  // Once the library is there, the next call loads it, quietly.
  Map({{"K8055D.dll", k8055_.Path()}});
  EXPECT_TRUE(d.LoadLibraryOrWarn());
  EXPECT_TRUE(RowLibrary(d).LibraryLoaded());
  EXPECT_EQ(warnings.size(), 2u);
  // A row without a library has nothing to load.
  EXPECT_TRUE(plain.LoadLibraryOrWarn());
}
