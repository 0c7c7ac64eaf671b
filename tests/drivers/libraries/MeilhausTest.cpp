// The Meilhaus cards against the generated fakes of their libraries: the calls of start and step
// (card, port numbers, codes), how answers reach the pins, the dialogs, the records and the
// library missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_Meilhaus_8254_Counter.h"
#include "drivers/libraries/IO_Meilhaus_DIO.h"
#include "drivers/libraries/IO_Meilhaus_ME4600.h"
#include "drivers/libraries/IO_Meilhaus_ME9x.h"
#include "hardware/Pin_edit.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
// Replaces six vendor libraries with fakes that log their calls and give scripted answers. The
// tests build a card, run it in a DriverHarness and check both directions: block inputs against
// the logged writes, and scripted answers against the pins. Card numbers and codes appear as plain
// arguments in the logs, so most checks are text comparisons. Tests of a missing library map
// nothing and expect warnings with an empty log.
class MeilhausTest : public VendorLibraryMap {
protected:
  FakeLibrary me1000{"ME1000.dll"}, me1400{"ME1400.dll"}, me8100{"ME8100.dll"}, me9x{"ME9x_32.dll"},
      me630{"ME630.dll"}, me4000{"ME4000.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"ME1000.dll", me1000.Path()},
         {"ME1400.dll", me1400.Path()},
         {"ME8100.dll", me8100.Path()},
         {"ME9x_32.dll", me9x.Path()},
         {"ME630.dll", me630.Path()},
         {"ME4000.dll", me4000.Path()}});
  }
  // Builds a digital port card ready for a harness. The card number is set on the device and must
  // then be passed on, because each port keeps its own copy. The pin list is rebuilt last, since
  // the direction decides whether the pins count as inputs or outputs.
  template <class T>
  static std::unique_ptr<T> Card(char letter, bool output, Word card = 0) {
    auto d = std::make_unique<T>();
    d->Port().SetIsInput(!output);
    d->Port().SelectPort(letter);
    d->BaseAddress = card;
    d->PropagateBaseAddress();
    d->RebuildPinList();
    return d;
  }
};
}  // namespace

// ---- the digital port cards ----

TEST_F(MeilhausTest, Me1000OutputPortSendsItsLongOnlyWhenChangedEvenAcrossRuns) {
  DriverHarness h(Card<TME1000>('C', true, 4));
  // Bits 0 and 31 give 0x80000001. The library takes a signed long, so the log shows it as the
  // negative number -2147483647.
  h.In[0] = 5.0;
  h.In[31] = 5.0;
  h.Start();
  // Port C is number 2 for this library, and the final 1 means output.
  EXPECT_EQ(me1000.Log(), (Lines{"me1000DIOSetPortDirection(4,2,1)"}));
  h.Step(3);
  EXPECT_EQ(me1000.Count("me1000DOSetLong(4,2," + std::to_string(int32_t(0x80000001u)) + ")"), 1)
      << me1000.LogText();
  h.Stop();
  me1000.ClearLog();
  h.Start();
  h.Step(2);
  EXPECT_EQ(me1000.Count("me1000DOSetLong"), 0);  // the value last written survives a stop
}

TEST_F(MeilhausTest, Me1400InputPortReadsItsLibraryPortNumberAndKeepsTheLowByte) {
  // Port E of this card has number 9 in the library. The answer 0x1A5 has a bit above the byte,
  // which must be dropped; the rest, 0xA5, sets pins 0, 2, 5 and 7.
  me1400.Script("me1400DIGetByte(0,9) = 0 *0x1A5");
  DriverHarness h(Card<TME1400>('E', false));
  EXPECT_EQ(h.Device().Ports[0]->Pins[7]->ShortName, "E7");
  EXPECT_EQ(h.Device().Ports[0]->Name, "ME-1400 Port E");
  h.Start();
  h.Step();
  EXPECT_EQ(me1400.Count("me1400DIOSetPortDirection(0,9,0)"), 1);
  EXPECT_EQ(me1400.Count("me1400DIGetByte(0,9,*)"), 1);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(h.DeviceInput(k), (0xA5 >> k) & 1 ? 5.0L : 0.0L) << k;
}

