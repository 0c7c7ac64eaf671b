// The LabJack U3 against the generated fake of "LabJackUD.dll".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/io_LabJack_U3.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;
using namespace labjackud;

namespace {

// Fixture that puts a generated fake in the place of the vendor library. The fake keeps one log of
// the calls it gets, so tests clear it whenever they want to look at a single phase such as one
// step or the stop.
class LabJackU3Test : public VendorLibraryMap {
protected:
  FakeLibrary lj{"LabJackUD.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"LabJackUD.dll", lj.Path()}});
    // The call returns 0 and writes 7 through its by-reference argument. That 7 is the handle,
    // which is why the expected calls after the open start with "(7,".
    lj.Script("OpenLabJack = 0 *7");
  }
};
}  // namespace

TEST_F(LabJackU3Test, PortsPinsTextsRecordAndSettingsFile) {
  TLabJack_U3 d;
  ASSERT_EQ(d.Ports.size(), 6u);
  EXPECT_EQ(d.Praefix(), "U3");
  EXPECT_EQ(d.Name, "LabJack U3");
  Lines names;
  for (auto& p : d.Ports) names.push_back(p->Name + ":" + std::to_string(p->Pins.size()));
  EXPECT_EQ(names, (Lines{"Timer/Counter:8", "Buzzer:1", "DAC:2", "CIO:4", "FIO:8", "EIO:8"}));
  EXPECT_EQ(d.CPort->Pins[3]->ShortName, "CIO3");
  EXPECT_EQ(d.CPort->Pins[3]->Name, "Digital CIO 3");
  EXPECT_EQ(d.EPort->Pins[7]->Name, "Flexible EIO 7");
  EXPECT_EQ(d.BPort->Pins[0]->ShortName, "/BUZ");
  EXPECT_EQ(d.DPort->Pins[1]->RangeMin, 0.01L);
  EXPECT_EQ(d.DPort->Pins[1]->RangeMax, 4.86L);
  EXPECT_EQ(d.TPort->Pins[TLabJack_U3::kT1V]->RangeMax, 255.0L);
  EXPECT_EQ(d.PinOffsetNames.back(), "EIO7");
  EXPECT_EQ(d.ClockBaseNames[3], "1 MHz / Divisor");
  EXPECT_EQ(d.TimerModeNames[10], "System timer low read (default mode)");
  // Block inputs: the reset and value pins of the T port, the buzzer, the DACs; every line is
  // an input until its pin dialog says otherwise.
  DriverHarness h(std::make_unique<TLabJack_U3>());
  EXPECT_EQ(h.Block->InputCount, 7);
  // 24 is made up of four readings of the T port (T0R, T1R, CNT0, CNT1), four CIO lines and eight
  // each of FIO and EIO.
  EXPECT_EQ(h.Block->OutputCount, 24);

  // The record keeps the fields and every pin's configuration.
  d.Address = "192.168.0.9";
  d.NumberOfTimers = 2;
  d.PinOffset = 9;
  d.ClockBase = 5;
  d.Divisor = 77;
  d.Timer0Mode = 0;
  d.Timer1Mode = 13;
  d.Counter1Enabled = true;
  d.FPort->Pins[2]->Settings[kNegativeSetting] = 17;
  // Set directly on the pin, without a dialog. It must survive the record for the pin count of the
  // copy to come out right further down.
  d.FPort->Pins[2]->IsOutput = 1;
  TMemoryStream s;
  {
    // The inner block ends the writer's life before the stream is rewound and read.
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TLabJack_U3 back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_EQ(back.Address, "192.168.0.9");
  EXPECT_EQ(back.NumberOfTimers, 2);
  EXPECT_EQ(back.PinOffset, 9);
  EXPECT_EQ(back.ClockBase, 5);
  EXPECT_EQ(back.Divisor, 77);
  EXPECT_EQ(back.Timer0Mode, 0);
  EXPECT_EQ(back.Timer1Mode, 13);
  EXPECT_FALSE(back.Counter0Enabled);
  EXPECT_TRUE(back.Counter1Enabled);
  EXPECT_EQ(back.FPort->Pins[2]->Settings[kNegativeSetting], 17);
  // The device counts from its own side: its outputs are the block's inputs. The seven of a fresh
  // device plus FIO2 make 8.
  EXPECT_EQ(back.OutputCount, 8);  // FIO2 moved to the block's input side

  TIniFile ini((dir_ / "HARDWARE.INI").string());
  d.WriteIni(ini, "MAIN.U31");
  EXPECT_EQ(ini.ReadString("MAIN.U31", "Name", ""), "LabJack U3");
  EXPECT_EQ(ini.ReadString("MAIN.U31", "ADDRESS", ""), "192.168.0.9");
  // The section does not exist. The address read from the record must not survive this: it falls
  // back to "0".
  back.ReadIni(ini, "OTHER");
  EXPECT_EQ(back.Address, "0");
}

TEST_F(LabJackU3Test, StartOpensByAddressConfiguresTheModuleAndEveryLine) {
  // The form of the address picks the second argument of the open call: a plain number such as "1"
  // gives 1, a dotted address gives 2. The address itself is passed on as text in both cases.
  for (auto [address, connection] :
       std::vector<std::pair<std::string, int>>{{"1", 1}, {"192.168.1.5", 2}}) {
    SCOPED_TRACE(address);
    // Both rounds log into the same fake, and the checks below index the log from its first entry.
    lj.ClearLog();
    auto d = std::make_unique<TLabJack_U3>();
    d->Address = address;
    DriverHarness h(std::move(d));
    h.Start();
    Lines log = lj.Log();
    ASSERT_GE(log.size(), 8u);
    EXPECT_EQ(log[0], "OpenLabJack(3," + std::to_string(connection) + ",\"" + address + "\",0,*)");
    // Entries 1 to 7, right after the open. One direct call comes first, then the module settings
    // are queued as five requests and sent together by a single GoOne.
    EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 8),
              (Lines{"ePut(7,2017,0,0,0)", "AddRequest(7,1000,1003,4,0,0)",
                     "AddRequest(7,1000,1002,1,0,0)", "AddRequest(7,1000,1001,12,0,0)",
                     "AddRequest(7,1000,1000,0,0,0)", "AddRequest(7,2002,1,1,0,0)", "GoOne(7)"}));
    // DACs enabled, CIO digital, the flexible lines analogue (their default).
    Lines lines(log.begin() + 8, log.end());
    Lines expected{"ePut(7,2002,0,1,0)", "ePut(7,2002,1,1,0)"};
    // Channel numbers run through the ports: FIO0..7 are 0..7, EIO0..7 are 8..15 and CIO0..3 are
    // 16..19. The fourth argument is 0 for a digital line and 1 for an analogue one. The whole
    // list is compared, so the order, with CIO before the flexible lines, is checked too.
    for (int c = 16; c < 20; ++c) expected.push_back("ePut(7,2013," + std::to_string(c) + ",0,0)");
    for (int c = 0; c < 16; ++c) expected.push_back("ePut(7,2013," + std::to_string(c) + ",1,0)");
    EXPECT_EQ(lines, expected);
  }
}

