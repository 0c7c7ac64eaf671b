// The Data Translation subsystem devices against the generated fake of the Open Layers library:
// the board list, the set-up at start and the release at stop, the single-value transfers with
// their code conversion, the dialogs and the library missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_OpenLayers.h"
#include "hardware/Pin_edit.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// Fixture for the device tests: it redirects Oldaapi32.dll to a generated fake, whose scripted
// answers stand in for the boards and whose call log the tests compare in order. In a logged call
// the asterisk marks a pointer argument. The 0x10 and 0x20 in the expected lines are the handles
// handed out by the script in SetUp.
class OpenLayersTest : public VendorLibraryMap {
protected:
  FakeLibrary ol{"Oldaapi32.dll"};
  // The base set-up runs first, then the mapping, then the script. In a script line the first
  // number is the return value and the starred ones go out through the pointer arguments, so *16
  // becomes board handle 0x10 and *32 subsystem handle 0x20. A test may script further answers
  // later, before its device starts.
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"Oldaapi32.dll", ol.Path()}});
    // Two boards; board "DT9816" opens with handle 0x10, its subsystems have handle 0x20.
    ol.Script(
        "olDaEnumBoards = 0 *\"DT9812\" *\"dt9812\" *\"DT9816\" *\"dt9816\"\n"
        "olDaInitialize(\"DT9816\") = 0 *16\n"
        "olDaGetDASS = 0 *32\n");
  }
  // A device of class T on board "DT9816" (list entry 2), subsystem `number`.
  template <class T>
  static std::unique_ptr<T> OnBoard(int number = 0) {
    auto d = std::make_unique<T>();
    // The index counts "Kein" as 0, so DT9812 is 1 and DT9816 is 2. The name is set as well
    // because it, not the index, is what olDaInitialize receives.
    d->BaseAddress = 2;
    d->BoardName = "DT9816";
    d->SubsystemNumber = number;
    return d;
  }
  // The log is emptied first, so the result holds just the calls made by the start and can be
  // compared as a whole. StepLog does the same for a single step.
  Lines StartLog(DriverHarness& h) {
    ol.ClearLog();
    h.Start();
    return ol.Log();
  }
  Lines StepLog(DriverHarness& h) {
    ol.ClearLog();
    h.Step();
    return ol.Log();
  }
};
}  // namespace

TEST_F(OpenLayersTest, BoardListAndDigitalInputDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TOpenLayer_DIN>());
  EXPECT_EQ(openlayers::BoardList(), (Lines{Translate("Kein"), "DT9812", "DT9816"}));
  EXPECT_EQ(h.Block->OutputCount, 8);
  // The callback and the entries after it are queued here and played when EditProperties opens the
  // dialog. Three items are expected: "Kein" and the two scripted boards.
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>(Translate("Ger\xE4t")).Items().size(), 3u);
     })
      .SetIndex(Translate("Ger\xE4t"), 2)
      .SetSpin("Subsystem #", 1)
      .SetIndex("Port", 2)
      .SetSpin(Translate("Kan\xE4le"), 12)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& d = h.DeviceAs<TOpenLayer_DIN>();
  EXPECT_EQ(d.BoardName, "DT9816");
  EXPECT_EQ(d.BaseAddress, 2);
  EXPECT_EQ(d.SubsystemNumber, 1);
  EXPECT_EQ(d.PortChoice, 2);
  ASSERT_EQ(d.Port().Pins.size(), 12u);
  EXPECT_EQ(d.Port().Pins[11]->ShortName, "DI11");
  EXPECT_EQ(d.Port().Pins[11]->Name, "Digital IN 11");
  EXPECT_EQ(d.Port().Pins[11]->Options[2], 1);
  EXPECT_EQ(h.Block->OutputCount, 12);
  // The settings are written out and read into a second device, so the board name, subsystem, port
  // and changed pin count must all be part of the record.
  auto back = Roundtrip(d);
  EXPECT_EQ(back->BoardName, "DT9816");
  EXPECT_EQ(back->SubsystemNumber, 1);
  EXPECT_EQ(back->PortChoice, 2);
  EXPECT_EQ(back->Port().Pins.size(), 12u);
  // Reducing the count from 12 to 4 must drop the surplus pins of the existing port.
  dlg.SetSpin(Translate("Kan\xE4le"), 4).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(d.Port().Pins.size(), 4u);
}

