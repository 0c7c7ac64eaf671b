// MIDI message ports, devices and the shared administrator, on the fake MIDI back end (and the
// ALSA back end where this machine has a sequencer).
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>

#include "comm/midi/IO_MIDI.h"
#include "drivers/DriverHarness.h"
#include "platform/Midi.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "services/ValueStream.h"
#include "support/RecordBytes.h"

namespace {

// A device in a hardware block on a board, on a fake MIDI system with two inputs and two outputs.
struct MidiRig {
  // Members go in reverse order: the harness with its device first, then the scope, then the fake,
  // so the device never outlives the back end it runs on.
  midi::FakeMidi Midi;
  midi::ScopedBackend Scope{Midi};
  std::unique_ptr<DriverHarness> H;

  MidiRig() {
    Midi.Inputs = {"Keys", "Pads"};
    Midi.Outputs = {"Synth", "Drums"};
  }
  // `type`: message type index; `device`: BaseAddress (1 = the first device).
  template <class D>
  D& Make(int type, int device, bool channelFilter = false, bool dataFilter = false) {
    // The harness takes ownership of the device further down, so everything that shapes its pins
    // is done here first: type, then filters, then the rebuilt pin list.
    auto d = std::make_unique<D>();
    d->SetMessageType(type);
    // A thru device has no port (see ThruAndSendShareTheOutput), so the filters are set only where
    // one exists.
    if (d->Port) {
      d->Port->SetChannelFilter(channelFilter);
      d->Port->SetDataFilter(dataFilter);
    }
    d->BaseAddress = (Word)device;
    d->RebuildPinList();
    H = std::make_unique<DriverHarness>(std::move(d));
    // The reference is good only while H holds this harness; resetting H or calling Make again
    // ends the device.
    return H->DeviceAs<D>();
  }
  // The block input fed into the device channel with this short name.
  long double& In(const std::string& name) {
    // Relies on block input i and device pin i being the same channel. The result is a reference,
    // so a test assigns to it and the value stays until the next assignment.
    for (int i = 0; i < H->Block->InputCount; ++i)
      if (H->Device().GetPinShortName(i) == name) return H->In[(size_t)i];
    // A pin can be missing because the type or filter does not make it an input; throwing fails
    // the test instead of letting it write to nothing.
    throw std::logic_error("no input " + name);
  }
  // The block output showing the device channel with this short name.
  long double Out(const std::string& name) {
    // Outputs are matched by the block's own output names, not through the device's pin indices as
    // in In().
    for (int j = 0; j < H->Block->OutputCount; ++j)
      if (H->Block->Outputs[(size_t)j].Name == name) return H->Out(j);
    throw std::logic_error("no output " + name);
  }
};

TEST(MidiConversions, ClampAndRoundHalvesToEven) {
  // Each x goes through both conversions. 2.5 gives 2 and 3.5 gives 4, which tells rounding to
  // even from rounding up (3, 4) and from cutting off (2, 3). 16 is a plain data byte but is
  // clamped to 15 as a channel; NaN becomes 0.
  struct Case {
    long double x;
    int data, channel;
  } cases[] = {{200, 127, 15},  {-3, 0, 0},   {2.5L, 2, 2}, {3.5L, 4, 4},
               {15.4L, 15, 15}, {16, 16, 15}, {NAN, 0, 0},  {127.6L, 127, 15}};
  for (const Case& c : cases) {
    EXPECT_EQ(MidiDataByte(c.x), c.data) << (double)c.x;
    EXPECT_EQ(MidiChannel(c.x), c.channel) << (double)c.x;
  }
  // The low seven bits go into the low byte and the high seven into the next: 8192 = 64 * 128 + 0
  // gives 0x4000, and 129 = 1 * 128 + 1 gives 0x0101. Input is clamped to 0..16383 first, so 99999
  // gives the same as 16383.
  EXPECT_EQ(Midi14Bit(8192), 0x4000);
  EXPECT_EQ(Midi14Bit(16383), 0x7F7F);
  EXPECT_EQ(Midi14Bit(99999), 0x7F7F);
  EXPECT_EQ(Midi14Bit(129), 0x0101);
  EXPECT_EQ(Midi14Bit(-1), 0);
  // The status is the lowest byte, then the two data bytes: 60 is 0x3C and 100 is 0x64, hence
  // 0x643C93.
  EXPECT_EQ(PackMidiMessage(0x93, 60, 100), 0x643C93u);
}

TEST(MidiSend, NoteOnOnceThenAgainOnFallingClockAndOffWhenOnDrops) {
  MidiRig r;
  r.Make<TMIDIInterface>(0, 1);
  // The clock starts high so that the later drop to 0 is a real falling edge.
  r.In("|CLK") = 5;
  r.In("CHN") = 2;
  r.In("NOTE") = 60;
  r.In("VEL") = 100;
  r.H->Start();
  r.H->Step(2);
  EXPECT_TRUE(r.Midi.SentTo(0).empty());
  r.In("ON") = 5;
  // Three steps with ON held high must give one message: the rise of ON sends, not its level.
  r.H->Step(3);
  EXPECT_EQ(r.Midi.SentTo(0), (std::vector<uint32_t>{0x643C92}));
  r.In("|CLK") = 0;  // falling: the same Note On again
  r.H->Step(2);
  r.In("|CLK") = 5;  // rising: nothing
  r.H->Step(2);
  // Note and ON change in the same step, and the Note Off is built from the inputs as they are
  // then: 0x643E82 is status 0x82, note 62 (0x3E) and velocity 100.
  r.In("NOTE") = 62;
  r.In("ON") = 0;
  r.H->Step();
  EXPECT_EQ(r.Midi.SentTo(0), (std::vector<uint32_t>{0x643C92, 0x643C92, 0x643E82}));
  EXPECT_TRUE(r.Midi.SentTo(1).empty());
}

TEST(MidiSend, ValuePortsSendOnlyWhenTheWatchedValueChanges) {
  MidiRig r;
  // Device numbers count from 1 while the fake's outputs count from 0, so device 2 is read back
  // with SentTo(1).
  r.Make<TMIDIInterface>(2, 2);  // control change on the second output
  r.In("|CLK") = 5;
  r.In("CTL") = 7;
  r.In("VAL") = 64;
  r.H->Start();
  // The first step already sends: the initial 64 counts as a change of the watched value.
  r.H->Step();
  r.In("CTL") = 10;  // the controller alone sends nothing
  r.H->Step(3);
  r.In("VAL") = 200;  // clamped to 127
  r.H->Step();
  // The second message carries controller 10, so a controller change is not lost; it goes out with
  // the next change of VAL.
  EXPECT_EQ(r.Midi.SentTo(1),
            (std::vector<uint32_t>{PackMidiMessage(0xB0, 7, 64), PackMidiMessage(0xB0, 10, 127)}));
}

TEST(MidiSend, PitchwheelAndSongPositionSplitFourteenBits) {
  MidiRig r;
  r.Make<TMIDIInterface>(5, 1);
  r.In("|CLK") = 5;
  r.In("CHN") = 1;
  r.In("PTCH") = 8192;
  r.H->Start();
  r.H->Step();
  // 8192 splits into low 0x00 and high 0x40, low part first; channel 1 makes the status 0xE1.
  EXPECT_EQ(r.Midi.SentTo(0), (std::vector<uint32_t>{PackMidiMessage(0xE1, 0x00, 0x40)}));
  r.H.reset();  // one rig's devices at a time in the shared administrator

  MidiRig s;
  s.Make<TMIDIInterface>(14, 1);  // song position: sends only on the falling clock
  s.In("|CLK") = 5;
  s.In("POS") = 300;
  s.H->Start();
  s.H->Step(2);
  EXPECT_TRUE(s.Midi.SentTo(0).empty());
  s.In("|CLK") = 0;
  s.H->Step();
  // 300 = 2 * 128 + 44, so the data bytes are 44 and 2.
  EXPECT_EQ(s.Midi.SentTo(0), (std::vector<uint32_t>{PackMidiMessage(0xF2, 300 & 0x7F, 300 >> 7)}));
}

TEST(MidiSend, NoDeviceChosenRunsAndSendsNothing) {
  MidiRig r;
  r.Make<TMIDIInterface>(0, 0);
  // ON is high from the start, which would send a Note On if a device were chosen. Device 0 means
  // none, and running that way opens no output and reports no status.
  r.In("ON") = 5;
  r.H->Start();
  r.H->Step(3);
  EXPECT_EQ(r.Midi.OpenOutCount(), 0);
  EXPECT_TRUE(r.Midi.Log.empty());
  EXPECT_TRUE(r.H->Status.empty());
}

TEST(MidiReceive, MessagesAreShownTwelveStepsApartEachWithAFallingClock) {
  MidiRig r;
  r.Make<TMIDIReceiveInterface>(0, 1);
  r.H->Start();
  // All three messages arrive before the first step, so the port has to queue them and show them
  // in order.
  r.Midi.Receive(0, PackMidiMessage(0x90, 60, 100));
  r.Midi.Receive(0, PackMidiMessage(0x91, 61, 0));   // Note On with velocity 0 is off
  r.Midi.Receive(0, PackMidiMessage(0x82, 62, 64));  // Note Off keeps its velocity
  std::vector<int> falls;
  std::vector<std::array<long double, 4>> shown;
  long double last = r.Out("|CLK");
  for (int step = 1; step <= 40; ++step) {
    r.H->Step();
    long double clk = r.Out("|CLK");
    // The outputs are sampled at the falling edge because that is when a message's values must be
    // valid for the circuit.
    if (last > 2.5L && clk < 2.5L) {
      falls.push_back(step);
      shown.push_back({r.Out("ON"), r.Out("CHN"), r.Out("NOTE"), r.Out("VEL")});
    }
    last = clk;
  }
  // The first fall comes in step 7 and the others 12 steps apart: 7, 19, 31. The loop runs on to
  // step 40, so an extra pulse soon after the last would be noticed.
  EXPECT_EQ(falls, (std::vector<int>{7, 19, 31}));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], (std::array<long double, 4>{5, 0, 60, 100}));
  EXPECT_EQ(shown[1], (std::array<long double, 4>{0, 1, 61, 0}));
  EXPECT_EQ(shown[2], (std::array<long double, 4>{0, 2, 62, 64}));
}

