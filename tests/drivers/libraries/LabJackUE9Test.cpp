// The LabJack UE9 and its timer variant against the generated fake of "LabJackUD.dll".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_LabJack_UE9.h"
#include "drivers/libraries/io_LabJack_U3.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/RecordBytes.h"

using Lines = std::vector<std::string>;
using namespace labjackud;

namespace {
// Rewinds the stream first, because writing leaves its position at the end, then lets a fresh T
// read itself back. The reader works on the caller's stream, so that stream must outlive the call.
// It serves records written by hand, in a layout that a plain round trip of the device would not
// produce.
template <class T>
std::unique_ptr<T> Reread(TMemoryStream& s) {
  s.Seek(0);
  auto back = std::make_unique<T>();
  TReader r(s);
  back->readFromStream(s, r);
  return back;
}
// Redirects the vendor library to a scripted fake. The tests set up a device, run it through a
// DriverHarness and compare the calls the fake logged with the expected ones. A script line sets
// what a call answers, so values can be followed from the library to the pins. ClearLog marks the
// point from which calls count, which is why it stands just before the phase under test.
class LabJackUE9Test : public VendorLibraryMap {
protected:
  FakeLibrary lj{"LabJackUD.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"LabJackUD.dll", lj.Path()}});
    // OpenLabJack returns 0 and hands out 7 as the handle. The 7 that leads the later calls in the
    // logs, as in "GoOne(7)", is this value, so a call with another handle would fail the
    // comparisons.
    lj.Script("OpenLabJack = 0 *7");
  }
};
}  // namespace

TEST_F(LabJackUE9Test, PortsPinsAndTextsOfBothClasses) {
  // Turns the ports into "name:pin count" texts in list order, so one comparison checks names,
  // sizes and order together.
  auto layout = [](TIOInterface& d) {
    Lines out;
    for (auto& p : d.Ports) out.push_back(p->Name + ":" + std::to_string(p->Pins.size()));
    return out;
  };
  TLabJack_UE9 d;
  d.Settle();  // what every use of the device does first
  EXPECT_EQ(layout(d),
            (Lines{"AIN 0..13:14", "DAC 0..1:2", "Port F:8", "Port E:8", "Port C:4", "Port M:3"}));
  EXPECT_EQ(d.Praefix(), "UE9");
  EXPECT_EQ(d.Name, "LabJack UE9");
  EXPECT_EQ(d.Address, "0");
  EXPECT_EQ(d.AIn->Pins[13]->ShortName, "AI13");
  EXPECT_EQ(d.AIn->Pins[13]->Name, "AIN 13");
  EXPECT_EQ(d.MPort->Pins[2]->ShortName, "MIO2");
  EXPECT_EQ(d.MPort->Pins[2]->Name, "MIO 2");
  EXPECT_EQ(d.AOut->Pins[1]->ShortName, "DA1");
  EXPECT_EQ(d.OutputCount, 2);  // the DACs; every digital line an input

  TLabJack_UE9_Timer_Counter t;
  t.Settle();
  // The timer variant puts a port of 16 pins with an empty name in front, hence ":16". Eight of
  // them are outputs (two resets, six timer values) and eight are inputs (two counters, six timer
  // readings).
  EXPECT_EQ(layout(t), (Lines{":16", "AIN 0..13:14", "DAC 0..1:2", "Port F:8", "Port E:8",
                              "Port C:4", "Port M:3"}));
  EXPECT_EQ(t.Praefix(), "UE9");
  EXPECT_EQ(t.Name, "LabJack UE9");
  // Ports E, C and M are outputs; the counter resets and timer values too.
  EXPECT_EQ(t.OutputCount, 2 + 6 + 2 + 8 + 4 + 3);
  EXPECT_EQ(t.Pins[0]->ShortName, "|RST0");
  EXPECT_EQ(t.Pins[2]->ShortName, "T0V");
  EXPECT_EQ(t.Pins[7]->ShortName, "T5V");
  // Pins holds the outputs before the inputs. The sum above is 25, so the first input, CNT0, is
  // Pins[25] and T5R is Pins[32].
  EXPECT_EQ(t.Pins[size_t(t.OutputCount)]->ShortName, "CNT0");
  EXPECT_EQ(t.Pins[size_t(t.OutputCount) + 7]->ShortName, "T5R");
}