TEST_F(MeilhausTest, Me8100OutputEnableReleasesBeforeAndDrivesAfterTheWord) {
  auto d = Card<TME8100>('B', true, 1);
  // The sink/source mode belongs to the port class of this card, so the general port has to be
  // cast.
  auto& port = static_cast<TME8100DIOPort&>(d->Port());
  port.SinkSource = 1;
  // An output port has a pin more than its 16 data bits: the output enable at index 16.
  ASSERT_EQ(port.Pins.size(), 17u);
  EXPECT_EQ(port.Pins[16]->ShortName, "OE");
  DriverHarness h(std::move(d));
  const int OE = 16;
  h.In[0] = 5.0;
  h.In[OE] = 5.0;
  h.Start();
  h.Step();
  // The word is written before the outputs are switched on, so the lines never drive a stale
  // value.
  EXPECT_EQ(me8100.Log(), (Lines{"me8100SetSinkSourceMode(1,1,1)", "me8100DOSetWord(1,1,1)",
                                 "me8100DIOSetTristateOFF(1,1)"}));
  me8100.ClearLog();
  // With unchanged inputs neither the word nor the output enable is sent again.
  h.Step(2);
  EXPECT_EQ(me8100.LogText(), "");
  // The enable falls and a data bit changes in the same step. The outputs are released first, then
  // the new word 3 (bits 0 and 1) is written.
  h.In[OE] = 0.0;
  h.In[1] = 5.0;
  h.Step();
  EXPECT_EQ(me8100.Log(), (Lines{"me8100DIOSetTristateON(1,1)", "me8100DOSetWord(1,1,3)"}));
  h.Stop();
  // Low from the first step: neither tristate call, but the word goes out after every start.
  DriverHarness low(Card<TME8100>('A', true));
  me8100.ClearLog();
  low.Start();
  low.Step(2);
  // The enable counts by its edges. Here it has none, so the log holds just the mode and the word.
  EXPECT_EQ(me8100.Log(), (Lines{"me8100SetSinkSourceMode(0,0,0)", "me8100DOSetWord(0,0,0)"}));
}

TEST_F(MeilhausTest, Me8100InputIgnoresANegativeWord) {
  // The bar separates the answers of successive calls: the first step gets 0x8001, which sets pins
  // 0 and 15, the second gets -1.
  me8100.Script("me8100DIGetWord(0,0) = 0 *0x8001 | 0 *-1");
  DriverHarness h(Card<TME8100>('A', false));
  h.Start();
  h.Step();
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_EQ(h.DeviceInput(15), 5.0L);
  h.Step();  // -1: the pins keep their levels
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_EQ(h.DeviceInput(15), 5.0L);
}

TEST_F(MeilhausTest, Me1400DialogSwitchesThePortAndItsDirection) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TME1400>());
  // The block's inputs feed the device's outputs. A new card is an input port, so the block has
  // none yet.
  EXPECT_EQ(h.Block->InputCount, 0);
  dlg.Do([](TScriptedPropDialog& s) {
       // The entries count from 1 while the card numbers count from 0, so the entry with index 3
       // chosen below is card 3.
       EXPECT_EQ(s.Row<TComboProp>(Translate("Karte")).Items().at(0), Translate("Karte") + " #1");
       EXPECT_EQ(s.Row<TComboProp>("Port").Items().size(), 6u);
     })
      .SetIndex(Translate("Karte"), 3)
      .SetIndex("Port", 3)
      .Do([](TScriptedPropDialog&) {
        // The pin editor shows the new port while the dialog is open.
        EXPECT_EQ(PinPortDlg().PinEdit.Portliste.at(0)->Pins[0]->Name, "Port D Bit 0");
      })
      .SetIndex(Translate("Richtung"), 1)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  // The reference is kept beyond the second dialog, so the last check looks at the same port
  // object after Cancel.
  TIOPort& port = *h.Device().Ports[0];
  EXPECT_EQ(port.Pins[0]->Name, "Port D Bit 0");
  EXPECT_EQ(port.Pins[7]->ShortName, "D7");
  EXPECT_EQ(h.Block->InputCount, 8);
  EXPECT_EQ(h.Device().BaseAddress, 3);
  // Saved and read back: the letter and the direction come from the port record.
  auto& card = static_cast<TME1400&>(h.Device());
  auto back = Roundtrip(card);
  EXPECT_EQ(back->Port().PortLetter, 'D');
  EXPECT_EQ(back->Port().Pins[0]->Name, "Port D Bit 0");
  EXPECT_EQ(back->OutputCount, 8);
  DriverHarness h2(Card<TME1400>('D', true, 3));
  me1400.ClearLog();
  h2.Start();
  // Port D has number 8 in this library, one below port E.
  EXPECT_EQ(me1400.Count("me1400DIOSetPortDirection(3,8,1)"), 1);
  h2.Stop();
  // Cancel puts the port back as it was.
  dlg.SetIndex("Port", 0).Cancel();
  // Choosing port A changes the pins while the dialog is open, so Cancel has to undo a change that
  // was already made.
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(port.Pins[0]->Name, "Port D Bit 0");
}

