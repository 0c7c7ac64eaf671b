// The BMC meM devices against the generated fakes of their three back ends.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_BMC_meM.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
class MeMTest : public VendorLibraryMap {
protected:
  FakeLibrary adda{"memadda.dll"}, adfo{"memadfo.dll"}, pio{"mempio.dll"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    MapAll(pio.Path());
    adda.Script("MEMADCreate = 1\n");
    adfo.Script("MEMADCreate = 2\n");
    pio.Script("MEMPIOCreate = 3\n");
  }
  void MapAll(const std::string& pioPath) {
    Map({{"memadda.dll", adda.Path()}, {"memadfo.dll", adfo.Path()}, {"mempio.dll", pioPath}});
  }
  static std::string CardRow() { return Translate("Ger\xE4t") + " [hex]"; }
};
}  // namespace

TEST_F(MeMTest, AddaReadsEveryInputAndSendsOutputsOnChangeWithinFiveVolts) {
  adda.Script("MEMADAnalogIn(_,3) = 0 *-4.5\nMEMADDigitalIn(_,1) = 0 *0x1F5\n");
  {
    DriverHarness h(std::make_unique<TBMCMEMADDA>());
    EXPECT_EQ(adda.Log(),
              (Lines{"MEMADCreate()", "MEMADSetDisableErrors(0x1,1)", "MEMADSetCardId(0x1,0)"}));
    EXPECT_EQ(h.Block->InputCount, 5);    // AO1, DO1..DO4
    EXPECT_EQ(h.Block->OutputCount, 20);  // AI1..AI16, DI1..DI4
    auto& d = h.DeviceAs<TBMCMEMADDA>();
    EXPECT_EQ(d.Name, "BMC\rmeM-ADDA");
    d.BaseAddress = 0x12;
    adda.ClearLog();
    h.In[2] = 5.0;  // DO2
    h.Start();
    EXPECT_EQ(adda.Log(), (Lines{"MEMADSetCardId(0x1,18)"}));
    h.Step();
    EXPECT_EQ(adda.Count("MEMADAnalogIn"), 16);
    EXPECT_EQ(adda.Count("MEMADAnalogIn(0x1,16,*)"), 1);
    EXPECT_EQ(d.Ports[0]->Pins[2]->Value, -4.5L);
    // Only the low four bits are lines of the module.
    std::string din;
    for (auto& p : d.Ports[2]->Pins) din += p->Value > 2.5L ? '1' : '0';
    EXPECT_EQ(din, "1010");  // DI1 first: 0x1F5 & 0x0F
    // The first step sends both outputs, whatever they are.
    EXPECT_EQ(adda.Calls("MEMADAnalogOut"), (Lines{"MEMADAnalogOut(0x1,1,0)"}));
    EXPECT_EQ(adda.Calls("MEMADDigitalOut"), (Lines{"MEMADDigitalOut(0x1,2,2)"}));

    struct Case {
      long double in;
      Lines sent;
    } cases[] = {{7.3L, {"MEMADAnalogOut(0x1,1,5)"}},  // limited to the range
                 {7.3L, {}},                           // unchanged: not sent again
                 {6.0L, {}},                           // another value, the same limit
                 {-9.0L, {"MEMADAnalogOut(0x1,1,-5)"}},
                 {-5.0L, {}},
                 {1.25L, {"MEMADAnalogOut(0x1,1,1.25)"}}};
    for (const Case& c : cases) {
      SCOPED_TRACE(double(c.in));
      adda.ClearLog();
      h.In[0] = c.in;
      h.Step();
      EXPECT_EQ(adda.Calls("MEMADAnalogOut"), c.sent);
      EXPECT_EQ(adda.Count("MEMADDigitalOut"), 0);
    }
    adda.ClearLog();
    h.In[1] = 5.0;  // DO1
    h.Step();
    EXPECT_EQ(adda.Calls("MEMADDigitalOut"), (Lines{"MEMADDigitalOut(0x1,2,3)"}));
    // The next run sends again in its first step.
    h.Stop();
    adda.ClearLog();
    h.Start();
    h.Step();
    EXPECT_EQ(adda.Count("MEMADAnalogOut(0x1,1,1.25)"), 1);
    EXPECT_EQ(adda.Count("MEMADDigitalOut(0x1,2,3)"), 1);
    h.Stop();
  }
  EXPECT_EQ(adda.Log().back(), "MEMADFree(0x1)");  // the control lives as long as the device
}