TEST_F(LabJackUE9Test, RecordsOfLayoutTwoAndOne) {
  TLabJack_UE9_Timer_Counter t;
  t.Address = "192.168.2.20";
  t.NumberOfTimers = 5;
  t.ClockBase = 1;
  t.Divisor = 12;
  // All six modes differ, so a lost or swapped entry shows. 13 is the highest, as the dialog
  // offers 14 modes counted from 0.
  t.TimerModes = {0, 1, 2, 3, 4, 13};
  t.Counter0Enabled = true;
  t.AIn->Pins[4]->Options[1] = 1;
  auto back = DeviceRoundTrip(t);
  EXPECT_EQ(back->Address, "192.168.2.20");
  EXPECT_EQ(back->NumberOfTimers, 5);
  EXPECT_EQ(back->ClockBase, 1);
  EXPECT_EQ(back->Divisor, 12);
  EXPECT_EQ(back->TimerModes, (std::array<int, 6>{0, 1, 2, 3, 4, 13}));
  EXPECT_TRUE(back->Counter0Enabled);
  // The two counter flags are saved with different values, so a record that mixed them up would
  // fail here.
  EXPECT_FALSE(back->Counter1Enabled);
  EXPECT_EQ(back->AIn->Pins[4]->Options[1], 1);
  EXPECT_EQ(back->ReadVersion, 2);

  // Layout 1 kept no address text: the local ID was the base address.
  TLabJack_UE9_Timer_Counter old;
  old.StreamVersion = 1;
  old.BaseAddress = 3;
  old.NumberOfTimers = 2;
  old.Counter1Enabled = true;
  TMemoryStream s;
  {
    // The writer lives in its own block so that it is finished before the stream is rewound and
    // read.
    TWriter w(s);
    TRecordFields f(w);
    // The qualified call bypasses virtual dispatch: just the base class part is written here,
    // followed by the class's own field list.
    old.TIOInterface::RecordFields(f);
    f.Fields(old, TLabJack_UE9_Timer_Counter::Fields());
  }
  auto fromOld = Reread<TLabJack_UE9_Timer_Counter>(s);
  // The number 3 from BaseAddress comes back as the text "3", so a device saved in layout 1 still
  // opens the same unit.
  EXPECT_EQ(fromOld->Address, "3");
  EXPECT_EQ(fromOld->NumberOfTimers, 2);
  EXPECT_TRUE(fromOld->Counter1Enabled);

  TIniFile ini((dir_ / "HARDWARE.INI").string());
  t.WriteIni(ini, "MAIN.UE91");
  EXPECT_EQ(ini.ReadString("MAIN.UE91", "Name", ""), "LabJack UE9");
  EXPECT_EQ(ini.ReadString("MAIN.UE91", "ADDRESS", ""), "192.168.2.20");
  // The plain module reads the section that the timer variant wrote, so both must use the same key
  // for the address.
  TLabJack_UE9 e;
  e.ReadIni(ini, "MAIN.UE91");
  EXPECT_EQ(e.Address, "192.168.2.20");
  // The device still holds the address read before. A section that does not exist must put back
  // "0" instead of leaving the old text.
  e.ReadIni(ini, "NONE");
  EXPECT_EQ(e.Address, "0");
}