TEST_F(OpenLayersTest, DigitalInputIsSetUpAtStartReadEveryStepAndReleasedAtStop) {
  // 0x8005 has bits 0, 2 and 15 set, so those pins must read 5 V and pin 1 must read 0. Bit 15
  // also shows that all 16 channels are decoded.
  ol.Script("olDaGetSingleValue = 0 *0x8005");
  auto d = OnBoard<TOpenLayer_DIN>(1);
  d->PortChoice = 3;
  // The pin count is changed and the pin list rebuilt before the harness takes over the device.
  d->Port().SetPinCount(16);
  d->RebuildPinList();
  DriverHarness h(std::move(d));
  // The 2 in olDaGetDASS selects the digital input type and the 1 is the subsystem number. The
  // data flow has to be set before olDaConfig, which puts the settings into effect.
  EXPECT_EQ(StartLog(h), (Lines{"olDaInitialize(\"DT9816\",*)", "olDaGetDASS(0x10,2,1,*)",
                                "olDaSetDataFlow(0x20,801)", "olDaConfig(0x20)"}));
  int64_t before = h.Clock.Counter();
  EXPECT_EQ(StepLog(h), (Lines{"olDaGetSingleValue(0x20,*,3,1)"}));
  // Frequency() / 1000 counts are one millisecond, the least time a step with a transfer must take
  // on the harness clock.
  EXPECT_GE(h.Clock.Counter() - before, h.Clock.Frequency() / 1000);
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_EQ(h.DeviceInput(1), 0.0L);
  EXPECT_EQ(h.DeviceInput(2), 5.0L);
  EXPECT_EQ(h.DeviceInput(15), 5.0L);
  ol.ClearLog();
  h.Stop();
  // Release runs in reverse order of the set-up: the subsystem goes before the board that it
  // belongs to.
  EXPECT_EQ(ol.Log(), (Lines{"olDaReleaseDASS(0x20)", "olDaTerminate(0x10)"}));
  EXPECT_EQ(h.DeviceAs<TOpenLayer_DIN>().BoardHandle, nullptr);
}

TEST_F(OpenLayersTest, DigitalOutputSendsItsFirstWordAndThenOnlyChanges) {
  DriverHarness h(OnBoard<TOpenLayer_DOUT>());
  EXPECT_EQ(h.Block->InputCount, 8);
  Lines start = StartLog(h);
  EXPECT_EQ(start.at(1), "olDaGetDASS(0x10,3,0,*)");
  // A zero word is sent although no input is set: at the start no word counts as already sent, so
  // the outputs get a defined state.
  EXPECT_EQ(StepLog(h), (Lines{"olDaPutSingleValue(0x20,0,0,1)"}));
  EXPECT_EQ(StepLog(h), Lines{});
  h.In[0] = 5.0;
  h.In[7] = 5.0;
  // Inputs 0 and 7 give bits 1 + 128 = 129. All channels travel in one word, so two changed inputs
  // cost one transfer.
  EXPECT_EQ(StepLog(h), (Lines{"olDaPutSingleValue(0x20,129,0,1)"}));
}

TEST_F(OpenLayersTest, CounterTimerPassesItsSettingsAndSendsFrequencyOnlyOnChange) {
  auto d = OnBoard<TOpenLayer_CT>();
  // Each entry is a combo index that the start turns into a library code: the 1 for the mode
  // arrives as 701, the 2 for the start edge as 752 and the 1 for the stop edge as 751. The two
  // edges differ so that a swap would show.
  int settings[7] = {1, 1, 1, 1, 1, 2, 1};  // continuous pulse, external, high-level, disabled,
                                            // low-to-high, clock rising, gate falling
  std::copy(std::begin(settings), std::end(settings), d->Settings);
  // 4000000000 is above 2147483647, so a signed 32-bit reading would come out as -294967296.
  ol.Script("olDaReadEvents = 0 *4000000000");
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->InputCount, 2);
  EXPECT_EQ(h.Block->OutputCount, 1);
  EXPECT_EQ(StartLog(h),
            (Lines{"olDaInitialize(\"DT9816\",*)", "olDaGetDASS(0x10,5,0,*)",
                   "olDaSetCTMode(0x20,701)", "olDaSetClockSource(0x20,401)",
                   "olDaSetGateType(0x20,501)", "olDaSetCascadeMode(0x20,901)",
                   "olDaSetPulseType(0x20,601)", "olDaSetMeasureStartEdge(0x20,752)",
                   "olDaSetMeasureStopEdge(0x20,751)", "olDaConfig(0x20)", "olDaStart(0x20)"}));
  // Input 0 is the frequency and input 1 the pulse width. A changed value makes the device stop
  // the counter, set the value, configure and start again before it reads the count. The pulse
  // width is still 0 here and is not sent.
  h.In[0] = 1000;
  EXPECT_EQ(StepLog(h), (Lines{"olDaStop(0x20)", "olDaSetClockFrequency(0x20,1000)",
                               "olDaConfig(0x20)", "olDaStart(0x20)", "olDaReadEvents(0x20,*)"}));
  EXPECT_EQ(h.DeviceInput(0), 4000000000.0L);  // unsigned
  EXPECT_EQ(StepLog(h), (Lines{"olDaReadEvents(0x20,*)"}));
  h.In[1] = 25;
  EXPECT_EQ(StepLog(h).at(1), "olDaSetPulseWidth(0x20,25)");
  ol.ClearLog();
  h.Stop();
  // The running counter is stopped before its subsystem is released.
  EXPECT_EQ(ol.Log(), (Lines{"olDaStop(0x20)", "olDaReleaseDASS(0x20)", "olDaTerminate(0x10)"}));
  auto back = Roundtrip(h.DeviceAs<TOpenLayer_CT>());
  EXPECT_EQ(back->Settings[5], 2);
  EXPECT_EQ(back->Settings[6], 1);
}

