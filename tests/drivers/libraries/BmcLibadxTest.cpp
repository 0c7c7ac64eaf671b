// The BMC devices on the LIBADX control, served by the generated fake of its back end
// "libadx.dll".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_BMC_LIBADX.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// Gives the tests one fake back end whose script decides what each call returns and whose log
// keeps the calls in order. The default script makes create return handle 1, seen as 0x1 in the
// log, and makes open succeed. A test that needs other answers calls Reset and then scripts them
// before it starts a device.
class BmcTest : public VendorLibraryMap {
protected:
  FakeLibrary lx{"libadx.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"libadx.dll", lx.Path()}});
    lx.Script("LibadxCreate = 1\nLibadxOpen = 1\n");
  }
};
}  // namespace

// The manager counts users by address, so equal addresses lead to one control. The count goes 0,
// 2, 0 here, and only the stop that ends the last use may close and free the control.
TEST_F(BmcTest, DevicesWithOneNameShareOneControlClosedAfterTheLastStop) {
  TAD16f a, b;
  a.Address = b.Address = "usbbase";
  a.SimStart();
  b.SimStart();
  EXPECT_EQ(a.Control, b.Control);
  ASSERT_NE(a.Control, nullptr);
  EXPECT_EQ(TLibadxManager::Instance().UseCount("usbbase"), 2);
  // The manager opens a new control once; each device then asks again and checks the answer.
  EXPECT_EQ(lx.Log(), (Lines{"LibadxCreate()", "LibadxOpen(0x1,\"usbbase\")",
                             "LibadxOpen(0x1,\"usbbase\")", "LibadxOpen(0x1,\"usbbase\")"}));
  // Drops the calls made at start, so that an empty log after the first stop proves that the
  // control still in use was left alone.
  lx.ClearLog();
  a.SimStop();
  EXPECT_EQ(lx.Log(), Lines{});
  b.SimStop();
  EXPECT_EQ(lx.Log(), (Lines{"LibadxClose(0x1)", "LibadxFree(0x1)"}));
  EXPECT_EQ(TLibadxManager::Instance().UseCount("usbbase"), 0);
  // A device the back end will not open stays stopped; its name is let go at stop all the same.
  lx.Reset();
  lx.Script("LibadxCreate = 1\nLibadxOpen = 0\n");
  a.SimStart();
  EXPECT_EQ(a.AIn->Control, nullptr);
  a.SimStop();
  EXPECT_EQ(TLibadxManager::Instance().UseCount("usbbase"), 0);
}

// Traces the range search of one wired input and the round the device makes over its channels. The
// code in the third argument follows the last reading, so a small value moves it down and a larger
// one moves it up again, with one more call at each change.
TEST_F(BmcTest, Ad16fInputRangesFollowTheReadingAndUnwiredChannelsAreSkipped) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  lx.Reset();
  // A script entry gives the return value and, after the star, what is stored through the output
  // argument. Here each analogue read returns 0 and delivers 3, whatever range it is asked for.
  lx.Script("LibadxCreate = 1\nLibadxOpen = 1\nLibadxAnalogIn = 0 *3\n");
  TAD16f d;
  d.Address = "usbbase";
  d.SimStart();
  auto& ai = *d.AIn;
  ai.Pins[0]->Used = true;
  // This is taken as the previous reading and picks the range of the first call. Without it the
  // calls would not start at code 0.
  ai.Pins[0]->SetValue(0.5L);
  lx.ClearLog();
  // The poll is due only after its interval, so the clock has to move before the call. The last
  // call of this test comes without an advance and logs nothing.
  clock.AdvanceMs(51);
  ai.MachEsJetzt();
  // 0.5 steps code 3 down to 0 before measuring; 3.0 then steps it up to 1 and 2.
  EXPECT_EQ(lx.Log(), (Lines{"LibadxAnalogIn(0x1,1,0,*)", "LibadxAnalogIn(0x1,1,1,*)",
                             "LibadxAnalogIn(0x1,1,2,*)"}));
  EXPECT_EQ(ai.RangeCode[0], 2);
  EXPECT_EQ(ai.Pins[0]->Value, 3.0L);
  EXPECT_EQ(ai.Channel, 1);
  // Unwired channels advance at once, without waiting for the interval.
  for (int i = 0; i < 15; ++i) ai.MachEsJetzt();
  EXPECT_EQ(ai.Channel, 0);
  lx.ClearLog();
  ai.MachEsJetzt();  // channel 0 again, but within 50 ms of its last poll
  EXPECT_EQ(lx.Log(), Lines{});
  // A channel that is not yet due keeps its turn. Moving on here would put off its reading by a
  // whole round.
  EXPECT_EQ(ai.Channel, 0);
  d.SimStop();
}

