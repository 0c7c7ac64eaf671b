// The PMD and RedLab modules against the generated fake of their vendor library: the calls each
// step makes (board, port, channel, range codes), how answers reach the pins, the dialogs and
// the library missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/io_PMD1008.h"
#include "drivers/libraries/io_PMD1024.h"
#include "drivers/libraries/io_PMD1208.h"
#include "drivers/libraries/io_PMD1608.h"
#include "drivers/libraries/io_PMD_31xx.h"
#include "drivers/libraries/io_PMD_RL_Temp.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/RecordFields.h"
#include "services/Translate.h"
#include "support/StateScope.h"

using Lines = std::vector<std::string>;

namespace {
// Each test gets its own fake of the vendor library, mapped under the library's file name, so
// devices log their calls in `cb` and take their answers from its script. Tests go through Make,
// then Start, then StepLog, and compare the calls as text lines.
class UniLabTest : public VendorLibraryMap {
protected:
  FakeLibrary cb{"cbw32.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    // The mapping must stand before a test makes its first device, since the device's constructor
    // is what loads the library.
    Map({{"cbw32.dll", cb.Path()}});
  }
  // The device in a hardware block; its constructor loads the library. The log starts empty.
  template <class T>
  std::unique_ptr<DriverHarness> Make(std::unique_ptr<T> device = std::make_unique<T>()) {
    auto h = std::make_unique<DriverHarness>(std::move(device));
    // Calls made while the device is constructed are dropped here, so later counts cover only what
    // the dialog, Start and the steps cause.
    cb.ClearLog();
    return h;
  }
  // Clearing first limits the result to one step. It also resets what `cb.Count` and `cb.Calls`
  // see, so a count taken after StepLog covers that step and whatever follows, not the Start
  // before it.
  Lines StepLog(DriverHarness& h) {
    cb.ClearLog();
    h.Step();
    return cb.Log();
  }
  // The row's label depends on the current language, so it is built at each call. The umlaut is
  // the single byte E4; the escape ends there because `t` is no hex digit.
  static std::string BoardRow() { return Translate("Ger\xE4t") + " (InstaCal Bd#)"; }
};

// Compares whole log lines, arguments included; CountPrefix is the one to use when a value or the
// whole argument list may vary.
int CountIn(const Lines& log, const std::string& line) {
  return int(std::count(log.begin(), log.end(), line));
}
int CountPrefix(const Lines& log, const std::string& prefix) {
  // `rfind(prefix, 0)` can match only at position 0, so this is a "starts with" test.
  return int(std::count_if(log.begin(), log.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}
}  // namespace

// ---- the common ports, on the PMD-1024 ----

TEST_F(UniLabTest, Pmd1024ReadsItsPortsAndCounterInStepOrder) {
  // A script line picks calls by function and leading arguments, then gives the return value and,
  // after `*`, the value passed out through the pointer. The answers carry surplus bits: 0x100 has
  // none in its low byte, and 0xF5 and 0xFA have a set upper nibble that must not reach port C.
  cb.Script(
      "cbDIn(0,10) = 0 *0x81\ncbDIn(0,11) = 0 *0x100\ncbDIn(0,13) = 0 *0xF5\n"
      "cbDIn(0,12) = 0 *0xFA\ncbCIn32 = 0 *4294967295");
  auto h = Make<TPMD1024>();
  EXPECT_EQ(h->Block->InputCount, 1);  // /RES
  // Eight pins each for ports A, B and C plus the counter: 3 * 8 + 1. The block's outputs are the
  // device's inputs.
  EXPECT_EQ(h->Block->OutputCount, 25);
  h->In[0] = 5.0;
  h->Start();
  // All ports are inputs here, passed as 2; an output port is configured with 1. Port C takes two
  // calls because its nibbles are the separate ports 12 and 13.
  EXPECT_EQ(cb.Log(), (Lines{"cbDConfigPort(0,10,2)", "cbDConfigPort(0,11,2)",
                             "cbDConfigPort(0,12,2)", "cbDConfigPort(0,13,2)"}));
  auto before = h->Clock.Elapsed();
  EXPECT_EQ(StepLog(*h), (Lines{"cbDIn(0,10,*)", "cbDIn(0,11,*)", "cbDIn(0,13,*)", "cbDIn(0,12,*)",
                                "cbCIn32(0,1,*)"}));
  EXPECT_GE(h->Clock.Elapsed() - before, std::chrono::milliseconds(2));  // the counter's wait
  EXPECT_EQ(h->DeviceInput(0), 5.0L);
  EXPECT_EQ(h->DeviceInput(1), 0.0L);
  // 0x81 has bits 0 and 7 set, so A0 and A7 are high and A1 is low.
  EXPECT_EQ(h->DeviceInput(7), 5.0L);
  for (int i = 8; i < 16; ++i) EXPECT_EQ(h->DeviceInput(i), 0.0L) << i;  // only 8 bits count
  // Port C: high nibble from port 13, low nibble from port 12: 0x5A.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(h->DeviceInput(16 + i), (0x5A >> i) & 1 ? 5.0L : 0.0L) << i;
  EXPECT_EQ(h->DeviceInput(24), 4294967295.0L);  // unsigned, never negative
}

TEST_F(UniLabTest, OutputPortsWriteOnChangeAndAgainAfterEveryStart) {
  auto d = std::make_unique<TPMD1024>();
  d->PortB->SetIsInput(false);
  d->PortC->SetIsInput(false);
  // The directions were set directly on the ports, so the pin list has to be rebuilt before the
  // block is made and takes its inputs and outputs from it.
  d->RebuildPinList();
  auto h = Make(std::move(d));
  ASSERT_EQ(h->Block->InputCount, 17);  // B0..B7, C0..C7, /RES
  h->In[16] = 5.0;
  h->In[3] = 5.0;  // B3
  h->Start();
  EXPECT_EQ(cb.Count("cbDConfigPort(0,11,1)"), 1);
  EXPECT_EQ(cb.Count("cbDConfigPort(0,13,1)"), 1);
  Lines first = StepLog(*h);
  // Only B3 is high, so the byte is 1 << 3 = 8.
  EXPECT_EQ(CountIn(first, "cbDOut(0,11,8)"), 1);
  EXPECT_EQ(CountIn(first, "cbDOut(0,13,0)"), 1);  // all low: written once all the same
  EXPECT_EQ(CountIn(first, "cbDOut(0,12,0)"), 1);
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbDOut"), 0);
  // Port B takes inputs 0 to 7, so C5 is input 13. In the high nibble C5 is bit 5 - 4 = 1, which
  // gives the value 2 for port 13; port 12 keeps its value and is not written.
  h->In[8 + 5] = 5.0;  // C5: only the high nibble changes
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbDOut"), 1);
  EXPECT_EQ(cb.Count("cbDOut(0,13,2)"), 1);
  h->Stop();
  h->Start();
  // No input changed since the last step, yet port B and both nibbles of port C are written: a
  // start must not rely on what was written in the run before.
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbDOut"), 3);
}

// The reset is an edge from high to low between two steps, not a level: a line that is low from
// the start clears nothing, and one that stays low clears only once.
TEST_F(UniLabTest, CounterClearsOnceOnEachFallingEdgeOfReset) {
  auto h = Make<TPMD1024>();
  h->In[0] = 0.0;  // low at start: no reset
  h->Start();
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbCLoad32"), 0);
  h->In[0] = 5.0;
  h->Step();
  h->In[0] = 0.0;
  Lines edge = StepLog(*h);
  ASSERT_EQ(CountIn(edge, "cbCLoad32(0,1,0)"), 1);
  // Cleared before the same step reads the count.
  EXPECT_LT(std::find(edge.begin(), edge.end(), "cbCLoad32(0,1,0)"),
            std::find(edge.begin(), edge.end(), "cbCIn32(0,1,*)"));
  h->Step(3);
  // The log was last cleared before the edge step, so this count covers that step and the three
  // after it, all with the line low.
  EXPECT_EQ(cb.Count("cbCLoad32"), 1);
}

// Follows the board number from the dialog into the library calls and then through the settings
// file, where it is stored as four hex digits.
TEST_F(UniLabTest, BoardAndDirectionsComeFromTheDialogAndTheSettingsFile) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<TPMD1024>();
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>(BoardRow()).Items().at(5), "Board #5");
       EXPECT_EQ(s.Row<TComboProp>("Port A").ItemIndex(), 0);
     })
      .SetIndex(BoardRow(), 5)
      .SetIndex("Port A", 1)
      .Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  EXPECT_EQ(h->Device().BaseAddress, 5);
  EXPECT_EQ(cb.Count("cbDConfigPort(5,10,1)"), 1);  // applied at once on OK
  // Port A's eight pins joined /RES among the block's inputs: 8 + 1.
  EXPECT_EQ(h->Block->InputCount, 9);
  h->Start();
  Lines step = StepLog(*h);
  // Without this check an empty log would let the loop below pass without testing anything.
  ASSERT_FALSE(step.empty());
  // The first parenthesis of each call must open with board 5, so no call may still go to board 0.
  for (const std::string& call : step) EXPECT_EQ(call.find("(5,"), call.find('(')) << call;
  h->Stop();
  // Opened again: the row shows the port's present direction.
  dlg.Do([](TScriptedPropDialog& s) { EXPECT_EQ(s.Row<TComboProp>("Port A").ItemIndex(), 1); })
      .Cancel();
  h->Block->EditProperties();

  TIniFile ini((dir_ / "HARDWARE.INI").string());
  h->Device().WriteIni(ini, "MAIN.1024-1");
  EXPECT_EQ(ini.ReadString("MAIN.1024-1", "Device", ""), "0005");
  EXPECT_EQ(ini.ReadString("MAIN.1024-1", "Name", ""), "PMD-1024");
  // 000A must come back as 10, which shows that the entry is read as hexadecimal.
  ini.WriteString("MAIN.1024-1", "Device", "000A");
  TPMD1024 other;
  other.ReadIni(ini, "MAIN.1024-1");
  EXPECT_EQ(other.BaseAddress, 10);
}

