#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "drivers/port/Io_CSI7001.h"

namespace {
constexpr Word kBase = 0x378;
using A = portio::FakePortIo::Access;
using Op = portio::FakePortIo::Op;

// The values written to one register, in order.
std::vector<uint16_t> Writes(const std::vector<A>& log, Word port) {
  std::vector<uint16_t> out;
  for (const A& a : log)
    if (a.op == Op::Out && a.port == port) out.push_back(a.value);
  return out;
}
}  // namespace

TEST(Csi7001, ShapeAndRelayByte) {
  DriverHarness h(std::make_unique<TCSI7001>());
  EXPECT_EQ(h.Block->InputCount, 8);
  EXPECT_EQ(h.Block->OutputCount, 8);
  EXPECT_EQ(h.Block->Inputs[0].Name, "R1");
  EXPECT_EQ(h.Block->Outputs[0].Name, "IN8");
  EXPECT_EQ(h.Block->DesignatorPrefix, "CSI");
  EXPECT_EQ(h.Device().Name, "ELV-CSI 7001");
  EXPECT_EQ(h.Block->HelpContext, 18750);
  SetAddress(h, kBase);
  h.In[0] = 5.0;
  h.In[7] = 5.0;
  h.Start();
  h.Step();
  EXPECT_EQ(h.Io.Register(kBase), 0x81);
}

TEST(Csi7001, OptoInputsShiftInMostSignificantFirst) {
  DriverHarness h(std::make_unique<TCSI7001>());
  SetAddress(h, kBase);
  int reads = 0;
  // Only the first status read shows bit 6 clear (an active input).
  h.Io.ReadHandlers[kBase + 1] = [&] { return uint8_t(reads++ == 0 ? 0x00 : 0x40); };
  h.Io.SetRegister(kBase + 2, 0xF0);
  h.Start();
  h.Step();
  EXPECT_EQ(reads, 8);
  EXPECT_EQ(h.DeviceInput(7), 5.0L);  // IN8
  for (int k = 0; k < 7; ++k) EXPECT_EQ(h.DeviceInput(k), 0.0L) << k;
  // 2 control accesses to open, 2 per bit, each a read and a write.
  std::vector<uint16_t> control = Writes(h.Io.Log, kBase + 2);
  ASSERT_EQ(control.size(), 2u + 8 * 2);
  EXPECT_EQ(control[0], 0xF2);
  EXPECT_EQ(control[1], 0x00);  // bits 1 and 4..7 cleared
  EXPECT_EQ(control[2], 0x01);
  EXPECT_EQ(control[3], 0x00);
}

TEST(Csi7001, ARecordWithAStrobePinReadsEightRelays) {
  TCSI7001 d;
  d.Ports[0]->AddPin("Strobe", "STR", 0, 5.0L, false);
  auto e = DeviceRoundTrip(d);
  EXPECT_EQ(e->Ports[0]->Pins.size(), 8u);
  EXPECT_EQ(e->OutputCount, 8);
}

TEST(ElvAnalyser, InputsAndOutputsInAlternateSteps) {
  DriverHarness h(std::make_unique<TELVAnalyser>());
  EXPECT_EQ(h.Block->InputCount, 12);
  EXPECT_EQ(h.Block->OutputCount, 12);
  EXPECT_EQ(h.Block->Inputs[11].Name, "A12");
  EXPECT_EQ(h.Block->DesignatorPrefix, "Analyzer");
  SetAddress(h, kBase);
  for (int k = 0; k < 8; ++k) h.In[(size_t)k] = 5.0;  // A1..A8 high
  // Inputs E1 and E12 active (bit 6 clear) when selected.
  h.Io.ReadHandlers[kBase + 1] = [&] {
    uint8_t sel = h.Io.Register(kBase);
    return uint8_t(sel == 0x80 || sel == 0x38 ? 0x00 : 0x40);
  };
  h.Start();
  h.Io.Log.clear();
  h.Step();  // first step: the inputs
  std::vector<uint16_t> data = Writes(h.Io.Log, kBase);
  std::vector<uint16_t> select;
  for (size_t i = 0; i < data.size(); i += 2) select.push_back(data[i]);
  EXPECT_EQ(select, (std::vector<uint16_t>{0x38, 0x28, 0x18, 0x08, 0x87, 0x86, 0x85, 0x84, 0x83,
                                           0x82, 0x81, 0x80}));
  EXPECT_EQ(h.DeviceInput(0), 5.0L);
  EXPECT_EQ(h.DeviceInput(11), 5.0L);
  EXPECT_EQ(h.DeviceInput(5), 0.0L);
  h.Io.Log.clear();
  h.Step();  // second: the outputs
  EXPECT_EQ(Writes(h.Io.Log, kBase), (std::vector<uint16_t>{0xFF, 0x00, 0x00}));
  EXPECT_EQ(Writes(h.Io.Log, kBase + 2), (std::vector<uint16_t>{0, 6, 5, 6}));
  h.Step();  // inputs again
  h.Stop();
  EXPECT_EQ(h.Io.Register(kBase + 2), 4);
  // The next run goes on with the outputs: the alternation is not reset at start.
  h.Start();
  h.Io.Log.clear();
  h.Step();
  EXPECT_EQ(Writes(h.Io.Log, kBase + 2), (std::vector<uint16_t>{0, 6, 5, 6}));
}