TEST_F(LabJackU3Test, OneRequestListPerStepOutputsOnlyOnChange) {
  // The underscore stands for any handle. Analogue reads (10) yield 1.5 and digital reads (30)
  // yield 0.7, so the value at a pin shows which kind of request served it.
  lj.Script("GetResult(_,10) = 0 *1.5\nGetResult(_,30) = 0 *0.7");
  DriverHarness h(std::make_unique<TLabJack_U3>());
  TIOInterface& d = h.Device();
  h.In[BlockIn(d, "DAC0")] = 2.5;
  h.Start();
  lj.ClearLog();
  int64_t before = h.Clock.Counter();
  h.Step();
  Lines log = lj.Log();
  // Requests first (both DACs in the first step), one GoOne, then the results.
  Lines requests = Starting(log, "AddRequest");
  EXPECT_EQ(Lines(requests.begin(), requests.begin() + 3),
            (Lines{"AddRequest(7,20,0,2.5,0,0)", "AddRequest(7,20,1,0,0,0)",
                   "AddRequest(7,30,16,0,0,0)"}));
  // Two DACs, four CIO lines and sixteen flexible lines make 22 requests; the last is channel 15,
  // which is EIO7.
  EXPECT_EQ(requests.size(), 2u + 4u + 16u);
  EXPECT_EQ(requests.back(), "AddRequest(7,10,15,0,0,0)");
  // With 22 requests queued, GoOne has to be at index 22. A result fetched before the list was
  // sent would push it further back.
  EXPECT_EQ(log[requests.size()], "GoOne(7)");
  EXPECT_EQ(lj.Count("GoOne"), 1);
  EXPECT_EQ(Starting(log, "GetResult").size(), 4u + 16u);
  EXPECT_EQ(h.DeviceInput(DevIn(d, "CIO0")), 5.0L);                        // 0.7 is high
  EXPECT_EQ(h.DeviceInput(DevIn(d, "EIO3")), 1.5L);                        // volts as they come
  // Frequency() is ticks per second, so 3/10000 of it is 0.3 ms. Multiplying before dividing keeps
  // the integer division from losing the fraction. Stepping does not move this clock by itself, so
  // the difference comes from the device's own pause.
  EXPECT_GE(h.Clock.Counter() - before, h.Clock.Frequency() * 3 / 10000);  // the 0.3 ms pause
  // DAC0 unchanged, DAC1 changed: one request.
  h.In[BlockIn(d, "DAC1")] = 1.0;
  lj.ClearLog();
  h.Step();
  Lines dac;
  for (const std::string& l : lj.Calls("AddRequest"))
    if (l.rfind("AddRequest(7,20,", 0) == 0) dac.push_back(l);
  EXPECT_EQ(dac, Lines{"AddRequest(7,20,1,1,0,0)"});
}