// The block's inputs are the two analogue outputs followed by the four digital lines, which is why
// DO3 sits at index 2 + 3. Only values that differ from the last ones are sent. Outputs resting at
// 0 are not written even in the first step, so one call of each kind is expected.
TEST_F(BmcTest, Ad16fOutputsAndLinesGoThroughTheControl) {
  lx.Reset();
  lx.Script("LibadxCreate = 1\nLibadxOpen = 1\nLibadxDigitalInLine(_,1,2) = 0 *1\n");
  auto d = std::make_unique<TAD16f>();
  d->Address = "usbbase";
  // The harness takes over the device, so `d` must not be used after this line. The tests reach
  // the device through DeviceAs instead.
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->InputCount, 6);
  h.In[0] = 2.5;      // AO0
  h.In[2 + 3] = 5.0;  // DO3
  h.Start();
  h.Clock.AdvanceMs(51);
  h.Step();
  EXPECT_EQ(lx.Calls("LibadxAnalogOut"), (Lines{"LibadxAnalogOut(0x1,1,0,2.5)"}));
  EXPECT_EQ(lx.Calls("LibadxDigitalOutLine"), (Lines{"LibadxDigitalOutLine(0x1,2,3,1)"}));
  EXPECT_EQ(lx.Count("LibadxDigitalInLine"), 4);
  auto& dev = h.DeviceAs<TAD16f>();
  EXPECT_EQ(dev.DIn->Pins[2]->Value, 5.0L);
  EXPECT_EQ(dev.DIn->Pins[1]->Value, 0.0L);
  h.Clock.AdvanceMs(51);
  h.Step();  // nothing changed: nothing written
  EXPECT_EQ(lx.Count("LibadxAnalogOut"), 1);
  EXPECT_EQ(lx.Count("LibadxDigitalOutLine"), 1);
  h.Stop();
  EXPECT_EQ(lx.Count("LibadxClose(0x1)"), 1);
}

TEST_F(BmcTest, Ad16fDialogShowsUsbbaseAndTheRecordKeepsTheAddress) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TAD16f>());
  std::string shown;
  // The text has to be read before SetText replaces it, otherwise the default address would no
  // longer be there to see.
  dlg.Do([&](TScriptedPropDialog& s) { shown = s.Row<TEditProp>("Open").Text(); })
      .SetText("Open", "usb2")
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(shown, "usbbase");
  auto& d = h.DeviceAs<TAD16f>();
  EXPECT_EQ(d.Address, "usb2");
  auto back = Roundtrip(d);
  EXPECT_EQ(back->Address, "usb2");
  // The option at index 2 differs by direction of signal: 1 on the digital input pin and 0 on the
  // analogue one. Both must survive the record.
  EXPECT_EQ(back->DIn->Pins[0]->Options[2], 1);
  EXPECT_EQ(back->AIn->Pins[0]->Options[2], 0);
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  d.WriteIni(ini, "MAIN.AD16f-1");
  EXPECT_EQ(ini.ReadString("MAIN.AD16f-1", "ADDRESS", ""), "usb2");
}