// Each of the seven combos sets its own setting; a stored subsystem beyond the spin is held to
// 255 by OK, and Cancel keeps everything.
TEST_F(OpenLayersTest, CounterTimerDialogSetsEachSettingAndHoldsTheSubsystemNumber) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // 300 lies above the spin's limit of 255, which lets the test tell an untouched value from one
  // taken over from the dialog.
  auto made = OnBoard<TOpenLayer_CT>(300);
  DriverHarness h(std::move(made));
  auto& d = h.DeviceAs<TOpenLayer_CT>();
  const char* names[7] = {"Mode",       "Clock Source", "Gate Type", "Cascade",
                          "Pulse Type", "Start Edge",   "Stop Edge"};
  // Apart from the stop edge, these are the last entries of their lists, since an index runs to
  // one less than the count in entries. The stop edge takes 2 so that it differs from the start
  // edge's 3.
  const int chosen[7] = {6, 17, 10, 1, 1, 3, 2};
  const size_t entries[7] = {7, 18, 11, 2, 2, 4, 4};
  dlg.Do([&](TScriptedPropDialog& s) {
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(s.Row<TComboProp>(names[i]).Items().size(), entries[i]) << names[i];
    EXPECT_EQ(s.Row<TComboProp>(Translate("Ger\xE4t")).ItemIndex(), 2);
  });
  for (int i = 0; i < 7; ++i) dlg.SetIndex(names[i], chosen[i]);
  dlg.Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(d.Settings[0], 0);
  EXPECT_EQ(d.SubsystemNumber, 300);

  // The choices are queued again, this time for the dialog that ends with OK.
  for (int i = 0; i < 7; ++i) dlg.SetIndex(names[i], chosen[i]);
  dlg.Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(d.Settings[i], chosen[i]) << names[i];
  EXPECT_EQ(d.SubsystemNumber, 255);
  EXPECT_EQ(d.BoardName, "DT9816");
  EXPECT_EQ(d.Port().Pins.size(), 3u);
  auto back = Roundtrip(d);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(back->Settings[i], chosen[i]) << names[i];
  EXPECT_EQ(back->SubsystemNumber, 255);

  // Choosing "Kein" forgets the board's name.
  dlg.SetIndex(Translate("Ger\xE4t"), 0).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(d.BaseAddress, 0);
  EXPECT_EQ(d.BoardName, "");
}

// Two ways to have no board. With "Kein" the library is not called at all; with a board that is
// gone, one olDaInitialize is tried, and without a handle the steps and the stop make no calls, so
// nothing is released that was not opened.
TEST_F(OpenLayersTest, NoBoardOrAVanishedBoardLeavesTheDeviceIdle) {
  DriverHarness none(std::make_unique<TOpenLayer_DIN>());  // "Kein"
  EXPECT_EQ(StartLog(none), Lines{});
  EXPECT_EQ(StepLog(none), Lines{});
  none.Stop();
  auto d = OnBoard<TOpenLayer_DIN>();
  d->BoardName = "DT3010";  // saved once, not present any more: no handle
  DriverHarness gone(std::move(d));
  EXPECT_EQ(StartLog(gone), (Lines{"olDaInitialize(\"DT3010\",*)"}));
  EXPECT_EQ(StepLog(gone), Lines{});
  ol.ClearLog();
  gone.Stop();
  EXPECT_EQ(ol.LogText(), "");
}