TEST(MidiReceive, FiltersCompareWithTheirInputs) {
  {
    MidiRig r;
    auto& d = r.Make<TMIDIReceiveInterface>(0, 1, true, false);
    // With the channel filter on, CHN is a block input to compare with; without it, CHN is an
    // output, as in the second half of this test.
    r.In("CHN") = 3;
    r.H->Start();
    // One step carries the 3 from the block input to the device, so the direct AcceptMessage calls
    // compare with it.
    r.H->Step();
    EXPECT_FALSE(d.Port->AcceptMessage(PackMidiMessage(0x94, 60, 1)));
    EXPECT_TRUE(d.Port->AcceptMessage(PackMidiMessage(0x93, 60, 1)));
    EXPECT_FALSE(d.Port->AcceptMessage(PackMidiMessage(0xB3, 60, 1)));  // another kind
  }
  {
    MidiRig r;
    auto& d = r.Make<TMIDIReceiveInterface>(3, 1, false, true);
    r.In("PRG") = 100;
    r.H->Start();
    r.H->Step();
    EXPECT_TRUE(d.Port->AcceptMessage(PackMidiMessage(0xC5, 100, 0)));
    EXPECT_FALSE(d.Port->AcceptMessage(PackMidiMessage(0xC5, 101, 0)));
    // There is no Receive call here: AcceptMessage has queued the message itself. Seven steps
    // bring it to its falling clock, and CHN shows the 5 of status 0xC5.
    r.H->Step(7);
    EXPECT_EQ(r.Out("CHN"), 5);
  }
}