// This port sends on a countdown and not on change. The first step writes even a 0, and the 5 set
// afterwards waits until the countdown has run out.
TEST_F(BmcTest, GenericDeviceWritesAtFirstThenEveryHundredAndFirstStep) {
  auto d = std::make_unique<TBMC_LIBADX>();
  d->Address = "usbbase";
  d->Port->Index = 2;
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->InputCount, 1);  // "DigitalOut" by default
  h.Start();
  h.Step();
  EXPECT_EQ(lx.Calls("LibadxDigitalOut"), (Lines{"LibadxDigitalOut(0x1,2,0)"}));  // even 0
  h.In[0] = 5.0;
  auto& port = *h.DeviceAs<TBMC_LIBADX>().Port;
  // The wait is taken from Countdown itself, and each turn checks that the new value has not gone
  // out early. The step after the loop finds 0 and sends.
  while (port.Countdown > 0) {
    EXPECT_EQ(lx.Count("LibadxDigitalOut"), 1);
    h.Step();
  }
  h.Step();
  EXPECT_EQ(lx.Calls("LibadxDigitalOut").back(), "LibadxDigitalOut(0x1,2,5)");
  h.Stop();
}

TEST_F(BmcTest, GenericDeviceFunctionsAndAFailingCallZeroesThePin) {
  // One row is one run: the function, its script, the exact call expected once, and the pin after
  // one step. A word read passes its number on, so 9 becomes 9.0, while a line read turns 1 into
  // 5.0. A return of 7 and a thrown exception both count as failure and give 0.0.
  struct Case {
    int Type;
    const char* Short;
    const char* Script;
    const char* Call;
    Extended Pin;
  };
  const Case cases[] = {
      {0, "AIN", "LibadxAnalogIn = 0 *1.5", "LibadxAnalogIn(0x1,3,4,*)", 1.5L},
      {2, "DIN", "LibadxDigitalIn = 0 *9", "LibadxDigitalIn(0x1,3,*)", 9.0L},
      {4, "DIN", "LibadxDigitalInLine = 0 *1", "LibadxDigitalInLine(0x1,3,4,*)", 5.0L},
      {4, "DIN", "LibadxDigitalInLine = 7", "LibadxDigitalInLine(0x1,3,4,*)", 0.0L},
      {0, "AIN", "LibadxAnalogIn = throw", "LibadxAnalogIn(0x1,3,4,*)", 0.0L},
  };
  for (const Case& c : cases) {
    lx.Reset();
    lx.Script(std::string("LibadxCreate = 1\nLibadxOpen = 1\n") + c.Script);
    auto d = std::make_unique<TBMC_LIBADX>();
    d->Address = "x";
    d->Port->SetFunctionType(c.Type);
    // The function decides whether the pin is an input or an output of the block. The list is
    // therefore rebuilt before the harness takes the device and the counts are checked.
    d->RebuildPinList();
    d->Port->Index = 3;
    d->Port->RangeLine = 4;
    // A value that no row expects. A failing call that merely left the pin alone would show 2.0
    // instead of 0.0.
    d->Port->Pins[0]->SetValue(2.0L);
    EXPECT_EQ(d->Port->Pins[0]->ShortName, c.Short);
    DriverHarness h(std::move(d));
    EXPECT_EQ(h.Block->InputCount, 0);
    h.Start();
    h.Step();
    EXPECT_EQ(lx.Count(c.Call), 1) << c.Script;
    EXPECT_EQ(h.DeviceInput(0), c.Pin) << c.Script;
    h.Stop();
  }
  // Output functions: the pin is the block's input.
  lx.Reset();
  lx.Script("LibadxCreate = 1\nLibadxOpen = 1\n");
  for (int type : {1, 5, 6}) {
    lx.ClearLog();
    auto d = std::make_unique<TBMC_LIBADX>();
    d->Port->SetFunctionType(type);
    d->RebuildPinList();
    d->Port->Index = 1;
    d->Port->RangeLine = 2;
    DriverHarness h(std::move(d));
    ASSERT_EQ(h.Block->InputCount, 1);
    // The same 3.0 is sent differently by each function: as the value 3 on the analogue output, as
    // level 1 on the line, and as the word 3 for the direction. That last call has no range/line
    // argument, so the 2 does not appear in it.
    h.In[0] = 3.0;
    h.Start();
    h.Step();
    // Indexed by function type; the blank entries belong to types the loop does not visit.
    const char* expected[] = {"",
                              "LibadxAnalogOut(0x1,1,2,3)",
                              "",
                              "",
                              "",
                              "LibadxDigitalOutLine(0x1,1,2,1)",
                              "LibadxDigitalDirection(0x1,1,3)"};
    EXPECT_EQ(lx.Log().back(), expected[type]);
    h.Stop();
  }
}