TEST_F(LabJackU3Test, BuzzerRequestsByValue) {
  struct Case {
    Extended value;
    const char* request;  // nil: no request
  };
  // What goes out for a changed value: 5 switches the buzzer off, 0 gives the fixed 50, and other
  // values are rounded to a whole number and multiplied by ten. So 2.4 becomes 2 and then 20, and
  // 7.6 becomes 8 and then 80.
  const Case cases[] = {{0, nullptr},  // unchanged since start
                        {5, "AddRequest(7,300,0,0,0,0)"},
                        {5, nullptr},
                        {0, "AddRequest(7,300,1,50,0,0)"},
                        {2.4, "AddRequest(7,300,1,20,0,0)"},
                        {7.6, "AddRequest(7,300,1,80,0,0)"}};
  // One device serves the whole table, because a row's result depends on the value before it: the
  // second 5 sends nothing only because the first one did. Rows cannot be reordered or dropped on
  // their own.
  DriverHarness h(std::make_unique<TLabJack_U3>());
  int buz = BlockIn(h.Device(), "/BUZ");
  h.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(double(c.value));
    h.In[buz] = c.value;
    lj.ClearLog();
    h.Step();
    EXPECT_EQ(Starting(lj.Log(), "AddRequest(7,300,"), c.request ? Lines{c.request} : Lines{});
  }
}

