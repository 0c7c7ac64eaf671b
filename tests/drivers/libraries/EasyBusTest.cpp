// The EasyBus device against the generated fake of "B32E.drv": a transfer per falling trigger
// edge on a worker thread, its results handed to the pins by the step, the shared bus taken in
// turns, the stop waiting for a running transfer, and the library missing.
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/IO_EasyBus.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

using Lines = std::vector<std::string>;

namespace {
enum { VAL = 0, INT = 1, PRI = 2, TRG = 3 };     // block inputs
enum { RVAL = 0, RINT = 1, RPRI = 2, BSY = 3 };  // device inputs

class EasyBusTest : public VendorLibraryMap {
protected:
  FakeLibrary eb{"B32E.drv"};
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"B32E.drv", eb.Path()}});
  }
  void TearDown() override {
    Release();
    TEasyBus::BeforeTransmit = nullptr;
    VendorLibraryMap::TearDown();
  }
  std::unique_ptr<DriverHarness> Make(Word address) {
    auto h = std::make_unique<DriverHarness>(std::make_unique<TEasyBus>());
    h->Device().BaseAddress = address;
    h->Device().PropagateBaseAddress();
    h->In[TRG] = 5.0;
    return h;
  }
  static TEasyBus& Bus(DriverHarness& h) { return h.DeviceAs<TEasyBus>(); }
  // Transfers wait on the worker thread until Release.
  void Hold() {
    gate_ = std::make_unique<std::promise<void>>();
    std::shared_future<void> f = gate_->get_future().share();
    TEasyBus::BeforeTransmit = [f] { f.wait(); };
  }
  void Release() {
    if (gate_) gate_->set_value();
    gate_.reset();
  }
  // A falling edge on the trigger, one step each level.
  static void Trigger(DriverHarness& h) {
    h.In[TRG] = 5.0;
    h.Step();
    h.In[TRG] = 0.0;
    h.Step();
  }
  std::unique_ptr<std::promise<void>> gate_;
};
}  // namespace

TEST_F(EasyBusTest, PortsPinsTextsAndLists) {
  TEasyBus d;
  EXPECT_EQ(d.OutputCount, 4);
  EXPECT_EQ(d.PinCount(), 8);
  EXPECT_EQ(d.Name, "EasyBus - EBTransmit");
  EXPECT_EQ(d.Praefix(), "EsyB-");
  EXPECT_EQ(d.BiboName(), "EasyBus");
  EXPECT_EQ(d.Beschriftung(), "EasyBus");
  EXPECT_EQ(d.Converter, 8);
  EXPECT_EQ(d.OutPort->Pins[3]->ShortName, "|TRG");
  EXPECT_EQ(d.InPort->Pins[3]->Name, "Busy");
  const auto& conv = TEasyBus::ConverterNames();
  ASSERT_EQ(conv.size(), 20u);
  EXPECT_EQ(conv[0], "0 EB2000");
  EXPECT_EQ(conv[2], "2 ");
  EXPECT_EQ(conv[8], "8 GRS3100, GRS3105 (for hand-held devices)");
  const auto& fn = TEasyBus::FunctionNames();
  ASSERT_EQ(fn.size(), 513u);
  EXPECT_EQ(fn[0], "0 EB_GetValue");
  EXPECT_EQ(fn[2], "2");
  EXPECT_EQ(fn[254], "254 EB_GetSoftwareInfo");
  EXPECT_EQ(fn[512], "512");
  EXPECT_EQ(std::count_if(fn.begin(), fn.end(),
                          [](const std::string& s) { return s.find(' ') != std::string::npos; }),
            61);
  EXPECT_EQ(TEasyBus::ComNames().size(), 31u);
  EXPECT_EQ(TEasyBus::ComNames()[30], "COM 30");
}

