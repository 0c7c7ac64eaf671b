// Kolter VModul modules on the line simulator's module models: the words each module clocks
// out (RS-232: break pulses, USB: zero bytes), the bits it reads in, the A/D module's requests
// and readings with their ranges, pacing across a tick-count wrap, and a port that is not there.
#include "drivers/serial/IO_VModul.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "drivers/port/PortTestSupport.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "hardware/BT_Hardware.h"
#include "platform/LineSim.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/TempDir.h"

namespace {

constexpr int kCom = 13;

struct ComOverride {
  int n;
  ComOverride(int com, const std::string& path) : n(com) { serial::SetComPathOverride(com, path); }
  ~ComOverride() { serial::SetComPathOverride(n, ""); }
};

template <class T>
struct OnModel {
  ComOverride map;
  std::unique_ptr<DriverHarness> h;
  explicit OnModel(const std::string& path, int com = kCom) : map(kCom, path) {
    auto d = std::make_unique<T>();
    d->SetComIndex(com);
    h = std::make_unique<DriverHarness>(std::move(d));
    DriverHarness* raw = h.get();
    raw->Desk.OnBusyWaitTurn = [raw] { raw->Clock.AdvanceMs(1); };
  }
  T& Device() { return h->DeviceAs<T>(); }
  std::vector<std::string> Trace() {
    auto* t = serial::LineTrace(Device().ComHandle.get());
    return t ? *t : std::vector<std::string>{};
  }
  std::vector<std::string> Words() {
    std::vector<std::string> out;
    for (auto& t : Trace())
      if (t.rfind("W:", 0) == 0) out.push_back(t.substr(2));
    return out;
  }
  long Count(const std::string& action) {
    auto t = Trace();
    return std::count(t.begin(), t.end(), action);
  }
  void StepAfter(int ms, int n = 1) {
    for (int i = 0; i < n; ++i) {
      h->Clock.AdvanceMs(ms);
      h->Step();
    }
  }
};

}  // namespace

// Relay 1 alone is the pattern armed at start: nothing is sent until the inputs change, and a
// pattern is written once; the RS-232 version clocks with break pulses.
TEST(VModul, RelaysAreWrittenOnChangeAndInputsReadEveryTenMilliseconds) {
  OnModel<TVModul> t("sim:kolter,in=0x8001");
  t.h->In.assign(16, 0);
  t.h->In[0] = 5;
  t.h->Start();
  ASSERT_NE(t.Device().ComHandle, nullptr);
  t.h->Step();
  EXPECT_TRUE(t.Words().empty());
  t.h->In[3] = 5;
  t.StepAfter(1, 3);
  EXPECT_EQ(t.Words(), std::vector<std::string>{"0009/16"});
  EXPECT_EQ(t.Count("TX:00"), 0);
  EXPECT_GT(t.Count("BRK1"), 16);
  // The inputs: bit 0 and bit 15 of the module's input word.
  EXPECT_EQ(t.h->DeviceInput(0), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(1), 0.0L);
  EXPECT_EQ(t.h->DeviceInput(15), 5.0L);
  // A read is at most every 10 ms: 17 clocks per read (a load and 16 bits).
  long brk = t.Count("BRK1");
  t.StepAfter(0, 1);
  EXPECT_EQ(t.Count("BRK1"), brk);
}

// The USB versions reset the module at the start (eight RTS pulses), clock with zero bytes, and
// read at most every 16 ms.
TEST(VModul, UsbVersionsResetTheModuleAndClockWithZeroBytes) {
  OnModel<TVModulUSB> t("sim:kolter,in=0x0102");
  t.h->In.assign(16, 0);
  t.h->In[15] = 5;
  t.h->Start();
  EXPECT_EQ(t.Count("RTS1"), 8);
  EXPECT_TRUE(t.Words().empty());
  t.h->Step();
  EXPECT_EQ(t.Words(), std::vector<std::string>{"8000/16"});
  EXPECT_GE(t.Count("TX:00"), 16);  // the write, and the read the same step made
  EXPECT_EQ(t.Count("BRK1"), 0);
  t.StepAfter(16);
  EXPECT_EQ(t.h->DeviceInput(1), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(8), 5.0L);
  EXPECT_EQ(t.h->DeviceInput(0), 0.0L);

  TxcomUSB proto;
  EXPECT_EQ(proto.OutputCount, 16);
  EXPECT_EQ(proto.Ports[0]->Pins[0]->ShortName, "O1");
  EXPECT_EQ(proto.Ports[1]->Pins[15]->ShortName, "I16");
  EXPECT_EQ(proto.Praefix(), "Proto");
}

