// The Quancom USB cards and the Velleman K8061 against the generated fakes of their libraries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_Velleman_K8061.h"
#include "drivers/libraries/io_Quancom_USBREL8.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// Checks the Quancom cards and the K8061 through the calls their fakes log and the values that
// reach the pins. The Quancom fixture scripts an open that returns 77, and this handle must
// reappear as the first argument of the later reads, writes and the close. The K8061 tests expect
// the device address in that place instead. In both, a DriverHarness carries the device through
// start, steps and stop, with In[] set before the step that should send it.
class QuancomTest : public VendorLibraryMap {
protected:
  FakeLibrary q{"QLIB32.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"QLIB32.dll", q.Path()}});
    q.Script("QAPIExtOpenCard = 77");
  }
};
// No script is needed to open the K8061. The library is loaded by the start of a run and not when
// the device is created, so mapping the name in SetUp is early enough.
class K8061Test : public VendorLibraryMap {
protected:
  FakeLibrary k{"K8061.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"K8061.dll", k.Path()}});
  }
};
// Block inputs of the K8061: AO1..AO8, DO1..DO8, PWM.
enum { AO1 = 0, DO1 = 8, PWM = 16 };
}  // namespace

TEST_F(QuancomTest, RelaysGoOutOnChangeAndOffBeforeTheCardCloses) {
  auto d = std::make_unique<TQuancom_USBREL8>();
  d->SetCardType(1);
  d->BaseAddress = 2;
  d->PropagateBaseAddress();
  DriverHarness h(std::move(d));
  h.Start();
  h.Step(2);  // all relays low: the pattern equals the one last written
  EXPECT_EQ(q.Log(), (Lines{"QAPIExtOpenCard(67,2)"}));
  for (int i = 0; i < 3; ++i) {
    // Relay 1 is bit 0 and relay 8 is bit 7. With relay 8 held high and relay 1 toggling, the
    // patterns are 1 + 128 = 129, then 128, then 129, so each pass has a change to send.
    h.In[0] = (i % 2) ? 0.0 : 5.0;
    h.In[7] = 5.0;
    int64_t before = h.Clock.Counter();
    h.Step();
    // The counter runs in ticks, so 10 ms are 10 * Frequency() / 1000 of them.
    EXPECT_GE(h.Clock.Counter() - before, 10 * h.Clock.Frequency() / 1000);
  }
  EXPECT_EQ(q.Calls("QAPIExtWriteDO8"),
            (Lines{"QAPIExtWriteDO8(77,0,129,0)", "QAPIExtWriteDO8(77,0,128,0)",
                   "QAPIExtWriteDO8(77,0,129,0)"}));
  q.ClearLog();
  h.Stop();
  // The order is the point: the relays are switched off while the handle is still open.
  EXPECT_EQ(q.Log(), (Lines{"QAPIExtWriteDO8(77,0,0,0)", "QAPIExtCloseCard(77)"}));
}

TEST_F(QuancomTest, OptoCardReadsEveryStepAndACardThatDoesNotOpenStaysIdle) {
  // This line adds to the script of the fixture, so the card still opens with 77. In 0x105 bits 0
  // and 2 set IN1 and IN3, while bit 8 lies beyond the eight pins.
  q.Script("QAPIExtReadDI8 = 0x105");
  auto d = std::make_unique<TQuancom_USBREL8>();
  d->SetCardType(3);
  EXPECT_EQ(d->Ports[0]->Pins[0]->ShortName, "IN1");
  EXPECT_EQ(d->Ports[0]->Pins[7]->Name, "Opto IN8");
  DriverHarness h(std::move(d));
  // The inputs of the card are outputs of the block, which is why an opto card shows 0 and 8 here.
  EXPECT_EQ(h.Block->InputCount, 0);
  EXPECT_EQ(h.Block->OutputCount, 8);
  h.Start();
  h.Step(2);
  EXPECT_EQ(q.Count("QAPIExtOpenCard(68,0)"), 1);
  EXPECT_EQ(q.Count("QAPIExtReadDI8(77,0,0)"), 2);
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_EQ(h.DeviceInput(2), 5.0L);
  EXPECT_EQ(h.DeviceInput(1), 0.0L);
  h.Stop();
  q.Reset();
  // An open that returns 0 means no card. Reset has also removed the handle 77 set by the fixture.
  q.Script("QAPIExtOpenCard = 0");
  h.Start();
  h.Step(2);
  h.Stop();
  EXPECT_EQ(q.Log(), (Lines{"QAPIExtOpenCard(68,0)"}));  // no read, no close
}