TEST_F(LabJackU3Test, FlexibleLinePinDialogChoosesTheRequest) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto d = std::make_unique<TLabJack_U3>();
  TU3FlexiblePort& f = *d->FPort;
  // While the line is disabled both combos are; a digital mode takes the negative channel back.
  dlg.Do([](TScriptedPropDialog& s) {
       // The mode list holds digital in at 0, digital out at 1 and analogue in at 2. A negative
       // channel makes sense for the analogue mode alone, so picking mode 1 both disables that
       // combo and puts its index back to 0.
       EXPECT_FALSE(s.Row<TComboProp>("Neg. Channel").Enabled());  // digital in: none
       s.Row<TComboProp>("Flexible mode").SetItemIndex(2);
       EXPECT_TRUE(s.Row<TComboProp>("Neg. Channel").Enabled());
       s.Row<TComboProp>("Neg. Channel").SetItemIndex(5);
       s.Row<TComboProp>("Flexible mode").SetItemIndex(1);
       EXPECT_FALSE(s.Row<TComboProp>("Neg. Channel").Enabled());
       EXPECT_EQ(s.Row<TComboProp>("Neg. Channel").ItemIndex(), 0);
       s.Row<TCheckProp>(Translate("Kanal deaktivieren")).SetChecked(true);
       EXPECT_FALSE(s.Row<TComboProp>("Flexible mode").Enabled());
       // Unticked again before Ok, so that the line is stored as an enabled digital output.
       s.Row<TCheckProp>(Translate("Kanal deaktivieren")).SetChecked(false);
     })
      .Ok();
  // A fresh line is analogue, so the kind is preset here to let the dialog open in digital mode
  // with the negative channel greyed out.
  f.Pins[2]->Settings[kKindSetting] = kKindDigitalIn;
  ASSERT_EQ(d->ConfigurePin(*f.Pins[2]), mrOk);
  EXPECT_EQ(f.Pins[2]->Settings[kKindSetting], kKindDigitalOut);
  EXPECT_EQ(f.Pins[2]->IsOutput, 1);
  EXPECT_EQ(f.Pins[2]->Options[kDigitalOption], 1);
  EXPECT_EQ(dlg.LastShown().Caption, "Flexible FIO 2");
  // The other lines: V ref, FIO3 (list index 4), "0 - 3.6", digital in, disabled.
  dlg.SetIndex("Neg. Channel", 17).Ok();
  d->ConfigurePin(*f.Pins[1]);
  dlg.SetIndex("Neg. Channel", 4).Ok();
  d->ConfigurePin(*f.Pins[3]);
  dlg.SetIndex("Neg. Channel", 18).Ok();
  d->ConfigurePin(*d->EPort->Pins[0]);
  dlg.SetIndex("Flexible mode", 0).Ok();
  d->ConfigurePin(*f.Pins[0]);
  dlg.SetChecked(Translate("Kanal deaktivieren"), true).Ok();
  d->ConfigurePin(*d->EPort->Pins[7]);
  dlg.SetIndex("Flexible mode", 1).Cancel();  // changes nothing
  EXPECT_EQ(d->ConfigurePin(*f.Pins[4]), mrCancel);
  EXPECT_EQ(f.Pins[4]->Settings[kKindSetting], kKindAnalogIn);
  // The dialogs were run on the bare device and turned FIO2 into an output, so the pin list is
  // brought up to date before the harness builds a block on it.
  d->RebuildPinList();

  lj.Script("GetResult(_,15) = 0 *1.25\nGetResult(_,30) = 0 *0.7\nGetResult(_,10) = 0 *2");
  DriverHarness h(std::move(d));
  TIOInterface& dev = h.Device();
  h.Start();
  Lines start = Starting(lj.Log(), "ePut(7,2013,");
  // The first four entries belong to the CIO lines, so these are FIO0 to FIO3. FIO0 and FIO2 are
  // digital, one in and one out, and both get 0.
  EXPECT_EQ(Lines(start.begin() + 4, start.begin() + 8),
            (Lines{"ePut(7,2013,0,0,0)", "ePut(7,2013,1,1,0)", "ePut(7,2013,2,0,0)",
                   "ePut(7,2013,3,1,0)"}));
  lj.ClearLog();
  h.Step();
  Lines req = lj.Calls("AddRequest");
  auto has = [&](const std::string& l) {
    return std::find(req.begin(), req.end(), l) != req.end();
  };
  EXPECT_TRUE(has("AddRequest(7,30,0,0,0,0)"));
  // A line with a negative channel is read by request 15 instead of 10, with the negative channel
  // as the fifth argument.
  EXPECT_TRUE(has("AddRequest(7,15,1,0,30,0)"));
  EXPECT_TRUE(has("AddRequest(7,15,3,0,3,0)"));
  EXPECT_TRUE(has("AddRequest(7,15,8,0,32,0)"));
  EXPECT_TRUE(has("AddRequest(7,10,4,0,0,0)"));
  EXPECT_FALSE(has("AddRequest(7,10,15,0,0,0)"));         // EIO7 disabled
  EXPECT_EQ(Starting(req, "AddRequest(7,40,"), Lines{});  // FIO2 low since the start
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "FIO0")), 5.0L);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "FIO1")), 1.25L);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "FIO4")), 2.0L);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "EIO7")), 0.0L);
  EXPECT_EQ(lj.Count("GetResult(7,15,1,*)"), 1);
  // The digital output goes out on its changes only.
  h.In[BlockIn(dev, "FIO2")] = 5.0;
  lj.ClearLog();
  // Two steps, one request: the second step finds the value already sent.
  h.Step(2);
  EXPECT_EQ(Starting(lj.Calls("AddRequest"), "AddRequest(7,40,"),
            Lines{"AddRequest(7,40,2,1,0,0)"});
}

