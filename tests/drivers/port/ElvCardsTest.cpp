// The ELV ADA16-2, ADA8 and PIO-32 cards against their simulated cards.
#include <gtest/gtest.h>

#include "drivers/port/IO_ADA16_2.h"
#include "drivers/port/Io_pio32.h"
#include "drivers/port/PortModels.h"
#include "drivers/port/PortTestSupport.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {
using A = portio::PortAccess;
using Op = portio::AccessOp;
constexpr Word kBase = 0x300;

// The card is attached at 0x300 and no address is set on the device, so these tests count on the
// device starting out with that base; the dialog test reads it back as 0300. The card is held by a
// shared pointer so a test can change its codes and read its DAC while the harness uses it.
struct Ada162 : ::testing::Test {
  DriverHarness h{std::make_unique<TADA162>()};
  std::shared_ptr<portsim::Ada162Card> card = std::make_shared<portsim::Ada162Card>();
  TADA162AInPort& in() { return h.DeviceAs<TADA162>().InputPort(); }
  void SetUp() override { h.Io.Attach(kBase, card); }
};
}  // namespace

TEST_F(Ada162, OutputsOneChannelPerStep) {
  h.In = {0, 0, 0, 1.0L, 0, 0, 0, 0};
  h.Start();
  for (int k = 0; k < 8; ++k) h.Step();
  // Channel 3: 1.0 V over -2..2 V of 0..4095 gives 3071: 0x3B to +2, 0xFF to +1.
  std::vector<A> outs;
  // The same steps also run the input side, which writes to the base register, so only writes to
  // +1 and +2 are kept: two for each of eight channels.
  for (const A& a : h.Io.Log)
    if (a.op == Op::Out && (a.port == kBase + 1 || a.port == kBase + 2)) outs.push_back(a);
  ASSERT_EQ(outs.size(), 16u);
  // Channel k lies at entries 2k and 2k+1. The byte for +2 holds the channel in its upper half and
  // code bits 8 to 11 below: 3071 is 0xBFF, so channel 3 gives 0x3B.
  EXPECT_EQ(outs[6], (A{Op::Out, kBase + 2, 0x3B}));
  EXPECT_EQ(outs[7], (A{Op::Out, kBase + 1, 0xFF}));
  EXPECT_EQ(outs[0], (A{Op::Out, kBase + 2, 0x08}));  // channel 0, 0 V = 2048 (2047.5 to even)
  EXPECT_EQ(card->Dac.Codes[3], 3071);
}

TEST_F(Ada162, InputPhasesWaitsSignAndOverrange) {
  card->Adc.Codes = {2048, -2048, -5000, 0xFFFF, 0, 0, 0, 0};
  in().SetResolution(4);  // 12 bits: RawMax 4095
  h.Start();
  int64_t before = h.Clock.Counter();
  // Cleared after the start, so the 0x40 searched for below must come from the step itself.
  h.Io.Log.clear();
  h.Step();  // select channel 0 and start, then 2 ms
  EXPECT_NE(std::find(h.Io.Log.begin(), h.Io.Log.end(), A{Op::Out, kBase, 0x40}), h.Io.Log.end());
  EXPECT_GE(timing::CountsToSeconds(h.Clock.Counter() - before), 0.002L);
  h.Step();                                            // ready: read, next channel selected, 1 ms
  EXPECT_EQ(in().Pins[0]->Value, 2.0L * 2048 / 4095);  // 1.000244...
  EXPECT_EQ(in().Channel, 1);
  // The step before has already selected channel 1, so each further channel needs two steps: one
  // to start and one to read.
  h.Step(2);
  EXPECT_EQ(in().Pins[1]->Value, -(2.0L * 2048 / 4095));
  h.Step(2);
  EXPECT_EQ(in().Pins[2]->Value, -2.0L);  // beyond 12 bits: overrange, full scale, negative
  EXPECT_EQ(in().Status & 0x06, 0x02);
  in().SetResolution(0);
  h.Step(2);
  EXPECT_EQ(in().Pins[3]->Value, 0);  // a result of $FFFF reads as 0
}

TEST_F(Ada162, SilentConverterHoldsTheChannel) {
  card->Adc.ReadyAfter = -1;
  h.Start();
  h.Step(50);
  EXPECT_EQ(in().Channel, 0);
  EXPECT_TRUE(in().Started);
  // One start in fifty steps: while Started is set the port waits for the running conversion and
  // does not begin another.
  EXPECT_EQ(card->Adc.Starts(), 1);
  EXPECT_TRUE(h.Status.empty());
}

TEST_F(Ada162, ResolutionRowAndRecord) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.Do([](TScriptedPropDialog& d) {
       auto& row = d.Row<TComboProp>(Translate("Aufl\xF6sung"));
       EXPECT_EQ(row.Items().back(), "  9 Bit");
       EXPECT_EQ(d.Row<TEditProp>(Translate("Basisadresse") + " [hex]").Text(), "0300");
     })
      .SetIndex(Translate("Aufl\xF6sung"), 7)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(in().Resolution, 7);
  EXPECT_EQ(in().Pins[0]->RawMax, 511);
  auto e = DeviceRoundTrip(h.DeviceAs<TADA162>());
  EXPECT_EQ(e->InputPort().Resolution, 7);
  EXPECT_EQ(e->InputPort().Pins[5]->RawMax, 511);
}