TEST_F(QuancomTest, RecordPacksTheTypeIntoTheHighByteOfTheAddress) {
  TQuancom_USBREL8 d;
  d.SetCardType(3);
  d.BaseAddress = 2;
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  // With type 3 and address 2 the packed value is 0x0302. Packing must not leave it behind in the
  // device that was written.
  EXPECT_EQ(d.BaseAddress, 2);
  s.Seek(0);
  TQuancom_USBREL8 back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.CardType, 3);
  EXPECT_EQ(back.BaseAddress, 2);
  // A new device starts with relay outputs, so 0 shows that reading the record also rebuilt the
  // ports for the opto type.
  EXPECT_EQ(back.OutputCount, 0);
  EXPECT_EQ(TQuancom_USBREL8::CardIdOfType(7), 0u);  // a damaged record opens no card
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  back.WriteIni(ini, "MAIN.QCOM1");
  // The file gets the bare address, without the type that the stream record packs into the high
  // byte.
  EXPECT_EQ(ini.ReadString("MAIN.QCOM1", "Device", ""), "0002");
}

TEST_F(QuancomTest, DialogSwitchesRelaysToOptoAndWarnsWithoutTheLibrary) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TQuancom_USBREL8>());
  EXPECT_EQ(h.Block->InputCount, 8);
  // Type index 2 selects an opto card, so the block trades its 8 inputs for 8 outputs. The card
  // index is the address itself.
  dlg.SetIndex(Translate("Typ"), 2).SetIndex(Translate("Karte"), 1).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Block->InputCount, 0);
  EXPECT_EQ(h.Block->OutputCount, 8);
  EXPECT_EQ(h.Device().BaseAddress, 1);
  Map({});
  UnloadAll();
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  dlg.Cancel();  // the dialog opens all the same
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  h.Start();
  h.Step(2);
  h.Stop();
  EXPECT_EQ(titles, (Lines{"Quancom", "Quancom"}));
}

TEST_F(K8061Test, InputsAreScaledAndOutputsSentOnChange) {
  // The second analogue value is 0x10003FF, whose low 16 bits are 0x3FF = 1023, the full 10 V. In
  // 0x81 bits 0 and 7 set the first and the last digital input, device inputs 8 and 15.
  k.Script("ReadAllAnalog = *512 *0x10003FF\nReadAllDigital = 0x81");
  auto d = std::make_unique<TK8061>();
  d->BaseAddress = 3;
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->InputCount, 17);
  EXPECT_EQ(h.Block->OutputCount, 16);
  // Ten volts correspond to 255, so 2.0 becomes 51. The values outside the range are clamped: 12.0
  // to 255 and -1.0 to 0.
  h.In[AO1] = 2.0;
  h.In[AO1 + 1] = 12.0;
  h.In[AO1 + 2] = -1.0;
  // The second digital output is bit 1, hence the 2 in OutputAllDigital.
  h.In[DO1 + 1] = 5.0;
  h.In[PWM] = 25.0;
  h.Start();
  // One start makes eight open calls, as many as the dialog has addresses (0 to 7), although a
  // single card is used.
  EXPECT_EQ(k.Count("OpenDevice()"), 8);
  h.Step();
  EXPECT_NEAR((double)h.DeviceInput(0), 10.0 * 512 / 1023, 1e-9);
  EXPECT_NEAR((double)h.DeviceInput(1), 10.0, 1e-9);  // only the low 16 bits count
  EXPECT_EQ(h.DeviceInput(8), 5.0L);
  EXPECT_EQ(h.DeviceInput(15), 5.0L);
  EXPECT_EQ(k.Calls("OutputAllAnalog"), (Lines{"OutputAllAnalog(3,&51:255:0:0:0:0:0:0)"}));
  EXPECT_EQ(k.Calls("OutputAllDigital"), (Lines{"OutputAllDigital(3,2)"}));
  EXPECT_EQ(k.Calls("OutputPWM"), (Lines{"OutputPWM(3,256)"}));
  EXPECT_EQ(k.Count("ReadAllAnalog(3,*)"), 1);
  EXPECT_EQ(k.Count("ReadAllDigital(3)"), 1);
  // Unchanged: nothing sent, yet the three unconditional waits remain.
  int64_t before = h.Clock.Counter();
  h.Step();
  EXPECT_GE(h.Clock.Counter() - before, 6 * h.Clock.Frequency() / 1000);
  // The log was not cleared between the steps, so a size of 1 means that the second step added
  // nothing.
  EXPECT_EQ(k.Calls("OutputAllAnalog").size(), 1u);
  EXPECT_EQ(k.Calls("OutputAllDigital").size(), 1u);
  EXPECT_EQ(k.Calls("OutputPWM").size(), 1u);
}