TEST(MidiReceive, PitchwheelShowsFourteenBitsAndTimingClockOnlyPulses) {
  MidiRig r;
  r.Make<TMIDIReceiveInterface>(5, 1);
  r.H->Start();
  // The reverse of the sending split: low 0x00 and high 0x40 give 64 * 128 = 8192.
  r.Midi.Receive(0, PackMidiMessage(0xE0, 0x00, 0x40));
  r.H->Step(7);
  EXPECT_EQ(r.Out("PTCH"), 8192);
  r.H.reset();

  MidiRig c;
  auto& d = c.Make<TMIDIReceiveInterface>(7, 1);
  EXPECT_EQ(d.Port->Name, "Receive Timing Clock");
  EXPECT_EQ(d.Pins.size(), 1u);  // the clock alone
  c.H->Start();
  c.Midi.Receive(0, 0xF8);
  c.Midi.Receive(0, 0xFA);  // Start is another port's
  // The clock is still high after six steps and falls in the seventh, the same timing as for
  // messages with data.
  c.H->Step(6);
  EXPECT_GT(c.Out("|CLK"), 2.5L);
  c.H->Step();
  EXPECT_LT(c.Out("|CLK"), 2.5L);
  EXPECT_EQ(d.Port->QueueSize(), 0u);
}