TEST_F(MeilhausTest, Me8100ModeRowShowsOnlyForOutputsAndOeFollowsOk) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TME8100>());
  dlg.Do([](TScriptedPropDialog& s) {
       // A new card is an input, where the mode has no use. The row appears as soon as the
       // direction is switched, with the dialog still open.
       EXPECT_TRUE(s.Row<TComboProp>(Translate("Modus")).HiddenByCaller());
     })
      .SetIndex(Translate("Richtung"), 1)
      .Do([](TScriptedPropDialog& s) {
        EXPECT_FALSE(s.Row<TComboProp>(Translate("Modus")).HiddenByCaller());
      })
      .SetIndex(Translate("Modus"), 1)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& port = static_cast<TME8100DIOPort&>(static_cast<TME8100&>(h.Device()).Port());
  EXPECT_EQ(port.SinkSource, 1);
  // The dialog turned the port into an output, which adds the output enable to the 16 data pins.
  EXPECT_EQ(port.Pins.size(), 17u);
  auto back = Roundtrip(static_cast<TME8100&>(h.Device()));
  EXPECT_EQ(static_cast<TME8100DIOPort&>(back->Port()).SinkSource, 1);
}

TEST_F(MeilhausTest, Me1000KeepsItsCardUnderDeviceInTheSettingsFile) {
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  TME1000 d;
  d.BaseAddress = 17;
  d.WriteIni(ini, "MAIN.ME1000-1");
  // The number is written as four hexadecimal digits: 17 becomes "0011".
  EXPECT_EQ(ini.ReadString("MAIN.ME1000-1", "Device", ""), "0011");
  TME1000 e;
  e.ReadIni(ini, "MAIN.ME1000-1");
  // Reading must pass the card on to the port, not just to the device.
  EXPECT_EQ(e.Port().BaseAddress, 17);
}

// Every card: without its library the dialog gives way to the warning (the ME-4600 opens it
// anyway), each start warns, nothing is called.
TEST_F(MeilhausTest, WithoutTheLibraryEveryCardWarnsAndStaysIdle) {
  // Libraries loaded earlier would still answer, so they are unloaded after the mapping is
  // emptied.
  Map({});
  UnloadAll();
  // The table holds maker functions, so each device is created inside the loop with a harness of
  // its own.
  struct Case {
    std::unique_ptr<TIOInterface> (*make)();
    const char* caption;
    bool dialogOpens;
  } cases[] = {{&ConstructDevice<TME1000>, "Meilhaus ME-1000 Port", false},
               {&ConstructDevice<TME1400>, "Meilhaus ME-1400 Port", false},
               {&ConstructDevice<TME8100>, "Meilhaus ME-8100 Port", false},
               {&ConstructDevice<TME94>, "Meilhaus ME-94", false},
               {&ConstructDevice<TME96>, "Meilhaus ME-96", false},
               {&ConstructDevice<TME630>, "ME630", false},
               {&ConstructDevice<TME4600>, "ME4600", true}};
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  for (const Case& c : cases) {
    DriverHarness h(c.make());
    SCOPED_TRACE(h.Device().Name);
    Lines titles;
    h.Desk.OnWarning = [&](const std::string& title, const std::string&) {
      titles.push_back(title);
    };
    // This dialog opens and needs a scripted answer. The others return Cancel by themselves, so an
    // answer queued for them would be left over.
    if (c.dialogOpens) dlg.Cancel();
    EXPECT_EQ(h.Block->EditProperties(), mrCancel);
    h.Start();
    h.Step(3);
    // One warning from the dialog and one from the start; the three steps repeat none. The second
    // title is the one compared with the table.
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], c.caption);
    for (int j = 0; j < h.Block->OutputCount; ++j) EXPECT_EQ(h.Out(j), 0.0L) << j;
  }
  for (FakeLibrary* f : {&me1000, &me1400, &me8100, &me9x, &me630, &me4000})
    EXPECT_EQ(f->LogText(), "");
}

// ---- ME-9x and ME-630 ----