TEST(Ada8, OutputsStrobeOverTwoStepsAndInputsConvertAllEight) {
  // The control image is shared by all TADA8 objects and outlives them, so bits left by an earlier
  // test would show up in the first control writes here.
  TADA8::ResetControlImage();
  DriverHarness h(std::make_unique<TADA8>());
  auto card = std::make_shared<portsim::Ada8Card>();
  card->Codes = {128, 1, 2, 3, 4, 5, 6, 255};
  h.Io.Attach(kBase, card);
  h.In = {1.28L, 0, 0, 0, 0, 0, 0, 0};
  h.Start();
  h.Step();
  // Output: strobe set, channel 0 chosen, code 128; then eight input conversions.
  ASSERT_GE(h.Io.Log.size(), 3u);
  // The two control writes look alike because channel 0 adds no bits to the strobe 0x40; channel 5
  // would give 0x45.
  EXPECT_EQ(h.Io.Log[0], (A{Op::Out, kBase + 3, 0x40}));
  EXPECT_EQ(h.Io.Log[1], (A{Op::Out, kBase + 3, 0x40}));
  EXPECT_EQ(h.Io.Log[2], (A{Op::Out, kBase + 2, 128}));
  EXPECT_EQ(card->Conversions, 8);
  EXPECT_EQ(h.DeviceInput(0), 1.28L);
  EXPECT_NEAR((double)h.DeviceInput(7), 2.55, 1e-15);
  h.Io.Log.clear();
  h.Step();
  // 0x38 is 7 shifted left by three. The output side clears only its strobe and must keep the
  // input channel in bits 3 to 5.
  EXPECT_EQ(h.Io.Log[0], (A{Op::Out, kBase + 3, 0x38}));  // strobe cleared (input channel 7 left)
  EXPECT_EQ(card->Dac.Codes[0], 128);
}

TEST(Ada8, TwoCardsShareTheControlImage) {
  TADA8::ResetControlImage();
  auto a = std::make_unique<TADA8>(), b = std::make_unique<TADA8>();
  TADA8AOutPort& outA = static_cast<TADA8AOutPort&>(*a->Ports[0]);
  TADA8AOutPort& outB = static_cast<TADA8AOutPort&>(*b->Ports[0]);
  portio::FakePortIo io;
  // Declared after io, so it is destroyed first and never refers to a dead object.
  portio::ScopedPortIo use(io);
  io.Enable(0x300, 0x306);
  io.Enable(0x310, 0x316);
  a->BaseAddress = 0x300;
  a->PropagateBaseAddress();
  b->BaseAddress = 0x310;
  b->PropagateBaseAddress();
  outA.Channel = 5;
  outA.MachEsJetzt();  // image 0x45
  // Setting the flag by hand puts this port in the second half of its output, so its first call
  // clears the strobe. Channel 5 in the byte can only come from the other card's write.
  outB.WritePending = true;
  outB.MachEsJetzt();  // clears the strobe of the shared image: 0x05 to the other card
  EXPECT_EQ(io.Log.back(), (A{Op::Out, 0x313, 0x05}));
}

TEST(Pio32, WordsOutBytesInAndInfoLines) {
  DriverHarness h(std::make_unique<TPIO32>());
  auto card = std::make_shared<portio::RegisterModel>(5);
  card->SetInput(0, 0x01);
  card->SetInput(1, 0);
  card->SetInput(2, 0);
  card->SetInput(3, 0x80);
  h.Io.Attach(kBase, card);
  SetAddress(h, kBase);
  ASSERT_EQ(h.Block->InputCount, 32);
  ASSERT_EQ(h.Block->OutputCount, 32);
  h.In[0] = 5;
  h.In[31] = 5;
  h.Start();
  h.Step();
  // The whole log is compared, so order and width count: two 16-bit writes first, then four byte
  // reads. Input 31 is bit 15 of the second word, hence 0x8000.
  EXPECT_EQ(h.Io.Log, (std::vector<A>{{Op::Out, kBase, 0x0001, 16},
                                      {Op::Out, kBase + 2, 0x8000, 16},
                                      {Op::In, kBase, 0x01},
                                      {Op::In, kBase + 1, 0x00},
                                      {Op::In, kBase + 2, 0x00},
                                      {Op::In, kBase + 3, 0x80}}));
  TIOInterface& d = h.Device();
  // Byte 0 holds 0x01, which is input 0, and byte 3 holds 0x80, which is input 3 * 8 + 7 = 31.
  for (int k = 0; k < 32; ++k) EXPECT_EQ(h.DeviceInput(k), k == 0 || k == 31 ? 5.0L : 0.0L) << k;
  EXPECT_EQ(d.GetInputShortName(0), "1E20");
  EXPECT_EQ(d.GetInputShortName(31), "3E22");
  EXPECT_EQ(d.GetPinShortName(16), "2A2");
  EXPECT_EQ(d.GetPinName(31), "Bu 3 - Pin 9");
  d.UpdateInfo();
  ASSERT_EQ(d.Info.size(), 5u);
  EXPECT_EQ(d.Info[0], "ELV-PIO32-Karte: $0300");
  EXPECT_EQ(d.Info[3], "ELV-PIO32-Karte: $0303");
  EXPECT_EQ(d.Info[4], "Portzugriff: Testregister");
  d.BaseAddress = 0;
  d.UpdateInfo();
  EXPECT_EQ(d.Info[0], "ELV-PIO32-Karte: keine");
}
