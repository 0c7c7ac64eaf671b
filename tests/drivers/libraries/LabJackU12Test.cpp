// The LabJack U12 against the generated fake of its back end "ljackuwx.dll".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_LabJack_U12.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// Block inputs (the device's outputs) and device inputs, flattened in port order.
enum { AO0 = 0, AO1 = 1, IO0 = 2, DIO0 = 6, DO0 = 10, DD0 = 26, RES = 42, LED = 43 };
enum { AI0 = 0, IOIN0 = 8, DI0 = 12, CNT = 28 };

class LabJackU12Test : public VendorLibraryMap {
protected:
  FakeLibrary lj{"ljackuwx.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"ljackuwx.dll", lj.Path()}});
    // Channel lists are told apart by their packed values; the gain list packs to 7.
    lj.Script(
        "U12PackList = 7\nU12PackList(0,1,2,3) = 100\nU12PackList(4,5,6,7) = 200\n"
        "U12PackList(8,9,10,11) = 300\n"
        "U12AISample(_,_,_,_,_,_,100) = 0 *0 *0 *0 *1 *2 *3 *4\n"
        "U12AISample(_,_,_,_,_,_,200) = 0 *0 *0 *0 *5 *6 *7 *8\n"
        "U12AISample(_,_,_,_,_,_,300) = 0 *0 *0 *0 *-1.5 *9 *9 *9\n");
  }
};
}  // namespace

TEST_F(LabJackU12Test, PortsPinsAndTexts) {
  TLabJack_U12 d;
  ASSERT_EQ(d.Ports.size(), 10u);
  EXPECT_EQ(d.Praefix(), "LJ");
  EXPECT_EQ(d.HelpContext, 18820);
  EXPECT_EQ(d.AIn->Pins.size(), 8u);
  EXPECT_EQ(d.AIn->Pins[3]->ShortName, "AI3");
  EXPECT_EQ(d.AIn->Pins[3]->RangeMin, -10.0L);
  EXPECT_TRUE(d.AIn->Pins[2]->RangeEditable);
  EXPECT_FALSE(d.AIn->Pins[3]->RangeEditable);
  EXPECT_EQ(d.IODir->Pins[1]->ShortName, "DIO1");
  EXPECT_EQ(d.DDir->Pins.size(), 16u);
  EXPECT_EQ(d.Ctrl->Pins[0]->ShortName, "/RES");
  EXPECT_EQ(d.Counter->Pins[0]->ShortName, "CNT");
  DriverHarness h(std::make_unique<TLabJack_U12>());
  EXPECT_EQ(h.Block->InputCount, 44);
  EXPECT_EQ(h.Block->OutputCount, 29);
  // The packed lists are made once at start, the gains from the even inputs' ranges.
  h.Start();
  EXPECT_EQ(lj.Calls("U12PackList"), (Lines{"U12PackList(0,1,2,3)", "U12PackList(4,5,6,7)",
                                            "U12PackList(8,9,10,11)", "U12PackList(1,1,1,1)"}));
}

TEST_F(LabJackU12Test, OneExchangeCarriesOutputsDirectionsAndReadsTheLinesBack) {
  lj.Script("U12Exchange = 0 *0 *0x8001 *0x9 *42");
  DriverHarness h(std::make_unique<TLabJack_U12>());
  h.In[AO0] = 7.0;  // clamped to 0..5
  h.In[AO1] = 1.25;
  h.In[DIO0 + 2] = 5.0;  // IO2 an output
  h.In[DD0] = 5.0;       // D0 an output
  h.In[IO0 + 2] = 5.0;
  h.In[IO0 + 3] = 5.0;  // high, but the line is an input: sent all the same
  h.In[DO0] = 5.0;
  h.In[DO0 + 15] = 5.0;
  h.In[RES] = 0.0;  // "/RES" low: reset the counter
  h.In[LED] = 5.0;
  h.Start();
  h.Clock.AdvanceMs(101);
  h.Step();
  EXPECT_EQ(lj.Calls("U12Exchange"),
            (Lines{"U12Exchange(&0,0,65534,11,&32769,&12,1,1,&0,5,1.25)"}));
  // Three samplings, the LED flag in each.
  EXPECT_EQ(lj.Calls("U12AISample"), (Lines{"U12AISample(&0,0,&0,0,1,4,100,0,0,*,*,*,*,*)",
                                            "U12AISample(&0,0,&0,0,1,4,200,0,0,*,*,*,*,*)",
                                            "U12AISample(&0,0,&0,0,1,4,300,7,0,*,*,*,*,*)"}));
  EXPECT_EQ(h.DeviceInput(CNT), 42.0L);
  EXPECT_EQ(h.DeviceInput(DI0), 5.0L);
  EXPECT_EQ(h.DeviceInput(DI0 + 15), 5.0L);
  EXPECT_EQ(h.DeviceInput(DI0 + 1), 0.0L);
  EXPECT_EQ(h.DeviceInput(IOIN0), 5.0L);
  EXPECT_EQ(h.DeviceInput(IOIN0 + 3), 5.0L);
  EXPECT_EQ(h.DeviceInput(IOIN0 + 1), 0.0L);
  // Single ended: AI0..AI7 from the first two samplings; no pair is differential.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h.DeviceInput(AI0 + i), Extended(i + 1)) << i;
  // "/RES" high: no reset; the counter reading goes back in by reference.
  h.In[RES] = 5.0;
  h.Clock.AdvanceMs(101);
  h.Step();
  EXPECT_EQ(lj.Calls("U12Exchange").back(), "U12Exchange(&0,0,65534,11,&32769,&12,1,0,&42,5,1.25)");
}

