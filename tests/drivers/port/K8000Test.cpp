/*
 * Drives the K8000 devices against a fake K8D.dll that logs each call as text and returns scripted
 * values; the tests step the harness and search that log. Starting opens the library, chooses the
 * printer port and sets up the card. After that, passes at least 500 ms apart read the inputs and
 * send the outputs that have changed. The card number, counted from 0, shifts the numbers used in
 * the calls: four A/D channels and two I/O chips per card.
 */
#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "drivers/port/Io_K8000.h"
#include "drivers/libraries/VendorFixture.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {
// Block inputs: IO1..IO16, DAC1..DAC8, DA1. Device inputs: IO1..IO16, AD1..AD4.
enum { IO1 = 0, DAC1 = 16, DA1 = 24 };
enum { DI1 = 0, AD1 = 16 };

class K8000Test : public VendorLibraryMap {
protected:
  // The library name is mapped to the fake before a test starts a device, so the start finds the
  // fake.
  void SetUp() override {
    VendorLibraryMap::SetUp();
    Map({{"K8D.dll", lib_.Path()}});
  }
  std::vector<std::string> Log() const { return lib_.Log(); }
  void Clear() { lib_.ClearLog(); }
  bool Has(const std::string& call) const { return lib_.Count(call) > 0; }
  FakeLibrary lib_{"K8D.dll"};
  // The first pass runs 500 ms after the start.
  static void Pass(DriverHarness& h) {
    h.Clock.AdvanceMs(500);
    h.Step();
  }
};
}  // namespace

TEST_F(K8000Test, ShapeOfTheCard) {
  DriverHarness h(std::make_unique<TK8000>());
  EXPECT_EQ(h.Block->InputCount, 25);
  EXPECT_EQ(h.Block->OutputCount, 20);
  EXPECT_EQ(h.Block->Inputs[DAC1].Name, "DAC1");
  EXPECT_EQ(h.Block->Inputs[DA1].Name, "DA1");
  EXPECT_EQ(h.Block->Outputs[0].Name, "AD4");
  EXPECT_EQ(h.Block->DesignatorPrefix, "K8000-");
  EXPECT_EQ(h.Device().BiboName(), "Velleman K8000\rInterface");
}

TEST_F(K8000Test, PortAndCardChooseTheChannelsAndChips) {
  DriverHarness h(std::make_unique<TK8000>());
  // The upper digit is the card, the lower the port counted from 0. Card 3 therefore reads channel
  // 3 * 4 + 1 = 13 and chips 3 * 2 = 6 and 7.
  SetAddress(h, 0x31);  // LPT2, card 3
  lib_.Script(
      "ReadADchannel(13) = 51\n"
      "ReadIOchip(6) = 0x105\n"  // only the low 8 bits count
      "ReadIOchip(7) = 0x80\n");
  h.Start();
  EXPECT_EQ(Log(), (std::vector<std::string>{"Start_K8000()", "SelectI2CprinterPort(2)",
                                             "ConfigAllIOasOutput()"}));
  Pass(h);
  EXPECT_TRUE(Has("ReadADchannel(13)"));
  EXPECT_TRUE(Has("ReadIOchip(6)"));
  EXPECT_TRUE(Has("ReadIOchip(7)"));
  EXPECT_NEAR((double)h.DeviceInput(AD1), 51 * 5.0 / 255, 1e-9);
  // 0x105 cut to 8 bits is 0x05, so inputs 0 and 2 are high; 0x80 on the second chip is input 8 +
  // 7 = 15.
  EXPECT_EQ(h.DeviceInput(DI1), 5.0L);
  EXPECT_EQ(h.DeviceInput(DI1 + 1), 0.0L);
  EXPECT_EQ(h.DeviceInput(DI1 + 2), 5.0L);
  EXPECT_EQ(h.DeviceInput(DI1 + 15), 5.0L);
  // The first pass sends both halves (the kept pattern starts at FFFF).
  EXPECT_TRUE(Has("IOoutput(6,0)"));
  EXPECT_TRUE(Has("IOoutput(7,0)"));
  h.Stop();
  EXPECT_TRUE(Has("Stop_K8000()"));
}

TEST_F(K8000Test, OnlyChangesAreSentAndOnlyEveryHalfSecond) {
  DriverHarness h(std::make_unique<TK8000>());
  h.Start();
  Pass(h);
  // The first pass has sent the I/O halves, so from here the log shows only what changes.
  Clear();
  h.In[IO1 + 8] = 5.0;  // IO9: only the high chip
  h.In[DAC1] = 10.0;
  h.In[DA1] = 1.0;
  h.Clock.AdvanceMs(400);
  h.Step();
  EXPECT_TRUE(Log().empty());  // 400 ms after the pass: nothing
  h.Clock.AdvanceMs(100);
  h.Step();
  // IO9 is bit 0 of the second chip, hence chip 1 with value 1; the first chip's pattern is
  // unchanged and is not sent.
  EXPECT_TRUE(Has("IOoutput(1,1)"));
  EXPECT_FALSE(Has("IOoutput(0,0)"));
  EXPECT_TRUE(Has("OutputDACchannel(1,63)"));
  EXPECT_TRUE(Has("OutputDAchannel(1,100)"));
  EXPECT_FALSE(Has("OutputDACchannel(2,0)"));  // unchanged since the device was made
  Clear();
  h.In[DAC1] = 0;
  Pass(h);
  EXPECT_TRUE(Has("OutputDACchannel(1,0)"));
  // IO9 is still high, but its value has already been sent.
  EXPECT_FALSE(Has("IOoutput(1,1)"));
}

TEST_F(K8000Test, AnyAddressWithACardNumber) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TK8000N>());
  std::string address = Translate("Adresse") + " [hex]";
  dlg.SetText(address, "3BC").SetIndex(Translate("Karte"), 2).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Device().BaseAddress, 0x3BC);
  EXPECT_EQ(h.DeviceAs<TK8000N>().CardNumber, 2);
  h.Start();
  // The library gets the address in decimal: 0x3BC is 956. Card 2 then starts at channel 2 * 4 + 1
  // = 9 and chip 4.
  EXPECT_TRUE(Has("SetI2CprinterPortAddress(956)"));
  Pass(h);
  EXPECT_TRUE(Has("ReadADchannel(9)"));
  EXPECT_TRUE(Has("ReadIOchip(4)"));
}

TEST_F(K8000Test, TheLptDialogPacksPortAndCard) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TK8000>());
  dlg.SetIndex("Port [LPT]", 2).SetIndex(Translate("Karte"), 1).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  // Card 1 in the upper digit and port index 2 in the lower.
  EXPECT_EQ(h.Device().BaseAddress, 0x12);
  h.Start();
  EXPECT_TRUE(Has("SelectI2CprinterPort(0)"));  // LPT3
}

TEST_F(K8000Test, WithoutTheLibraryTheCardStaysIdleSilently) {
  Map({});
  DriverHarness h(std::make_unique<TK8000>());
  int warnings = 0;
  h.Desk.OnWarning = [&](const std::string&, const std::string&) { ++warnings; };
  h.Start();
  Pass(h);
  Pass(h);
  EXPECT_TRUE(Log().empty());
  EXPECT_TRUE(h.Status.empty());
  EXPECT_EQ(warnings, 0);
  // Nor does it ask for the printer port, so a machine without port access says nothing either.
  h.Stop();
  // With every port marked missing, a request for one would leave a status message.
  h.Io.MarkMissing(0, 0xFFFF);
  h.Start();
  Pass(h);
  EXPECT_TRUE(h.Status.empty());
}
