// The Kolter A/D cards against simulated converters: the three-phase scan (channel order,
// steps per channel, a converter that never gets ready), result decoding and scaling of each
// card, their dialogs and records.
#include <gtest/gtest.h>

#include "drivers/port/Io_pci_a.h"
#include "drivers/port/PortModels.h"
#include "drivers/port/PortTestSupport.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {
constexpr Word kBase = 0xD000;
using A = portio::PortAccess;
using Op = portio::AccessOp;

// Channels converted, in order, over `steps` steps: the channel of each pin change.
std::vector<int> ConvertedChannels(DriverHarness& h, TScanInPort& port, int steps) {
  // A conversion is recognised by its pin's stamp and not by its value, so a repeated result
  // counts too. The stamps are taken on entry, which leaves out earlier conversions.
  std::vector<int> order;
  std::vector<int64_t> stamps(port.Pins.size());
  for (size_t i = 0; i < stamps.size(); ++i) stamps[i] = port.Pins[i]->Stamp;
  for (int s = 0; s < steps; ++s) {
    // Time passes before each step, so two conversions are not made at the same clock reading.
    h.Clock.AdvanceMs(1);
    h.Step();
    for (size_t i = 0; i < stamps.size(); ++i)
      if (port.Pins[i]->Stamp != stamps[i]) {
        stamps[i] = port.Pins[i]->Stamp;
        order.push_back((int)i);
      }
  }
  return order;
}
}  // namespace

TEST(KolterPciAnalog, ScanSelectsStartsAndReadsOnePhasePerStep) {
  DriverHarness h(std::make_unique<TPCIAnalogkarte>());
  auto card = std::make_shared<portsim::PciAnalogCard>();
  // Each channel gets its own code, so a mixed-up channel would show. Channel 1 has 1000 = 0x03E8,
  // read below as 0x03 and 0xE8.
  for (int c = 0; c < 16; ++c) card->Adc.Codes[(size_t)c] = 1000 * c;
  h.Io.Attach(kBase, card);
  SetAddress(h, kBase);
  auto& dev = h.DeviceAs<TPCIAnalogkarte>();
  TADInPort& in = *dev.InputPort();
  h.Start();
  // Starting the device also accesses ports, so the log is emptied to make entry 0 the first
  // access of the step.
  h.Io.Log.clear();
  h.Step();  // select channel 1 and settle
  EXPECT_EQ(h.Io.Log[0], (A{Op::In, kBase + 1, 0x00}));
  EXPECT_EQ(h.Io.Log[1], (A{Op::Out, kBase + 4, 0x01}));
  EXPECT_GE(h.Clock.Elapsed(), std::chrono::microseconds(50));  // the settle wait
  h.Io.Log.clear();
  h.Step();  // start
  // Only the opening accesses are compared, because other accesses may follow in the same step.
  EXPECT_EQ(std::vector<A>(h.Io.Log.begin(), h.Io.Log.begin() + 3),
            (std::vector<A>{{Op::In, kBase + 1, 0x00}, {Op::Out, kBase, 1}, {Op::Out, kBase, 0}}));
  h.Io.Log.clear();
  h.Step();  // ready: high byte, low byte
  EXPECT_EQ(std::vector<A>(h.Io.Log.begin(), h.Io.Log.begin() + 5),
            (std::vector<A>{{Op::In, kBase + 1, 0x01},
                            {Op::Out, kBase, 1},
                            {Op::In, kBase, 0x03},
                            {Op::Out, kBase, 3},
                            {Op::In, kBase, 0xE8}}));
  // Range 0 (+/-10 V): raw 1000 of 0..65535.
  EXPECT_EQ(in.Pins[1]->Value, -10 + 1000 * (20.0L / 65535));
  // Channel order after start: 1, 2, ..., 15, 0, 1.
  std::vector<int> order = ConvertedChannels(h, in, 16 * 3);
  std::vector<int> expected;
  // Channel 1 was converted above, so the 48 steps, three for each channel, begin at 2: i = 0
  // gives 2, i = 14 gives 0 and i = 15 gives 1.
  for (int i = 0; i < 16; ++i) expected.push_back((i + 2) % 16);
  EXPECT_EQ(order, expected);
}