// Rows that change the pin layout are not offered while the simulation runs; a call that
// throws during a step is reported once and the circuit keeps stepping.
TEST_F(UniLabTest, RunningDialogKeepsThePinLayoutAndAThrowingCallStopsNothing) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<TPMD1208LS>();
  h->Start();
  // The flag is global and is set only around the dialog; it has to be cleared again so that it
  // does not reach other tests.
  RunState().SimRunning = true;
  dlg.Ok();
  h->Block->EditProperties();
  RunState().SimRunning = false;
  EXPECT_TRUE(dlg.LastShown().Has(BoardRow()));
  EXPECT_FALSE(dlg.LastShown().Has("Port A"));
  EXPECT_FALSE(dlg.LastShown().Has(Translate("Modus")));
  cb.Script("cbAIn = throw");
  h->Step(3);
  // One call per step although eight channels are read normally: the exception ends the reading at
  // the first channel, and the next step starts over.
  EXPECT_EQ(cb.Count("cbAIn"), 3);  // each step tried again
  // Three steps threw, but only the first left a message, so a lasting failure does not flood the
  // status line.
  ASSERT_EQ(h->Status.size(), 1u);
  EXPECT_NE(h->Status[0].find("cbAIn failed"), std::string::npos) << h->Status[0];
}