TEST_F(K8061Test, LibraryIsLoadedAtEveryStartAndFreedByTheFirstStop) {
  DriverHarness a(std::make_unique<TK8061>());
  DriverHarness b(std::make_unique<TK8061>());
  // Both devices share this one library object, and no count of users is kept: the stop of the
  // first frees it while the second is still running, and the stop of the second closes nothing
  // more.
  TVendorLibrary& lib = VendorLibrary(TVendorLib::K8061);
  EXPECT_FALSE(lib.LibraryLoaded());
  a.Start();
  b.Start();
  EXPECT_TRUE(lib.LibraryLoaded());
  a.Stop();
  EXPECT_FALSE(lib.LibraryLoaded());
  b.Stop();
  EXPECT_EQ(k.Count("CloseDevices()"), 1);
  // The next run loads it again and sends every output in its first step.
  k.ClearLog();
  a.Start();
  a.Step();
  EXPECT_TRUE(lib.LibraryLoaded());
  // The block inputs were never set, yet all three output calls are expected, because the first
  // step of a run sends without comparing.
  EXPECT_EQ(k.Calls("OutputAllAnalog").size(), 1u);
  EXPECT_EQ(k.Calls("OutputAllDigital").size(), 1u);
  EXPECT_EQ(k.Calls("OutputPWM").size(), 1u);
}

TEST_F(K8061Test, MissingLibraryIsSilentAndTheAddressComesFromTheDialog) {
  // UnloadAll is not needed here, since no K8061 run has loaded the library yet.
  Map({});
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TK8061>());
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  dlg.SetSpin(Translate("Adresse") + " [0..7]", 5).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Device().BaseAddress, 5);
  h.Start();
  h.Step(2);
  h.Stop();
  EXPECT_TRUE(titles.empty());
  EXPECT_EQ(k.LogText(), "");
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  h.Device().WriteIni(ini, "MAIN.K8061-1");
  EXPECT_EQ(ini.ReadString("MAIN.K8061-1", "Device", ""), "0005");
  TK8061 e;
  e.ReadIni(ini, "MAIN.K8061-1");
  // Reading the file must also hand the address on to the ports, not just to the device.
  EXPECT_EQ(e.Ports[4]->BaseAddress, 5);
}

// A relay write that fails at stop: the card is closed all the same and the failure is shown.
TEST_F(QuancomTest, FailingWriteAtStopStillClosesTheCard) {
  DriverHarness h(std::make_unique<TQuancom_USBREL8>());
  h.In[2] = 5.0;
  h.Start();
  h.Step();
  // The step above has written relay 3 as pattern 4 while the fake still worked. From here on the
  // write throws, so the failure falls on the switching off in Stop.
  q.Script("QAPIExtWriteDO8 = throw");
  h.Stop();
  EXPECT_EQ(q.Count("QAPIExtCloseCard(77)"), 1);
  ASSERT_EQ(h.Status.size(), 1u);
  EXPECT_NE(h.Status[0].find("QAPIExtWriteDO8 failed"), std::string::npos) << h.Status[0];
}
