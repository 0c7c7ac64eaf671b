// The Kolter DA cards: codes from the pins' scales, the register sequence of a step, the
// PCI-DAC 416's range and polarity rows, and the DAC-4's box instead of a dialog.
#include <gtest/gtest.h>

#include "drivers/port/PortModels.h"
#include "drivers/port/PortTestSupport.h"
#include "drivers/port/io_DAC416.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"

namespace {
using A = portio::PortAccess;
using Op = portio::AccessOp;
constexpr Word kBase = 0xD400;
}  // namespace

TEST(KolterDac416, CodesFromRangeAndPolarity) {
  dac416::TDAOutPort p;
  struct Case {
    int range;
    bool unipolar;
    long double value;
    Word code;
  } cases[] = {
      {2, true, 2.5L, 16384},   // 16383.75 to the nearest code
      {2, true, 12.0L, 65535},  // clamped
      {2, true, -1, 0},        {0, false, 1.25L, 49151}, {0, false, -2.5L, 0},
      {1, false, 5, 65535},    {1, true, 1.25L, 16384},  // 16383.75
  };
  // One port runs through all the cases, so each range has to replace the scale left by the one
  // before. The code is (value - min) / (max - min) * 65535, rounded and held to 0..65535. For
  // range 0 bipolar, -2.5..+2.5 V, 1.25 V gives 3.75 / 5 * 65535 = 49151.25, so 49151.
  for (const Case& c : cases) {
    // The polarity is in place before SetRange, so the new scale can take it into account; the
    // value follows once the scale is settled.
    p.Unipolar = c.unipolar;
    p.SetRange(c.range);
    p.Pins[0]->SetValue(c.value);
    EXPECT_EQ(p.Pins[0]->GetRaw(), c.code) << c.range << " " << (double)c.value;
  }
}

TEST(KolterDac416, StepWritesFourWordsThenTheUpdateAndTheDigitalLines) {
  DriverHarness h(std::make_unique<TDAC416>());
  auto card = std::make_shared<portsim::DacCard>(4, 4, 81, 0x38, false);
  h.Io.Attach(kBase, card);
  SetAddress(h, kBase);
  ASSERT_EQ(h.Block->InputCount, 6);
  // The first four values are analog, on the card's default scale of -2.5..+2.5 V; the last two
  // drive the digital lines. -1.25 V gives 1.25 / 5 * 65535 = 16383.75, hence 16384 in the third
  // word.
  h.In = {1.25L, -2.5L, -1.25L, 2.5L, 5, 0};
  h.Start();
  h.Step();
  // The whole log is compared, so an extra access or another order fails the test. The channel
  // words lie four addresses apart. Offset 0x3C gets 1 because 5 V on the first digital line sets
  // bit 0 and 0 V on the second leaves bit 1 clear.
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, kBase + 0, 49151, 16},
                                      {Op::Out, kBase + 4, 0, 16},
                                      {Op::Out, kBase + 8, 16384, 16},
                                      {Op::Out, kBase + 12, 65535, 16},
                                      {Op::Out, kBase + 0x38, 0},
                                      {Op::Out, kBase + 0x3C, 1}}));
  EXPECT_EQ(card->Outputs.Codes, (std::vector<uint16_t>{49151, 0, 16384, 65535}));
}

TEST(KolterDac416, DialogSetsRangesOverPinEditsAndRecordKeepsThem) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TDAC416>());
  auto& dev = h.DeviceAs<TDAC416>();
  // A range typed into the pin editor is overwritten by OK.
  dev.AnalogPort().Pins[0]->RangeMax = 7;
  // Index 2 of the range row is 10 V and index 0 of the mode row is unipolar. The check in Do runs
  // before OK and already finds a minimum of 0, so the rows act on the pins while the dialog is
  // open.
  dlg.SetIndex(Translate("Bereich"), 2)
      .SetIndex(Translate("Modus"), 0)
      .Do([&](TScriptedPropDialog&) { EXPECT_EQ(dev.AnalogPort().Pins[3]->RangeMin, 0); })
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(dev.AnalogPort().Range, 2);
  EXPECT_TRUE(dev.AnalogPort().Unipolar);
  EXPECT_EQ(dev.AnalogPort().Pins[0]->RangeMax, 10);
  EXPECT_EQ(dev.Pins[0]->RangeMax, 10);  // the block's copy too
  // Reading takes the pins' ranges from their records, not from Range.
  dev.AnalogPort().Pins[1]->RangeMax = 3;
  auto e = DeviceRoundTrip(dev);
  EXPECT_EQ(e->AnalogPort().Range, 2);
  EXPECT_TRUE(e->AnalogPort().Unipolar);
  EXPECT_EQ(e->AnalogPort().Pins[1]->RangeMax, 3);
  // Cancel keeps everything.
  dlg.SetIndex(Translate("Bereich"), 0).Cancel();
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(dev.AnalogPort().Range, 2);
  // As row changes reach the pins at once, Cancel has to bring back the old scale as well as the
  // old Range.
  EXPECT_EQ(dev.AnalogPort().Pins[0]->RangeMax, 10);
}

TEST(KolterDac4, FixedAddressZeroAtStartAndCodes) {
  DriverHarness h(std::make_unique<TDAC4>());
  auto card = std::make_shared<portsim::DacCard>(4, 2, 9, 0, true);
  h.Io.Attach(0x300, card);
  // On the 12-bit scale from -10 to +10 V, 5 V is 15 / 20 * 4095 = 3071.25, so 3071, and -5 V is
  // 1023.75, so 1024.
  h.In = {10, -10, 5, -5};
  h.Start();
  EXPECT_EQ(h.Device().Ports[0]->Pins[0]->Value, 0);  // pins 0 at start
  h.Step();
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, 0x300, 4095, 16},
                                      {Op::Out, 0x302, 0, 16},
                                      {Op::Out, 0x304, 3071, 16},
                                      {Op::Out, 0x306, 1024, 16},
                                      {Op::In, 0x300, 0xFF}}));
  EXPECT_EQ(card->Outputs.Codes, (std::vector<uint16_t>{4095, 0, 3071, 1024}));
}

TEST(KolterDac4, PropertiesShowTheCardsDataAndKeepTheAddress) {
  // Declared before the desktop, so it outlives the callback that holds a reference to it.
  std::vector<std::pair<std::string, std::string>> shown;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TScriptedDesktop old;
  old.OnWarning = [&](const std::string& t, const std::string& text) {
    shown.emplace_back(t, text);
  };
  DriverHarness h(std::make_unique<TDAC4>());
  // An address other than the fixed one, to show that opening the properties puts 0x300 back in
  // both the device and its port.
  h.Device().BaseAddress = 0x200;
  EXPECT_EQ(h.Block->EditProperties(), mrOk);
  old.OnWarning = nullptr;
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(dlg.ShowCount(), 0u);  // no dialog, only the box
  EXPECT_EQ(shown[0].first, "Kolter DAC-4");
  EXPECT_EQ(shown[0].second,
            "4 Analogausg\xE4nge\rAusgangsspannung: -10V..+10V\rAufl\xF6sung: 12 "
            "Bit\rBasisadresse:   $300 (fest)");
  EXPECT_EQ(h.Device().BaseAddress, 0x300);
  EXPECT_EQ(h.Device().Ports[0]->BaseAddress, 0x300);
  EXPECT_EQ(h.Block->InputCount, 4);
  EXPECT_EQ(h.Block->DesignatorPrefix, "DAC4-");
}