// Every module: without the library the block is placed and runs, its dialog gives way to the
// warning and each start warns once; nothing is called and the outputs stay 0.
TEST_F(UniLabTest, WithoutTheLibraryEveryModuleWarnsAndStaysIdle) {
  // The library has to be gone before any device is made, because loading happens in the
  // constructor.
  Map({});
  UnloadAll();
  using Make_ = std::unique_ptr<TIOInterface> (*)();
  // The loop covers only the modules listed here, so a new module type needs its own entry.
  const Make_ makers[] = {
      &ConstructDevice<TPMD1024>,      &ConstructDevice<TPMD1608>,    &ConstructDevice<TPMD1208LS>,
      &ConstructDevice<TPMD1208FS>,    &ConstructDevice<TPMD1408FS>,  &ConstructDevice<TPMD1008>,
      &ConstructDevice<TPMD_Temp>,     &ConstructDevice<TPMD_RL5201>, &ConstructDevice<TPMD_RL5203>,
      &ConstructDevice<TPMD_RLTempAI>, &ConstructDevice<TPMD_31xx>};
  TScriptedPropDialog dlg;  // no script: a dialog that opened would throw
  TDefaultDlgScope use(dlg);
  for (Make_ make : makers) {
    DriverHarness h(make());
    // Names the module in a failure message, since all of them run through the same checks.
    SCOPED_TRACE(h.Device().Name);
    std::vector<std::string> titles;
    h.Desk.OnWarning = [&](const std::string& title, const std::string&) {
      titles.push_back(title);
    };
    EXPECT_EQ(h.Block->EditProperties(), mrCancel);
    EXPECT_EQ(titles, (Lines{h.Device().Name}));
    h.Start();
    // Longer than the one second between readings of the temperature modules, so their steps also
    // get to the point where they would call the library.
    h.Clock.AdvanceMs(1500);
    h.Step(3);
    // One warning from the dialog and one from Start; the three steps add none.
    EXPECT_EQ(titles.size(), 2u);
    for (int j = 0; j < h.Block->OutputCount; ++j) EXPECT_EQ(h.Out(j), 0.0L) << j;
    h.Stop();
  }
  EXPECT_EQ(cb.LogText(), "");
}