TEST(KolterPciAnalog, SlowAndSilentConvertersNeverHang) {
  DriverHarness h(std::make_unique<TPCIAnalogkarte>());
  auto card = std::make_shared<portsim::PciAnalogCard>();
  card->Adc.ReadyAfter = 2;  // two busy status reads after each start
  h.Io.Attach(kBase, card);
  SetAddress(h, kBase);
  TADInPort& in = *h.DeviceAs<TPCIAnalogkarte>().InputPort();
  h.Start();
  // Select, start, two busy reads and one ready read make five steps, so ten steps finish two
  // channels.
  EXPECT_EQ(ConvertedChannels(h, in, 10), (std::vector<int>{1, 2}));  // five steps per channel
  // A converter that never reports ready holds the scan at its channel; every step returns.
  card->Adc.ReadyAfter = -1;
  // A marker value: if the silent channel were written after all, 1.5 would be gone. It is set
  // before the stamps are taken, so it does not count as a conversion.
  in.Pins[3]->SetValue(1.5L);
  EXPECT_TRUE(ConvertedChannels(h, in, 200).empty());
  EXPECT_EQ(in.ScanChannel, 3);
  EXPECT_EQ(in.Pins[3]->Value, 1.5L);
  EXPECT_TRUE(h.Status.empty());
  // Channels 1 and 2 plus the one that hangs; 200 further steps start nothing new.
  EXPECT_EQ(card->Adc.Starts(), 3);
}

TEST(KolterPciAnalog, RangesScaleTheRawCode) {
  // The port is used without a card, since scaling needs only the range and a raw code. The full
  // scale is 65535 steps, so 32768 lies slightly above the middle.
  TADInPort p;
  struct Case {
    int range;
    Word raw;
    long double value;
  } cases[] = {
      {1, 32768, 10.0L * 32768 / 65535},  // 5.00007629...
      {0, 0, -10},
      {0, 65535, 10},
      {4, 65535, 2.5L},
      {5, 65535, 25},
  };
  for (const Case& c : cases) {
    p.SetRange(c.range);
    p.Pins[0]->SetRaw(c.raw);
    EXPECT_NEAR((double)p.Pins[0]->Value, (double)c.value, 1e-12) << c.range;
  }
  p.SetRange(1);
  p.Pins[0]->SetRaw(32768);
  EXPECT_NEAR((double)p.Pins[0]->Value, 5.00007629, 1e-8);
}

TEST(KolterPciAnalog, OutputsDigitalLinesAndTypes) {
  DriverHarness h(std::make_unique<TPCIAnalogkarte>());
  auto card = std::make_shared<portsim::PciAnalogCard>();
  card->SetInput(17, 0x02);
  h.Io.Attach(kBase, card);
  SetAddress(h, kBase);
  ASSERT_EQ(h.Block->InputCount, 5);  // DAA..DAD, DO
  h.In = {10, -10, 0, 5, 5};
  h.Start();
  h.Step();
  // With -10..10 V over 0..4095, 0 V is 2047.5 and rounds to the even 2048, while 5 V is 3071.25
  // and becomes 3071.
  EXPECT_EQ(card->DacOutputs.Codes, (std::vector<uint16_t>{4095, 0, 2048, 3071}));
  EXPECT_EQ(card->Written(16), 1);
  EXPECT_EQ(h.DeviceInput(16), 5.0L);  // DI (after the 16 analogue inputs)
  // The four codes are written first and then taken over together by one update.
  EXPECT_EQ(card->DacUpdates, 1);

  // The counts are named as the block sees them. What the block takes in, the device puts out, so
  // inputs is compared with OutputCount.
  struct Case {
    int type, inputs, outputs;
  } cases[] = {{0, 1, 17}, {1, 5, 17}, {2, 5, 1}, {3, 0, 16}};
  for (const Case& c : cases) {
    TPCIAnalogkarte d;
    d.BuildPorts(c.type);
    EXPECT_EQ(d.OutputCount, c.inputs) << c.type;
    EXPECT_EQ(d.InputPinCount(), c.outputs) << c.type;
  }
  TPCIAnalogkarte d;
  d.BuildPorts(3);
  EXPECT_EQ(d.InputPort()->SettleTime, 0.3);
}