TEST(MidiReceive, QueueIsBoundedAndEmptiedAtStart) {
  MidiRig r;
  auto& d = r.Make<TMIDIReceiveInterface>(2, 1);
  r.H->Start();
  // No step runs during the loop, so nothing leaves the queue: capacity + 5 messages leave it full
  // and count 5 as dropped.
  for (size_t i = 0; i < TMidiPort::kQueueCapacity + 5; ++i)
    r.Midi.Receive(0, PackMidiMessage(0xB0, 1, 2));
  EXPECT_EQ(d.Port->QueueSize(), TMidiPort::kQueueCapacity);
  EXPECT_EQ(d.Port->Dropped(), 5u);
  // Messages left over from one run must not be shown in the next.
  r.H->Stop();
  r.H->Start();
  EXPECT_EQ(d.Port->QueueSize(), 0u);
}

TEST(MidiAdministrator, SharesDevicesAndDeliversOnlyToTheirOwnClients) {
  midi::FakeMidi fake;
  fake.Inputs = {"Keys", "Pads"};
  fake.Outputs = {"Synth", "Drums"};
  midi::ScopedBackend scope(fake);
  // These devices run without a block or harness, so the test calls SimStart and SimStop itself.
  // They are declared after the scope and so are destroyed before it ends.
  TMIDIReceiveInterface a, b, other;
  a.SetMessageType(2);
  b.SetMessageType(2);
  other.SetMessageType(2);
  a.BaseAddress = b.BaseAddress = 1;
  other.BaseAddress = 2;
  a.SimStart();
  b.SimStart();
  other.SimStart();
  // Two devices use the first input, yet it is opened once.
  EXPECT_EQ(fake.InOpens[0], 1);
  EXPECT_EQ(fake.InOpens[1], 1);
  // The back end delivers once, but both a and b queue the message: the sharing happens above the
  // back end.
  EXPECT_EQ(fake.Receive(0, PackMidiMessage(0xB0, 1, 2)), 1);
  EXPECT_EQ(a.Port->QueueSize(), 1u);
  EXPECT_EQ(b.Port->QueueSize(), 1u);
  EXPECT_EQ(other.Port->QueueSize(), 0u);                           // another device's input
  fake.Receive(0, PackMidiMessage(0xB0, 1, 2), midi::kInLongData);  // no short message
  EXPECT_EQ(a.Port->QueueSize(), 1u);
  a.SimStop();
  // Two inputs are open here: the first, kept by b, and the second, used by the other device.
  EXPECT_EQ(fake.OpenInCount(), 2);  // b still uses the first input
  b.SimStop();
  other.SimStop();
  EXPECT_EQ(fake.OpenInCount(), 0);
  // The administrator is shared by all tests in the program, so a client left registered here
  // would reach into the next one.
  EXPECT_EQ(MidiAdministrator().InClientCount(), 0u);
}

TEST(MidiAdministrator, ThruAndSendShareTheOutput) {
  midi::FakeMidi fake;
  fake.Inputs = {"Keys", "Pads"};
  fake.Outputs = {"Synth", "Drums"};
  midi::ScopedBackend scope(fake);
  TMIDIThruInterface thru;
  thru.BaseAddress = 1;
  thru.ThruTarget = 2;
  TMIDIInterface send;
  send.SetMessageType(3);
  send.BaseAddress = 2;
  EXPECT_TRUE(thru.Pins.empty());
  EXPECT_EQ(thru.Port, nullptr);
  thru.SimStart();
  send.SimStart();
  // The thru target and the sending device both name output 2, index 1 in the fake, and share one
  // opening of it.
  EXPECT_EQ(fake.OutOpens[1], 1);
  // The thru message reaches the output without any step of the thru device; the log marks it as
  // routed, unlike the one sent by MachEsJetzt.
  fake.Receive(0, PackMidiMessage(0x90, 64, 1));
  send.SetPinValue(1, 9);  // program 9
  send.MachEsJetzt();
  ASSERT_EQ(fake.Log.size(), 2u);
  EXPECT_TRUE(fake.Log[0].Routed);
  EXPECT_EQ(fake.Log[0].Device, 1);
  EXPECT_FALSE(fake.Log[1].Routed);
  EXPECT_EQ(fake.Log[1].Message, PackMidiMessage(0xC0, 9, 0));
  thru.SimStop();
  // The output stays open until its last user stops.
  EXPECT_EQ(fake.OpenOutCount(), 1);
  send.SimStop();
  EXPECT_EQ(fake.OpenOutCount(), 0);
  EXPECT_EQ(fake.OpenInCount(), 0);
}