TEST_F(MeMTest, ThePeriodicCallComesAfterMoreThan50msAndAWrappedCounterRestartsTheWait) {
  DriverHarness h(std::make_unique<TBMCMEMADDA>());
  // Starts 100 ms before the 32-bit tick count wraps.
  h.Clock.AdvanceMs((int64_t(1) << 32) - 100);
  h.Start();
  struct Case {
    int64_t advanceMs;
    int polls;                    // so far
  } cases[] = {{10, 0}, {40, 0},  // 50 ms since the start: not yet
               {1, 1},            // 51 ms
               {44, 1}, {10, 1},  // the counter wrapped (now 5): the wait starts again
               {50, 1}, {1, 2},   // 51 ms since the wrap
               {51, 3}};
  for (const Case& c : cases) {
    h.Clock.AdvanceMs(c.advanceMs);
    h.Step();
    EXPECT_EQ(adda.Count("MEMADPoll(0x1)"), c.polls) << "after " << h.Clock.Elapsed().count();
  }
  EXPECT_EQ(adda.Count("MEMADAnalogIn"), 8 * 16);  // the ports step in every step
}

TEST_F(MeMTest, AdfoSwitchesRelaysReadsOptoInputsOnItsOwnBackEnd) {
  adfo.Script("MEMADDigitalIn(_,1) = 0 *0x1A5\nMEMADAnalogIn(_,16) = 0 *3.25\n");
  DriverHarness h(std::make_unique<TBMCMEMADFO>());
  EXPECT_EQ(h.Block->InputCount, 9);    // R1..R8, AO1
  EXPECT_EQ(h.Block->OutputCount, 24);  // D1..D8, AI1..AI16
  auto& d = h.DeviceAs<TBMCMEMADFO>();
  EXPECT_EQ(d.Ports[0]->Pins[7]->ShortName, "R8");
  h.In[0] = 5.0;  // R1
  h.In[7] = 5.0;  // R8
  h.In[8] = 2.0;  // AO1
  h.Start();
  h.Step();
  EXPECT_EQ(adfo.Calls("MEMADDigitalOut"), (Lines{"MEMADDigitalOut(0x2,2,129)"}));
  EXPECT_EQ(adfo.Calls("MEMADAnalogOut"), (Lines{"MEMADAnalogOut(0x2,1,2)"}));
  std::string opto;
  for (auto& p : d.Ports[1]->Pins) opto += p->Value > 2.5L ? '1' : '0';
  EXPECT_EQ(opto, "10100101");  // D1 first: bits 0..7 of 0xA5
  EXPECT_EQ(d.Ports[2]->Pins[15]->Value, 3.25L);
  h.Step();
  EXPECT_EQ(adfo.Count("MEMADDigitalOut"), 1);
  h.Stop();
  EXPECT_EQ(adda.LogText(), "");
}

TEST_F(MeMTest, PioStartsInMode8AAndDoesNothingWithoutACardNumber) {
  DriverHarness h(std::make_unique<TBMCMEMPIO>());
  auto& d = h.DeviceAs<TBMCMEMPIO>();
  EXPECT_EQ(d.Mode, 0x8A);
  EXPECT_EQ((Lines{d.Port(0).Name, d.Port(1).Name, d.Port(2).Name, d.Port(3).Name}),
            (Lines{"Port A als Ausgang", "Port B als Eingang", "Port C als Ausgang (Bit 0..3)",
                   "Port C als Eingang (Bit 4..7)"}));
  EXPECT_EQ(h.Block->InputCount, 12);  // A0..A7, C0..C3
  EXPECT_EQ(h.Block->OutputCount, 12);
  EXPECT_EQ(d.Pins[8]->ShortName, "C0");
  // Card 0: the module is selected as 0 and nothing else happens, not even the periodic call.
  pio.ClearLog();
  h.Start();
  for (int i = 0; i < 3; ++i) {
    h.Clock.AdvanceMs(100);
    h.Step();
  }
  h.Stop();
  EXPECT_EQ(pio.Log(), (Lines{"MEMPIOSetCardId(0x3,0)"}));
}