TEST_F(LabJackU3Test, FixedLineAndDacDialogsThroughThePinEditor) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TLabJack_U3>());
  auto& d = h.DeviceAs<TLabJack_U3>();
  TPin* cio1 = d.CPort->Pins[1].get();
  TPin* dac0 = d.DPort->Pins[0].get();
  // Scripts are used up in the order dialogs open. This one runs in the properties dialog, and its
  // two button clicks open the pin dialogs of CIO1 and DAC0, which take the next two scripts.
  dlg.Do([&](TScriptedPropDialog&) {
       TPinEdit& e = PinPortDlg().PinEdit;
       e.ShowPin(cio1);
       e.ConfigureBtnClick();
       e.ShowPin(dac0);
       e.ConfigureBtnClick();
     })
      .Ok();
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>(Translate("Richtung")).Items(),
                 (Lines{Translate("Eingang"), Translate("Ausgang")}));
     })
      .SetIndex(Translate("Richtung"), 1)
      .Ok();
  dlg.SetChecked(Translate("Kanal deaktivieren"), true).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  Lines pinDialogs;
  // The properties dialog is in the list of shown dialogs as well and is filtered out by its
  // caption.
  for (const auto& shown : dlg.Shown())
    if (shown.Caption != "LabJack U3")
      pinDialogs.push_back(shown.Caption + ":" + std::to_string(shown.Rows.size()));
  EXPECT_EQ(pinDialogs, (Lines{"Digital CIO 1:2", "DAC 0:1"}));
  EXPECT_EQ(d.CPort->Pins[1]->IsOutput, 1);
  EXPECT_EQ(d.CPort->Pins[1]->Settings[kKindSetting], 1);
  EXPECT_EQ(d.DPort->Pins[0]->Settings[kDisabledSetting], 1);
  EXPECT_EQ(h.Block->InputCount, 8);  // CIO1 is a block input now
  // The disabled DAC is switched off at start and never sent.
  h.In.assign(size_t(h.Block->InputCount), 0.0L);
  h.Start();
  EXPECT_EQ(lj.Count("ePut(7,2002,0,0,0)"), 1);
  EXPECT_EQ(lj.Count("ePut(7,2013,17,0,0)"), 1);
  h.Step();
  EXPECT_EQ(Starting(lj.Calls("AddRequest"), "AddRequest(7,20,0,"), Lines{});
  EXPECT_EQ(lj.Count("AddRequest(7,30,17,0,0,0)"), 0);
}