TEST_F(LabJackUE9Test, StartOpensConfiguresAndSendsTheInputRanges) {
  // The address text alone selects the connection: a plain number such as "0" opens with
  // connection 1, a dotted IP address with connection 2.
  for (auto [address, connection] :
       std::vector<std::pair<std::string, int>>{{"0", 1}, {"10.1.1.1", 2}}) {
    SCOPED_TRACE(address);
    // The log is compared as a whole below, so the calls of the previous address have to go first.
    lj.ClearLog();
    auto d = std::make_unique<TLabJack_UE9>();
    d->Address = address;
    DriverHarness h(std::move(d));
    h.Start();
    // The order counts: open, one direct ePut, then requests that are merely queued until GoOne
    // sends them. The three requests of group 1000 carry divisor 1, clock base 0 and zero timers,
    // so the module without timers also sets the timer configuration explicitly.
    Lines expected{"OpenLabJack(9," + std::to_string(connection) + ",\"" + address + "\",0,*)",
                   "ePut(7,2017,0,0,0)",
                   "AddRequest(7,1000,1002,1,0,0)",
                   "AddRequest(7,1000,1001,0,0,0)",
                   "AddRequest(7,1000,1000,0,0,0)",
                   "AddRequest(7,2002,1,1,0,0)",
                   "GoOne(7)"};
    // The ranges follow after GoOne as one direct call per analog channel; 103 is the code of a
    // channel left at its default range.
    for (int c = 0; c < 14; ++c)
      expected.push_back("eGet(7,2000," + std::to_string(c) + ",&103,0)");
    EXPECT_EQ(lj.Log(), expected);
    // Nothing is switched off at stop.
    lj.ClearLog();
    h.Stop();
    EXPECT_EQ(lj.LogText(), "");
  }
}

TEST_F(LabJackUE9Test, AnalogPinDialogSetsPolarityRangeAndDisables) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto d = std::make_unique<TLabJack_UE9>();
  TIOPort& ain = *d->AIn;
  const std::string polarity = Translate("Polarit\xE4t"), range = Translate("Bereich");
  const std::string off = Translate("Kanal deaktivieren");
  // Bipolar has the 5 V range only; a disabled channel neither.
  dlg.Do([&](TScriptedPropDialog& s) {
       // The range is moved to entry 2 first, so that switching to bipolar has something to undo:
       // the row must fall back to entry 0 and lock.
       s.Row<TComboProp>(range).SetItemIndex(2);
       s.Row<TComboProp>(polarity).SetItemIndex(1);
       EXPECT_FALSE(s.Row<TComboProp>(range).Enabled());
       EXPECT_EQ(s.Row<TComboProp>(range).ItemIndex(), 0);
       s.Row<TCheckProp>(off).SetChecked(true);
       EXPECT_FALSE(s.Row<TComboProp>(polarity).Enabled());
       // The channel has to end up enabled again, because its reading of 1.75 V is checked at the
       // end of the test.
       s.Row<TCheckProp>(off).SetChecked(false);
       EXPECT_TRUE(s.Row<TComboProp>(polarity).Enabled());
     })
      .Ok();
  ASSERT_EQ(d->ConfigurePin(*ain.Pins[1]), mrOk);
  EXPECT_EQ(ain.Pins[1]->RangeMin, -5.0L);
  EXPECT_EQ(ain.Pins[1]->RangeMax, 5.0L);
  EXPECT_EQ(dlg.LastShown().Caption, "AIN 1");
  struct Case {
    int index;
    Extended max;
  };
  // Each further range entry halves the 5 V of entry 0: 2.5, 1.25 and 0.625 V. These ranges are
  // unipolar, so the minimum is 0.
  for (Case c : {Case{1, 2.5L}, Case{2, 1.25L}, Case{3, 0.625L}}) {
    dlg.SetIndex(range, c.index).Ok();
    // Entry n goes to channel n + 1, so channels 2, 3 and 4 each get a different range, and the
    // start calls below show codes 105, 107 and 109 for them.
    ASSERT_EQ(d->ConfigurePin(*ain.Pins[size_t(1 + c.index)]), mrOk);
    EXPECT_EQ(ain.Pins[size_t(1 + c.index)]->RangeMin, 0.0L);
    EXPECT_EQ(ain.Pins[size_t(1 + c.index)]->RangeMax, c.max);
  }
  dlg.SetChecked(off, true).Ok();
  d->ConfigurePin(*ain.Pins[9]);
  dlg.SetIndex(polarity, 1).Cancel();
  // The polarity was changed in the dialog, but Cancel must leave the stored option at 0.
  EXPECT_EQ(d->ConfigurePin(*ain.Pins[0]), mrCancel);
  EXPECT_EQ(ain.Pins[0]->Options[1], 0);

  // No arguments are given, so the answer holds for every GetResult call, whatever the channel.
  lj.Script("GetResult = 0 *1.75");
  DriverHarness h(std::move(d));
  TIOInterface& dev = h.Device();
  h.Start();
  // The start sends a range for all 14 channels, including the disabled channel 9. Channel 1
  // carries the bipolar code 3.
  EXPECT_EQ(Starting(lj.Log(), "eGet(7,2000,"),
            (Lines{"eGet(7,2000,0,&103,0)", "eGet(7,2000,1,&3,0)", "eGet(7,2000,2,&105,0)",
                   "eGet(7,2000,3,&107,0)", "eGet(7,2000,4,&109,0)", "eGet(7,2000,5,&103,0)",
                   "eGet(7,2000,6,&103,0)", "eGet(7,2000,7,&103,0)", "eGet(7,2000,8,&103,0)",
                   "eGet(7,2000,9,&103,0)", "eGet(7,2000,10,&103,0)", "eGet(7,2000,11,&103,0)",
                   "eGet(7,2000,12,&103,0)", "eGet(7,2000,13,&103,0)"}));
  lj.ClearLog();
  h.Step();
  Lines analog = Starting(lj.Calls("AddRequest"), "AddRequest(7,10,");
  // Of the 14 channels, 13 are requested in a step, since the disabled channel 9 drops out.
  EXPECT_EQ(analog.size(), 13u);
  EXPECT_EQ(std::count(analog.begin(), analog.end(), "AddRequest(7,10,9,0,0,0)"), 0);
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "AI1")), 1.75L);  // volts, unscaled
  // The script would answer 1.75 for this channel too. The 0 shows that its result is not fetched.
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "AI9")), 0.0L);
}