// ---- PMD-1608FS ----

TEST_F(UniLabTest, Pmd1608ScalesItsCountsOverTheRangeAndStepsInItsOrder) {
  // The lowest, middle and highest of the 16-bit counts, to check both ends of the range and the
  // scaling between them.
  cb.Script("cbAIn(0,0) = 0 *0\ncbAIn(0,1) = 0 *32768\ncbAIn(0,2) = 0 *65535");
  auto h = Make<TPMD1608>();
  h->In[0] = 5.0;
  h->Start();
  EXPECT_EQ(cb.Count("cbSetConfig(2,0,0,7,8)"), 1);
  EXPECT_EQ(cb.Count("cbDConfigBit"), 8);
  auto before = h->Clock.Elapsed();
  Lines log = StepLog(*h);
  // The waits within a step run on the simulated clock, so the test measures them without spending
  // real time.
  EXPECT_GE(h->Clock.Elapsed() - before, std::chrono::milliseconds(34));
  Lines expected;
  for (int i = 0; i < 8; ++i) expected.push_back("cbDBitIn(0,1," + std::to_string(i) + ",*)");
  expected.push_back("cbCIn32(0,1,*)");
  for (int i = 0; i < 8; ++i) expected.push_back("cbAIn(0," + std::to_string(i) + ",1,*)");
  // The whole log is compared, so an extra, missing or reordered call fails: lines first, then the
  // counter, then the analogue channels.
  EXPECT_EQ(log, expected);
  // Device inputs: CH0..CH7, CNT, DIO0..DIO7.
  EXPECT_EQ(h->DeviceInput(0), -10.0L);
  // The scale divides by 65535, not 65536, so count 32768 lies just above zero: 20 * 32768 / 65535
  // - 10 is about 0.00015 V.
  EXPECT_NEAR((double)h->DeviceInput(1), 20.0 * 32768 / 65535 - 10, 1e-9);
  EXPECT_EQ(h->DeviceInput(2), 10.0L);
}

TEST_F(UniLabTest, Pmd1608ChannelRangeAndLineDirectionFromThePinDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TPMD1608 probe;
  TPin& ch3 = *probe.Ports[0]->Pins[3];
  dlg.SetIndex(Translate("Bereich"), 2).Cancel();
  probe.ConfigurePin(ch3);
  // The cancelled dialog had index 2 selected, yet the channel keeps its +/- 10 V.
  EXPECT_EQ(ch3.RangeMax, 10.0L);
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>(Translate("Bereich")).Items(),
                 (Lines{"+/- 10 V", "+/- 5 V", "+/- 2 V", "+/- 1 V"}));
     })
      .SetIndex(Translate("Bereich"), 2)
      .Ok();
  probe.ConfigurePin(ch3);
  EXPECT_EQ(ch3.RangeMin, -2.0L);
  EXPECT_EQ(ch3.RangeMax, 2.0L);

  // A line made an output in the pin editor of the open configuration dialog.
  auto h = Make<TPMD1608>();
  auto& d = h->DeviceAs<TPMD1608>();
  // Index 2 is "+/- 2 V" in the list above; the step below must pass it to the library as range
  // code 14, not as the index.
  d.Ports[0]->Pins[3]->Settings[1] = 2;
  dlg.Do([&](TScriptedPropDialog&) {
       TPinEdit& e = PinPortDlg().PinEdit;
       e.ShowPin(d.DPort->Pins[2].get());
       // The button opens a second dialog while the first is still open. That one takes the next
       // script in the queue, so the script for the direction must be queued before EditProperties
       // is called.
       e.ConfigureBtnClick();
     })
      .Ok();
  dlg.SetIndex(Translate("Richtung"), 1).Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  EXPECT_EQ(d.DPort->Pins[2]->IsOutput, 1);
  EXPECT_EQ(cb.Count("cbDConfigBit(0,1,2,1)"), 1);
  EXPECT_EQ(h->Block->InputCount, 2);  // /RES and DIO2
  h->Start();
  // The log was not cleared in between: the first call came from OK in the dialog, the second from
  // Start.
  EXPECT_EQ(cb.Count("cbDConfigBit(0,1,2,1)"), 2);
  Lines log = StepLog(*h);
  EXPECT_EQ(CountIn(log, "cbAIn(0,3,14,*)"), 1);
  EXPECT_EQ(CountPrefix(log, "cbDBitOut(0,1,2,"), 1);
  // A single line set as output is written in each step, unlike the whole ports of the PMD-1024,
  // which are written only on change.
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbDBitOut(0,1,2,"), 1);  // every step
}