TEST(MidiDevices, RecordKeepsTypeFiltersAndUserPinNames) {
  TMIDIReceiveInterface d;
  d.SetMessageType(2);
  d.Port->SetChannelFilter(true);
  // A name that differs from the built-in one, so it can only come back through the record.
  d.Port->Pins[2]->Name = "Lautstaerke";
  d.SetAddress(2);
  d.RebuildPinList();
  std::vector<uint8_t> bytes = DeviceRecord(d);
  TMIDIReceiveInterface back;
  ReadDevice(back, bytes);
  EXPECT_EQ(back.MessageType, 2);
  ASSERT_NE(back.Port, nullptr);
  EXPECT_EQ(back.Port->Name, "Receive Control Change");
  EXPECT_TRUE(back.Port->ChannelFilter);
  EXPECT_EQ(back.Port->Pins[0]->IsOutput, 1);  // CHN is a block input
  EXPECT_EQ(back.Port->Pins[1]->IsOutput, 0);  // CTL shows each message's controller
  EXPECT_EQ(back.Port->Pins[2]->Name, "Lautstaerke");
  EXPECT_EQ(back.BaseAddress, 2);
  // Saving the copy again and comparing bytes also covers fields that have no check of their own
  // above.
  EXPECT_EQ(DeviceRecord(back), bytes);

  TMIDIThruInterface t;
  t.ThruTarget = 2;
  TMIDIThruInterface t2;
  ReadDevice(t2, DeviceRecord(t));
  EXPECT_EQ(t2.ThruTarget, 2);
  EXPECT_EQ(DeviceRecord(t2), DeviceRecord(t));

  // Every type of both directions comes back as it went.
  for (int type = 0; type < 15; ++type) {
    TMIDIInterface s;
    s.SetMessageType(type);
    TMIDIInterface s2;
    ReadDevice(s2, DeviceRecord(s));
    EXPECT_EQ(DeviceRecord(s2), DeviceRecord(s)) << type;
    TMIDIReceiveInterface rcv;
    rcv.SetMessageType(type);
    TMIDIReceiveInterface rcv2;
    ReadDevice(rcv2, DeviceRecord(rcv));
    EXPECT_EQ(DeviceRecord(rcv2), DeviceRecord(rcv)) << type;
  }
}

TEST(MidiDevices, DialogShowsTheFilterRowsOfTheChosenType) {
  midi::FakeMidi fake;
  fake.Inputs = {"Keys"};
  midi::ScopedBackend scope(fake);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TMIDIReceiveInterface d;
  // The dialog sequence is fixed: create it, fill its rows with getKonfigData, show it, and take
  // the rows over with setKonfigData only after OK.
  d.KonfigDialog = d.CreateKonfigDialog();
  d.getKonfigData();
  auto visible = [](TScriptedPropDialog& x, const char* caption) {
    return x.Row(caption).Visible();
  };
  std::vector<std::vector<bool>> seen;
  // Notes which filter rows can be seen at this point of the script. A row that does not exist
  // throws and counts as not visible, so the test does not depend on which way a row is left out.
  auto look = [&](TScriptedPropDialog& x) {
    bool control = false;
    try {
      control = visible(x, "Control");
    } catch (const std::logic_error&) {}
    bool channel = false;
    try {
      channel = visible(x, "Channel");
    } catch (const std::logic_error&) {}
    seen.push_back({channel, control});
  };
  // Nothing runs yet: these steps are a script that is played when ShowKonfigDialog is called.
  dlg.Choose("MSG", "Control Change")
      .Do(look)
      .Choose("MSG", "Pitchwheel")
      .Do(look)
      .Choose("MSG", "Start")
      .Do(look)
      .Choose("MSG", "Control Change")
      .SetChecked("Channel", true)
      .SetIndex("Eingang", 1)
      .Ok();
  ASSERT_EQ(d.ShowKonfigDialog(), mrOk);
  d.setKonfigData();
  // Control Change can filter by channel and controller, Pitchwheel by channel only, and Start by
  // neither.
  EXPECT_EQ(seen, (std::vector<std::vector<bool>>{{true, true}, {true, false}, {false, false}}));
  EXPECT_EQ(d.MessageType, 2);
  EXPECT_TRUE(d.Port->ChannelFilter);
  EXPECT_EQ(d.BaseAddress, 1);
  // "Kein" takes index 0, so a row's index equals the device number: index 1 is "Keys",
  // BaseAddress 1.
  EXPECT_EQ(dlg.LastShown().Row("Eingang").Items, (std::vector<std::string>{"Kein", "Keys"}));

  // Cancel undoes a type the combo changed while the dialog was open.
  d.KonfigDialog = d.CreateKonfigDialog();
  d.getKonfigData();
  dlg.Choose("MSG", "Song Select").Cancel();
  // No setKonfigData follows a Cancel, so the old type must be back by the time this call returns.
  EXPECT_EQ(d.ShowKonfigDialog(), mrCancel);
  EXPECT_EQ(d.MessageType, 2);
  EXPECT_EQ(d.Port->Name, "Receive Control Change");
}

