// The A/D boards on a COM port's control lines, each as the register driver (the UART's
// registers in the register simulator, its lines driving the converter model) and as the twin
// on the serial port calls (the COM number mapped to the line simulator): the same counts come
// out scaled on the same pins, with the same commands sent to the converter.
#include "drivers/serial/IO_ComLineAdc.h"

#include <gtest/gtest.h>

#include <functional>

#include "drivers/port/PortTestSupport.h"
#include "drivers/serial/SerialDeviceFixture.h"
#include "platform/LineSim.h"
#include "platform/UartSim.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {

constexpr Word kCom1 = 0x3F8;
constexpr int kCom = 12;

struct ComOverride {
  int n;
  ComOverride(int com, const std::string& path) : n(com) { serial::SetComPathOverride(com, path); }
  ~ComOverride() { serial::SetComPathOverride(n, ""); }
};

std::string Spec(const std::string& model, const std::vector<int>& codes,
                 const std::string& extra = "") {
  std::string s = model;
  for (size_t i = 0; i < codes.size(); ++i)
    s += ",in" + std::to_string(i) + "=" + std::to_string(codes[i]);
  return s + extra;
}

// The model's notes of one kind ("CMD:", "ADDR:").
std::vector<std::string> Notes(const std::vector<std::string>& trace) {
  std::vector<std::string> out;
  for (const std::string& t : trace)
    if (t.rfind("CMD:", 0) == 0 || t.rfind("ADDR:", 0) == 0) out.push_back(t);
  return out;
}

// A register driver on COM1's registers, played by the converter model.
struct OnRegisters {
  std::unique_ptr<DriverHarness> h;
  std::shared_ptr<portio::UartLines> uart = std::make_shared<portio::UartLines>();
  OnRegisters(std::unique_ptr<TIOInterface> device, const std::string& line) {
    std::string error;
    EXPECT_TRUE(uart->Configure("Line", line, error)) << error;
    h = std::make_unique<DriverHarness>(std::move(device));
    h->Io.KeepLog = false;
    h->Io.Attach(kCom1, uart);
  }
  std::vector<std::string> Trace() const { return Notes(uart->Trace); }
};

// A twin on COM 12, mapped to the line simulator.
template <class T>
struct OnLine {
  ComOverride map;
  std::unique_ptr<DriverHarness> h;
  explicit OnLine(const std::string& line) : map(kCom, "sim:" + line) {
    h = SerialHarness<T>(kCom);
  }
  std::vector<std::string> Trace() {
    auto* t = serial::LineTrace(h->DeviceAs<TSerialInterface>().CommOf().Device());
    return t ? Notes(*t) : std::vector<std::string>{};
  }
};

long double Scaled(const TPin& p, int count) {
  return p.RangeMin + (p.RangeMax - p.RangeMin) / ((long double)p.RawMax - p.RawMin) * count;
}

std::vector<std::string> Conrad8Notes(int transfers) {
  std::vector<std::string> out;
  for (int i = 0; i < transfers; ++i) out.push_back(std::string("CMD:") + Conrad8Command(i % 8));
  return out;
}

// Runs `steps` steps `ms` apart and checks every pin against its count.
void ExpectCounts(DriverHarness& h, const std::vector<int>& codes, int steps, int ms) {
  for (int s = 0; s < steps; ++s) {
    h.Clock.AdvanceMs(ms);
    h.Step();
  }
  TIOPort& port = *h.Device().Ports[0];
  ASSERT_EQ(port.Pins.size(), codes.size());
  for (size_t k = 0; k < codes.size(); ++k)
    EXPECT_NEAR((double)port.Pins[k]->Value, (double)Scaled(*port.Pins[k], codes[k]), 1e-12)
        << "pin " << k;
}

template <class Reg, class Api>
void RunBoth(const std::string& model, const std::vector<int>& codes, int steps, int ms,
             const std::vector<std::string>& notes, const std::string& extra = "") {
  {
    SCOPED_TRACE("register driver");
    OnRegisters r(std::make_unique<Reg>(), Spec(model, codes, extra));
    r.h->Start();
    ExpectCounts(*r.h, codes, steps, ms);
    EXPECT_EQ(r.Trace(), notes);
    EXPECT_TRUE(r.h->Status.empty());
  }
  {
    SCOPED_TRACE("serial-API twin");
    OnLine<Api> a(Spec(model, codes, extra));
    a.h->Start();
    ASSERT_TRUE(a.h->template DeviceAs<TSerialInterface>().CommOf().IsOpen());
    ExpectCounts(*a.h, codes, steps, ms);
    EXPECT_EQ(a.Trace(), notes);
  }
}

}  // namespace