// "Kein" chosen in the dialog: no port is opened, nothing is sent, the inputs stay.
TEST(VModul, NoComNumberSendsNothingAndKeepsTheInputs) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  OnModel<TVModul> t("sim:kolter,in=0xFFFF");
  dlg.Do([](TScriptedPropDialog& d) { EXPECT_EQ(d.Row<TComboProp>("COM").ItemIndex(), kCom); })
      .SetIndex("COM", 0)
      .Ok();
  ASSERT_EQ(t.h->Block->EditProperties(), mrOk);
  EXPECT_EQ(t.Device().ComIndex(), 0);
  t.h->In.assign(16, 5);
  t.h->Start();
  EXPECT_EQ(t.Device().ComHandle, nullptr);
  TIOPort& in = t.Device().InPort();
  in.Pins[2]->SetValue(5.0L);
  t.StepAfter(20, 3);
  EXPECT_EQ(in.Pins[2]->Value, 5.0L);
  EXPECT_EQ(in.Pins[0]->Value, 0.0L);
}

// Request and reading alternate, at least 9 ms apart; the reading is scaled by the range.
TEST(VModul, AdRequestsAChannelThenReadsIt) {
  OnModel<TVModulAD> t("sim:vmodulad,a0=0,a1=65535,a2=32768");
  t.h->Start();
  t.StepAfter(9);
  EXPECT_EQ(t.Words(), std::vector<std::string>{"0001/8"});
  t.StepAfter(3);  // too soon: nothing
  EXPECT_EQ(t.h->DeviceInput(0), 0.0L);
  t.StepAfter(9, 5);
  EXPECT_EQ(t.Words(), (std::vector<std::string>{"0001/8", "0002/8", "0003/8"}));
  EXPECT_EQ(t.h->DeviceInput(0), -10.0L);
  EXPECT_EQ(t.h->DeviceInput(1), 10.0L);
  EXPECT_NEAR((double)t.h->DeviceInput(2), -10 + 20.0 * 32768 / 65535, 1e-12);

  // Range 4 (0..2.5 V): 65535 is 2.5, 0 is 0.
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  OnModel<TVModulAD> r("sim:vmodulad,a0=65535,a1=0");
  dlg.Do([](TScriptedPropDialog& d) {
       EXPECT_EQ(d.Row<TComboProp>(Translate("Bereich") + " [Jumper]").Items().back(),
                 "0 .. 25 mA (Shunt)");
     })
      .SetIndex(Translate("Bereich") + " [Jumper]", 4)
      .Ok();
  ASSERT_EQ(r.h->Block->EditProperties(), mrOk);
  EXPECT_EQ(r.Device().RangeIndex, 4);
  r.h->Start();
  r.StepAfter(9, 4);
  EXPECT_EQ(r.h->DeviceInput(0), 2.5L);
  EXPECT_EQ(r.h->DeviceInput(1), 0.0L);
}

// The mini module has one pin: every request is channel 1. The USB input line is inverted.
TEST(VModul, MiniAdAlwaysRequestsChannelOne) {
  OnModel<TMini_AD> t("sim:vmodulad,usb=1,a0=1000");
  t.h->Start();
  EXPECT_EQ(t.Count("RTS1"), 16);  // the module reset, run twice
  t.StepAfter(9, 6);
  EXPECT_EQ(t.Words(), (std::vector<std::string>{"0001/8", "0001/8", "0001/8"}));
  EXPECT_NEAR((double)t.h->DeviceInput(0), -10 + 20.0 * 1000 / 65535, 1e-12);
  EXPECT_EQ(t.Device().InPort().Pins.size(), 1u);
  EXPECT_EQ(t.Device().Praefix(), "VAD");
}