TEST_F(LabJackU3Test, TimersAndCountersTakeTheirLinesAndReadAsUnsigned) {
  lj.Script(
      "GetResult = 0 *2\nGetResult(_,60,0) = 0 *3.6\nGetResult(_,50,0) = 0 *-1\n"
      "GetResult(_,50,1) = 0 *12");
  auto d = std::make_unique<TLabJack_U3>();
  d->NumberOfTimers = 1;
  d->Counter0Enabled = d->Counter1Enabled = true;
  d->Timer0Mode = 8;
  DriverHarness h(std::move(d));
  TIOInterface& dev = h.Device();
  // High before the start, so that the first step sees no falling edge and the reset can be
  // provoked later.
  h.In[BlockIn(dev, "|RST0")] = 5.0;
  h.Start();
  Lines start = lj.Log();
  // Skips the open and the first direct call. Counter and timer mode requests are slotted into the
  // module setup, so they leave with the same GoOne.
  EXPECT_EQ(Lines(start.begin() + 2, start.begin() + 11),
            (Lines{"AddRequest(7,1000,1003,4,0,0)", "AddRequest(7,2008,0,1,0,0)",
                   "AddRequest(7,2008,1,1,0,0)", "AddRequest(7,2004,0,8,0,0)",
                   "AddRequest(7,1000,1002,1,0,0)", "AddRequest(7,1000,1001,12,0,0)",
                   "AddRequest(7,1000,1000,1,0,0)", "AddRequest(7,2002,1,1,0,0)", "GoOne(7)"}));
  // Timer 0 on FIO4, counter 0 on FIO5, counter 1 on FIO6: not configured, never asked, read 0.
  for (int c : {4, 5, 6}) EXPECT_EQ(lj.Count("ePut(7,2013," + std::to_string(c) + ",1,0)"), 0) << c;
  // FIO7 is the first line left over after the timer and both counters, and is set up as analogue
  // like any free line.
  EXPECT_EQ(lj.Count("ePut(7,2013,7,1,0)"), 1);
  lj.ClearLog();
  h.Step();
  Lines req = lj.Calls("AddRequest");
  for (int c : {4, 5, 6})
    EXPECT_EQ(lj.Count("AddRequest(7,10," + std::to_string(c) + ",0,0,0)"), 0);
  // |RST0 high since the start: no reset. Mode 8 sends no timer value.
  EXPECT_EQ(
      Lines(req.end() - 3, req.end()),
      (Lines{"AddRequest(7,50,0,0,0,0)", "AddRequest(7,50,1,0,0,0)", "AddRequest(7,60,0,0,0,0)"}));
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "FIO4")), 0.0L);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "FIO6")), 0.0L);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "FIO7")), 2.0L);
  // The scripted 3.6 arrives as the whole number 4.
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "T0R")), 4.0L);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "T1R")), 0.0L);  // one timer only
  // The scripted -1 is taken as an unsigned 32-bit count: 2^32 - 1 = 4294967295.
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "CNT0")), 4294967295.0L);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "CNT1")), 12.0L);
  // |RST0 falls: counter 0 is reset once (timer 0 in quadrature mode too); rising does nothing.
  auto resets = [&] {
    Lines out;
    for (const std::string& l : lj.Calls("AddRequest"))
      if (l.rfind("AddRequest(7,2012,", 0) == 0 || l.rfind("AddRequest(7,2006,", 0) == 0)
        out.push_back(l);
    return out;
  };
  h.In[BlockIn(dev, "|RST0")] = 0.0;
  lj.ClearLog();
  h.Step();
  EXPECT_EQ(resets(), (Lines{"AddRequest(7,2012,0,1,0,0)", "AddRequest(7,2006,0,0,0,0)"}));
  lj.ClearLog();
  h.Step();
  EXPECT_EQ(resets(), Lines{});
  h.In[BlockIn(dev, "|RST0")] = 5.0;
  lj.ClearLog();
  h.Step();
  EXPECT_EQ(resets(), Lines{});
  // |RST1 was low from the start: no edge.
  EXPECT_EQ(lj.Count("AddRequest(7,2012,1,1,0,0)"), 0);
  // Stop switches counters and timers off; the handle stays open.
  lj.ClearLog();
  h.Stop();
  // Both counters are switched off first, then the number of timers is set to 0. The exact
  // comparison also shows that no closing call follows.
  EXPECT_EQ(lj.Log(), (Lines{"ePut(7,2008,0,0,0)", "ePut(7,2008,1,0,0)", "ePut(7,1000,1000,0,0)"}));
}