TEST_F(MeMTest, PioWritesPortCOnceAStepWithTheLowHalfsOutputBits) {
  pio.Script("MEMPIODigitalIn(_,2) = 0 *0x181\nMEMPIODigitalIn(_,3) = 0 *0xA7\n");
  auto device = std::make_unique<TBMCMEMPIO>();
  device->BaseAddress = 1;
  DriverHarness h(std::move(device));
  auto& d = h.DeviceAs<TBMCMEMPIO>();
  h.In[0] = 5.0;  // A0
  h.In[7] = 5.0;  // A7
  h.In[9] = 5.0;  // C1
  pio.ClearLog();
  h.Start();
  EXPECT_EQ(pio.Log(), (Lines{"MEMPIOSetCardId(0x3,1)", "MEMPIOSetDirection(0x3,1,1)",
                              "MEMPIOSetDirection(0x3,2,0)", "MEMPIOSetDirection(0x3,3,1)",
                              "MEMPIOSetDirection(0x3,4,0)"}));
  pio.ClearLog();
  h.Step();
  // Port C: bits 4..7 zero (that half is an input), the low half's bits below.
  EXPECT_EQ(pio.Log(), (Lines{"MEMPIODigitalOut(0x3,1,129)", "MEMPIODigitalIn(0x3,2,*)",
                              "MEMPIODigitalIn(0x3,3,*)", "MEMPIODigitalOut(0x3,3,2)"}));
  std::string b, ch;
  for (auto& p : d.Port(1).Pins) b += p->Value > 2.5L ? '1' : '0';
  for (auto& p : d.Port(3).Pins) ch += p->Value > 2.5L ? '1' : '0';
  EXPECT_EQ(b, "10000001");  // 0x81 of 0x181
  EXPECT_EQ(ch, "0101");     // C4..C7 from 0xA7's high bits
  pio.ClearLog();
  h.Step();
  EXPECT_EQ(pio.Log(), (Lines{"MEMPIODigitalIn(0x3,2,*)", "MEMPIODigitalIn(0x3,3,*)"}));
  pio.ClearLog();
  h.In[8] = 5.0;  // C0
  h.Step();
  EXPECT_EQ(pio.Calls("MEMPIODigitalOut"), (Lines{"MEMPIODigitalOut(0x3,3,3)"}));
  // A new run writes every output port in its first step.
  h.Stop();
  h.Start();
  pio.ClearLog();
  h.Step();
  EXPECT_EQ(pio.Calls("MEMPIODigitalOut"),
            (Lines{"MEMPIODigitalOut(0x3,1,129)", "MEMPIODigitalOut(0x3,3,3)"}));
}

TEST_F(MeMTest, PioWithBothHalvesOfPortCOutputsWritesThemTogether) {
  auto device = std::make_unique<TBMCMEMPIO>();
  device->BaseAddress = 1;
  device->Mode = 0x93;  // A input, B input, C low input, C high output
  device->PropagateBaseAddress();
  device->RebuildPinList();
  DriverHarness h(std::move(device));
  EXPECT_EQ(h.Block->InputCount, 4);  // C4..C7
  h.In[1] = 5.0;                      // C5
  h.Start();
  pio.ClearLog();
  h.Step();
  // The low half is an input: it reads; the high half writes its bits with none below.
  EXPECT_EQ(pio.Log(), (Lines{"MEMPIODigitalIn(0x3,1,*)", "MEMPIODigitalIn(0x3,2,*)",
                              "MEMPIODigitalIn(0x3,3,*)", "MEMPIODigitalOut(0x3,3,32)"}));
}

TEST_F(MeMTest, AFailedCallLeavesInputsAsTheyWereAndSendsTheOutputAgain) {
  pio.Script("MEMPIODigitalOut(_,1) = 7 | 0\nMEMPIODigitalIn(_,2) = 0 *0x01 | 5 *0xFF | 0 *0x02\n");
  auto device = std::make_unique<TBMCMEMPIO>();
  device->BaseAddress = 1;
  DriverHarness h(std::move(device));
  auto& b = h.DeviceAs<TBMCMEMPIO>().Port(1);
  h.In[0] = 5.0;
  h.Start();
  std::vector<int> bBits;
  for (int i = 0; i < 3; ++i) {
    h.Step();
    bBits.push_back(b.GetPinBits16());
  }
  EXPECT_EQ(pio.Count("MEMPIODigitalOut(0x3,1,1)"), 2);  // failed, then sent again once
  EXPECT_EQ(bBits, (std::vector<int>{1, 1, 2}));         // the failed read changed nothing
}