// The device rows of the dialogs: a choice sets the device; a number the lists lack (a device of
// another computer) survives an OK that did not touch its row.
TEST(MidiDevices, DialogDeviceRowsSetOrKeepTheDevices) {
  midi::FakeMidi fake;
  fake.Inputs = {"Keys"};
  fake.Outputs = {"Synth", "Drums"};
  midi::ScopedBackend scope(fake);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The lists hold one input and two outputs, so 7 and 9 are in neither. The last case edits only
  // the target, and input 7 must still survive.
  struct Case {
    int in, target;  // before
    std::function<void(TScriptedPropDialog&)> edit;
    int wantIn, wantTarget;
  } cases[] = {
      {0, 0,
       [](TScriptedPropDialog& x) {
         x.Row<TComboProp>(Translate("Eingang")).SetItemIndex(1);
         x.Row<TComboProp>("Thru to").SetItemIndex(2);
       },
       1, 2},
      {7, 9, [](TScriptedPropDialog&) {}, 7, 9},
      {7, 9, [](TScriptedPropDialog& x) { x.Row<TComboProp>("Thru to").SetItemIndex(1); }, 7, 1},
  };
  for (const Case& c : cases) {
    TMIDIThruInterface t;
    t.SetAddress(Word(c.in));
    t.ThruTarget = c.target;
    t.KonfigDialog = t.CreateKonfigDialog();
    t.getKonfigData();
    dlg.Do(c.edit).Ok();
    ASSERT_EQ(t.ShowKonfigDialog(), mrOk);
    t.setKonfigData();
    EXPECT_EQ(t.BaseAddress, c.wantIn) << c.in << "/" << c.target;
    EXPECT_EQ(t.ThruTarget, c.wantTarget) << c.in << "/" << c.target;
    // Neither the dialog nor the new address may give a thru device a port.
    EXPECT_EQ(t.Port, nullptr);
  }

  // The sending device's name and output; Cancel keeps both.
  TMIDIInterface send;
  send.SetAddress(5);
  send.KonfigDialog = send.CreateKonfigDialog();
  send.getKonfigData();
  dlg.SetText(Translate("Name"), "Links").Cancel();
  EXPECT_EQ(send.ShowKonfigDialog(), mrCancel);
  EXPECT_NE(send.Name, "Links");
  send.KonfigDialog = send.CreateKonfigDialog();
  send.getKonfigData();
  dlg.SetText(Translate("Name"), "Links").Ok();
  ASSERT_EQ(send.ShowKonfigDialog(), mrOk);
  send.setKonfigData();
  EXPECT_EQ(send.Name, "Links");
  EXPECT_EQ(send.BaseAddress, 5);  // not in the list of three: kept
  // The port holds its own copy of the device number, which has to follow the device's.
  EXPECT_EQ(send.Port->BaseAddress, 5);
}

