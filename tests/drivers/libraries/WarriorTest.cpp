// The IO-Warrior chips against the generated fake of "iowkit.dll": which report each chip type
// writes and when, how read values reach the pins, the device combo and the library missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/Io_USB_Warrior.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
class WarriorTest : public VendorLibraryMap {
protected:
  FakeLibrary iow{"iowkit.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"iowkit.dll", iow.Path()}});
  }
  // A chip of that product identifier behind handle 0x77; `script` answers the rest.
  template <class T>
  std::unique_ptr<DriverHarness> Make(unsigned productId, const std::string& script = "") {
    iow.Reset();
    iow.Script("IowKitGetDeviceHandle = 0x77\nIowKitGetProductId = " + std::to_string(productId) +
               "\n" + script);
    auto h = std::make_unique<DriverHarness>(std::make_unique<T>());
    h->Device().BaseAddress = 1;
    iow.ClearLog();
    return h;
  }
  Lines Writes() const { return iow.Calls("IowKitWrite"); }
};
}  // namespace

TEST_F(WarriorTest, PortsPinsAndTexts) {
  TWarrior w;
  TWarrior56 w56;
  w.Settle();  // what every use of the device does first
  w56.Settle();
  EXPECT_EQ(w.Ports.size(), 8u);
  EXPECT_EQ(w.OutputCount, 32);
  EXPECT_EQ(w.PinCount(), 64);
  EXPECT_EQ(w56.Ports.size(), 14u);
  EXPECT_EQ(w56.OutputCount, 56);
  EXPECT_EQ(w56.PinCount(), 112);
  // Order: W0..W3, R0..R3, then W4..W6, R4..R6.
  EXPECT_EQ(w56.Ports[3]->Name, "Port 3 (Write)");
  EXPECT_EQ(w56.Ports[4]->Name, "Port 0 (Read)");
  EXPECT_EQ(w56.Ports[8]->Name, "Port 4 (Write)");
  EXPECT_EQ(w56.Ports[13]->Name, "Port 6 (Read)");
  EXPECT_EQ(w.Ports[5]->Pins[7]->ShortName, "R1.7");
  EXPECT_EQ(w.Ports[5]->Pins[7]->Name, "Port 1 Bit 7");
  EXPECT_EQ(w.Ports[0]->Pins[0]->ShortName, "W0.0");
  EXPECT_EQ(w.Praefix(), "IOW-");
  EXPECT_EQ(w.Beschriftung(), "IO-Warrior 24/40");
  EXPECT_EQ(w56.BiboName(), "IO-Warrior 56");
}

TEST_F(WarriorTest, LoadingOpensTheDeviceListOnceForEveryObject) {
  TWarrior a;
  TWarrior56 b;
  EXPECT_EQ(iow.Count("IowKitOpenDevice()"), 1);
  VendorLibrary(TVendorLib::IowKit).Unload();
  EXPECT_EQ(iow.Count("IowKitCloseDevice(0x0)"), 1);
}

TEST_F(WarriorTest, StartSelectsTheChipAndSetsItsTimeout) {
  auto h = Make<TWarrior>(0x1500);
  h->Device().BaseAddress = 2;
  h->Start();
  EXPECT_EQ(iow.Log(), (Lines{"IowKitGetDeviceHandle(2)", "IowKitGetProductId(0x77)",
                              "IowKitSetTimeout(0x77,1000)"}));
}

// 40-pin chip: the first step writes the all-low pattern, an unchanged pattern writes nothing,
// a change writes the four bytes. The 24-pin chips send two bytes and ignore W2 and W3.
TEST_F(WarriorTest, TwentyFourAndFortyPinChipsWriteOnlyOnChange) {
  auto h = Make<TWarrior>(0x1500);
  h->Start();
  h->Step();
  EXPECT_EQ(Writes(), (Lines{"IowKitWrite(0x77,0,<0000000000>,5)"}));
  h->Step(3);
  EXPECT_EQ(Writes().size(), 1u);
  h->In[0] = 5.0;   // W0.0
  h->In[31] = 5.0;  // W3.7
  h->Step(3);
  EXPECT_EQ(Writes(),
            (Lines{"IowKitWrite(0x77,0,<0000000000>,5)", "IowKitWrite(0x77,0,<0001000080>,5)"}));

  for (unsigned id : {0x1501u, 0x1511u, 0x1512u}) {
    SCOPED_TRACE(id);
    auto h24 = Make<TWarrior>(id);
    h24->Start();
    h24->Step();
    h24->In[16] = 5.0;  // W2.0: not on this chip
    h24->Step(3);
    h24->In[9] = 5.0;  // W1.1
    h24->Step(3);
    EXPECT_EQ(Writes(),
              (Lines{"IowKitWrite(0x77,0,<000000>,3)", "IowKitWrite(0x77,0,<000002>,3)"}));
  }
}