// Runs the dialog twice on one device, so the second run starts from the values the first one
// stored. A bad number is reported by a prompt, but the dialog still ends with mrOk.
TEST_F(BmcTest, GenericDeviceDialogTakesItsRowsAndReportsAnIndexThatIsNoNumber) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TBMC_LIBADX>());
  Lines prompts;
  // Collects the messages in place of a user. It has to be set before the dialog runs, since the
  // report comes while OK is being handled.
  h.Desk.OnPrompt = [&](const std::string& text, TUserPromptKind) {
    prompts.push_back(text);
    return false;
  };
  dlg.SetText("Open", "im:10.0.0.2")
      .SetIndex("Function", 0)
      .SetText("Index", "7")
      .SetText("Range/Line", "2")
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& d = h.DeviceAs<TBMC_LIBADX>();
  EXPECT_EQ(d.Port->FunctionType, 0);
  EXPECT_EQ(d.Port->Pins[0]->ShortName, "AIN");
  EXPECT_EQ(h.Block->InputCount, 0);
  EXPECT_EQ(d.Port->Index, 7);
  EXPECT_EQ(d.Port->RangeLine, 2);
  EXPECT_TRUE(prompts.empty());
  // The rows are taken in the order Function, Index, Range/Line, and a bad index ends the taking.
  // So 5 is stored, the index stays 7 and the 9 is dropped.
  dlg.SetIndex("Function", 5).SetText("Index", "x").SetText("Range/Line", "9").Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(d.Port->FunctionType, 5);  // taken before the bad text
  EXPECT_EQ(d.Port->Index, 7);
  EXPECT_EQ(d.Port->RangeLine, 2);  // after it: kept
  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_NE(prompts[0].find("'x'"), std::string::npos);
  auto back = Roundtrip(d);
  EXPECT_EQ(back->Address, "im:10.0.0.2");
  EXPECT_EQ(back->Port->FunctionType, 5);
  EXPECT_EQ(back->Port->Pins.size(), 1u);
  EXPECT_EQ(back->Port->Pins[0]->ShortName, "DOUT");
  EXPECT_EQ(back->Port->Index, 7);
}

// Index and range/line take a whole decimal number of 32 bits as typed: no blanks, no sign
// "+", nothing beyond the range. A refused range/line keeps it alone.
TEST_F(BmcTest, GenericDeviceNumberRowsTakeOnlyPlainDecimalNumbers) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  struct Case {
    const char* index;
    const char* rangeLine;
    int32_t Index, RangeLine;
    const char* reported;  // the text named in the message, or null
  };
  const Case cases[] = {
      {"-12", "2147483647", -12, 2147483647, nullptr},
      {" 7", "1", 4, 5, " 7"},
      {"+7", "1", 4, 5, "+7"},
      {"2147483648", "1", 4, 5, "2147483648"},
      {"", "1", 4, 5, ""},
      {"8", "1e2", 8, 5, "1e2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto device = std::make_unique<TBMC_LIBADX>();
    // Neither 4 nor 5 is typed in any row, so finding them afterwards shows that the old value was
    // kept. In the last row the index 8 is accepted before the range/line is refused, which gives
    // 8 and 5.
    device->Port->Index = 4;
    device->Port->RangeLine = 5;
    DriverHarness h(std::move(device));
    Lines prompts;
    h.Desk.OnPrompt = [&](const std::string& text, TUserPromptKind) {
      prompts.push_back(text);
      return false;
    };
    dlg.SetText("Index", c.index).SetText("Range/Line", c.rangeLine).Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    auto& d = h.DeviceAs<TBMC_LIBADX>();
    EXPECT_EQ(d.Port->Index, c.Index);
    EXPECT_EQ(d.Port->RangeLine, c.RangeLine);
    // Null means that no message may appear. In the other rows exactly one must, with the refused
    // text in single quotes.
    if (!c.reported) {
      EXPECT_TRUE(prompts.empty());
      continue;
    }
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(std::string("'") + c.reported + "'"), std::string::npos)
        << prompts[0];
  }
}