TEST_F(LabJackU12Test, ServedAtMostEveryHundredMillisecondsAndAnErrorEndsOnlyThatExchange) {
  lj.Script("U12Exchange = 5 | 0");  // the first exchange fails
  DriverHarness h(std::make_unique<TLabJack_U12>());
  h.Start();
  h.Clock.AdvanceMs(100);
  h.Step();  // exactly 100 ms: not yet
  EXPECT_EQ(lj.Count("U12Exchange"), 0);
  h.Clock.AdvanceMs(1);
  h.Step();
  EXPECT_EQ(lj.Count("U12Exchange"), 1);
  EXPECT_EQ(lj.Count("U12AISample"), 0);  // the failed exchange ended the step
  h.Clock.AdvanceMs(50);
  h.Step();
  EXPECT_EQ(lj.Count("U12Exchange"), 1);
  h.Clock.AdvanceMs(51);
  h.Step();
  EXPECT_EQ(lj.Count("U12Exchange"), 2);
  EXPECT_EQ(lj.Count("U12AISample"), 3);
  EXPECT_EQ(h.DeviceInput(AI0 + 4), 5.0L);
}

TEST_F(LabJackU12Test, DifferentialPairShowsItsVoltageOnBothPinsWithTheChosenGain) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto d = std::make_unique<TLabJack_U12>();
  dlg.SetIndex(Translate("Modus"), 1).SetIndex(Translate("Bereich"), 5).Ok();
  ASSERT_EQ(d->ConfigureAnalogPin(*d->AIn->Pins[0]), mrOk);
  EXPECT_EQ(d->AIn->Pins[0]->RangeMax, 2.0L);
  EXPECT_EQ(d->AIn->Pins[0]->RangeMin, -2.0L);
  // Cancel changes nothing.
  dlg.SetIndex(Translate("Bereich"), 0).Cancel();
  ASSERT_EQ(d->ConfigureAnalogPin(*d->AIn->Pins[0]), mrCancel);
  EXPECT_EQ(d->AIn->Pins[0]->RangeMax, 2.0L);
  // The record keeps mode and range; reading it makes every range symmetric again.
  auto back = Roundtrip(*d);
  EXPECT_EQ(back->AIn->Pins[0]->Options[0], 1);
  EXPECT_EQ(back->AIn->Pins[0]->Settings[2], 5);
  EXPECT_EQ(back->AIn->Pins[0]->RangeMin, -2.0L);
  EXPECT_FALSE(back->AIn->Pins[1]->RangeEditable);
  DriverHarness h(std::move(back));
  h.Start();
  EXPECT_EQ(lj.Count("U12PackList(5,1,1,1)"), 1);
  h.Clock.AdvanceMs(101);
  h.Step();
  EXPECT_EQ(h.DeviceInput(AI0), -1.5L);
  EXPECT_EQ(h.DeviceInput(AI0 + 1), -1.5L);
  EXPECT_EQ(h.DeviceInput(AI0 + 2), 3.0L);  // pair 1 stays single ended
}

TEST_F(LabJackU12Test, WithoutItsBackEndTheDialogWarnsAndTheDeviceStaysIdle) {
  Map({});
  UnloadAll();
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TLabJack_U12>());
  EXPECT_EQ(h.DeviceAs<TLabJack_U12>().Control(), nullptr);
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  dlg.SetText("Local ID (LJControlPanel)", "12").Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);  // the dialog comes after the warning
  EXPECT_EQ(titles, (Lines{"LabJack U12"}));
  EXPECT_EQ(h.Device().BaseAddress, 12);
  dlg.SetText("Local ID (LJControlPanel)", "x1").Ok();  // not a number: the ID stays
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Device().BaseAddress, 12);
  h.Start();
  h.Clock.AdvanceMs(500);
  h.Step(2);
  EXPECT_EQ(lj.LogText(), "");
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  h.Device().WriteIni(ini, "MAIN.LJ1");
  EXPECT_EQ(ini.ReadString("MAIN.LJ1", "Device", ""), "000C");
  TLabJack_U12 e;
  e.ReadIni(ini, "MAIN.LJ1");
  EXPECT_EQ(e.AOut->LocalID, 12);
}