TEST_F(MeilhausTest, Me96ReadsBAndTheTwoLinesOfCAndWritesA) {
  // Port B gets 0x181, of which the low byte 0x81 sets B0 and B7. Port C is read with the ME-94
  // call and gets 0x14, which is bits 2 and 4.
  me9x.Script("me96DIGetByte(2,1) = 0 *0x181\nme94DIGetByte(2,2) = 0 *0x14");
  auto d = std::make_unique<TME96>();
  d->BaseAddress = 2;
  d->PropagateBaseAddress();
  DriverHarness h(std::move(d));
  EXPECT_EQ(h.Block->InputCount, 8);
  // Eight lines of port B and two of port C.
  EXPECT_EQ(h.Block->OutputCount, 10);
  h.In[3] = 5.0;
  h.Start();
  EXPECT_EQ(me9x.Log(), (Lines{"me96DisableInt(2)"}));
  h.Step();
  // Input 3 is line A3, so the byte is 2^3 = 8.
  EXPECT_EQ(me9x.Count("me96DOSetByte(2,0,8)"), 1);
  EXPECT_EQ(h.DeviceInput(0), 5.0L);  // B0
  EXPECT_EQ(h.DeviceInput(7), 5.0L);  // B7
  // The two lines of port C follow directly after port B, so indexes 8 and 9 stand for bits 2 and
  // 4.
  EXPECT_EQ(h.DeviceInput(8), 5.0L);  // C2
  EXPECT_EQ(h.DeviceInput(9), 5.0L);  // C4
  EXPECT_EQ(h.Device().Ports[2]->Pins[1]->Name, "Port C, Bit 4");
}

TEST_F(MeilhausTest, Me95WritesAgainAfterEveryStartAndEachPortWaits) {
  DriverHarness h(std::make_unique<TME95>());
  h.In[9] = 5.0;  // B1
  h.Start();
  EXPECT_EQ(me9x.LogText(), "");  // the ME-95 disables no interrupt
  int64_t before = h.Clock.Counter();
  h.Step();
  // Two ports at 2 ms make 4 ms, converted here to ticks of the clock.
  EXPECT_GE(h.Clock.Counter() - before, 4 * h.Clock.Frequency() / 1000);  // 2 ms per port
  // The first step writes both ports, including port A whose byte is 0. B1 gives the value 2.
  EXPECT_EQ(me9x.Log(), (Lines{"me95DOSetByte(0,0,0)", "me95DOSetByte(0,1,2)"}));
  h.Step();
  EXPECT_EQ(me9x.Count("me95DOSetByte"), 2);
  h.Stop();
  h.Start();
  h.Step();
  // The inputs have not changed, yet both ports are written again after the restart. The ME-1000
  // differs here: it remembers its last value across a stop.
  EXPECT_EQ(me9x.Count("me95DOSetByte"), 4);
}

TEST_F(MeilhausTest, Me630SwitchesRelaysBackToThePinsAndKeepsItsBoardNumber) {
  // The relay word is read once per step: twice it matches the wanted value 1, the third time bit
  // 15 is on as well. The TTL byte 0x103 is cut to 3 and sets the first two inputs; the opto byte
  // 0x80 sets the last.
  me630.Script(
      "_me630DIGetRelayWord = 0 *1 | 0 *1 | 0 *0x8001\n_me630DIGetTTLByte = 0 *0x103\n"
      "_me630DIGetOptoByte = 0 *0x80");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TME630>());
  EXPECT_EQ(h.Block->InputCount, 16);
  EXPECT_EQ(h.Block->OutputCount, 16);
  dlg.SetSpin("Board number", 3).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  h.Device().WriteIni(ini, "MAIN.ME630-1");
  // This card keeps its number under another key than the ME-1000, also as four hexadecimal
  // digits.
  EXPECT_EQ(ini.ReadString("MAIN.ME630-1", "Basisadresse", ""), "0003");
  h.In[0] = 5.0;  // relay 0
  h.Start();
  h.Step(2);  // the card shows relay 0 on: nothing written
  EXPECT_EQ(me630.Count("_me630DOSetRelayWord"), 0);
  h.Step();  // someone switched relay 15 on: switched back
  // The wanted word is still 1, so the whole word is written again and relay 15 goes off.
  EXPECT_EQ(me630.Count("_me630DOSetRelayWord(3,1)"), 1);
  EXPECT_EQ(h.DeviceInput(0), 5.0L);  // A0
  EXPECT_EQ(h.DeviceInput(1), 5.0L);
  EXPECT_EQ(h.DeviceInput(2), 0.0L);
  EXPECT_EQ(h.DeviceInput(15), 5.0L);  // B7
  EXPECT_EQ(h.Device().Ports[0]->Name, ByLanguage("Relais", "Relays", "Relais"));
}

