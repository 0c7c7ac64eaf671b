/*
 * Exercises a hardware device built from ports, whose channels are reached both through the port
 * and through flattened indexes on the device. A small device with one output and one input port
 * serves most cases: its record is saved and reloaded, it is started and stopped, it waits inside
 * a step, and its configuration dialog runs with scripted answers. After a direct change of a
 * channel name or of the address, RebuildPinList or PropagateBaseAddress carries the change to the
 * flattened list or the ports. Interval and wait tests replace the clock for the length of a
 * scope, so elapsed time is under their control.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "hardware/Pin_edit.h"
#include "platform/TimeSource.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {

// A device with one digital output port and one digital input port.
class TTwoPortDevice : public TIOInterface {
public:
  // Defined after the class, where the type is complete for ConstructDevice.
  static const TDeviceClass Row;
  // Port order decides the channel numbering. The list and the ports' addresses are set up last
  // because both calls work on the ports that exist by then.
  TTwoPortDevice() : TIOInterface(Row) {
    AddPort<TDOutPort>();
    AddPort<TDInPort>();
    RebuildPinList();
    PropagateBaseAddress();
  }
  // The base class prepares its rows first. The dialog tests find the added row by its caption
  // "Adresse".
  void getKonfigData() override {
    TIOInterface::getKonfigData();
    AddAddressRow("Adresse", "");
  }
};
const TDeviceClass TTwoPortDevice::Row{
    .Name = "TTwoPortDevice",
    .TypeName = {"Zwei Ports", "Two ports", "Deux ports"},
    .Prefix = "TWO",
    .Create = &ConstructDevice<TTwoPortDevice>,
};

}  // namespace

// Each port brings eight channels, so outputs take flattened indexes 0 to 7 and inputs 8 to 15.
// The input getters count from the first input instead: input 2 is flattened index 10. Each list
// entry also leads back to its port and the channel within it, as index 8 does to port 1, channel
// 0.
TEST(DevicePorts, FlattenedListPutsOutputsFirst) {
  TTwoPortDevice d;
  EXPECT_EQ(d.Pins.size(), 16u);
  EXPECT_EQ(d.PinCount(), 16);
  EXPECT_EQ(d.OutputCount, 8);
  EXPECT_EQ(d.InputPinCount(), 8);
  EXPECT_EQ(d.GetPinShortName(0), "DO0");
  EXPECT_EQ(d.GetPinName(8), "Bit 0");
  EXPECT_EQ(d.GetInputShortName(0), "DI0");
  EXPECT_EQ(d.Pins[8]->PortIndex, 1);
  EXPECT_EQ(d.Pins[8]->PinIndex, 0);
  // One below and one past the valid range. A bad index yields a readable text instead of an
  // exception.
  for (int bad : {-1, 16}) {
    EXPECT_EQ(d.GetPinName(bad), "Pin nicht vorhanden!");
    EXPECT_EQ(d.GetPinShortName(bad), "Pin nicht vorhanden!");
  }
  // 8 is a valid flattened index but one past the last input, so the input getters must check
  // against the input count.
  EXPECT_EQ(d.GetInputName(8), "Pin nicht vorhanden!");
  EXPECT_EQ(d.GetInputName(-1), "Pin nicht vorhanden!");

  // Values live in the ports' channels, reached through the flattened indexes.
  d.SetPinValue(3, 5.0L);
  EXPECT_EQ(d.Ports[0]->Pins[3]->Value, 5.0L);
  d.Ports[1]->Pins[2]->SetValue(4.0L);
  d.Ports[1]->Pins[2]->Text = "t";
  EXPECT_EQ(d.GetInputValue(2), 4.0L);
  EXPECT_EQ(d.GetInputString(2), "t");
  EXPECT_EQ(d.GetInputValue(8), 0);
  EXPECT_EQ(d.GetInputValue(-1), 0);
  EXPECT_EQ(d.GetInputStamp(99), 0);
}

// The port checks the range itself, without a device around it. PinCount() and -1 give 0 or an
// empty text, while index 0 still reaches the channel.
TEST(DevicePorts, PlainPortGuardsItsInputGetters) {
  TDInPort p;
  p.Pins[0]->Text = "x";
  EXPECT_EQ(p.GetInputValue(p.PinCount()), 0);
  EXPECT_EQ(p.GetInputValue(-1), 0);
  EXPECT_EQ(p.GetInputString(p.PinCount()), "");
  EXPECT_EQ(p.GetInputString(0), "x");
  p.SetInputUsed(8, true);  // ignored
  p.SetInputUsed(1, true);
  EXPECT_TRUE(p.Pins[1]->Used);
}

TEST(DevicePorts, StandardPortsInEveryLanguage) {
  // The names are single-byte text, so \xE4 stands for one character and a UTF-8 spelling would
  // not compare equal.
  const char* outs[] = {"Digitalausg\xE4nge", "Digital outputs", "Sorties digitales"};
  // The last literal is split because a hex escape swallows following hex digits: the "e" after
  // \xE9 would otherwise become part of the number.
  const char* ains[] = {"Analogeing\xE4nge", "Analogue inputs",
                        "Entr\xE9"
                        "es analogiques"};
  for (uint8_t l : {0, 1, 2}) {
    // The port picks its name when it is constructed, so a new one is made inside each language
    // scope.
    LanguageScope language(l);
    EXPECT_EQ(TDOutPort().Name, outs[l]);
    EXPECT_EQ(TAInPort().Name, ains[l]);
  }
  TDInPort in;
  EXPECT_EQ(in.IsInput, 1);
  EXPECT_EQ(in.Pins[7]->ShortName, "DI7");
  EXPECT_EQ(in.Pins[7]->IsOutput, 0);
  EXPECT_EQ(TDOutPort().Pins[0]->IsOutput, 1);
  EXPECT_TRUE(TAOutPort().Pins.empty());
  EXPECT_EQ(TAInPort().IsInput, 1);
}

TEST(DevicePorts, RecordRoundTripsByteForByte) {
  TTwoPortDevice d;
  d.BaseAddress = 0x378;
  d.PropagateBaseAddress();
  d.Ports[1]->Pins[4]->Name = "Sensor";
  d.Ports[0]->Pins[1]->SetValue(5);
  d.RebuildPinList();  // the block does it after a rename
  std::vector<uint8_t> bytes = DeviceRecord(d);
  // The device's own record first: its name with the layout version.
  ASSERT_GT(bytes.size(), 14u);
  // Byte 1 holds the text length and the text starts at byte 2. "Zwei Ports^1" has 12 characters
  // and so ends with byte 13, which the length check above keeps in range.
  EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 2 + bytes[1]), "Zwei Ports^1");

  TTwoPortDevice e;
  ReadDevice(e, bytes);
  EXPECT_EQ(e.BaseAddress, 0x378);
  // Reading hands the address on to the ports by itself; no PropagateBaseAddress call is needed
  // here.
  EXPECT_EQ(e.Ports[1]->BaseAddress, 0x378);
  EXPECT_EQ(e.Ports[1]->Pins[4]->Name, "Sensor");
  EXPECT_EQ(e.GetInputName(4), "Sensor");
  EXPECT_EQ(e.Ports[0]->Pins[1]->Value, 5);
  // Writing the copy again also catches stored fields that have no check of their own above.
  EXPECT_EQ(DeviceRecord(e), bytes);
}

TEST(DevicePorts, StoredNamesOfPortsAreNotTakenButKeepPortPinsKeepsChannelNames) {
  StateScope state;
  // Names are chosen at construction, so the language is set before each device is made. Writing
  // in English and reading in German shows whether a name came from the record or from the reading
  // device.
  ProgramSettings().CurrentLanguage = 1;
  TTwoPortDevice english;
  english.Ports[0]->Pins[0]->RangeMax = 7;  // a stored value taken either way
  std::vector<uint8_t> bytes = DeviceRecord(english);
  ProgramSettings().CurrentLanguage = 0;
  TTwoPortDevice german;
  german.Ports[0]->Pins[0]->Name = "Lampe";
  RunState().KeepPortPins = true;
  ReadDevice(german, bytes);
  // The flag is shared program state, so it is cleared before the second read, which has to run
  // without it.
  RunState().KeepPortPins = false;
  EXPECT_EQ(german.Name, "Zwei Ports");
  EXPECT_EQ(german.Ports[0]->Name, "Digitalausg\xE4nge");
  EXPECT_EQ(german.Ports[0]->Pins[0]->Name, "Lampe");
  EXPECT_EQ(german.Ports[0]->Pins[0]->RangeMax, 7);

  // Without the flag the stored channels replace the present ones.
  TTwoPortDevice again;
  again.Ports[0]->Pins[0]->Name = "Lampe";
  ReadDevice(again, bytes);
  EXPECT_EQ(again.Ports[0]->Pins[0]->Name, "Bit 0");
}

// A name without a caret marks layout version 0. Its channel record has no direction of its own,
// so IsOutput has to be derived from the port.
TEST(DevicePorts, VersionZeroPortRecordTakesDirectionFromThePort) {
  TMemoryStream s;
  {
    TWriter w(s);
    // The order of these writes is the layout the reader expects: name, address, a boolean, the
    // channel count, then the channel.
    w.WriteString("Alt");  // no "^": version 0
    w.WriteInteger(0x300);
    w.WriteBoolean(true);
    w.WriteInteger(1);
    // A version-0 channel.
    w.WriteString("Bit 0");
    w.WriteString("DI0");
    for (int i = 0; i < 2; ++i) w.WriteInteger(0);
    w.WriteFloat(0);
    w.WriteFloat(5);
    w.WriteBoolean(false);
    w.WriteFloat(0);
    w.WriteInteger(0);
    w.WriteInteger(255);
  }
  s.Seek(0);
  TReader r(s);
  TIOPort p;
  p.readFromStream(s, r);
  EXPECT_EQ(p.ReadVersion, 0);
  EXPECT_EQ(p.BaseAddress, 0x300);
  ASSERT_EQ(p.Pins.size(), 1u);
  EXPECT_EQ(p.Pins[0]->IsOutput, 0);
  EXPECT_EQ(p.Name, "");  // the stored name is not taken
}

// -1 is impossible and 100000 absurd, but 50 looks plausible and fails only because no channel
// data follows. All three must end in EReadError.
TEST(DevicePorts, CorruptChannelCountIsAReadError) {
  for (int count : {-1, 100000, 50}) {
    TMemoryStream s;
    {
      TWriter w(s);
      w.WriteString("P^1");
      w.WriteInteger(0);
      w.WriteBoolean(false);
      w.WriteInteger(count);
    }
    s.Seek(0);
    TReader r(s);
    TIOPort p;
    EXPECT_THROW(p.readFromStream(s, r), EReadError) << count;
  }
}

// The caret separates name and version in the record, so one inside the name would make
// "Mein^Port^1" ambiguous. Saving changes the device's own Name too, not just the bytes written.
TEST(DevicePorts, CaretInADeviceNameIsSavedAsABlank) {
  TTwoPortDevice d;
  d.Name = "Mein^Port";
  std::vector<uint8_t> bytes = DeviceRecord(d);
  EXPECT_EQ(d.Name, "Mein Port");
  EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 2 + bytes[1]), "Mein Port^1");
}

TEST(DevicePorts, BitsAndIntervals) {
  timing::ManualTimeSource clock(1'000'000);
  timing::ScopedTimeSource use(clock);
  TDOutPort p;
  // 0x8001 sets bits 0 and 15. With eight channels bit 15 has nowhere to go, so channel 0 becomes
  // 5, the others 0, and reading back gives 1.
  p.SetPinsFromBits16(0x8001);
  EXPECT_EQ(p.Pins[0]->Value, 5.0L);
  for (int i = 1; i < 8; ++i) EXPECT_EQ(p.Pins[(size_t)i]->Value, 0);
  EXPECT_EQ(p.GetPinBits16(), 1);
  EXPECT_EQ(p.GetPinBits32(), 1);

  clock.AdvanceMs(5);
  p.IntervalElapsed(0);  // arms the mark now
  clock.AdvanceMs(100);
  EXPECT_FALSE(p.IntervalElapsed(100));  // exactly 100 ms is not more
  // One count beyond 100 ms is enough, because the comparison is strictly greater. A true result
  // also moves the mark to now.
  clock.AdvanceCounts(1);
  EXPECT_TRUE(p.IntervalElapsed(100));
  EXPECT_FALSE(p.IntervalElapsed(100));  // the mark moved
  // A mark in the future is pulled back to now.
  p.IntervalMark = clock.Counter() + 1000000;
  // After the pull back the elapsed time is 0, which is not more than 0.
  EXPECT_FALSE(p.IntervalElapsed(0));
  EXPECT_EQ(p.IntervalMark, clock.Counter());
}

TEST(DevicePorts, StartCountsUsedPinsAndClearsUnusedInputs) {
  TTwoPortDevice d;
  d.Ports[1]->Pins[0]->SetValue(5);
  d.Ports[1]->Pins[1]->SetValue(5);
  d.Ports[0]->Pins[0]->SetValue(5);
  // Input 1 is flattened index 9, while SetPinUsed below takes the flattened index and so reaches
  // output 0. That output keeps its 5 although it is unused.
  d.SetInputUsed(1, true);
  d.SetPinUsed(0, false);
  d.SimStart();
  EXPECT_EQ(d.Ports[1]->UsedPinCount, 1);
  EXPECT_EQ(d.Ports[1]->Pins[0]->Value, 0);  // unused input cleared
  EXPECT_EQ(d.Ports[1]->Pins[1]->Value, 5);  // used input kept
  EXPECT_EQ(d.Ports[0]->Pins[0]->Value, 5);  // outputs are not cleared
  EXPECT_EQ(d.Ports[1]->Running, 1);
  d.SimStop();
  EXPECT_EQ(d.Ports[1]->Running, 0);
  EXPECT_EQ(d.Running, 0);
}

// ---- busy wait ----

namespace {
// Starts the device, since a wait ends at once on a port that is not running. Each idle call moves
// the clock by one millisecond, so the idle count equals the milliseconds waited.
struct WaitFixture : ::testing::Test {
  timing::ManualTimeSource clock{1'000'000};
  // Declared after clock, so the scope ends while the clock still exists.
  timing::ScopedTimeSource use{clock};
  TTwoPortDevice d;
  int idle = 0;
  void SetUp() override {
    d.SimStart();
    // The board's step: one millisecond per step.
    for (auto& p : d.Ports)
      p->OnIdle = [this] {
        ++idle;
        clock.AdvanceMs(1);
      };
  }
};
}  // namespace

TEST_F(WaitFixture, PositiveWaitKeepsTheCircuitStepping) {
  TIOPort& p = *d.Ports[0];
  p.Delay(5);
  EXPECT_EQ(idle, 5);
  EXPECT_EQ(p.Busy, 0);
  idle = 0;
  p.Delay(0);
  EXPECT_EQ(idle, 0);
}

TEST_F(WaitFixture, NegativeWaitOnlyWaits) {
  TIOPort& p = *d.Ports[0];
  int turns = 0;
  TScriptedDesktop desk;
  desk.OnProcessMessages = [&] { ++turns; };
  // A clock that moves a little at every reading, as a real one does.
  struct TMovingClock : timing::ManualTimeSource {
    // A negative wait makes no idle call, so a clock moved only from there would stand still and
    // the wait would not end. Here each reading itself moves time on by 20 microseconds.
    int64_t Counter() override {
      Advance(std::chrono::microseconds(20));
      return ManualTimeSource::Counter();
    }
  } moving;
  timing::ScopedTimeSource real(moving);
  p.Delay(-1);
  desk.OnProcessMessages = nullptr;
  EXPECT_EQ(idle, 0);
  EXPECT_EQ(turns, 0);
}

TEST_F(WaitFixture, WaitEndsWhenNotRunningOrStopped) {
  TIOPort& p = *d.Ports[0];
  p.Running = 0;
  p.Delay(100);
  EXPECT_EQ(idle, 0);
  p.Running = 1;
  // The simulation stops inside the wait.
  p.OnIdle = [&] {
    ++idle;
    clock.AdvanceMs(1);
    // Stopping the device clears Running on its ports, so the wait ends after 3 of its 100 ms.
    if (idle == 3) d.SimStop();
  };
  p.Delay(100);
  EXPECT_EQ(idle, 3);
}

TEST_F(WaitFixture, NestedStepDoesNotReenterTheDevice) {
  // A port whose step waits and counts how often the device is stepped.
  int steps = 0;
  struct TWaitingPort : TDOutPort {
    // A local class cannot use the variables of the enclosing function, so the counter comes in by
    // pointer.
    int* steps;
    void MachEsJetzt() override {
      ++*steps;
      Delay(3);
    }
  };
  auto& wp = d.AddPort<TWaitingPort>();
  wp.steps = &steps;
  // This port is added after SetUp has called SimStart, so it is set running by hand. Otherwise
  // Delay would return at once and the nested step would never be tried.
  wp.Running = 1;
  wp.OnIdle = [&] {
    clock.AdvanceMs(1);
    // Runs in each idle turn of the wait. Without the device's guard every such call would step
    // the port again and nest another wait.
    d.MachEsJetzt();  // the board steps again; the device must not run
  };
  d.MachEsJetzt();
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(wp.Busy, 0);
}

// ---- configuration and undo ----

TEST(DeviceConfiguration, CancelRestoresEverythingChangedInTheDialogAndThePinDialog) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TScriptedDesktop old;
  // The pin dialog opens from inside the property dialog and is accepted. Its rows count from 1,
  // so row 1 renames channel 0.
  old.SetDialog<TPinPortDlg>([](TPinPortDlg& p) {
    p.PinEdit.EditDescription(1, "Motor");
    return 1;
  });
  TTwoPortDevice d;
  d.BaseAddress = 0x300;
  // The dialog has to exist before getKonfigData adds rows to it, and the answers are scripted
  // before it is shown.
  d.KonfigDialog = d.CreateKonfigDialog();
  d.SetPinEditorPorts();
  d.getKonfigData();
  dlg.SetText("Adresse", "0378").PressPinButton().Cancel();
  int result = d.ShowKonfigDialog();
  old.SetDialog<TPinPortDlg>(nullptr);
  EXPECT_EQ(result, mrCancel);
  // Cancelling the outer dialog also undoes the rename that the inner one had accepted. The
  // snapshot used for this is gone afterwards.
  EXPECT_EQ(d.Ports[0]->Pins[0]->Name, "Bit 0");
  EXPECT_EQ(d.BaseAddress, 0x300);
  EXPECT_FALSE(d.HasKonfigSnapshot());
  ASSERT_EQ(dlg.ShowCount(), 1u);
  EXPECT_TRUE(dlg.LastShown().PinButton);
  EXPECT_EQ(dlg.LastShown().Caption, "Zwei Ports");
}

TEST(DeviceConfiguration, OkKeepsTheChanges) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TScriptedDesktop old;
  old.SetDialog<TPinPortDlg>([](TPinPortDlg& p) {
    p.PinEdit.EditDescription(2, "Pumpe");
    return 1;
  });
  TTwoPortDevice d;
  d.KonfigDialog = d.CreateKonfigDialog();
  d.SetPinEditorPorts();
  d.getKonfigData();
  EXPECT_EQ(BoardNames().size(), 128u);
  EXPECT_EQ(BoardNames()[127], "Board #127");
  dlg.SetText("Adresse", "378").PressPinButton().Ok();
  ASSERT_EQ(d.ShowKonfigDialog(), mrOk);
  // The address row showed the device's address as four hex digits.
  const auto& rows = dlg.LastShown().Rows;
  auto address =
      std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.Caption == "Adresse"; });
  ASSERT_NE(address, rows.end());
  EXPECT_EQ(address->Text, "0000");
  // OK alone does not take over the address; the caller has to transfer the dialog's values with
  // this call.
  d.setKonfigData();
  old.SetDialog<TPinPortDlg>(nullptr);
  EXPECT_EQ(d.BaseAddress, 0x378);
  EXPECT_EQ(d.Ports[1]->BaseAddress, 0x378);
  EXPECT_EQ(d.Ports[0]->Pins[1]->Name, "Pumpe");
  // The channel already has its new name, but the flattened list shows it only after a rebuild.
  d.RebuildPinList();
  EXPECT_EQ(d.GetPinName(1), "Pumpe");
}

TEST(DeviceConfiguration, IniKeysAndInfoLines) {
  TTwoPortDevice d;
  d.BaseAddress = 0x3BC;
  // The path does not exist, so the file starts empty and the values are read back from the same
  // object.
  TIniFile ini("/nonexistent/hw.ini");
  d.WriteIni(ini, "1.TWO1");
  EXPECT_EQ(ini.ReadString("1.TWO1", "Name", ""), "Zwei Ports");
  EXPECT_EQ(ini.ReadString("1.TWO1", "Basisadresse", ""), "03BC");
  TTwoPortDevice e;
  e.ReadIni(ini, "1.TWO1");
  EXPECT_EQ(e.BaseAddress, 0x3BC);
  EXPECT_EQ(e.Ports[0]->BaseAddress, 0x3BC);
  TTwoPortDevice f;
  f.ReadIni(ini, "missing");
  // A section that is missing leaves the address at 0, which the info line below shows as "keine".
  EXPECT_EQ(f.BaseAddress, 0);

  e.UpdateInfo();
  ASSERT_EQ(e.Info.size(), 2u);
  EXPECT_EQ(e.Info[0], "Digitalausg\xE4nge: 03BC");
  f.UpdateInfo();
  EXPECT_EQ(f.Info[1], "Digitaleing\xE4nge: keine");
}

TEST(DeviceClasses, RowGivesNamesAndTexts) {
  TTwoPortDevice d;
  EXPECT_EQ(d.ClassName(), "TTwoPortDevice");
  EXPECT_EQ(d.Praefix(), "TWO");
  EXPECT_EQ(d.Beschriftung(), "Zwei Ports");
  EXPECT_EQ(d.HelpContext, 35500);
  TIOInterface bare;
  EXPECT_EQ(bare.ClassName(), "TIOInterface");
  EXPECT_EQ(bare.Praefix(), "HW");
  EXPECT_EQ(bare.BiboName(), "Hardware");
  EXPECT_EQ(bare.Beschriftung(), "Interface");
  TDeviceClassRegistry reg;
  EXPECT_TRUE(reg.Register(TTwoPortDevice::Row));
  EXPECT_FALSE(reg.Register(TTwoPortDevice::Row));
  // Class names are found regardless of case. A second registration is refused, and an unknown
  // name throws instead of returning null.
  EXPECT_EQ(reg.Create("ttwoportdevice")->ClassName(), "TTwoPortDevice");
  EXPECT_THROW(reg.Create("TNoSuchDevice"), EClassNotFound);
}