TEST(MidiDevices, IniKeys) {
  // The path does not exist, so the file starts empty and the values are read back from the object
  // itself. The default -1 would show a key that was not written.
  TIniFile ini("/nonexistent/HARDWARE.INI");
  TMIDIThruInterface t;
  t.BaseAddress = 2;
  t.ThruTarget = 1;
  t.WriteIni(ini, "MIDI-1");
  EXPECT_EQ(ini.ReadInteger("MIDI-1", "MIDIIN", -1), 2);
  EXPECT_EQ(ini.ReadInteger("MIDI-1", "MIDIOUT", -1), 1);
  TMIDIInterface s;
  // MIDIOUT means different fields: the target for a thru device, whose own address is kept under
  // MIDIIN, but the address itself for a sending device.
  ini.WriteInteger("MIDI-2", "MIDIOUT", 3);
  s.ReadIni(ini, "MIDI-2");
  EXPECT_EQ(s.BaseAddress, 3);
  EXPECT_EQ(s.Port->BaseAddress, 3);
}

// The real back end on this machine: without a sequencer it lists and opens nothing.
TEST(AlsaMidi, WithoutASequencerNothingOpens) {
  if (std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "this machine has a sequencer";
  midi::AlsaMidi alsa;
  EXPECT_TRUE(alsa.InDevices().empty());
  EXPECT_TRUE(alsa.OutDevices().empty());
  EXPECT_NE(alsa.Problem().find("/dev/snd/seq"), std::string::npos);
  // Handle 0 stands for "not open", both here and in the device's MidiHandle below.
  EXPECT_EQ(alsa.OpenOut(0), 0);
  EXPECT_EQ(alsa.OpenIn(
                0, [](int, intptr_t, uint32_t) {}, 0),
            0);
  EXPECT_FALSE(alsa.ShortMsg(0, 0x90));
  midi::ScopedBackend scope(alsa);
  TMIDIInterface d;
  d.BaseAddress = 1;
  // A device must get through start, step and stop even though its output could not be opened.
  d.SimStart();
  d.MachEsJetzt();
  d.SimStop();
  EXPECT_EQ(d.MidiHandle, 0);
}

// Where the sequencer exists, a message sent to our own input comes back through it.
TEST(AlsaMidi, LoopbackThroughTheSequencer) {
  if (!std::filesystem::exists("/dev/snd/seq"))
    GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine: end-to-end MIDI not run";
  midi::AlsaMidi alsa;
  std::vector<std::string> ins = alsa.InDevices(), outs = alsa.OutDevices();
  // "Midi Through" is the sequencer's own loopback client where snd-seq-dummy is loaded.
  auto find = [](const std::vector<std::string>& l) {
    for (size_t i = 0; i < l.size(); ++i)
      if (l[i].find("Through") != std::string::npos) return (int)i;
    return -1;
  };
  int in = find(ins), out = find(outs);
  if (in < 0 || out < 0)
    GTEST_SKIP() << "no loopback port in the sequencer: end-to-end MIDI not run";
  std::mutex m;
  std::condition_variable cv;
  // 0 can serve as "nothing yet", since a MIDI status byte has its top bit set and no real message
  // is 0.
  uint32_t got = 0;
  midi::Handle hi = alsa.OpenIn(
      in,
      [&](int kind, intptr_t, uint32_t msg) {
        // The callback may run on another thread than the test, so got is written under the lock
        // that the wait below uses.
        std::lock_guard lock(m);
        if (kind == midi::kInData) got = msg;
        cv.notify_all();
      },
      7);
  ASSERT_NE(hi, 0);
  // The input must be open and started before anything is sent, or the message would find no
  // listener.
  alsa.StartIn(hi);
  midi::Handle ho = alsa.OpenOut(out);
  ASSERT_NE(ho, 0);
  ASSERT_TRUE(alsa.ShortMsg(ho, PackMidiMessage(0x93, 60, 99)));
  {
    std::unique_lock lock(m);
    // The condition is checked before waiting, so a message that arrived already is not missed. If
    // none comes, the wait ends after 5 s and the comparison below fails.
    cv.wait_for(lock, std::chrono::seconds(5), [&] { return got != 0; });  // a bound, not a pace
  }
  alsa.CloseOut(ho);
  // The callback refers to the local mutex, condition and result, so the input is closed before
  // they go out of scope.
  alsa.CloseIn(hi);
  EXPECT_EQ(got, PackMidiMessage(0x93, 60, 99));
}

}  // namespace