// The card rows: the chosen entry is the card of every port; Cancel keeps the card. The ME-630's
// spin holds a number beyond it (from the settings file) to 31 on OK.
TEST_F(MeilhausTest, CardRowsSetTheCardOfEveryPort) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The table owns the devices, and each is moved into its harness. That is why the loop below
  // takes the cases by non-const reference.
  struct Case {
    std::unique_ptr<TIOInterface> device;
    Word before;
    int pick;  // combo entry, or -1: the ME-630's spin left alone
    Word after;
  };
  Case cases[] = {{std::make_unique<TME94>(), 2, 5, 5},
                  {std::make_unique<TME1400>(), 0, 31, 31},
                  {std::make_unique<TME8100>(), 7, 0, 0},
                  {std::make_unique<TME4600>(), 1, 3, 3},
                  {std::make_unique<TME630>(), 40, -1, 31}};
  for (Case& c : cases) {
    // The name is copied before the device moves into the harness, as it is needed later to choose
    // the row.
    const std::string name(c.device->ClassName());
    SCOPED_TRACE(name);
    c.device->BaseAddress = c.before;
    c.device->PropagateBaseAddress();
    DriverHarness h(std::move(c.device));
    TIOInterface& d = h.Device();
    const std::string row = name == "TME630" ? "Board number" : Translate("Karte");
    if (c.pick >= 0) dlg.SetIndex(row, c.pick);
    dlg.Cancel();
    EXPECT_EQ(h.Block->EditProperties(), mrCancel);
    // Cancel keeps even the 40 of the ME-630, which lies beyond the limit of its row. Just OK
    // brings it down to 31.
    EXPECT_EQ(d.BaseAddress, c.before);
    if (c.pick >= 0) dlg.SetIndex(row, c.pick);
    dlg.Ok();
    ASSERT_EQ(h.Block->EditProperties(), mrOk);
    EXPECT_EQ(d.BaseAddress, c.after);
    for (auto& port : d.Ports) EXPECT_EQ(port->BaseAddress, c.after);
  }
}

// ---- 8254 counter ----

TEST_F(MeilhausTest, CounterLoadsOnTheFallingEdgeOfLoadInTheCardTypesMode) {
  auto d = std::make_unique<TME8254>();
  // Card type 1 sends the counter calls to the ME-4000 library. Type 0 uses the ME-1400 and type 2
  // the ME-8100.
  d->CardType = 1;
  d->CounterMode = 2;
  d->CounterNumber = 1;
  // The ports hold copies of the counter settings, so this must come after the fields are set,
  // although the base address itself is unchanged.
  d->PropagateBaseAddress();
  me4000.Script("me4000CntRead(0,1) = 0 *-2");
  DriverHarness h(std::move(d));
  const int I = 0, LD = 1;
  h.In[I] = 1000;
  h.Start();
  h.Step(2);  // low from the first step: nothing loaded
  EXPECT_EQ(me4000.Count("me4000CntWrite"), 0);
  EXPECT_EQ(h.DeviceInput(0), -2.0L);  // the count as a signed number
  // One step high and then low makes a single falling edge. The three low steps after it must not
  // load again.
  h.In[LD] = 5.0;
  h.Step();
  h.In[LD] = 0.0;
  h.Step(3);
  // The third argument is a base code plus the counter mode 2; the last is the start value at
  // input I.
  EXPECT_EQ(me4000.Calls("me4000CntWrite"),
            (Lines{"me4000CntWrite(0,1," + std::to_string(0x50101 + 2) + ",1000)"}));
  // Every step waits 10 ms after the read.
  int64_t before = h.Clock.Counter();
  h.Step();
  EXPECT_GE(h.Clock.Counter() - before, 10 * h.Clock.Frequency() / 1000);
}

TEST_F(MeilhausTest, CounterStartValueIsClampedAndRoundedHalfToEven) {
  // The start value has 16 bits, so 70000 is held to 65535 and -5 to 0. Halves go to the even
  // neighbour: 12.5 gives 12 and 13.5 gives 14.
  struct Case {
    long double in;
    int loaded;
  } cases[] = {{70000, 65535}, {-5, 0}, {12.4L, 12}, {12.5L, 12}, {13.5L, 14}};
  for (const Case& c : cases) {
    me1400.ClearLog();
    DriverHarness h(std::make_unique<TME8254>());
    h.In[0] = c.in;
    // The load input has to be high for one step before it drops, since a level that is low from
    // the beginning loads nothing.
    h.In[1] = 5.0;
    h.Start();
    h.Step();
    h.In[1] = 0.0;
    h.Step();
    EXPECT_EQ(me1400.Calls("me1400CntWrite"),
              (Lines{"me1400CntWrite(0,0,0," + std::to_string(c.loaded) + ")"}))
        << (double)c.in;
  }
}