TEST_F(LabJackUE9Test, DigitalLinesEveryStepDacsOnChange) {
  // The underscore stands for any handle, and the missing channel for any channel. 0.6 is not a
  // whole number, yet it must count as high and give 5 V on FIO0 at the end.
  lj.Script("GetResult(_,30) = 0 *0.6");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto d = std::make_unique<TLabJack_UE9_Timer_Counter>();
  // FIO7 becomes an output, EIO2 is disabled.
  dlg.SetIndex(Translate("Richtung"), 1).Ok();
  ASSERT_EQ(d->ConfigurePin(*d->FPort->Pins[7]), mrOk);
  dlg.SetChecked(Translate("Kanal deaktivieren"), true).Ok();
  ASSERT_EQ(d->ConfigurePin(*d->EPort->Pins[2]), mrOk);
  EXPECT_EQ(dlg.LastShown().Caption, "EIO 2");
  EXPECT_EQ(d->FPort->Pins[7]->IsOutput, 1);
  EXPECT_EQ(d->EPort->Pins[2]->Settings[kDisabledSetting], 1);
  // FIO7 has changed from input to output, so the pin list is rebuilt before the harness takes the
  // device. The block input for FIO7 set below depends on it.
  d->RebuildPinList();
  DriverHarness h(std::move(d));
  TIOInterface& dev = h.Device();
  h.In[BlockIn(dev, "FIO7")] = 5.0;
  h.In[BlockIn(dev, "EIO0")] = 3.0;
  h.In[BlockIn(dev, "DA0")] = 1.5;
  h.Start();
  // The inputs stay the same in both steps, so the second one tells requests that are repeated
  // from those sent on change.
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    lj.ClearLog();
    h.Step();
    Lines req = lj.Calls("AddRequest");
    auto count = [&](const std::string& l) { return std::count(req.begin(), req.end(), l); };
    // Outputs in every step, EIO2 never.
    EXPECT_EQ(count("AddRequest(7,40,7,1,0,0)"), 1);
    EXPECT_EQ(count("AddRequest(7,40,8,1,0,0)"), 1);
    EXPECT_EQ(count("AddRequest(7,40,9,0,0,0)"), 1);
    EXPECT_EQ(Starting(req, "AddRequest(7,40,10,").size(), 0u);
    EXPECT_EQ(count("AddRequest(7,40,22,0,0,0)"), 1);
    // One output on port F, seven on E without the disabled line, four on C and three on M make
    // 15.
    EXPECT_EQ(Starting(req, "AddRequest(7,40,").size(), 1u + 7u + 4u + 3u);
    EXPECT_EQ(Starting(req, "AddRequest(7,30,").size(), 7u);  // FIO0..FIO6
    // The DACs: both in the first step, then only on change.
    EXPECT_EQ(
        Starting(req, "AddRequest(7,20,"),
        step == 0 ? (Lines{"AddRequest(7,20,0,1.5,0,0)", "AddRequest(7,20,1,0,0,0)"}) : Lines{});
    // All requests of a step are queued and sent together.
    EXPECT_EQ(lj.Count("GoOne"), 1);
  }
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "FIO0")), 5.0L);
}