// ---- PMD-1208 family ----

TEST_F(UniLabTest, ModeSwitchReconfiguresAtOnceAndCancelBringsTheStoredModeBack) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<TPMD1208FS>();
  auto& d = h->DeviceAs<TPMD1208FS>();
  dlg.SetIndex(Translate("Modus"), 1)
      .Do([&](TScriptedPropDialog&) {
        // Checked while the dialog is still open: choosing the mode has already sent the new
        // setup, with 4 as the channel count in the last argument, and the pin editor already
        // lists four channels.
        EXPECT_EQ(cb.Count("cbSetConfig(2,0,0,7,4)"), 1);
        EXPECT_EQ(PinPortDlg().PinEdit.Portliste.at(0)->Pins.size(), 4u);
      })
      .Cancel();
  h->Block->EditProperties();
  EXPECT_FALSE(d.Differential);
  EXPECT_EQ(d.Ports[0]->Pins.size(), 8u);
  // Cancel has to undo a change the library already received, so the last call must set eight
  // channels again.
  EXPECT_EQ(cb.Calls("cbSetConfig").back(), "cbSetConfig(2,0,0,7,8)");
  dlg.SetIndex(Translate("Modus"), 1).Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  EXPECT_TRUE(d.Differential);
  EXPECT_EQ(d.Ports[0]->Pins.size(), 4u);
  // Four differential channels, 16 digital lines and the counter.
  EXPECT_EQ(h->Block->OutputCount, 4 + 16 + 1);
}

TEST_F(UniLabTest, DifferentialChannelsPassTheirRangeCodeAndSingleEndedAlwaysOne) {
  cb.Script("cbAIn = 0 *1234\ncbToEngUnits = 0 *0.5");
  for (bool differential : {false, true}) {
    SCOPED_TRACE(differential);
    auto d = std::make_unique<TPMD1208LS>();
    // The mode comes before the channel's setting because it decides which channels the port has,
    // eight or four.
    d->SetDifferential(differential);
    d->Ports[0]->Pins[0]->Settings[1] = 7;  // "+/- 1.00 V"
    auto h = Make(std::move(d));
    h->Start();
    Lines log = StepLog(*h);
    std::string code = differential ? "4" : "1";
    EXPECT_EQ(CountIn(log, "cbAIn(0,0," + code + ",*)"), 1);
    // Every channel answers 1234. In differential mode only channel 0 was given the range with
    // code 4, so one conversion matches; in single-ended mode the stored range is ignored and all
    // eight channels convert with code 1.
    EXPECT_EQ(CountIn(log, "cbToEngUnits(0," + code + ",1234,*)"), differential ? 1 : 8);
    // The pin shows what cbToEngUnits returned; the module does not scale the count itself.
    EXPECT_EQ(h->DeviceInput(0), 0.5L);
  }
}

TEST_F(UniLabTest, FamilyMembersDifferInPrefixAndOutputRangeCode) {
  cb.Script("cbFromEngUnits = 0 *2048");
  struct Row {
    std::unique_ptr<TIOInterface> (*make)();
    const char* prefix;
    const char* code;
  } rows[] = {{&ConstructDevice<TPMD1208LS>, "1208LS-", "101"},
              {&ConstructDevice<TPMD1208FS>, "1208FS-", "114"},
              {&ConstructDevice<TPMD1408FS>, "1408FS-", "114"}};
  for (const Row& r : rows) {
    auto h = Make(r.make());
    SCOPED_TRACE(r.prefix);
    EXPECT_EQ(h->Device().Praefix(), r.prefix);
    ASSERT_EQ(h->Block->InputCount, 3);  // DA0, DA1, /RES
    h->In[0] = 2.5;
    h->In[2] = 5.0;
    h->Start();
    Lines log = StepLog(*h);
    EXPECT_EQ(CountIn(log, std::string("cbFromEngUnits(0,") + r.code + ",2.5,*)"), 1);
    EXPECT_EQ(CountIn(log, std::string("cbAOut(0,0,") + r.code + ",2048)"), 1);
    // DA1 is at 0 V but is written too. Its count is also 2048 because the script gives the same
    // answer for each conversion.
    EXPECT_EQ(CountIn(log, std::string("cbAOut(0,1,") + r.code + ",2048)"), 1);
  }
}