// A port that does not open: the steps run, RS-232 readings give raw 0, USB readings raw 65535.
TEST(VModul, AdWithoutAnOpenPortReadsTheEndsOfItsRange) {
  {
    OnModel<TVModulAD> t("sim:nosuchmodel");
    t.h->Start();
    EXPECT_EQ(t.Device().ComHandle, nullptr);
    t.StepAfter(9, 2);
    EXPECT_EQ(t.h->DeviceInput(0), -10.0L);
  }
  OnModel<TVModulADUSB> t("sim:nosuchmodel");
  t.h->Start();
  t.StepAfter(9, 2);
  EXPECT_EQ(t.h->DeviceInput(0), 10.0L);
}

// Paced by a 32-bit millisecond tick count: the readings go on when it wraps.
TEST(VModul, PacingSurvivesTheTickCountWrapping) {
  constexpr int64_t kWrap = int64_t(1) << 32;
  {
    OnModel<TVModulAD> t("sim:vmodulad,a0=65535");
    t.h->Start();
    t.h->Clock.AdvanceMs(kWrap - 4);
    t.Device().InPort().LastTick = uint32_t(kWrap - 4);
    t.StepAfter(10, 2);  // 0xFFFFFFFC + 10 wraps to 6
    EXPECT_EQ(t.h->DeviceInput(0), 10.0L);
  }
  {
    OnModel<TVModul> t("sim:kolter,in=1");
    t.h->Start();
    t.h->Clock.AdvanceMs(kWrap - 2);
    t.Device().InPort().LastTick = uint32_t(kWrap - 2);
    t.StepAfter(12);
    EXPECT_EQ(t.h->DeviceInput(0), 5.0L);
  }
  OnModel<TVModulUSB> t("sim:kolter,in=1");
  t.h->Start();
  t.Device().InPort().LastTick = 0xFFFFFF00u;  // ahead of the tick count: taken as now
  t.StepAfter(1);
  EXPECT_EQ(t.h->DeviceInput(0), 0.0L);
  t.StepAfter(16);
  EXPECT_EQ(t.h->DeviceInput(0), 5.0L);
}

TEST(VModul, RecordsAndSettings) {
  // The A/D record: the range first, then the common record (with the COM number).
  TVModulAD ad;
  ad.SetComIndex(3);
  ad.RangeIndex = 7;  // not a range: read as range 0
  auto back = DeviceRoundTrip(ad);
  EXPECT_EQ(back->RangeIndex, 7);
  EXPECT_EQ(back->ComIndex(), 3);
  EXPECT_EQ(back->InPort().Pins[0]->RangeMin, -10.0L);
  EXPECT_EQ(back->InPort().Pins[15]->RangeMax, 10.0L);
  ad.SetRangeIndex(5);
  back = DeviceRoundTrip(ad);
  EXPECT_EQ(back->InPort().Pins[3]->RangeMax, 25.0L);
  EXPECT_EQ(DeviceRecord(*back), DeviceRecord(ad));

  TVModulUSB io;
  io.SetComIndex(9);
  EXPECT_EQ(DeviceRoundTrip(io)->ComIndex(), 9);
  EXPECT_EQ(io.OutputCount, 16);

  TempDir dir;
  TIniFile ini(dir.File("HARDWARE.INI"));
  io.WriteIni(ini, "1.VM1");
  EXPECT_EQ(ini.ReadInteger("1.VM1", "COM", -1), 9);
  TVModulUSB other;
  other.ReadIni(ini, "1.VM1");
  EXPECT_EQ(other.ComIndex(), 9);
  EXPECT_EQ(other.Ports[1]->BaseAddress, 9);
  EXPECT_EQ(LegacyHardwareClass("TBT_USB_AD"), "TMini_AD");
  EXPECT_EQ(LegacyHardwareClass("TBTVModulADUSB"), "TVModulADUSB");
}