// One channel a step, control bytes FE, BE, ... 8E for channels 1..8; 2047 (answers 7F and F0)
// shows as 2.047.
TEST(ComLineAdc, Serai812ConvertsOneChannelAStep) {
  RunBoth<TSerai812, TSerai812_API>(
      "serai812", {2047, 0, 4095, 1, 100, 2048, 3000, 4000}, 8, 0,
      {"CMD:FE", "CMD:BE", "CMD:EE", "CMD:AE", "CMD:DE", "CMD:9E", "CMD:CE", "CMD:8E"});
  OnRegisters r(std::make_unique<TSerai812>(), "serai812,in0=2047");
  r.h->Start();
  auto& port = dynamic_cast<TSerai812AInPort&>(*r.h->Device().Ports[0]);
  EXPECT_EQ(port.SpiTransferByte(0xFE), 0x00);  // the control byte: nothing comes back yet
  EXPECT_EQ(port.SpiTransferByte(0), 0x7F);
  EXPECT_EQ(port.SpiTransferByte(0), 0xF0);
  r.h->Step();
  EXPECT_NEAR((double)port.Pins[0]->Value, 2.047, 1e-12);
}

// Pipelined: each transfer brings the result of the address sent before it, so seven transfers
// fill the six pins; a count of 512 on K4 (-10..+10 V) is 0.0098.
TEST(ComLineAdc, Serai610PipelinesAndKeepsItsPinsWhileNotReady) {
  RunBoth<TSerai610, TSerai610_API>(
      "serai610", {100, 1023, 512, 0, 300, 700}, 7, 3,
      {"ADDR:0", "ADDR:1", "ADDR:2", "ADDR:3", "ADDR:4", "ADDR:5", "ADDR:0"});
  {
    OnRegisters r(std::make_unique<TSerai610>(), "serai610,in0=100,in2=512");
    r.h->Start();
    TIOPort& port = *r.h->Device().Ports[0];
    port.Pins[5]->SetRaw(77);
    r.h->Clock.AdvanceMs(3);
    r.h->Step();  // the first transfer: K7 gets the converter's empty first answer
    EXPECT_EQ(port.Pins[5]->GetRaw(), 0);
    EXPECT_EQ(port.Pins[0]->Value, 0.0L);
    r.h->Step();  // less than 3 ms later: nothing
    EXPECT_EQ(r.Trace().size(), 1u);
    r.h->Clock.AdvanceMs(3);
    r.h->Step();
    EXPECT_EQ(port.Pins[0]->GetRaw(), 100);  // K2 from the second transfer
    r.h->Clock.AdvanceMs(3);
    r.h->Step();
    r.h->Clock.AdvanceMs(3);
    r.h->Step();
    EXPECT_NEAR((double)port.Pins[2]->Value, -10 + 20.0 * 512 / 1023, 1e-12);
    EXPECT_NEAR((double)port.Pins[2]->Value, 0.0098, 1e-4);
  }
  // DSR off: not ready, nothing is transferred and the pins keep their values.
  OnRegisters r(std::make_unique<TSerai610>(), "serai610,in0=100,ready=0");
  r.h->Start();
  TIOPort& port = *r.h->Device().Ports[0];
  port.Pins[3]->SetValue(1.5L);
  for (int i = 0; i < 10; ++i) {
    r.h->Clock.AdvanceMs(3);
    r.h->Step();
  }
  EXPECT_TRUE(r.Trace().empty());
  EXPECT_EQ(port.Pins[3]->Value, 1.5L);
}

TEST(ComLineAdc, Serai18ReadsItsByteEveryStep) {
  RunBoth<TSerai18, TSerai18_API>("serai18", {200}, 1, 0, {});
  OnRegisters r(std::make_unique<TSerai18>(), "serai18,in0=255");
  r.h->Start();
  r.h->Step();
  EXPECT_EQ(r.h->DeviceInput(0), 5.0L);
  EXPECT_EQ(r.h->Device().Beschriftung(), "");
}

// All eight channels in one step, 2 ms of stepping between start and reading; a frame whose
// trailing bits are not 0, or no converter at all (CTS never on), reads 10.0.
TEST(ComLineAdc, Ads12ConvertsAllChannelsAndChecksItsFrame) {
  RunBoth<TADS12, TADS12_API>(
      "ads12", {0, 1, 2, 4095, 1000, 2047, 3333, 12}, 1, 0,
      {"CMD:8E", "CMD:CE", "CMD:9E", "CMD:DE", "CMD:AE", "CMD:EE", "CMD:BE", "CMD:FE"});
  auto allTen = [](DriverHarness& h) {
    for (int k = 0; k < 8; ++k) EXPECT_NEAR((double)h.DeviceInput(k), 10.0, 1e-12) << k;
  };
  {
    OnRegisters r(std::make_unique<TADS12>(), "ads12,in0=5,frame=1");
    r.h->Start();
    r.h->Step();
    allTen(*r.h);
  }
  {
    OnLine<TADS12_API> a("lines");
    a.h->Start();
    a.h->Step();
    allTen(*a.h);
  }
  // Address 0: no port is touched.
  OnRegisters r(std::make_unique<TADS12>(), "ads12");
  SetAddress(*r.h, 0);
  r.h->Io.KeepLog = true;
  r.h->Start();
  r.h->Step(3);
  EXPECT_TRUE(r.h->Io.Log.empty());
  EXPECT_EQ(r.h->DeviceInput(0), 0.0L);
}