TEST_F(MeilhausTest, CounterDialogChoosesTypeAndSourceAndTheLibraryFollows) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TME8254>());
  dlg.SetIndex("Source", 2).SetIndex(Translate("Z\xE4hler"), 4).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  h.Start();
  // The arguments are card 0, counter 4 and clock source 2, as chosen in the dialog.
  EXPECT_EQ(me1400.Count("me1400CntInitSrc(0,4,2)"), 1);
  h.Stop();
  h.Start();
  // The source is sent again at the second start, although nothing has changed.
  EXPECT_EQ(me1400.Count("me1400CntInitSrc(0,4,2)"), 2);
  h.Stop();
  // Another card type whose library is missing: the warning, and both ports idle.
  Map({{"ME1400.dll", me1400.Path()}});
  dlg.SetIndex(Translate("Typ"), 2).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  Lines titles;
  // The handler is attached after the dialog has closed, so the list holds the warnings of the run
  // alone.
  h.Desk.OnWarning = [&](const std::string& title, const std::string&) { titles.push_back(title); };
  me1400.ClearLog();
  h.Start();
  // A falling edge on the load input would write to the counter if the port were active.
  h.In[1] = 5.0;
  h.Step();
  h.In[1] = 0.0;
  h.Step();
  // The device has two ports, but the start gives one warning for both.
  EXPECT_EQ(titles, (Lines{h.Device().Name}));
  EXPECT_EQ(me8100.LogText(), "");
  EXPECT_EQ(me1400.LogText(), "");
  // The record keeps the four fields.
  auto& c = static_cast<TME8254&>(h.Device());
  auto back = Roundtrip(c);
  EXPECT_EQ(back->CardType, 2);
  EXPECT_EQ(back->CounterNumber, 4);
  EXPECT_EQ(back->ClockSource, 2);
  // The port's own counter number must follow the record too, since reading it into the device
  // alone would leave the port on another counter.
  EXPECT_EQ(static_cast<TME8254Port&>(*back->Ports[1]).CounterNumber, 4);
}

// ---- ME-4600 ----

TEST_F(MeilhausTest, Me4600ReadsEachChannelWithItsCodes) {
  // A channel is read in two stages: the first call gives the digits 1234, the second turns
  // exactly these digits into 1.25 V.
  me4000.Script("me4000AISingle = 0 *1234\nme4000AIDigitToVolt(1234) = 0 *1.25");
  auto d = std::make_unique<TME4600>();
  d->SetChannelCount(6);
  TPin& ch5 = *d->AIn->Pins[5];
  // Channel 5 gets other settings than the rest, so the log shows whether each channel is read
  // with its own codes.
  ch5.Settings[0] = 1;
  ch5.Options[1] = 1;
  ch5.Options[0] = 1;
  EXPECT_EQ(TME4600::ChannelSettingsText(ch5), "10 Volt, bipolar, differential");
  EXPECT_EQ(TME4600::ChannelSettingsText(*d->AIn->Pins[0]), "2.5 Volt, unipolar, single-ended");
  DriverHarness h(std::move(d));
  h.Start();
  h.Step();
  Lines ai = me4000.Calls("me4000AISingle");
  ASSERT_EQ(ai.size(), 6u);
  // Channels 0 and 5 differ in the third and fourth arguments: 0x20204 and 0x20301 for the default
  // settings, 0x20201 and 0x20302 for 10 V, bipolar, differential.
  EXPECT_EQ(ai[0], "me4000AISingle(0,0," + std::to_string(0x20204) + "," + std::to_string(0x20301) +
                       "," + std::to_string(0x20401) + ",0,0,*)");
  EXPECT_EQ(ai[5], "me4000AISingle(0,5," + std::to_string(0x20201) + "," + std::to_string(0x20302) +
                       "," + std::to_string(0x20401) + ",0,0,*)");
  // The conversion needs the same range code as the reading. Five of the six channels have the
  // default range; channel 5 is converted with its own.
  EXPECT_EQ(me4000.Count("me4000AIDigitToVolt(1234," + std::to_string(0x20204) + ",*)"), 5);
  auto& card = h.DeviceAs<TME4600>();
  EXPECT_EQ(card.AIn->Pins[3]->Value, 1.25L);
  EXPECT_EQ(card.AIn->Pins[3]->ShortName, "AD3");
}

TEST_F(MeilhausTest, Me4600ChannelCountIsHeldToItsLimitsAndKeepsSettings) {
  TME4600 d;
  EXPECT_EQ(d.AIn->Pins.size(), 4u);
  d.SetChannelCount(40);
  EXPECT_EQ(d.AIn->Pins.size(), 32u);
  d.SetChannelCount(8);
  // The setting is made on a channel that remains when the count drops from 8 to 3, so shrinking
  // must keep the existing pins and not build new ones.
  d.AIn->Pins[2]->Settings[0] = 1;
  d.SetChannelCount(3);
  ASSERT_EQ(d.AIn->Pins.size(), 3u);
  EXPECT_EQ(d.AIn->Pins[2]->Settings[0], 1);
  d.SetChannelCount(0);
  // At least one channel stays, even when 0 is asked for.
  EXPECT_EQ(d.AIn->Pins.size(), 1u);
  // The dialog's box is held to 32 as well.
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TME4600>());
  dlg.SetSpin(Translate("Kan\xE4le"), 40).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.DeviceAs<TME4600>().AIn->Pins.size(), 32u);
}