// A new module starts with eight channels, so reading must restore the mode as well for the stored
// settings to land on four.
TEST_F(UniLabTest, StoredDifferentialModuleReadsBackWithItsChannelsAndRanges) {
  TPMD1408FS d;
  d.SetDifferential(true);
  d.Ports[0]->Pins[2]->Settings[1] = 3;
  d.Ports[0]->Pins[2]->RangeMin = -4;
  d.Ports[0]->Pins[2]->RangeMax = 4;
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  TPMD1408FS back;
  {
    TReader r(s);
    back.readFromStream(s, r);
  }
  EXPECT_TRUE(back.Differential);
  ASSERT_EQ(back.Ports[0]->Pins.size(), 4u);
  EXPECT_EQ(back.Ports[0]->Pins[2]->Settings[1], 3);
  EXPECT_EQ(back.Ports[0]->Pins[2]->RangeMax, 4.0L);
  EXPECT_EQ(back.OutputCount, d.OutputCount);
}

// ---- PMD-1008 ----

TEST_F(UniLabTest, Pmd1008DirectionLinesConfigureOnlyWhatChanged) {
  cb.Script("cbDBitIn(0,1,0) = 0 *1\ncbDBitIn(0,1,1) = 0 *2");
  auto h = Make<TPMD1008>();
  // Block inputs: DA0, DA1, DO0..DO3, DR0..DR3, /RES.
  ASSERT_EQ(h->Block->InputCount, 11);
  // Index 8, DR2, is left low on purpose; index 10 is /RES.
  for (int i : {6, 7, 9, 10}) h->In[(size_t)i] = 5.0;  // DR0, DR1, DR3 high (inputs); DR2 low
  h->In[4] = 5.0;                                      // DO2
  h->Start();
  Lines first = StepLog(*h);
  // DR2 alone asks for a direction other than input, so only that line is configured: 1 makes it
  // an output, and 2 below turns it back.
  EXPECT_EQ(CountPrefix(first, "cbDConfigBit"), 1);
  EXPECT_EQ(CountIn(first, "cbDConfigBit(0,1,2,1)"), 1);
  EXPECT_EQ(CountIn(first, "cbDBitOut(0,1,2,1)"), 1);
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbDConfigBit"), 0);
  h->In[8] = 5.0;  // DR2 high
  Lines raised = StepLog(*h);
  EXPECT_EQ(CountPrefix(raised, "cbDConfigBit"), 1);
  EXPECT_EQ(CountIn(raised, "cbDConfigBit(0,1,2,2)"), 1);
  // Device inputs: CH0..CH7, DI0..DI3, ...: exactly 1 is high, 2 is not.
  EXPECT_EQ(h->DeviceInput(8), 5.0L);
  EXPECT_EQ(h->DeviceInput(9), 0.0L);
}

TEST_F(UniLabTest, Pmd1008ConvertsOverItsRangesAndSkipsNestedStepsOfEveryPmd1008) {
  cb.Script("cbAIn = 0 *4095");
  auto h = Make<TPMD1008>();
  auto* second = new TBTHardware(std::make_unique<TPMD1008>());
  // Both modules sit on one board, so a board step run during the waits of one could enter the
  // other.
  Place(h->Board, second, 2000, 2400);
  h->In[0] = 5.0;  // DA0: 1023 of 1023
  h->In[1] = 2.5;
  h->Start();
  Lines log = StepLog(*h);
  // One step of each device, although the first one's waits ran many nested board steps.
  EXPECT_EQ(CountPrefix(log, "cbAIn("), 16);
  EXPECT_EQ(CountIn(log, "cbAOut(0,0,101,1023)"), 2);  // the second block's open inputs read 5 V
  // 2.5 V of 5 V is 511.5 of 1023, rounded to 512. It appears once because the second block's DA1
  // reads 5 V.
  EXPECT_EQ(CountIn(log, "cbAOut(0,1,101,512)"), 1);
  // 4095 is the highest 12-bit count and so the upper end of the +/- 10 V range.
  EXPECT_EQ(h->DeviceInput(0), 10.0L);
  // The guard is shared by all modules of this type, so one left set would keep each of them from
  // stepping.
  EXPECT_FALSE(TPMD1008::StepGuard);
}

TEST_F(UniLabTest, Pmd1008SurvivesALibraryThatThrowsWhileConfiguring) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<TPMD1008>();
  // Scripted only after Make, so the constructor still finds a working library and the failure
  // falls into the mode switch.
  cb.Script("cbSetConfig = throw");
  dlg.SetIndex(Translate("Modus"), 1).Ok();
  EXPECT_EQ(h->Block->EditProperties(), mrOk);
  EXPECT_EQ(h->Device().Ports[0]->Pins.size(), 4u);
  // Shows that the failing call was really reached; the checks above would also hold if it had
  // been skipped.
  EXPECT_GE(cb.Count("cbSetConfig"), 1);
  {
    StateScope state;
    ProgramSettings().CurrentLanguage = 0;
    EXPECT_EQ(h->Device().Praefix(), "PMD");
    ProgramSettings().CurrentLanguage = 1;
    // The same object gives both prefixes, so the text is looked up by language at each call and
    // not kept from construction.
    EXPECT_EQ(h->Device().Praefix(), "mLb");
  }
  EXPECT_EQ(h->Device().HelpContext, 18832);
}