// The twelve-bit command words of the table, sent last character first; the answer belongs to
// the channel before; 4095 is 4.998779296875 V (one count is 5/4096 V).
TEST(ComLineAdc, Conrad8SendsItsCommandWordsAndScalesBy4096) {
  RunBoth<T8KanalInterface, T8KanalInterface_API>(
      "conrad8", {4095, 0, 1, 2048, 4000, 123, 456, 789}, 9, 3, Conrad8Notes(9));
  OnRegisters r(std::make_unique<T8KanalInterface>(), "conrad8,in0=4095");
  r.h->Start();
  for (int i = 0; i < 2; ++i) {
    r.h->Clock.AdvanceMs(3);
    r.h->Step();
  }
  EXPECT_EQ(r.h->DeviceInput(0), 4.998779296875L);
  // The twin paces by 2 ms.
  OnLine<T8KanalInterface_API> a("conrad8,in0=4095");
  a.h->Start();
  for (int i = 0; i < 2; ++i) {
    a.h->Clock.AdvanceMs(2);
    a.h->Step();
  }
  EXPECT_EQ(a.h->DeviceInput(0), 4.998779296875L);
}

// Without a COM number the twins read nothing and never wait.
TEST(ComLineAdc, TwinsWithoutAPortKeepTheirPinsAndDoNotBlock) {
  // One harness at a time: each holds the time source while it lives.
  const std::function<std::unique_ptr<DriverHarness>()> boards[] = {
      [] { return SerialHarness<TSerai812_API>(0); },
      [] { return SerialHarness<TSerai610_API>(0); }, [] { return SerialHarness<TSerai18_API>(0); },
      [] { return SerialHarness<TADS12_API>(0); },
      [] { return SerialHarness<T8KanalInterface_API>(0); }};
  for (auto& make : boards) {
    auto h = make();
    SCOPED_TRACE(std::string(h->Device().ClassName()));
    h->Start();
    h->Clock.AdvanceMs(5);
    h->Step(4);
    EXPECT_EQ(h->Clock.Elapsed(), std::chrono::milliseconds(5));  // no busy wait ran
    for (auto& p : h->Device().Ports[0]->Pins) EXPECT_EQ(p->Value, 0.0L);
  }
}

TEST(ComLineAdc, RecordsAddressRowAndNames) {
  // The twins keep their COM number in the byte after the inherited record.
  TSerai610_API api;
  api.SelectCom(7);
  auto bytes = DeviceRecord(api);
  EXPECT_EQ(bytes.back(), 7);
  EXPECT_EQ(DeviceRoundTrip(api)->ComNumber, 7);
  // The register drivers start on COM1's address and keep theirs in the common record.
  TADS12 reg;
  EXPECT_EQ(reg.BaseAddress, kCom1);
  reg.BaseAddress = 0x2E8;
  reg.PropagateBaseAddress();
  EXPECT_EQ(DeviceRoundTrip(reg)->BaseAddress, 0x2E8);
  EXPECT_EQ(DeviceRoundTrip(reg)->Ports[0]->BaseAddress, 0x2E8);

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TSerai812>());
  dlg.Do([](TScriptedPropDialog& d) {
       EXPECT_TRUE(d.LastShown().Has("COM1=03F8 COM2=02F8 COM3=03E8 COM4=02E8"));
       EXPECT_EQ(d.Row<TEditProp>(Translate("Adresse") + " [COM]").Text(), "03F8");
     })
      .SetText(Translate("Adresse") + " [COM]", "02F8")
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Device().BaseAddress, 0x2F8);
  EXPECT_EQ(h.Device().Ports[0]->BaseAddress, 0x2F8);

  struct Names {
    std::unique_ptr<TIOInterface> d;
    const char* prefix;
    int pins;
    const char* firstShort;
  };
  Names names[] = {{std::make_unique<TSerai812>(), "S812-", 8, "CH1"},
                   {std::make_unique<TSerai610_API>(), "S610-", 6, "K2"},
                   {std::make_unique<TSerai18_API>(), "SE-", 1, "E1"},
                   {std::make_unique<TADS12_API>(), "ADS", 8, "IN0"},
                   {std::make_unique<T8KanalInterface>(), "C8K", 8, "K0"}};
  for (auto& n : names) {
    SCOPED_TRACE(n.prefix);
    EXPECT_EQ(n.d->Praefix(), n.prefix);
    EXPECT_EQ(n.d->OutputCount, 0);
    ASSERT_EQ(n.d->Ports.size(), 1u);
    EXPECT_EQ((int)n.d->Ports[0]->Pins.size(), n.pins);
    EXPECT_EQ(n.d->Ports[0]->Pins[0]->ShortName, n.firstShort);
    EXPECT_EQ(n.d->HelpContext, 35500);
  }
  EXPECT_EQ(LegacyHardwareClass("TBTConrad8_API"), "T8KanalInterface_API");
  EXPECT_EQ(LegacyHardwareClass("TBTSERAI18"), "TSerai18");
}