TEST_F(MeilhausTest, Me4600AnalogueOutputIsClampedAndWrittenWhileOverdriven) {
  me4000.Script("me4000AOVoltToDigit = 0 *4095");
  DriverHarness h(std::make_unique<TME4600>());
  // 12 V is beyond the output range and must be cut to 10 V before it is converted.
  h.In[0] = 12.0;
  h.Start();
  h.Step();
  EXPECT_EQ(me4000.Count("me4000AOVoltToDigit(10,*)"), 1);
  EXPECT_EQ(me4000.Count("me4000AOSingle(0,0," + std::to_string(0x30101) + ",0,0,4095)"), 1);
  EXPECT_EQ(me4000.Count("me4000AOSingle"), 4);  // the first step writes every output
  // The pin keeps the clamped value, not the input.
  EXPECT_EQ(h.DeviceAs<TME4600>().AOut->Pins[0]->Value, 10.0L);
  h.Step(2);
  // The input 12 never equals the stored 10, so channel 0 counts as changed in each step: 4 writes
  // in the first step plus 2 more. The other three outputs are not repeated.
  EXPECT_EQ(me4000.Calls("me4000AOSingle").size(), 6u);  // channel 0 again in every step
}

TEST_F(MeilhausTest, Me4600PortSwitchedToOutputIsRenamedConfiguredAndRecorded) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TME4600>());
  // The four block inputs are the analog outputs, as the digital ports start out as inputs.
  EXPECT_EQ(h.Block->InputCount, 4);
  dlg.SetIndex("Port C", 1).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& card = h.DeviceAs<TME4600>();
  EXPECT_EQ(card.DPorts[2]->Name,
            ByLanguage("Port C (Ausgang)", "Port C (Output)", "Port C (Sortie)"));
  EXPECT_EQ(card.DPorts[2]->Pins[1]->Name, "Port C - Bit1");
  // Switching port C adds its eight lines to the four analog outputs.
  EXPECT_EQ(h.Block->InputCount, 12);
  EXPECT_EQ(card.OutputCount, 12);
  auto back = Roundtrip(card);
  EXPECT_EQ(back->DPorts[2]->Direction, 1);
  EXPECT_EQ(back->OutputCount, 12);
  h.Start();
  EXPECT_EQ(me4000.Count("me4000DIOConfig(0,2," + std::to_string(0x40202) + ")"), 1);
  // Port A stayed an input and is configured as well, with a code of its own.
  EXPECT_EQ(me4000.Count("me4000DIOConfig(0,0," + std::to_string(0x40201) + ")"), 1);
}

// A port direction is 0 (input) or 1 (output): a record with another number is damaged.
TEST_F(MeilhausTest, Me4600RecordWithAnotherPortDirectionIsAReadError) {
  for (int direction : {0, 1, 2, -1}) {
    SCOPED_TRACE(direction);
    TME4600 card;
    // The field is set directly, so numbers that the dialog does not offer reach the record too.
    // Writing accepts them; the check is made on reading.
    card.DPorts[1]->Direction = direction;
    TMemoryStream s;
    {
      TWriter w(s);
      card.writeToStream(s, w);
    }
    s.Seek(0);
    TME4600 back;
    TReader r(s);
    if (direction == 0 || direction == 1) {
      back.readFromStream(s, r);
      EXPECT_EQ(back.DPorts[1]->Direction, direction);
      // IsInput must be derived from the direction that was read: 1 for direction 0, and 0 for
      // direction 1.
      EXPECT_EQ(back.DPorts[1]->IsInput, direction == 0 ? 1 : 0);
    } else {
      EXPECT_THROW(back.readFromStream(s, r), EReadError);
    }
  }
}

// While the simulation runs the rows that change the pins are not offered; the card row is.
TEST_F(MeilhausTest, RunningDialogsOfferNoRowThatChangesThePins) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness dio(std::make_unique<TME8100>());
  DriverHarness me4600(std::make_unique<TME4600>());
  // Just the ME-8100 is started, yet the ME-4600 dialog below must also drop its rows: running
  // counts for both devices.
  dio.Start();
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_NE(s.Sheet().Find(Translate("Karte")), nullptr);
       EXPECT_EQ(s.Sheet().Find("Port"), nullptr);
       EXPECT_EQ(s.Sheet().Find(Translate("Richtung")), nullptr);
     })
      .Ok();
  EXPECT_EQ(dio.Block->EditProperties(), mrOk);
  EXPECT_EQ(dio.Device().Ports[0]->Name, "ME-8100 Port A");
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Sheet().Find(Translate("Kan\xE4le")), nullptr);
       EXPECT_EQ(s.Sheet().Find("Port C"), nullptr);
     })
      .Ok();
  EXPECT_EQ(me4600.Block->EditProperties(), mrOk);
  EXPECT_EQ(me4600.DeviceAs<TME4600>().AIn->Pins.size(), 4u);
  dio.Stop();
}