TEST(KolterPciAnalog, DialogPreviewsTypeAndRangeAndDaHasNoRange) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TPCIAnalogkarte>());
  auto& dev = h.DeviceAs<TPCIAnalogkarte>();
  const std::string range = Translate("Bereich") + " [Jumper]";
  // The callbacks run between the scripted entries while the dialog is open, so they see the
  // choice applied to the device before Ok.
  dlg.SetIndex(range, 3)
      .Do([&](TScriptedPropDialog&) { EXPECT_EQ(dev.InputPort()->Pins[0]->RangeMax, 5); })
      .SetIndex(Translate("Typ"), 2)
      .Do([&](TScriptedPropDialog& d) { EXPECT_FALSE(d.Row(range).Enabled()); })
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(dev.CardType, 2);
  EXPECT_EQ(dev.InputRange, 3);  // kept while the DA card has no inputs
  EXPECT_EQ(h.Block->OutputCount, 1);

  // The record: CardType and InputRange come before the interface's own port record.
  std::vector<uint8_t> bytes = DeviceRecord(dev);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[3], 3);
  // The fields and the ports are set separately here. BuildPorts(0) has to come before SetRange,
  // because the card type chosen above has no input port.
  dev.CardType = 0;
  dev.BuildPorts(0);
  dev.InputRange = 4;
  dev.InputPort()->SetRange(4);
  auto e = DeviceRoundTrip(dev);
  EXPECT_EQ(e->CardType, 0);
  EXPECT_EQ(e->InputRange, 4);
  EXPECT_EQ(e->InputPort()->Pins[0]->RangeMax, 2.5L);
}

TEST(KolterAdgvt, BitStreamReadoutWithSixfoldWrites) {
  DriverHarness h(std::make_unique<TADGVT>());
  auto card = std::make_shared<portsim::AdgvtCard>();
  card->Adc.Codes[1] = 0xA5C3;
  h.Io.Attach(0x300, card);
  h.Start();
  h.Io.Log.clear();
  h.Step();  // select: channel 1, six times
  // One status read comes first, then the six writes.
  ASSERT_EQ(h.Io.Log.size(), 7u);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(h.Io.Log[(size_t)i], (A{Op::Out, 0x300, 1}));
  h.Step();  // start: 0, 2, 0 six times each
  // Emptied after the start step, so the counts below cover the readout alone.
  h.Io.Log.clear();
  h.Step();  // ready: 1, 3, 1 and 16 bits
  int writes = 0, reads = 0;
  for (const A& a : h.Io.Log) (a.op == Op::Out ? writes : reads)++;
  // Three opening writes and two for each of 16 bits, all six times: 6 * 35 = 210. The reads are
  // one status read and one for each bit.
  EXPECT_EQ(writes, 6 * (3 + 16 * 2));
  EXPECT_EQ(reads, 1 + 16);
  TADGVTAInPort& in = h.DeviceAs<TADGVT>().InputPort();
  EXPECT_EQ(in.Pins[1]->Value, -10 + 0xA5C3 * (20.0L / 65535));
  EXPECT_EQ(h.Block->OutputCount, 16);
  EXPECT_EQ(h.Block->InputCount, 0);
}

TEST(KolterAdgvt, RangesNoAddressAndRecord) {
  TADGVTAInPort p;
  p.SetRange(0);
  // Raw 0 and raw 65535 are the two ends of the range, which lie evenly around 0 V.
  p.Pins[0]->SetRaw(0);
  EXPECT_EQ((double)p.Pins[0]->Value, -3.3333333333333335);
  p.Pins[0]->SetRaw(65535);
  EXPECT_EQ((double)p.Pins[0]->Value, 3.3333333333333335);
  EXPECT_EQ(p.Pins[15]->ShortName, "K16");

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TADGVT>());
  dlg.SetIndex(Translate("Bereich"), 1).SetText(Translate("Basisadresse") + " [hex]", "0").Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  auto& dev = h.DeviceAs<TADGVT>();
  EXPECT_EQ(dev.InputPort().Range, 1);
  EXPECT_EQ(DeviceRoundTrip(dev)->InputPort().Range, 1);
  // Without an address the card asks for no ports and touches none.
  h.Start();
  h.Step(5);
  EXPECT_TRUE(h.Io.Log.empty());
  EXPECT_EQ(h.Io.EnableCalls, 0);
}

