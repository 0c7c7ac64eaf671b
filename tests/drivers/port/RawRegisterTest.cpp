/*
 * Steps the raw register devices, reading and writing at 8 and 16 bits, in a DriverHarness and
 * compares the accesses that reach the fake port. A test sets pin levels in h.In, calls Step, and
 * looks at Io.Log for port traffic or at DeviceInput for the pins a read has set. An access needs
 * a falling clock, so the clock must have been high in an earlier step. Most logs are cleared
 * after Start so that only accesses from the steps under test count.
 */
#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "drivers/port/Io_rport.h"

namespace {
using A = portio::FakePortIo::Access;
using Op = portio::FakePortIo::Op;

template <class D>
struct Raw {
  // The harness owns the device; d() hands it back under its own type.
  DriverHarness h{std::make_unique<D>()};
  explicit Raw(Word address) { SetAddress(h, address); }
  D& d() { return h.template DeviceAs<D>(); }
};
}  // namespace

TEST(RawRegister, BlocksShowTheClockAndTheirDataPins) {
  struct Case {
    std::unique_ptr<TIOInterface> device;
    std::vector<std::string> inputs, outputs;
    const char* prefix;
  };
  // The reading devices list their data pins from the highest bit down, the writing ones from D0
  // up with the clock last.
  std::vector<std::string> d16;
  for (int n = 15; n >= 0; --n) d16.push_back("D" + std::to_string(n));
  Case cases[4] = {
      {std::make_unique<TrPort>(),
       {"|CK"},
       {"D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"},
       "RPort8-"},
      {std::make_unique<TwPort>(),
       {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "|CK"},
       {},
       "WPort8-"},
      {std::make_unique<TrPort16>(), {"|CK"}, d16, "RPort16-"},
      {std::make_unique<TwPort16>(), {}, {}, "WPort16-"},
  };
  for (int n = 0; n < 16; ++n) cases[3].inputs.push_back("D" + std::to_string(n));
  cases[3].inputs.push_back("|CK");
  for (Case& c : cases) {
    // Made before the move below empties c.device; this second instance is the one written to the
    // stream.
    std::unique_ptr<TIOInterface> again = c.device->Class().Create();
    auto* device = again.get();
    DriverHarness h(std::move(c.device));
    SCOPED_TRACE(c.prefix);
    std::vector<std::string> in, out;
    for (auto& p : h.Block->Inputs) in.push_back(p.Name);
    for (auto& p : h.Block->Outputs) out.push_back(p.Name);
    EXPECT_EQ(in, c.inputs);
    EXPECT_EQ(out, c.outputs);
    EXPECT_EQ(h.Block->DesignatorPrefix, c.prefix);
    EXPECT_EQ(h.Block->HelpContext, 42000);
    // Read back from its record, the device still counts the block's inputs.
    TMemoryStream m;
    {
      TWriter w(m);
      device->writeToStream(m, w);
    }
    m.Seek(0);
    std::unique_ptr<TIOInterface> copy = device->Class().Create();
    TReader rd(m);
    copy->readFromStream(m, rd);
    EXPECT_EQ(copy->OutputCount, (int)c.inputs.size());
  }
}

TEST(RawRegister, OnlyAFallingClockEdgeReads) {
  Raw<TrPort> r(0x379);
  // 0x78 has bits 3 to 6 set, hence 5 V on exactly those pins.
  r.h.Io.SetRegister(0x379, 0x78);
  r.h.Start();
  r.h.Io.Log.clear();
  r.h.In[0] = 5.0;
  r.h.Step(3);  // rising and staying high: nothing
  EXPECT_TRUE(r.h.Io.Log.empty());
  r.h.In[0] = 0;
  r.h.Step();
  EXPECT_EQ(r.h.Io.Log, (std::vector<A>{{Op::In, 0x379, 0x78}}));
  for (int k = 0; k < 8; ++k) EXPECT_EQ(r.h.DeviceInput(k), (k >= 3 && k <= 6) ? 5.0L : 0.0L) << k;
  r.h.Io.SetRegister(0x379, 0x00);
  r.h.Step(3);  // low stays low: the outputs hold the last value read
  EXPECT_EQ(r.h.Io.Log.size(), 1u);
  EXPECT_EQ(r.h.DeviceInput(3), 5.0L);
}

TEST(RawRegister, AnUnwiredClockNeverTriggers) {
  DriverHarness h(std::make_unique<TwPort>(), /*wired=*/false);
  SetAddress(h, 0x300);
  h.Start();
  h.Io.Log.clear();
  h.Step(5);
  EXPECT_TRUE(h.Io.Log.empty());
}

TEST(RawRegister, WritesTheDataPinsAtTheFallingEdge) {
  Raw<TwPort16> w(0x300);
  w.h.In[0] = 5.0;
  w.h.In[15] = 5.0;
  // Sixteen data pins come first, so the clock is input 16; D0 and D15 high give 0x8001.
  w.h.In[16] = 5.0;  // the clock
  w.h.Start();
  w.h.Io.Log.clear();
  w.h.Step();
  EXPECT_TRUE(w.h.Io.Log.empty());
  w.h.In[16] = 0;
  w.h.Step();
  EXPECT_EQ(w.h.Io.Log, (std::vector<A>{{Op::Out, 0x300, 0x8001, 16}}));

  Raw<TwPort> b(0x280);
  b.h.In[1] = 5.0;
  b.h.In[8] = 5.0;
  b.h.Start();
  // The clock must be seen high once before lowering it counts as an edge.
  b.h.Step();
  b.h.Io.Log.clear();
  b.h.In[8] = 0;
  b.h.Step();
  EXPECT_EQ(b.h.Io.Log, (std::vector<A>{{Op::Out, 0x280, 0x02}}));
}

TEST(RawRegister, WithoutAnAddressEdgesAreConsumed) {
  Raw<TrPort16> r(0x10);
  r.h.In[0] = 5.0;
  r.h.Start();
  r.h.Step();
  r.h.In[0] = 0;
  r.h.Step();
  EXPECT_TRUE(r.h.Io.Log.empty());
  // The edge is used up without an access, so no read stays pending for later steps.
  EXPECT_EQ(r.d().AccessPending, 0);
}