// ---- RedLab TEMP ----

TEST_F(UniLabTest, TemperatureModulesReadTheirChannelsOnceASecond) {
  // `_` stands for any board. Channel 128 and voltage channel 2 get values of their own, so the
  // checks below can tell which pin each channel feeds.
  cb.Script("cbTIn(_,128) = 0 *23.5\ncbVIn(_,2) = 0 *-1.25");
  struct Row {
    std::unique_ptr<TIOInterface> (*make)();
    Lines temperatures, voltages;
  } rows[] = {
      {&ConstructDevice<TPMD_Temp>, {"0", "1", "2", "3", "4", "5", "6", "7", "128", "129"}, {}},
      {&ConstructDevice<TPMD_RL5203>, {"0", "1", "2", "3", "4", "5", "6", "7", "128", "129"}, {}},
      {&ConstructDevice<TPMD_RLTempAI>, {"0", "1", "2", "3", "128"}, {"0", "1", "2", "3"}},
  };
  for (const Row& r : rows) {
    auto h = Make(r.make());
    SCOPED_TRACE(h->Device().Name);
    h->Start();
    h->Clock.AdvanceMs(500);
    EXPECT_EQ(CountPrefix(StepLog(*h), "cbTIn"), 0);  // not within the first second
    // 1100 ms since the start, so the first reading is due.
    h->Clock.AdvanceMs(600);
    Lines log = StepLog(*h);
    Lines t, v;
    for (const std::string& c : r.temperatures) t.push_back("cbTIn(0," + c + ",0,*,0)");
    for (const std::string& c : r.voltages) v.push_back("cbVIn(0," + c + ",0,*,0)");
    EXPECT_EQ(cb.Calls("cbTIn"), t);
    EXPECT_EQ(cb.Calls("cbVIn"), v);
    // Finds channel 128 among the pins: index 10 - 2 = 8 where 129 follows it, and 5 - 1 = 4 where
    // it is the last temperature.
    EXPECT_EQ(h->DeviceInput(int(r.temperatures.size()) - (r.voltages.empty() ? 2 : 1)), 23.5L);
    if (!r.voltages.empty()) {
      // The voltages follow the five temperatures, so voltage channel 2 is input 7.
      EXPECT_EQ(h->DeviceInput(int(r.temperatures.size()) + 2), -1.25L);
    }
    EXPECT_EQ(CountPrefix(StepLog(*h), "cbTIn"), 0);  // the next second has not begun
  }
}

TEST_F(UniLabTest, TemperatureUnitAndFilterAndTheVoltageNote) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make<TPMD_RLTempAI>();
  auto& d = h->DeviceAs<TPMD_RLTempAI>();
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>(Translate("Einheit")).Items(),
                 (Lines{"Celsius", "Fahrenheit", "Kelvin"}));
     })
      .SetIndex(Translate("Einheit"), 1)
      .SetChecked(Translate("Filter"), true)
      .Ok();
  d.ConfigurePin(*d.Ports[0]->Pins[3]);
  dlg.Ok();
  d.ConfigurePin(*d.Ports[1]->Pins[0]);  // a voltage input: only the note
  EXPECT_TRUE(dlg.LastShown().Has("To be configured with InstaCal!"));
  EXPECT_FALSE(dlg.LastShown().Has(Translate("Einheit")));
  h->Start();
  h->Clock.AdvanceMs(1001);
  Lines log = StepLog(*h);
  // The unit's index 1 is passed as the scale and the checked filter as 1024. Channel 2 was not
  // configured and keeps 0 for both, so the settings belong to the single pin.
  EXPECT_EQ(CountIn(log, "cbTIn(0,3,1,*,1024)"), 1);
  EXPECT_EQ(CountIn(log, "cbTIn(0,2,0,*,0)"), 1);
}