TEST_F(BmcTest, Ad25aDialogTakesAddressAndRangeOnOkOnly) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TBMC_AD25A>());
  auto& d = h.DeviceAs<TBMC_AD25A>();
  // Rows are found by their caption, so the test builds it through Translate and does not depend
  // on the language in use.
  const std::string address = Translate("Adresse") + " (IP)";
  // Both rows are changed before Cancel, so the defaults checked next prove that neither reached
  // the device.
  dlg.SetText(address, "10.0.0.7").SetIndex(Translate("Bereich"), 0).Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(d.Address, "0.0.0.0");
  EXPECT_EQ(d.AIn->Range, 1);
  std::string shown;
  // Runs ahead of the new entries. The text seen here also shows that the cancelled address was
  // not carried into the next dialog.
  dlg.Do([&](TScriptedPropDialog& s) {
       shown = s.Row<TEditProp>(address).Text();
       EXPECT_EQ(s.Row<TComboProp>(Translate("Bereich")).Items(),
                 (Lines{"+/-  5.12 V", "+/- 10.24 V"}));
     })
      .SetText(address, "10.0.0.7")
      .SetIndex(Translate("Bereich"), 0)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(shown, "0.0.0.0");
  EXPECT_EQ(d.Address, "10.0.0.7");
  EXPECT_EQ(d.AIn->Range, 0);
}

TEST_F(BmcTest, Ad25aReadsItsChannelsAndWritesChangedLinesOnItsAddress) {
  lx.Reset();
  lx.Script("LibadxCreate = 1\nLibadxOpen = 0\nLibadxAnalogIn(_,16) = 0 *7.5\n");
  auto d = std::make_unique<TBMC_AD25A>();
  d->Address = "10.0.0.9";
  // The range index is the third argument of every analogue read, as the call for channel 1 below
  // shows.
  d->AIn->Range = 0;
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->InputCount, 4);
  h.In[1] = 5.0;  // D2
  h.Start();
  h.Step();
  // No check of Open: the module answers all the same.
  EXPECT_EQ(lx.Count("LibadxOpen(0x1,\"im:10.0.0.9\")"), 1);
  EXPECT_EQ(lx.Count("LibadxAnalogIn"), 16);
  EXPECT_EQ(lx.Count("LibadxAnalogIn(0x1,1,0,*)"), 1);
  EXPECT_EQ(lx.Calls("LibadxDigitalOutLine"), (Lines{"LibadxDigitalOutLine(0x1,1,1,1)"}));
  auto& dev = h.DeviceAs<TBMC_AD25A>();
  EXPECT_EQ(dev.AIn->Pins[15]->Value, 7.5L);
  EXPECT_EQ(dev.AIn->Pins[15]->ShortName, "An16");
  h.Stop();
  EXPECT_EQ(lx.Count("LibadxClose(0x1)"), 1);
  auto back = Roundtrip(dev);
  EXPECT_EQ(back->Address, "10.0.0.9");
  EXPECT_EQ(back->AIn->Range, 0);
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  TBMC_AD25A e;
  // The section does not exist, so the address must come out as the default.
  e.ReadIni(ini, "none");
  EXPECT_EQ(e.Address, "0.0.0.0");
}

// A failed search for the library must not be remembered. The same device starts without it, runs
// and stops with no call and no use left counted, and its next start looks again and creates the
// control.
TEST_F(BmcTest, WithoutTheBackEndNothingStartsAndAnInstalledOneIsFoundLater) {
  Map({});
  auto d = std::make_unique<TAD16f>();
  d->Address = "usbbase";
  DriverHarness h(std::move(d));
  h.Start();
  h.Clock.AdvanceMs(60);
  h.Step(2);
  h.Stop();
  EXPECT_EQ(lx.LogText(), "");
  EXPECT_EQ(TLibadxManager::Instance().UseCount("usbbase"), 0);
  Map({{"libadx.dll", lx.Path()}});
  h.Start();
  EXPECT_EQ(lx.Count("LibadxCreate()"), 1);
  h.Stop();
}