TEST_F(OpenLayersTest, WithoutTheLibraryTheDialogAndEveryStartWarn) {
  Map({});
  // The mapping is emptied first and the loaded libraries are dropped after it, so that the next
  // use has to look for the library again and finds none.
  UnloadAll();
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(OnBoard<TOpenLayer_AD>());
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  dlg.Cancel();
  h.Block->EditProperties();
  h.Start();
  h.Step(2);
  h.Stop();
  // One warning comes from the dialog, even though it is cancelled, and one from the start. The
  // two steps and the stop add none, so a running simulation is not flooded.
  EXPECT_EQ(titles, (Lines{"Data Translation", "Data Translation"}));
  EXPECT_EQ(ol.LogText(), "");
}

// ---- analogue subsystems ----

TEST_F(OpenLayersTest, TwosComplementCodesBecomeOffsetBinaryRawValues) {
  // Three channels deliver the middle, top and bottom codes of a 12-bit two's complement
  // converter. The scripted calls name three arguments and also match the real calls, which carry
  // the gain as a fourth.
  ol.Script(
      "olDaGetResolution = 0 *12\nolDaGetEncoding = 0 *201\n"
      "olDaGetRange = 0 *10 *-10\nolDaGetChannelRange = 0 *10 *-10\n"
      "olDaGetSingleValue(0x20,*,0) = 0 *0\nolDaGetSingleValue(0x20,*,1) = 0 *2047\n"
      "olDaGetSingleValue(0x20,*,2) = 0 *-2048");
  auto d = OnBoard<TOpenLayer_AD>();
  d->Port().Pins[0]->Options[0] = 1;  // differential
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->OutputCount, 8);
  Lines start = StartLog(h);
  EXPECT_EQ(start.at(1), "olDaGetDASS(0x10,0,0,*)");
  EXPECT_NE(std::find(start.begin(), start.end(), "olDaSetChannelType(0x20,101)"), start.end());
  h.Step();
  auto& ad = h.DeviceAs<TOpenLayer_AD>();
  // 12 bits give 2^12 - 1 = 4095 as the largest raw value. Adding 2048 to the signed code moves
  // -2048..2047 to 0..4095: 0 becomes 2048, 2047 becomes 4095 and -2048 becomes 0.
  EXPECT_EQ(ad.Port().Pins[0]->RawMax, 4095);
  EXPECT_EQ(ad.Port().Pins[0]->GetRaw(), 2048);
  EXPECT_EQ(ad.Port().Pins[1]->GetRaw(), 4095);
  EXPECT_EQ(ad.Port().Pins[2]->GetRaw(), 0);
  EXPECT_NEAR((double)h.DeviceInput(1), 10.0, 1e-9);
}

// Channel 0 reports its own range, while channel 1 answers with error 7 and must take the
// subsystem's -5..5. The range stored in the pin is still requested from the board first, as
// olDaSetRange(0x20,20,-10), and is then replaced by what the board reports.
TEST_F(OpenLayersTest, RangesComeFromTheBoardAndFallBackToTheSubsystemRange) {
  ol.Script(
      "olDaGetResolution = 0 *16\nolDaGetEncoding = 0 *200\n"
      "olDaGetRange = 0 *5 *-5\n"
      "olDaGetChannelRange(0x20,0) = 0 *2.5 *-2.5\nolDaGetChannelRange(0x20,1) = 7");
  auto d = OnBoard<TOpenLayer_DA>();
  d->Port().Pins[0]->RangeMax = 20;  // more than the board can: corrected at start
  DriverHarness h(std::move(d));
  Lines start = StartLog(h);
  EXPECT_EQ(start.at(1), "olDaGetDASS(0x10,1,0,*)");
  EXPECT_NE(std::find(start.begin(), start.end(), "olDaSetRange(0x20,20,-10)"), start.end());
  auto& da = h.DeviceAs<TOpenLayer_DA>();
  EXPECT_EQ(da.Port().Pins[0]->RangeMax, 2.5L);
  EXPECT_EQ(da.Port().Pins[1]->RangeMin, -5.0L);
  EXPECT_EQ(da.Port().Pins[1]->RawMax, 65535);
}