// One transfer: the inputs rounded as sent, the thread's results on the outputs after the
// step that collects them, BSY high from the trigger to that step.
TEST_F(EasyBusTest, FallingTriggerSendsOneTransferAndTheStepCollectsIt) {
  eb.Script("EBTransmit = 0 *9 *23.5 *42");
  auto h = Make(7);
  Bus(*h).Function = 12;
  Bus(*h).ComPort = 3;
  Bus(*h).Converter = 1;
  h->In[VAL] = 1.5;
  h->In[INT] = 2.6;
  h->In[PRI] = 0.4;
  h->Start();
  EXPECT_EQ(eb.Log(), (Lines{"EBOpenCom(3,4800,1)"}));
  h->Step(2);  // trigger high: nothing
  EXPECT_EQ(h->DeviceInput(BSY), 0.0L);
  h->In[TRG] = 0.0;
  h->Step();
  EXPECT_EQ(h->DeviceInput(BSY), 5.0L);
  ASSERT_TRUE(Bus(*h).Thread);
  Bus(*h).Thread->Wait();
  EXPECT_EQ(eb.Calls("EBTransmit"), (Lines{"EBTransmit(7,12,&0,&1.5,&3)"}));
  EXPECT_EQ(h->DeviceInput(RVAL), 0.0L);  // nothing reaches the pins before the step
  h->Step();
  EXPECT_FALSE(Bus(*h).Thread);
  EXPECT_EQ(h->DeviceInput(RVAL), 23.5L);
  EXPECT_EQ(h->DeviceInput(RINT), 42.0L);
  EXPECT_EQ(h->DeviceInput(RPRI), 9.0L);
  h->Step();
  EXPECT_EQ(h->DeviceInput(BSY), 0.0L);
  h->Step(3);  // the trigger stays low: no new transfer
  EXPECT_EQ(eb.Count("EBTransmit"), 1);
  h->Stop();
  EXPECT_EQ(eb.Log().back(), "EBCloseCom()");
}

TEST_F(EasyBusTest, TriggerDuringARunningTransferIsMergedIntoIt) {
  Hold();
  auto h = Make(1);
  h->Start();
  Trigger(*h);
  Trigger(*h);  // a second falling edge while the first transfer is on the bus
  h->Step(3);
  EXPECT_EQ(h->DeviceInput(BSY), 5.0L);
  Release();
  Bus(*h).Thread->Wait();
  h->Step(2);
  EXPECT_EQ(h->DeviceInput(BSY), 0.0L);
  h->Step(3);
  EXPECT_EQ(eb.Count("EBTransmit"), 1);
}

// Two devices on the bus: the one started first transmits first, the other only once the
// first one's results are collected; an idle device hands the turn on at once.
TEST_F(EasyBusTest, DevicesTakeTurnsOnTheBus) {
  auto a = Make(1), b = Make(2);
  a->Start();
  b->Start();
  Hold();
  a->Step();
  b->Step();
  a->In[TRG] = b->In[TRG] = 0.0;  // both triggered in the same step
  a->Step();
  b->Step();
  EXPECT_EQ(a->DeviceInput(BSY), 5.0L);
  EXPECT_EQ(b->DeviceInput(BSY), 5.0L);
  ASSERT_TRUE(Bus(*a).Thread);
  EXPECT_FALSE(Bus(*b).Thread);
  for (int i = 0; i < 3; ++i) {
    a->Step();
    b->Step();
  }
  EXPECT_FALSE(Bus(*b).Thread);  // waits for its turn
  Release();
  Bus(*a).Thread->Wait();
  b->Step();
  EXPECT_FALSE(Bus(*b).Thread);  // a's results are not collected yet
  a->Step();                     // collected: the turn passes to b
  b->Step();
  ASSERT_TRUE(Bus(*b).Thread);
  Bus(*b).Thread->Wait();
  EXPECT_EQ(eb.Calls("EBTransmit"),
            (Lines{"EBTransmit(1,0,&0,&0,&0)", "EBTransmit(2,0,&0,&0,&0)"}));
  b->Step();
  b->Step();
  EXPECT_EQ(b->DeviceInput(BSY), 0.0L);
  // Now a idles: it hands the turn on in its next step, so b's new trigger waits one step.
  a->Step();
  Trigger(*b);  // b held the turn in its high step and passed it on, idle
  EXPECT_FALSE(Bus(*b).Thread);
  a->Step();
  b->Step();
  ASSERT_TRUE(Bus(*b).Thread);
  Bus(*b).Thread->Wait();
  EXPECT_EQ(eb.Count("EBTransmit"), 3);
  a->Stop();
  b->Stop();
  EXPECT_EQ(eb.Count("EBCloseCom()"), 2);
}