TEST_F(LabJackUE9Test, TimersAndCountersTakeTheFirstLinesOfPortF) {
  struct Case {
    int timers;
    bool counter0, counter1;
    Lines reserved;  // FIO lines taken
  };
  // Timers take the lines first, then the enabled counters, without gaps. With two timers and
  // counter 0 off, counter 1 moves up to FIO2; six timers and two counters fill all eight lines.
  const Case cases[] = {
      {3, true, true, {"FIO0", "FIO1", "FIO2", "FIO3", "FIO4"}},
      {2, false, true, {"FIO0", "FIO1", "FIO2"}},
      {0, true, false, {"FIO0"}},
      {6, true, true, {"FIO0", "FIO1", "FIO2", "FIO3", "FIO4", "FIO5", "FIO6", "FIO7"}}};
  lj.Script("GetResult = 0 *1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timers);
    auto d = std::make_unique<TLabJack_UE9_Timer_Counter>();
    d->NumberOfTimers = c.timers;
    d->Counter0Enabled = c.counter0;
    d->Counter1Enabled = c.counter1;
    DriverHarness h(std::move(d));
    h.Start();
    lj.ClearLog();
    h.Step();
    // The reservations are read after start and step, because the device makes them itself from
    // the three settings above.
    auto& t = h.DeviceAs<TLabJack_UE9_Timer_Counter>();
    Lines taken;
    for (auto& p : t.FPort->Pins)
      if (p->Settings[kReservedSetting]) taken.push_back(p->ShortName);
    EXPECT_EQ(taken, c.reserved);
    for (size_t i = 0; i < t.FPort->Pins.size(); ++i) {
      bool isTaken =
          std::find(taken.begin(), taken.end(), t.FPort->Pins[i]->ShortName) != taken.end();
      // A taken line is neither requested nor updated: it stays at 0 although the script answers 1
      // to everything, while a free line shows 5 V.
      EXPECT_EQ(lj.Count("AddRequest(7,30," + std::to_string(i) + ",0,0,0)"), isTaken ? 0 : 1) << i;
      EXPECT_EQ(h.DeviceInput(DevIn(t, t.FPort->Pins[i]->ShortName)), isTaken ? 0.0L : 5.0L) << i;
    }
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(h.DeviceInput(DevIn(t, "T" + std::to_string(i) + "R")), i < c.timers ? 1.0L : 0.0L);
    EXPECT_EQ(h.DeviceInput(DevIn(t, "CNT0")), c.counter0 ? 1.0L : 0.0L);
    EXPECT_EQ(h.DeviceInput(DevIn(t, "CNT1")), c.counter1 ? 1.0L : 0.0L);
  }
}