TEST(KolterAd12lc, ScanResultAndDigitalPort) {
  DriverHarness h(std::make_unique<TAD12LC>());
  auto card = std::make_shared<portsim::Ad12Card>();
  card->Adc.Codes[1] = 0xABC;
  card->Chip.Inputs[0] = 0x5A;
  h.Io.Attach(0x320, card);
  SetAddress(h, 0x320);
  h.Start();
  EXPECT_EQ(h.Io.Log.front(), (A{Op::Out, 0x323, 0x98}));  // the 8255 set up at start
  h.Io.Log.clear();
  // Select, start and read: three steps finish channel 1, the first in the scan.
  h.Step(3);
  // Result bytes: $AB at +6, $C0 at +7 -> raw $ABC; unipolar 0..5 V.
  TAD12AInPort& in = h.DeviceAs<TAD12LC>().InputPort();
  // The first byte holds the upper eight bits and the upper half of the second the lower four:
  // 0xAB and 0xC0 give 0xABC.
  EXPECT_EQ(in.Pins[1]->Value, 0xABC * (5.0L / 4095));
  EXPECT_NE(std::find(h.Io.Log.begin(), h.Io.Log.end(), A{Op::In, 0x326, 0xAB}), h.Io.Log.end());
  EXPECT_NE(std::find(h.Io.Log.begin(), h.Io.Log.end(), A{Op::In, 0x327, 0xC0}), h.Io.Log.end());
  EXPECT_NE(std::find(h.Io.Log.begin(), h.Io.Log.end(), A{Op::In, 0x324, 0xFF}), h.Io.Log.end());
  // The digital port is an input: P1..P8 after the 16 analogue inputs.
  EXPECT_EQ(h.DeviceInput(16), 0.0L);
  // 0x5A is 01011010 in binary: bit 0 is clear and bit 1 is set, so P1 is low and P2 high.
  EXPECT_EQ(h.DeviceInput(17), 5.0L);
  EXPECT_EQ(h.Device().GetInputShortName(16), "P1");

  in.SetUnipolar(false);
  in.Pins[0]->SetRaw(2048);
  // Bipolar keeps the same step size and moves the result down by 2.5 V, so raw 2048 gives about
  // 0.0006 V.
  EXPECT_EQ(in.Pins[0]->Value, 2048 * (5.0L / 4095) - 2.5L);
}

TEST(KolterAd12lc, DialogSetsPolarityAndDirectionAndReinitialisesWhileRunning) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TAD12LC>());
  auto card = std::make_shared<portsim::Ad12Card>();
  h.Io.Attach(0x320, card);
  SetAddress(h, 0x320);
  h.Start();
  // Cleared while the card runs, so that the comparison below can demand exactly one access from
  // the dialog.
  h.Io.Log.clear();
  dlg.SetIndex(Translate("Analog"), 1).SetIndex(Translate("Digital"), 1).Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);  // rows shown while running too
  auto& dev = h.DeviceAs<TAD12LC>();
  // 0x98 becomes 0x88: only bit 4 changes, which in an 8255 mode word makes port A an output.
  EXPECT_EQ(dev.ControlWord, 0x88);
  EXPECT_FALSE(dev.InputPort().Unipolar);
  EXPECT_EQ(dev.InputPort().Pins[0]->RangeMin, -2.5L);
  // As an output, the digital port gives the block eight inputs.
  EXPECT_EQ(h.Block->InputCount, 8);
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, 0x323, 0x88}}));
  EXPECT_EQ(card->Chip.ModeWord(), 0x88);
  auto e = DeviceRoundTrip(dev);
  // Polarity and direction must both survive the record; the direction is checked in the control
  // word and in the port built from it.
  EXPECT_EQ(e->ControlWord, 0x88);
  EXPECT_FALSE(e->InputPort().Unipolar);
  EXPECT_FALSE(e->DigitalPort().IsInput);
}
