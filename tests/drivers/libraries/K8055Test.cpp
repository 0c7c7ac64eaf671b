#include <string>

#include "VendorFixture.h"
#include "drivers/DriverHarness.h"
#include "drivers/libraries/Io_K8055.h"
#include "services/IniFile.h"

namespace {
// Block inputs: AO1, AO2, DO1..DO8, /RC1, /RC2. Device inputs: AI1, AI2, DI1..DI5, C1, C2.
enum { AO1 = 0, AO2 = 1, DO1 = 2, RC1 = 10, RC2 = 11 };
enum { AI1 = 0, AI2 = 1, DI1 = 2, C1 = 7, C2 = 8 };

class K8055Test : public VendorLibraryMap {
protected:
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"K8055D.dll", lib_.Path()}});
  }
  // The harness with a block that moves the clock on by 1 ms a step, so the board's 10 ms
  // pauses end after ten nested steps.
  std::unique_ptr<DriverHarness> Make() {
    auto h = std::make_unique<DriverHarness>(std::make_unique<TK8055>());
    for (int i = RC1; i <= RC2; ++i) h->In[(size_t)i] = 5.0;  // reset lines idle high
    auto* tick = new TScriptBlock(1);
    DriverHarness* hp = h.get();
    tick->Script = [hp](TScriptBlock&, int) { hp->Clock.AdvanceMs(1); };
    Place(hp->Board, tick, 6000, 6000);
    return h;
  }
  std::string Log() const { return lib_.LogText(); }
  void Clear() { lib_.ClearLog(); }
  int Count(const std::string& call) const { return lib_.Count(call); }
  FakeLibrary lib_{"K8055D.dll"};
};
}  // namespace

TEST_F(K8055Test, BoardHasItsPortsPinsAndTexts) {
  TK8055 d;
  d.Settle();  // what every use of the device does first
  EXPECT_EQ(d.Ports.size(), 6u);
  EXPECT_EQ(d.OutputCount, 12);
  EXPECT_EQ(d.PinCount() - d.OutputCount, 9);
  EXPECT_EQ(d.Praefix(), "UIO");
  EXPECT_EQ(d.BiboName(), "Velleman K8055\rUSB-Interface");
  EXPECT_EQ(d.Beschriftung(), "Velleman K8055");
  EXPECT_EQ(d.Ports[5]->Pins[0]->ShortName, "/RC1");
  EXPECT_EQ(d.Ports[4]->Pins[1]->RangeMax, 65535.0L);
  EXPECT_EQ(d.BaseAddress, 0);
}

TEST_F(K8055Test, StartOpensTheCardAddressAndStopClosesIt) {
  auto h = Make();
  h->Device().BaseAddress = 2;
  h->Start();
  EXPECT_EQ(Count("OpenDevice(2)"), 1);
  h->Stop();
  EXPECT_EQ(Count("CloseDevice()"), 1);
}

TEST_F(K8055Test, InputsAreReadEveryStepAndScaled) {
  lib_.Script(
      "ReadAllAnalog = *0x10033 *255\n"  // only the low 16 bits count
      "ReadAllDigital = 21\n"            // DI1, DI3 and DI5
      "ReadCounter(1) = 70000\nReadCounter(2) = 7");
  auto h = Make();
  h->Start();
  h->Step();
  EXPECT_NEAR((double)h->DeviceInput(AI1), 51 * 5.0 / 255, 1e-9);
  EXPECT_NEAR((double)h->DeviceInput(AI2), 5.0, 1e-9);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(h->DeviceInput(DI1 + k), (k % 2 == 0) ? 5.0L : 0.0L) << k;
  EXPECT_EQ(h->DeviceInput(C1), 70000.0L);  // the plain count, not clamped to the range
  EXPECT_EQ(h->DeviceInput(C2), 7.0L);
}