TEST_F(LabJackUE9Test, TimerRequestsModesAndCounterResets) {
  // Both answers lie outside 32 bits unsigned. Timer 1 gets 2^32 + 0.4, whose low 32 bits are 0
  // after rounding; counter 0 gets -2, which reads as 2^32 - 2 = 4294967294.
  lj.Script("GetResult(_,60,1) = 0 *4294967296.4\nGetResult(_,50,0) = 0 *-2");
  auto d = std::make_unique<TLabJack_UE9_Timer_Counter>();
  d->NumberOfTimers = 4;
  // Four timers are enabled, so the first four modes are sent and the last two entries are not.
  d->TimerModes = {0, 1, 6, 7, 8, 0};
  d->ClockBase = 1;
  d->Divisor = 3;
  d->Counter0Enabled = true;
  DriverHarness h(std::move(d));
  TIOInterface& dev = h.Device();
  for (int i = 0; i < 6; ++i) h.In[BlockIn(dev, "T" + std::to_string(i) + "V")] = 10 + i;
  h.In[BlockIn(dev, "|RST0")] = 5.0;
  h.Start();
  Lines start = lj.Log();
  // The slice below reaches to the eleventh entry, so a shorter log must stop the test before the
  // iterators run past its end.
  ASSERT_GE(start.size(), 11u);
  // The first two entries, the open call and the ePut, are skipped. The modes are queued before
  // the divisor 3, the clock base 1 and the timer count 4.
  EXPECT_EQ(Lines(start.begin() + 2, start.begin() + 11),
            (Lines{"AddRequest(7,2008,0,1,0,0)", "AddRequest(7,2004,0,0,0,0)",
                   "AddRequest(7,2004,1,1,0,0)", "AddRequest(7,2004,2,6,0,0)",
                   "AddRequest(7,2004,3,7,0,0)", "AddRequest(7,1000,1002,3,0,0)",
                   "AddRequest(7,1000,1001,1,0,0)", "AddRequest(7,1000,1000,4,0,0)",
                   "AddRequest(7,2002,1,1,0,0)"}));
  lj.ClearLog();
  h.Step();
  // The timer and counter requests come first (their port is the first); values in modes
  // 0, 1 and 7 only.
  Lines req = lj.Calls("AddRequest");
  EXPECT_EQ(
      Lines(req.begin(), req.begin() + 8),
      (Lines{"AddRequest(7,50,0,0,0,0)", "AddRequest(7,2006,0,10,0,0)", "AddRequest(7,60,0,0,0,0)",
             "AddRequest(7,2006,1,11,0,0)", "AddRequest(7,60,1,0,0,0)", "AddRequest(7,60,2,0,0,0)",
             "AddRequest(7,2006,3,13,0,0)", "AddRequest(7,60,3,0,0,0)"}));
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "T1R")), 0.0L);  // 2^32 taken as 32 bits
  EXPECT_EQ(h.DeviceInput(DevIn(dev, "CNT0")), 4294967294.0L);
  // Falling edge of |RST0: one reset, no timer value even in mode 8.
  h.In[BlockIn(dev, "|RST0")] = 0.0;
  lj.ClearLog();
  // The level stays low for two steps, but the edge lies in the first alone, so a single reset is
  // expected.
  h.Step(2);
  EXPECT_EQ(lj.Count("AddRequest(7,2012,0,1,0,0)"), 1);
  EXPECT_EQ(Starting(lj.Calls("AddRequest"), "AddRequest(7,2006,4,").size(), 0u);
  h.In[BlockIn(dev, "|RST0")] = 5.0;
  lj.ClearLog();
  h.Step();
  // The rising edge must not reset the counter.
  EXPECT_EQ(lj.Count("AddRequest(7,2012,0,1,0,0)"), 0);
}