TEST_F(UniLabTest, TickCounterWrapDelaysTheNextReadingByAtMostASecond) {
  auto h = Make<TPMD_Temp>();
  // Starts the run 300 ms before the 32-bit millisecond count returns to zero.
  h->Clock.AdvanceMs((int64_t(1) << 32) - 300);
  h->Start();
  h->Clock.AdvanceMs(500);  // the 32-bit counter wrapped
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbTIn"), 0);
  h->Clock.AdvanceMs(990);  // (each step's 2 ms wait moves the clock too)
  // About 1490 ms after the start there is still no reading, because the step just after the wrap,
  // at about 200, became the new reference: 990 + 2 is short of 1000. The next 20 ms pass it, and
  // all ten channels are read.
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbTIn"), 0);
  h->Clock.AdvanceMs(20);
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbTIn"), 10);
}

TEST_F(UniLabTest, TemperatureCounterClearsOnFallingResetFromTheFirstRunOn) {
  cb.Script("cbCIn32 = 0 *77");
  auto h = Make<TPMD_RLTempAI>();
  ASSERT_EQ(h->Block->InputCount, 1);  // |RST
  h->Start();
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbCLoad32"), 0);  // low already: no reset
  // The counter is the last of the block's outputs.
  EXPECT_EQ(h->DeviceInput(h->Block->OutputCount - 1), 77.0L);
  h->In[0] = 5.0;
  h->Step();
  h->In[0] = 0.0;
  EXPECT_EQ(CountIn(StepLog(*h), "cbCLoad32(0,1,0)"), 1);
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbCLoad32"), 0);
}

// ---- PMD 31xx ----

TEST_F(UniLabTest, Pmd31xxWritesChangedOutputsInTheirRanges) {
  cb.Script("cbFromEngUnits = 0 *13107");
  auto d = std::make_unique<TPMD_31xx>();
  EXPECT_EQ(d->Ports[2]->Pins.size(), 16u);
  d->Ports[2]->Pins[0]->Settings[2] = 2;  // "0...20 mA"
  auto h = Make(std::move(d));
  // Block inputs: /RES, CH0..CH15.
  h->In[1] = 4.0;
  h->Start();
  Lines log = StepLog(*h);
  // Index 2 gives range code 204, and the input value is passed on as 4, in the unit of the range,
  // here mA.
  EXPECT_EQ(cb.Calls("cbFromEngUnits"), (Lines{"cbFromEngUnits(0,204,4,*)"}));
  EXPECT_EQ(cb.Calls("cbAOut"), (Lines{"cbAOut(0,0,204,13107)"}));  // 0 V elsewhere: not written
  EXPECT_EQ(CountPrefix(StepLog(*h), "cbAOut"), 0);
  h->In[2] = 10.0;
  // CH1 still has the default range, code 100. CH0 is unchanged and causes no call, and the full
  // list also fixes the order: counter, changed outputs, digital lines.
  EXPECT_EQ(StepLog(*h), (Lines{"cbCIn32(0,1,*)", "cbFromEngUnits(0,100,10,*)",
                                "cbAOut(0,1,100,13107)", "cbDBitIn(0,1,0,*)", "cbDBitIn(0,1,1,*)",
                                "cbDBitIn(0,1,2,*)", "cbDBitIn(0,1,3,*)", "cbDBitIn(0,1,4,*)",
                                "cbDBitIn(0,1,5,*)", "cbDBitIn(0,1,6,*)", "cbDBitIn(0,1,7,*)"}));
}

TEST_F(UniLabTest, Pmd31xxRangeFollowsTheIndexWhateverTheDialogResult) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TPMD_31xx d;
  TPin& ch = *d.Ports[2]->Pins[5];
  EXPECT_EQ(d.Ports[2]->Name, Translate("Analog"));
  // Only the index is set, not the limits, so the limits checked below must come from
  // ConfigurePin.
  ch.Settings[2] = 1;
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>(Translate("Bereich") + " ( InstaCal )").Items(),
                 (Lines{"0...10V", "+/- 10V", "0...20 mA"}));
     })
      .SetIndex(Translate("Bereich") + " ( InstaCal )", 2)
      .Cancel();
  d.ConfigurePin(ch);
  EXPECT_EQ(ch.Settings[2], 1);
  // Cancel dropped the chosen index 2, but the limits were still set, from the stored index 1:
  // "+/- 10V".
  EXPECT_EQ(ch.RangeMin, -10.0L);
  EXPECT_EQ(ch.RangeMax, 10.0L);
  dlg.SetIndex(Translate("Bereich") + " ( InstaCal )", 2).Ok();
  d.ConfigurePin(ch);
  EXPECT_EQ(ch.RangeMin, 0.0L);
  EXPECT_EQ(ch.RangeMax, 20.0L);
}