TEST_F(EasyBusTest, StopWaitsForTheRunningTransferBeforeClosingTheBus) {
  Hold();
  auto h = Make(4);
  h->Start();
  Trigger(*h);
  ASSERT_TRUE(Bus(*h).Thread);
  Release();
  h->Stop();
  Lines log = eb.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "EBTransmit(4,0,&0,&0,&0)");
  EXPECT_EQ(log[2], "EBCloseCom()");
  EXPECT_FALSE(Bus(*h).Thread);
  EXPECT_FALSE(TEasyBus::EasyBusDevices);
}

TEST_F(EasyBusTest, WithoutTheLibraryTheDeviceStaysIdle) {
  Map({});
  UnloadAll();
  auto h = Make(1);
  std::vector<std::string> warnings;
  h->Desk.OnWarning = [&](const std::string& t, const std::string&) { warnings.push_back(t); };
  h->Start();
  Trigger(*h);
  h->Step(2);
  EXPECT_FALSE(Bus(*h).Thread);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(h->DeviceInput(k), 0.0L) << k;
  h->Stop();
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(eb.LogText(), "");
}

TEST_F(EasyBusTest, DialogAndSettingsFile) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make(0);
  const std::string address = Translate("Adresse") + " [0..255]";
  dlg.Do([](TScriptedPropDialog& s) {
       EXPECT_EQ(s.Row<TComboProp>("Converter").ItemIndex(), 8);
       EXPECT_EQ(s.Row<TComboProp>("COM").Items()[0], Translate("Kein"));
     })
      .SetIndex("COM", 2)
      .SetIndex("Converter", 6)
      .SetSpin(address, 200)
      .SetIndex("Function", 254)
      .Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  TEasyBus& d = Bus(*h);
  EXPECT_EQ(d.ComPort, 2);
  EXPECT_EQ(d.Converter, 6);
  EXPECT_EQ(d.Function, 254);
  EXPECT_EQ(d.BaseAddress, 200);
  EXPECT_EQ(d.OutPort->BaseAddress, 200);

  TIniFile ini((dir_ / "HARDWARE.INI").string());
  d.WriteIni(ini, "1.EsyB-1");
  EXPECT_EQ(ini.ReadString("1.EsyB-1", "Device", ""), "00C8");
  EXPECT_EQ(ini.ReadString("1.EsyB-1", "Name", ""), "EasyBus - EBTransmit");
  TEasyBus other;
  other.ReadIni(ini, "1.EsyB-1");
  EXPECT_EQ(other.OutPort->BaseAddress, 200);
}

// A bus address beyond 255 (from the settings file) shows as 255; OK takes what is shown,
// Cancel keeps it.
TEST_F(EasyBusTest, AnAddressBeyondTheSpinIsTakenAs255OnOk) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto h = Make(0);
  TEasyBus& d = Bus(*h);
  d.BaseAddress = 300;
  d.PropagateBaseAddress();
  const std::string address = Translate("Adresse") + " [0..255]";
  int shown = -1;
  dlg.Do([&](TScriptedPropDialog& s) { shown = s.Row<TSpinProp>(address).Value(); }).Cancel();
  EXPECT_EQ(h->Block->EditProperties(), mrCancel);
  EXPECT_EQ(shown, 255);
  EXPECT_EQ(d.BaseAddress, 300);
  dlg.Ok();
  ASSERT_EQ(h->Block->EditProperties(), mrOk);
  EXPECT_EQ(d.BaseAddress, 255);
  EXPECT_EQ(d.OutPort->BaseAddress, 255);
}