TEST_F(MeMTest, PioDirectionsFromTheDialogReachPortsControlAndRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TBMCMEMPIO>());
  auto& d = h.DeviceAs<TBMCMEMPIO>();
  int liveInputs = -1;
  pio.ClearLog();
  dlg.SetText(CardRow(), "1f")
      .SetIndex("Port B", 1)
      .SetIndex("Port CH", 1)
      .Do([&](TScriptedPropDialog&) { liveInputs = d.Port(1).IsInput + d.Port(3).IsInput; })
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(dlg.LastShown().Row("Port CL").Items, (Lines{"Eingang", "Ausgang"}));
  EXPECT_EQ(dlg.LastShown().Row("Port CL").Width, 100);
  EXPECT_EQ(liveInputs, 0);  // the ports followed the combos while the dialog was open
  EXPECT_EQ(d.BaseAddress, 0x1F);
  EXPECT_EQ(d.Mode, 0x80);
  EXPECT_EQ(h.Block->InputCount, 24);
  EXPECT_EQ(h.Block->OutputCount, 0);
  // The card was 0 while the dialog was open; OK applies every direction to card 0x1F.
  EXPECT_EQ(pio.Log(), (Lines{"MEMPIOSetDirection(0x3,1,1)", "MEMPIOSetDirection(0x3,2,1)",
                              "MEMPIOSetDirection(0x3,3,1)", "MEMPIOSetDirection(0x3,4,1)"}));

  // With a card number a live change reaches the module at once; Cancel puts it back.
  pio.ClearLog();
  dlg.SetIndex("Port A", 0).Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  Lines log = pio.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "MEMPIOSetDirection(0x3,1,0)");
  EXPECT_EQ(log.back(), "MEMPIOSetDirection(0x3,4,1)");
  EXPECT_EQ(d.Port(0).IsInput, 0);
  EXPECT_EQ(d.Mode, 0x80);

  // The record keeps the mode word; the ports take their directions from it when read.
  auto back = Roundtrip(d);
  EXPECT_EQ(back->Mode, 0x80);
  EXPECT_EQ(back->BaseAddress, 0x1F);
  EXPECT_EQ(back->OutputCount, 24);
  EXPECT_EQ(back->Port(3).Name, "Port C als Ausgang (Bit 4..7)");

  // While the simulation runs the dialog has no direction rows.
  h.Start();
  dlg.Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_TRUE(dlg.LastShown().Has(CardRow()));
  EXPECT_FALSE(dlg.LastShown().Has("Port A"));
  EXPECT_EQ(d.Mode, 0x80);
}

// The settings file keeps the name and the card number; a card read from it reaches the
// module's directions at once.
TEST_F(MeMTest, SettingsFileKeepsTheCardNumber) {
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  TBMCUSBPIO written;
  written.BaseAddress = 0x1F;
  written.WriteIni(ini, "MAIN.USB-PIO-1");
  EXPECT_EQ(ini.ReadString("MAIN.USB-PIO-1", "Name", ""), "BMC USB-PIO");
  EXPECT_EQ(ini.ReadString("MAIN.USB-PIO-1", "Basisadresse", ""), "001F");
  TBMCUSBPIO read;
  pio.ClearLog();
  read.ReadIni(ini, "MAIN.USB-PIO-1");
  EXPECT_EQ(read.BaseAddress, 0x1F);
  EXPECT_EQ(read.Port(2).BaseAddress, 0x1F);
  EXPECT_EQ(pio.Count("MEMPIOSetDirection"), 4);
}

// A record may hold fewer channels than the module has: the device uses what it read.
TEST_F(MeMTest, ARecordWithFewerAnalogueChannelsRunsOnThoseItHas) {
  TBMCMEMADDA written;
  written.Ports[0]->Pins.resize(2);
  written.Ports[1]->Pins.clear();
  written.RebuildPinList();
  auto back = Roundtrip(written);
  ASSERT_EQ(back->Ports[0]->Pins.size(), 2u);
  DriverHarness h(std::move(back));
  h.Start();
  adda.ClearLog();
  h.Step();
  EXPECT_EQ(adda.Calls("MEMADAnalogIn"),
            (Lines{"MEMADAnalogIn(0x1,1,*)", "MEMADAnalogIn(0x1,2,*)"}));
  EXPECT_EQ(adda.Count("MEMADAnalogOut"), 0);
}