TEST_F(LabJackUE9Test, TimerDialogRowsAndTheMissingLibrary) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TLabJack_UE9_Timer_Counter>());
  const std::string address = Translate("Adresse") + " (->LJControlPanel)";
  dlg.SetText(address, "192.168.1.209")
      .SetSpin("Number of timers enabled", 6)
      .SetIndex("Base", 1)
      .SetSpin("Divisor", 200)
      .SetIndex("Timer 5", 4)
      .SetChecked("Counter 0 enabled", true)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  Lines captions;
  for (const auto& row : dlg.LastShown().Rows) captions.push_back(row.Caption);
  // Cutting with the minimum keeps a list that is too short as it is, instead of padding it with
  // empty captions.
  captions.resize(std::min<size_t>(captions.size(), 17));  // the block's own rows follow
  EXPECT_EQ(captions, (Lines{"(@USB: Local ID)   (@Ethernet: IP)", address, "Timers",
                             "Number of timers enabled", "Timer clock", "Base", "Divisor",
                             "Timer mode", "Timer 0", "Timer 1", "Timer 2", "Timer 3", "Timer 4",
                             "Timer 5", "Counter", "Counter 0 enabled", "Counter 1 enabled"}));
  EXPECT_EQ(dlg.LastShown().Row("Base").Items, (Lines{"750 kHz", "48 MHz"}));
  EXPECT_EQ(dlg.LastShown().Row("Timer 2").Items.size(), 14u);
  auto& t = h.DeviceAs<TLabJack_UE9_Timer_Counter>();
  EXPECT_EQ(t.Address, "192.168.1.209");
  EXPECT_EQ(t.NumberOfTimers, 6);
  EXPECT_EQ(t.ClockBase, 1);
  EXPECT_EQ(t.Divisor, 200);
  EXPECT_EQ(t.TimerModes[5], 4);
  EXPECT_TRUE(t.Counter0Enabled);
  // The module without timers has the address row only.
  DriverHarness plain(std::make_unique<TLabJack_UE9>());
  dlg.SetText(address, "5").Ok();
  ASSERT_EQ(plain.Block->EditProperties(), mrOk);
  EXPECT_FALSE(dlg.LastShown().Has("Timers"));
  EXPECT_EQ(plain.DeviceAs<TLabJack_UE9>().Address, "5");

  Map({});
  // Taking the mapping away is not enough, since the library is already loaded by now; it has to
  // be unloaded too.
  UnloadAll();
  lj.ClearLog();
  Lines titles;
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  // The dialog has been shown before, so the count is compared with its present value and not with
  // 0.
  size_t shows = dlg.ShowCount();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(dlg.ShowCount(), shows);
  h.Start();
  h.Step(3);
  h.Stop();
  // One warning comes from the dialog and one from the start. The three steps and the stop add
  // none.
  EXPECT_EQ(titles, (Lines{"LabJack UE9", "LabJack UE9"}));
  EXPECT_EQ(lj.LogText(), "");
}

TEST_F(LabJackUE9Test, AFailingCallEndsTheStepSilently) {
  // The result of analog channel 3 fails, in the middle of the results a step fetches.
  lj.Script("GetResult(7,10,3) = throw");
  DriverHarness h(std::make_unique<TLabJack_UE9>());
  h.Start();
  lj.ClearLog();
  int64_t before = h.Clock.Counter();
  h.Step();
  // The requests had already been sent when the result failed. The results after it, analog
  // channel 4 and the digital lines, are no longer fetched.
  EXPECT_EQ(lj.Count("GoOne"), 1);
  EXPECT_EQ(lj.Count("GetResult(7,10,4,*)"), 0);
  EXPECT_EQ(lj.Count("GetResult(7,30,0,*)"), 0);
  // The clock stands still, so the aborted step made no wait either.
  EXPECT_EQ(h.Clock.Counter(), before);
}