TEST_F(OpenLayersTest, AnalogueOutputDividesByItsGainAndSendsOnlyChanges) {
  ol.Script(
      "olDaGetResolution = 0 *16\nolDaGetEncoding = 0 *200\n"
      "olDaGetRange = 0 *10 *-10\nolDaGetChannelRange = 0 *10 *-10");
  auto d = OnBoard<TOpenLayer_DA>();
  // The factor goes to the board as the gain, so the code must stand for the input divided by it:
  // 5 / 2 = 2.5 V, and (2.5 + 10) / 20 * 65535 = 40959.375, sent as 40959. Channel 1 at 0 V gives
  // 32767.5, sent as 32768.
  d->Port().Pins[0]->Factor = 2.0L;
  DriverHarness h(std::move(d));
  h.In[0] = 5.0;
  StartLog(h);
  Lines step = StepLog(h);
  // 2.5 V of -10..10 over 0..65535; channel 1 at 0 V goes out in the first step too.
  EXPECT_EQ(step,
            (Lines{"olDaPutSingleValue(0x20,40959,0,2)", "olDaPutSingleValue(0x20,32768,1,1)"}));
  // The pin keeps the value before the division, which is what the block's input carries.
  EXPECT_EQ(h.DeviceAs<TOpenLayer_DA>().Port().Pins[0]->Value, 5.0L);
  int64_t before = h.Clock.Counter();
  EXPECT_EQ(StepLog(h), Lines{});
  EXPECT_EQ(h.Clock.Counter() - before, 0);  // nothing sent, no wait
}

TEST_F(OpenLayersTest, ChannelCountModeAndPinDialogOfTheAnalogueDevices) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(OnBoard<TOpenLayer_DA>());
  dlg.SetSpin(Translate("Kan\xE4le"), 4)
      .Do([](TScriptedPropDialog&) {
        // The pin dialog opens from inside the device dialog, so the next queued script, the one
        // with the range and the gain, is played by this inner dialog. A pin must be shown before
        // the button is clicked, as the click configures the shown pin.
        TPinEdit& e = PinPortDlg().PinEdit;
        e.ShowPin(e.Portliste.at(0)->Pins[0].get());
        e.ConfigureBtnClick();
      })
      .Ok();
  // The pin dialog: a maximum that is no number gives 0..5 and gain 1.
  dlg.SetRange(Translate("Bereich") + " [min/max]", "-1", "x")
      .SetText(Translate("Verst\xE4rkung"), "3")
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& da = h.DeviceAs<TOpenLayer_DA>();
  ASSERT_EQ(da.Port().Pins.size(), 4u);
  EXPECT_EQ(da.Port().Pins[3]->ShortName, "AO3");
  EXPECT_EQ(da.Port().Pins[3]->RangeMin, -10.0L);
  EXPECT_EQ(da.Port().Pins[3]->RangeMax, 10.0L);
  EXPECT_EQ(h.Block->InputCount, 4);
  TPin& p0 = *da.Port().Pins[0];
  // The bad maximum discards the whole entry: the readable minimum -1 and gain 3 are not kept
  // either.
  EXPECT_EQ(p0.RangeMin, 0.0L);
  EXPECT_EQ(p0.RangeMax, 5.0L);
  EXPECT_EQ(p0.Factor, 1.0L);
  // A valid entry is taken as typed.
  TOpenLayer_DA other;
  dlg.SetRange(Translate("Bereich") + " [min/max]", "-2", "2")
      .SetText(Translate("Verst\xE4rkung"), "4")
      .Ok();
  // The pin dialog also works when called directly on a device that has no block and no open
  // device dialog.
  EXPECT_EQ(other.ConfigureAnalogPin(*other.Port().Pins[1]), mrOk);
  EXPECT_EQ(other.Port().Pins[1]->RangeMax, 2.0L);
  EXPECT_EQ(other.Port().Pins[1]->Factor, 4.0L);

  DriverHarness ad(OnBoard<TOpenLayer_AD>());
  // The mode chosen in the dialog lands in the pin's Options[0], and the next start passes it on
  // as channel type 101.
  dlg.SetIndex(Translate("Modus"), 1).Ok();
  ASSERT_EQ(ad.Block->EditProperties(), mrOk);
  EXPECT_EQ(ad.DeviceAs<TOpenLayer_AD>().Port().Pins[0]->Options[0], 1);
  Lines start = StartLog(ad);
  EXPECT_NE(std::find(start.begin(), start.end(), "olDaSetChannelType(0x20,101)"), start.end());
}