TEST_F(LabJackU3Test, TimerValuesGoOutInTheOutputModesOnly) {
  for (int mode = 0; mode < 14; ++mode) {
    SCOPED_TRACE(mode);
    auto d = std::make_unique<TLabJack_U3>();
    d->NumberOfTimers = 2;
    d->Timer1Mode = mode;
    DriverHarness h(std::move(d));
    h.In[BlockIn(h.Device(), "T1V")] = 128;
    h.Start();
    lj.ClearLog();
    h.Step();
    // Modes in which the value pin means something to the timer. The timer is read in every mode,
    // as the second count shows.
    bool sends = mode == 0 || mode == 1 || mode == 6 || mode == 7;
    EXPECT_EQ(lj.Count("AddRequest(7,2006,1,128,0,0)"), sends ? 1 : 0);
    EXPECT_EQ(lj.Count("AddRequest(7,60,1,0,0,0)"), 1);
    h.Stop();
  }
}

TEST_F(LabJackU3Test, DivisorClockLeavesCounterZeroOff) {
  auto d = std::make_unique<TLabJack_U3>();
  d->ClockBase = 3;  // "1 MHz / Divisor"
  d->NumberOfTimers = 1;
  d->Counter0Enabled = d->Counter1Enabled = true;
  DriverHarness h(std::move(d));
  h.Start();
  auto& u3 = h.DeviceAs<TLabJack_U3>();
  EXPECT_FALSE(u3.Counter0Enabled);
  // The test asked for counter 0, but the start with this clock base cleared the field, so its
  // enable request must not appear. The base itself goes out as 13 for list index 3.
  EXPECT_EQ(lj.Count("AddRequest(7,2008,0,1,0,0)"), 0);
  EXPECT_EQ(lj.Count("AddRequest(7,1000,1001,13,0,0)"), 1);
  // Counter 1 takes the line after the timer: FIO5; FIO6 stays free.
  EXPECT_EQ(u3.Counter1Pin, 5);
  EXPECT_EQ(u3.FPort->Pins[5]->Settings[kReservedSetting], 1);
  EXPECT_EQ(u3.FPort->Pins[6]->Settings[kReservedSetting], 0);
  // The stored field stays off.
  TMemoryStream s;
  {
    TWriter w(s);
    u3.writeToStream(s, w);
  }
  s.Seek(0);
  TLabJack_U3 back;
  TReader r(s);
  back.readFromStream(s, r);
  EXPECT_FALSE(back.Counter0Enabled);
}