TEST_F(MeMTest, AnalogueDialogTakesTheCardNumberInHex) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TBMC_USB_AD12>());
  dlg.SetText(CardRow(), "00A").Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(dlg.LastShown().Row(CardRow()).MaxLength, 4);
  EXPECT_EQ(h.Device().BaseAddress, 10);
  EXPECT_EQ(h.Device().Name, "BMC\rUSB-AD12");
  adda.ClearLog();
  h.Start();
  EXPECT_EQ(adda.Log(),
            (Lines{"MEMADSetCardId(0x1,10)"}));  // the USB-AD12 is on the ADDA's control
}

// A device without its control: the dialog only warns, titled with the device's name, and a
// run calls nothing.
TEST_F(MeMTest, WithoutAControlTheDialogWarnsAndTheDeviceStaysIdle) {
  FakeLibrary nopoll("fake_mempio_nopoll");
  struct Case {
    const char* why;
    std::function<void()> setUp;
    Lines pioLog;  // the creation's calls
  } cases[] = {
      {"no library", [&] { Map({}); }, {}},
      {"the create call gives none", [] {}, {"MEMPIOCreate()"}},
      {"errors cannot be turned off",
       [&] { pio.Script("MEMPIOCreate = 3\nMEMPIOSetDisableErrors = 1\n"); },
       {"MEMPIOCreate()", "MEMPIOSetDisableErrors(0x3,1)", "MEMPIOFree(0x3)"}},
      {"the create call throws", [&] { pio.Script("MEMPIOCreate = throw\n"); }, {"MEMPIOCreate()"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    pio.Reset();
    MapAll(pio.Path());
    UnloadAll();
    c.setUp();
    TScriptedPropDialog dlg;
    TDefaultDlgScope use(dlg);
    auto device = std::make_unique<TBMCMEMPIO>();
    EXPECT_EQ(device->Control(), nullptr);
    device->BaseAddress = 1;
    DriverHarness h(std::move(device));
    Lines titles;
    h.Desk.OnWarning = [&](const std::string& title, const std::string&) {
      titles.push_back(title);
    };
    EXPECT_EQ(h.Block->EditProperties(), mrNone);
    EXPECT_EQ(dlg.ShowCount(), 0u);
    EXPECT_EQ(titles, (Lines{"BMC meM-PIO"}));
    h.Start();
    h.Clock.AdvanceMs(100);
    h.Step(2);
    h.Stop();
    EXPECT_EQ(pio.Log(), c.pioLog);
  }
  // A library that lacks one call gives no control either (and makes no instance).
  Map({{"mempio.dll", nopoll.Path()}});
  UnloadAll();
  nopoll.Script("MEMPIOCreate = 3\n");
  EXPECT_EQ(TBMCMEMPIO().Control(), nullptr);
  EXPECT_EQ(nopoll.LogText(), "");

  // Every class warns with its own name.
  Map({});
  UnloadAll();
  struct Named {
    std::function<std::unique_ptr<TIOInterface>()> make;
    const char* title;
  } named[] = {{[] { return std::make_unique<TBMCMEMADDA>(); }, "BMC\rmeM-ADDA"},
               {[] { return std::make_unique<TBMC_USB_AD12>(); }, "BMC\rUSB-AD12"},
               {[] { return std::make_unique<TBMCMEMADFO>(); }, "BMC meM-ADfo"},
               {[] { return std::make_unique<TBMCUSBPIO>(); }, "BMC USB-PIO"}};
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  for (const Named& n : named) {
    DriverHarness h(n.make());
    Lines titles;
    h.Desk.OnWarning = [&](const std::string& title, const std::string&) {
      titles.push_back(title);
    };
    EXPECT_EQ(h.Block->EditProperties(), mrNone);
    EXPECT_EQ(titles, (Lines{n.title}));
    EXPECT_EQ(dlg.ShowCount(), 0u);
    h.Start();
    h.Clock.AdvanceMs(100);
    h.Step();
  }
  EXPECT_EQ(adda.LogText() + adfo.LogText(), "");
}