TEST_F(K8055Test, AnalogueOutputsMapOntoTheRangeAndGoOutOnlyOnChange) {
  struct Case {
    long double rangeMax, value;
    int raw;
  } cases[] = {{5.0L, 1.0L, 51}, {5.0L, 5.0L, 255},   {5.0L, 7.0L, 255},
               {5.0L, -1.0L, 0}, {10.0L, 10.0L, 255}, {10.0L, 2.0L, 51}};
  for (const Case& c : cases) {
    Clear();
    auto h = Make();
    h->DeviceAs<TK8055>().Ports[2]->Pins[0]->RangeMax = c.rangeMax;
    h->In[AO1] = c.value;
    h->Start();
    h->Step();
    EXPECT_EQ(Count("OutputAllAnalog(" + std::to_string(c.raw) + ",0)"), 1)
        << (double)c.value << " of 0.." << (double)c.rangeMax << ": " << Log();
    h->Stop();
  }
  Clear();
  auto h = Make();
  h->Start();
  h->Step();
  EXPECT_EQ(Count("OutputAllAnalog"), 1);  // the first step always sends
  h->Step(3);
  EXPECT_EQ(Count("OutputAllAnalog"), 1);
  h->In[AO2] = 5.0;
  h->Step();
  EXPECT_EQ(Count("OutputAllAnalog(0,255)"), 1);  // both outputs in one call
}

TEST_F(K8055Test, DigitalOutputsGoOutOnlyOnChange) {
  auto h = Make();
  h->In[DO1] = 5.0;
  h->In[DO1 + 7] = 5.0;
  h->Start();
  h->Step();
  EXPECT_EQ(Count("WriteAllDigital(129)"), 1);
  h->Step(3);
  EXPECT_EQ(Count("WriteAllDigital"), 1);
  h->In[DO1] = 0.0;
  h->Step();
  EXPECT_EQ(Count("WriteAllDigital(128)"), 1);
}

TEST_F(K8055Test, CounterResetsOnceWhenItsLineGoesLow) {
  auto h = Make();
  h->In[RC2] = 0.0;  // low at start: counter 2 is reset in the first step
  h->Start();
  h->Step();
  EXPECT_EQ(Count("ResetCounter(2)"), 1);
  EXPECT_EQ(Count("ResetCounter(1)"), 0);
  h->In[RC1] = 0.0;
  h->Step(4);
  EXPECT_EQ(Count("ResetCounter(1)"), 1);  // held low: one reset only
  h->In[RC1] = 5.0;
  h->Step();
  h->In[RC1] = 0.0;
  h->Step();
  EXPECT_EQ(Count("ResetCounter(1)"), 2);
}

TEST_F(K8055Test, MissingLibraryLeavesTheBoardIdleAndSaysSoOnce) {
  Map({});
  auto h = Make();
  h->Start();
  h->Step(5);
  EXPECT_TRUE(h->Device().Inert());
  ASSERT_EQ(h->Status.size(), 1u);
  EXPECT_NE(h->Status[0].find(DriverMissingText()), std::string::npos);
  EXPECT_EQ(Log(), "");
  h->Stop();
  // Installed while the program runs: the next start finds it.
  Map({{"K8055D.dll", lib_.Path()}});
  h->Start();
  h->Step();
  EXPECT_FALSE(h->Device().Inert());
  EXPECT_EQ(Count("ReadAllAnalog(*,*)"), 1);
}

TEST_F(K8055Test, SettingsFileKeepsTheCardAddressUnderDevice) {
  TIniFile ini((dir_ / "HARDWARE.INI").string());
  TK8055 d;
  d.BaseAddress = 3;
  d.WriteIni(ini, "MAIN.UIO1");
  EXPECT_EQ(ini.ReadString("MAIN.UIO1", "Device", ""), "0003");
  EXPECT_EQ(ini.ReadString("MAIN.UIO1", "Name", ""), "Velleman K8055");
  TK8055 e;
  e.ReadIni(ini, "MAIN.UIO1");
  EXPECT_EQ(e.BaseAddress, 3);
  EXPECT_EQ(e.Ports[3]->BaseAddress, 3);
  TK8055 f;
  f.BaseAddress = 2;
  f.ReadIni(ini, "MISSING");
  EXPECT_EQ(f.BaseAddress, 0);
}