// The libraries the program frees at its end: the ME-1400, ME-8100, ME-9x, ME-630 and ME-4000
// libraries go, the ME-1000 library stays.
TEST_F(MeilhausTest, ProgramEndFreesEveryMeilhausLibraryButTheMe1000s) {
  // The cards are created for their effect on the libraries, which are loaded along with them. The
  // check on the ME-1000 library makes sure there is something to keep.
  TME1000 a;
  TME1400 b;
  TME94 c;
  TME630 d;
  TME4600 e;
  ASSERT_TRUE(VendorLibrary(TVendorLib::ME1000).LibraryLoaded());
  // The unload functions are called directly, as at the end of the program, while the devices
  // still exist.
  ForEachProgramEndUnload([](const std::string&, std::function<void()> unload) { unload(); });
  EXPECT_TRUE(VendorLibrary(TVendorLib::ME1000).LibraryLoaded());
  for (TVendorLib lib :
       {TVendorLib::ME1400, TVendorLib::ME9x, TVendorLib::ME630, TVendorLib::ME4000})
    EXPECT_FALSE(VendorLibrary(lib).LibraryLoaded()) << VendorLibrary(lib).Row().File;
}

// Selecting a channel in the pin editor of the open dialog shows its settings in the range line;
// the channel dialog stores them.
TEST_F(MeilhausTest, Me4600PinEditorShowsAndEditsTheChannelSettings) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TME4600>());
  std::string line;
  // Two dialogs are nested here. This step runs in the card dialog, and the button click opens the
  // channel dialog, which takes the second script queued below. Both scripts must therefore be
  // queued before EditProperties is called.
  dlg.Do([&](TScriptedPropDialog&) {
       TPinEdit& e = PinPortDlg().PinEdit;
       e.ShowPin(e.Portliste.at(0)->Pins[1].get());
       e.ConfigureBtnClick();
       // The range line is read after the channel dialog has closed, so it must already show the
       // new settings.
       line = e.RangeLabel;
     })
      .Ok();
  dlg.SetIndex(Translate("Bereich"), 1)
      .SetIndex(Translate("Polarit\xE4t"), 1)
      .SetIndex(Translate("Modus"), 1)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(line, "10 Volt, bipolar, differential");
  TPin& p = *h.DeviceAs<TME4600>().AIn->Pins[1];
  EXPECT_EQ(p.Settings[0], 1);
  h.Start();
  h.Step();
  // The channel edited in the dialog is read with the codes for 10 V, bipolar and differential, so
  // the settings reach the library as well as the display.
  EXPECT_EQ(me4000.Count("me4000AISingle(0,1," + std::to_string(0x20201) + "," +
                         std::to_string(0x20302) + "," + std::to_string(0x20401) + ",0,0,*)"),
            1);
}

TEST_F(MeilhausTest, Me4600ChannelDialogSetsTheChannelOnOkOnly) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TME4600 card;
  TPin& p = *card.AIn->Pins[2];
  const std::string polarity = Translate("Polarit\xE4t");
  dlg.SetIndex(Translate("Bereich"), 1)
      .SetIndex(polarity, 1)
      .SetIndex(Translate("Modus"), 1)
      .Cancel();
  // Three rows were changed before Cancel, and none of the changes may reach the pin.
  EXPECT_EQ(card.ConfigureChannelDialog(p), mrCancel);
  EXPECT_EQ(TME4600::ChannelSettingsText(p), "2.5 Volt, unipolar, single-ended");
  // This time one row is changed. The range and the mode must still have their old values, which
  // shows that nothing of the cancelled dialog was kept.
  dlg.SetIndex(polarity, 1).Ok();
  EXPECT_EQ(card.ConfigureChannelDialog(p), mrOk);
  EXPECT_EQ(TME4600::ChannelSettingsText(p), "2.5 Volt, bipolar, single-ended");
  EXPECT_EQ(dlg.LastShown().Caption, p.Name);
  EXPECT_EQ(dlg.LastShown().Row(polarity).Items,
            (Lines{Translate("Unipolar"), Translate("Bipolar")}));
  EXPECT_EQ(dlg.LastShown().Row(Translate("Modus")).Items, (Lines{"Single-ended", "Differential"}));
  EXPECT_EQ(dlg.LastShown().Row(Translate("Modus")).Width, 120);
}