TEST_F(LabJackU3Test, DialogRowsAndWithoutTheLibraryNothingIsShownOrCalled) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TLabJack_U3>());
  const std::string address = Translate("Adresse") + " (->LJControlPanel)";
  dlg.SetText(address, "10.0.0.2")
      .SetSpin("Number of timers enabled", 2)
      .SetIndex("Pin offset", 8)
      .SetIndex("Base", 6)
      .SetSpin("Divisor", 9)
      .SetIndex("Timer 1", 7)
      .SetChecked("Counter 1 enabled", true)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  const auto& shown = dlg.LastShown();
  Lines captions;
  for (const auto& row : shown.Rows) captions.push_back(row.Caption);
  // The min keeps a dialog with fewer rows from being padded with empty captions, which would blur
  // the failure message.
  captions.resize(std::min<size_t>(captions.size(), 14));  // the block's own rows follow
  EXPECT_EQ(captions,
            (Lines{"Local ID", address, "Timers", "Number of timers enabled", "Pin offset",
                   "Timer clock", "Base", "Divisor", "Timer mode", "Timer 0", "Timer 1", "Counter",
                   "Counter 0 enabled", "Counter 1 enabled"}));
  EXPECT_EQ(shown.Row(address).MaxLength, 15);
  EXPECT_EQ(shown.Row("Timer 0").Width, 220);
  EXPECT_EQ(shown.Row("Pin offset").Items.size(), 16u);
  auto& d = h.DeviceAs<TLabJack_U3>();
  EXPECT_EQ(d.Address, "10.0.0.2");
  EXPECT_EQ(d.NumberOfTimers, 2);
  EXPECT_EQ(d.PinOffset, 8);
  EXPECT_EQ(d.ClockBase, 6);
  EXPECT_EQ(d.Divisor, 9);
  EXPECT_EQ(d.Timer1Mode, 7);
  EXPECT_TRUE(d.Counter1Enabled);
  // Timers from EIO0 on.
  h.Start();
  // Offset 8 is EIO0. Two timers take channels 8 and 9, and counter 1 follows on 10, since counter
  // 0 is off and takes no line.
  EXPECT_EQ(d.EPort->Pins[0]->Settings[kReservedSetting], 1);
  EXPECT_EQ(d.EPort->Pins[1]->Settings[kReservedSetting], 1);
  EXPECT_EQ(d.EPort->Pins[2]->Settings[kReservedSetting], 1);
  h.Stop();

  // The library gone: the properties command warns and shows no dialog; the start warns and
  // the device stays idle.
  Map({});
  // The run above had the library loaded. Changing the map alone would leave that copy in use, so
  // it is dropped to force a new lookup.
  UnloadAll();
  lj.ClearLog();
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  // The dialog was already shown once above, so the count is compared with this value and not with
  // zero.
  size_t shows = dlg.ShowCount();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(dlg.ShowCount(), shows);
  EXPECT_EQ(d.Address, "10.0.0.2");
  h.Start();
  h.Step(3);
  h.Stop();
  // One warning from the properties command and one from the start; the steps and the stop add
  // none.
  EXPECT_EQ(titles, (Lines{"LabJack U3", "LabJack U3"}));
  EXPECT_EQ(lj.LogText(), "");
}

TEST_F(LabJackU3Test, AFailingCallEndsTheStepSilently) {
  lj.Script("GetResult(7,10,0) = throw");
  DriverHarness h(std::make_unique<TLabJack_U3>());
  h.Start();
  lj.ClearLog();
  int64_t before = h.Clock.Counter();
  h.Step(2);
  // The failure ends only its own step: the second step queues and sends its list again.
  EXPECT_EQ(lj.Count("GoOne"), 2);
  EXPECT_EQ(lj.Count("GetResult(7,10,1,*)"), 0);  // the results after the failure: not fetched
  EXPECT_EQ(h.Clock.Counter(), before);           // and no pause
  EXPECT_TRUE(h.Status.empty());
}

// A library under that name with another interface (the request calls missing) counts as
// missing: a warning, and no call at all.
TEST_F(LabJackU3Test, ALibraryWithoutTheRequestCallsCountsAsMissing) {
  // A different fake, mapped under the name the device looks for, so the file is found and loading
  // it is not what fails.
  FakeLibrary other("fake_labjackud_other");
  Map({{"LabJackUD.dll", other.Path()}});
  UnloadAll();
  DriverHarness h(std::make_unique<TLabJack_U3>());
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  h.Start();
  h.Step(2);
  h.Stop();
  EXPECT_EQ(titles, Lines{"LabJack U3"});
  EXPECT_EQ(other.LogText(), "");
}