TEST_F(WarriorTest, ReadValueSpreadsOverTheFourReadPortsAndEachStepPauses) {
  auto h = Make<TWarrior>(0x1500, "IowKitReadImmediate = 1 *0x80010203");
  h->Start();
  auto before = h->Clock.Elapsed();
  h->Step();
  EXPECT_GE(h->Clock.Elapsed() - before, std::chrono::milliseconds(10));
  // Device inputs: R0.0 .. R3.7.
  auto bit = [&](int port, int b) { return h->DeviceInput(port * 8 + b); };
  EXPECT_EQ(bit(0, 0), 5.0L);
  EXPECT_EQ(bit(0, 1), 5.0L);
  EXPECT_EQ(bit(0, 2), 0.0L);
  EXPECT_EQ(bit(1, 1), 5.0L);
  EXPECT_EQ(bit(2, 0), 5.0L);
  EXPECT_EQ(bit(3, 7), 5.0L);
  EXPECT_EQ(bit(3, 6), 0.0L);
  // Nested steps inside the pause do not start a second exchange.
  EXPECT_EQ(iow.Count("IowKitReadImmediate(0x77,*)"), 1);
  // A chip with nothing new keeps the levels.
  iow.Reset();
  iow.Script("IowKitReadImmediate = 0 *0");
  h->Step();
  EXPECT_EQ(bit(3, 7), 5.0L);
}

TEST_F(WarriorTest, UnknownChipWritesNothingButStillReads) {
  auto h = Make<TWarrior>(0x1503);  // a 56-pin chip behind the 24/40 class
  h->Start();
  h->In[0] = 5.0;
  h->Step(2);
  EXPECT_EQ(iow.Count("IowKitWrite"), 0);
  EXPECT_EQ(iow.Count("IowKitReadImmediate"), 2);
}

TEST_F(WarriorTest, FiftySixPinChipWritesEveryStepAndKeepsInputsOnAnEmptyRead) {
  auto h = Make<TWarrior56>(0x1503, "IowKitReadNonBlocking = 8 *x00ff0102030405fe | 0");
  h->In[8 * 6 + 7] = 5.0;  // W6.7
  h->Start();
  h->Step();
  EXPECT_EQ(Writes(), (Lines{"IowKitWrite(0x77,0,<0000000000000080>,8)"}));
  EXPECT_EQ(iow.Count("IowKitReadNonBlocking(0x77,0,*,8)"), 1);
  auto bit = [&](int port, int b) { return h->DeviceInput(port * 8 + b); };
  for (int b = 0; b < 8; ++b) EXPECT_EQ(bit(0, b), 5.0L) << b;
  EXPECT_EQ(bit(1, 0), 5.0L);
  EXPECT_EQ(bit(6, 0), 0.0L);
  EXPECT_EQ(bit(6, 7), 5.0L);
  h->Step();  // the read returns nothing: the levels stay
  EXPECT_EQ(Writes().size(), 2u);
  EXPECT_EQ(bit(6, 7), 5.0L);
  EXPECT_EQ(bit(0, 3), 5.0L);

  // Bound to a 24- or 40-pin chip it does nothing at all.
  auto other = Make<TWarrior56>(0x1500);
  other->Start();
  iow.ClearLog();
  auto before = other->Clock.Elapsed();
  other->Step(2);
  EXPECT_EQ(iow.LogText(), "");
  EXPECT_LT(other->Clock.Elapsed() - before, std::chrono::milliseconds(10));
}

TEST_F(WarriorTest, DeviceComboListsTheChipsAndResetsANumberBeyondThem) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<TWarrior>(0x1500, "IowKitGetNumDevs = 1");
  h->Device().BaseAddress = 3;
  const std::string row = Translate("Ger\xE4t");
  dlg.Do([&](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>(row).Items(), (Lines{Translate("Kein"), "IO-Warrior #1"}));
       EXPECT_EQ(s.Row<TComboProp>(row).ItemIndex(), 0);
     })
      .Cancel();
  h->Block->EditProperties();
  EXPECT_EQ(h->Device().BaseAddress, 3);  // Cancel keeps it
  dlg.SetIndex(row, 1).Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  EXPECT_EQ(h->Device().BaseAddress, 1);
  EXPECT_EQ(iow.Count("IowKitGetNumDevs()"), 1);  // the list is built once per object

  TIniFile ini((dir_ / "HARDWARE.INI").string());
  h->Device().WriteIni(ini, "1.IOW-1");
  EXPECT_EQ(ini.ReadString("1.IOW-1", "Device", ""), "0001");
  EXPECT_EQ(ini.ReadString("1.IOW-1", "Name", ""), "IO-Warrior 24/40");
  ini.WriteString("1.IOW-1", "Device", "0004");
  TWarrior56 other;
  other.ReadIni(ini, "1.IOW-1");
  EXPECT_EQ(other.BaseAddress, 4);
}

TEST_F(WarriorTest, WithoutTheLibraryTheDialogOffersNoChipAndTheStartWarns) {
  Map({});
  UnloadAll();
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  for (bool big : {false, true}) {
    DriverHarness h(big ? std::unique_ptr<TIOInterface>(std::make_unique<TWarrior56>())
                        : std::make_unique<TWarrior>());
    SCOPED_TRACE(h.Device().Name);
    Lines titles;
    h.Desk.OnWarning = [&](const std::string& title, const std::string&) {
      titles.push_back(title);
    };
    dlg.Do([](TScriptedPropDialog& s) {
         EXPECT_EQ(s.Row<TComboProp>(Translate("Ger\xE4t")).Items(), (Lines{Translate("Kein")}));
       })
        .Ok();
    h.Block->EditProperties();
    EXPECT_EQ(titles, (Lines{h.Device().Name}));
    h.Start();
    h.Step(3);
    EXPECT_EQ(titles.size(), 2u);
    for (int j = 0; j < h.Block->OutputCount; ++j) EXPECT_EQ(h.Out(j), 0.0L) << j;
    h.Stop();
  }
  EXPECT_EQ(iow.LogText(), "");
}
