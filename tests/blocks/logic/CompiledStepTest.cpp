// The compiled step against the plain one (every block through its Calculate): random boards of
// gates, flip-flops, counters, constants, text sources and macros, with inversions, wired outputs
// and feedback, run side by side; every output value must have the same bytes after every step.
// And the integer level reads and writes against the FPU.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "../../core/TestBlocks.h"
#include "LogicBoard.h"
#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Gates.h"
#include "core/EvalEntry.h"

namespace {

Extended FromBytes(uint64_t mantissa, uint16_t signExp) {
  Extended v = 0;
  std::memcpy(&v, &mantissa, 8);
  std::memcpy(reinterpret_cast<char*>(&v) + 8, &signExp, 2);
  return v;
}

// What the FPU answers for "v >= 2.5" on exactly these bytes.
bool FpuHigh(const Extended& v) {
  volatile Extended x = v;
  return x >= 2.5L;
}

TEST(PinLevels, IntegerReadsAnswerAsTheFpu) {
  struct Case {
    uint64_t m;
    uint16_t se;
  } cases[] = {
      {0xA000000000000000ull, 0x4000},  // 2.5
      {0x9FFFFFFFFFFFFFFFull, 0x4000},  // just below 2.5
      {0xA000000000000001ull, 0x4000},  // just above
      {0xA000000000000000ull, 0x4001},  // 5.0
      {0, 0},                           // 0.0
      {0, 0x8000},                      // -0.0
      {0xA000000000000000ull, 0xC001},  // -5.0
      {0x8000000000000000ull, 0x7FFF},  // +inf
      {0x8000000000000000ull, 0xFFFF},  // -inf
      {0xC000000000000000ull, 0x7FFF},  // quiet NaN
      {0xC000000000000000ull, 0xFFFF},  // negative NaN
      {0x8000000000000001ull, 0x7FFF},  // signalling NaN
      {0xFFFFFFFFFFFFFFFFull, 0x7FFE},  // largest finite
      {0x2000000000000000ull, 0x4001},  // unnormal: integer bit clear
      {0x0000000000000000ull, 0x4005},  // unnormal zero mantissa
      {0x0000000000000000ull, 0x7FFF},  // pseudo-infinity
      {0x4000000000000000ull, 0x7FFF},  // pseudo-NaN
      {0x8000000000000000ull, 0x0000},  // pseudo-denormal
      {0x0000000000000001ull, 0x0000},  // denormal
  };
  for (const Case& c : cases) {
    Extended v = FromBytes(c.m, c.se);
    EXPECT_EQ(pinlevel::IsHigh(v), FpuHigh(v)) << std::hex << c.se << " " << c.m;
  }
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    uint64_t m = rng();
    uint16_t se = (uint16_t)rng();
    if (i & 1) se = (uint16_t)(0x3FF0 + (se & 0x1F)) | (uint16_t)(se & 0x8000);  // near 2.5
    Extended v = FromBytes(m, se);
    ASSERT_EQ(pinlevel::IsHigh(v), FpuHigh(v)) << std::hex << se << " " << m;
  }
  // Writes store the FPU's own bytes of 5.0 and 0.0.
  for (unsigned level : {0u, 1u, 7u}) {
    Extended stored = FromBytes(0x123456789ull, 0x1234), expect = level ? 5.0L : 0.0L;
    pinlevel::Store(stored, level);
    EXPECT_EQ(std::memcmp(&stored, &expect, 10), 0);
  }
}

// A block with a text output ("$"): gates reading it go through their Calculate.
class TCountingTextSource : public TGrundBT {
public:
  TCountingTextSource() {
    SetOutputCount(1);
    Outputs[0].SetName("$T");
  }
  std::string_view ClassName() const override { return "TCountingTextSource"; }
  int Calls = 0;
  void Calculate() override { SetOutputText(0, (++Calls % 3) == 0 ? "0" : "5"); }
};

struct RandomBoard {
  TPlatine board;
  std::vector<TLevelSource*> sources;
  std::vector<TIOBauteil*> all;

  // The same seed gives the same board.
  explicit RandomBoard(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    Fill(board, rng, pick, 0);
  }

  template <class Rng, class Pick>
  void Fill(TPlatine& b, Rng& rng, Pick& pick, int depth) {
    std::vector<TIOBauteil*> blocks;
    int x = 100;
    auto place = [&](TIOBauteil* blk, bool add = true) {
      blk->MoveBy(x - blk->X, 300 + 400 * depth - blk->Y);
      x += 400;
      if (add) b.AddItem(blk);
      b.CreatePinStubs(*blk);
      blocks.push_back(blk);
      all.push_back(blk);
    };
    auto* src = new TLevelSource(3);
    place(src);
    sources.push_back(src);
    const int count = 8 + pick(14);
    for (int i = 0; i < count; ++i) {
      TIOBauteil* blk = nullptr;
      switch (pick(depth < 1 ? 17 : 16)) {
        case 0: blk = new TBTAnd; break;
        case 1: blk = new TBTNand; break;
        case 2: blk = new TBTOr; break;
        case 3: blk = new TBTNor; break;
        case 4: blk = new TBTExor; break;
        case 5: blk = new TBTInverter; break;
        case 6: blk = new TBTVcc; break;
        case 7: blk = new TBTMasse; break;
        case 8: blk = new TBTDFFF; break;
        case 9: blk = new TBTJKFF; break;
        case 10: blk = new TBTRSFFF; break;
        case 11: blk = new TBTDFFZ; break;
        case 12: blk = new TBTRSFF; break;
        case 13: blk = new TCounterBlock(TBTCNT4::Row); break;
        case 14: blk = new TCountingTextSource; break;
        case 15:
          blk = new TBTAnd;
          blk->SetInputCount(3);
          break;
        default: {
          // Adds itself to the board, which owns it; it owns its inner board.
          auto* mp = new TTestMacro(b, 1 + pick(2), 1 + pick(2));
          place(mp, false);
          FillMacro(*mp, rng, pick, depth + 1);
          continue;
        }
      }
      place(blk);
    }
    for (TIOBauteil* blk : blocks) {
      for (auto& p : blk->Inputs) p.Inverted = pick(5) == 0;
      for (auto& p : blk->Outputs) p.Inverted = pick(6) == 0;
    }
    // Every input from a random output (feedback included), some left open; some outputs
    // joined on one net.
    std::vector<TBauteilPin*> outs;
    for (TIOBauteil* blk : blocks)
      for (auto& o : blk->Outputs) outs.push_back(&o);
    for (TIOBauteil* blk : blocks)
      for (auto& in : blk->Inputs) {
        if (pick(8) == 0 || outs.empty()) continue;
        TBauteilPin* o = outs[(size_t)pick((int)outs.size())];
        b.AddSegment({o->X, o->Y}, {in.X, in.Y});
        if (pick(7) == 0) {
          TBauteilPin* o2 = outs[(size_t)pick((int)outs.size())];
          if (o2 != o) b.AddSegment({o2->X, o2->Y}, {in.X, in.Y});
        }
      }
    for (TIOBauteil* blk : blocks) b.RenumberClass(typeid(*blk));
  }

  // Connectors for the macro's pins and a few blocks between them.
  template <class Rng, class Pick>
  void FillMacro(TTestMacro& m, Rng& rng, Pick& pick, int depth) {
    TPlatine& inner = m.Inner();
    const int pins = m.InputCount + m.OutputCount;
    std::vector<TBTPin*> connectors;
    for (int p = 0; p < pins; ++p) {
      auto* c = new TBTPin;
      c->MoveBy(100 + 300 * p - c->X, 2000 - c->Y);
      inner.AddItem(c);
      inner.CreatePinStubs(*c);
      connectors.push_back(c);
    }
    inner.RenumberClass(typeid(TBTPin));
    Fill(inner, rng, pick, depth);
    // Macro inputs feed random inner inputs; random inner outputs drive the macro outputs.
    std::vector<TIOBauteil*> innerBlocks;
    for (TBauteil* item : inner.Items)
      if (auto* blk = dynamic_cast<TIOBauteil*>(item); blk && !dynamic_cast<TBTPin*>(blk))
        innerBlocks.push_back(blk);
    for (int p = 0; p < pins; ++p) {
      TBauteilPin& stub = connectors[(size_t)p]->Inputs[0];
      TIOBauteil* blk = innerBlocks[(size_t)pick((int)innerBlocks.size())];
      if (p < m.InputCount) {
        if (blk->Inputs.empty()) continue;
        TBauteilPin& in = blk->Inputs[(size_t)pick((int)blk->Inputs.size())];
        inner.AddSegment({stub.X, stub.Y}, {in.X, in.Y});
      } else {
        if (blk->Outputs.empty()) continue;
        TBauteilPin& o = blk->Outputs[(size_t)pick((int)blk->Outputs.size())];
        inner.AddSegment({o.X, o.Y}, {stub.X, stub.Y});
      }
    }
  }

  std::vector<uint8_t> Snapshot() {
    std::vector<uint8_t> bytes;
    for (TIOBauteil* blk : all)
      for (auto& o : blk->Outputs) {
        const Extended v = o.Value.Get(), own = o.GetOwnValue();
        bytes.insert(bytes.end(), (const uint8_t*)&v, (const uint8_t*)&v + 10);
        bytes.insert(bytes.end(), (const uint8_t*)&own, (const uint8_t*)&own + 10);
      }
    return bytes;
  }
};

TEST(CompiledStep, RandomBoardsStepAsEveryBlocksCalculate) {
  int compiled = 0, stepped = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    RandomBoard fast(seed), plain(seed);
    plain.board.CompileEvaluation = false;
    fast.board.PrepareSimulation();
    plain.board.PrepareSimulation();
    ASSERT_EQ(fast.Snapshot(), plain.Snapshot());
    std::mt19937 levels(seed);
    for (int step = 0; step < 80; ++step) {
      for (size_t s = 0; s < fast.sources.size(); ++s)
        for (size_t k = 0; k < 3; ++k) {
          bool level = levels() & 1;
          fast.sources[s]->Levels[k] = plain.sources[s]->Levels[k] = level;
        }
      if (step == 40 && fast.all.size() > 3) {
        // Skipping is read in every step.
        fast.all[3]->SkipCalculate = 1;
        plain.all[3]->SkipCalculate = 1;
      }
      fast.board.SimStep();
      plain.board.SimStep();
      ASSERT_EQ(fast.Snapshot(), plain.Snapshot()) << "step " << step;
      ++stepped;
    }
    for (TIOBauteil* b : fast.all)
      compiled +=
          b->SkipCalculate.Entry() && b->SkipCalculate.Entry()->Kind != TEvalEntry::Calculate;
  }
  EXPECT_GT(compiled, 300);
  EXPECT_EQ(stepped, 60 * 80);
}

TEST(CompiledStep, AnInversionChangedWhileRunningTakesEffect) {
  LogicBoard lb;
  TLevelSource& src = lb.Source(1);
  TBTInverter& inv = lb.Add<TBTInverter>();
  lb.Wire(src, 0, inv, 0);
  lb.Start();
  src.Levels[0] = true;
  lb.Step();
  EXPECT_EQ(inv.Outputs[0].Value, 0.0L);
  inv.Inputs[0].Inverted = 1;
  inv.RecompileEntry();
  lb.Step();
  EXPECT_EQ(inv.Outputs[0].Value, 5.0L);
}

TEST(CompiledStep, ValuesGoBackIntoThePinsWhenThePreparationEnds) {
  LogicBoard lb;
  TBTVcc& vcc = lb.Add<TBTVcc>();
  TBTInverter& inv = lb.Add<TBTInverter>();
  lb.Wire(vcc, 0, inv, 0);
  lb.Start();
  lb.Step();
  EXPECT_TRUE(vcc.Outputs[0].Value.IsHomed());
  // An edit ends the preparation: the values stay, now in the pins.
  inv.SetInputCount(1);
  lb.Board.InvalidateSimulation();
  EXPECT_FALSE(vcc.Outputs[0].Value.IsHomed());
  EXPECT_EQ(vcc.Outputs[0].Value, 5.0L);
  EXPECT_EQ(inv.Outputs[0].Value, 0.0L);
}

// The pin's small fields share the 16 bytes of its value: no way of writing the value, in the
// pin or on the board, may touch them, and every way keeps the value's 10 bytes exactly.
TEST(CompiledStep, WritingAPinValueLeavesTheFieldsBesideItAlone) {
  const Extended odd = FromBytes(0x2000000000000001ull, 0xC001);  // an unnormal, negative
  auto expectNeighbours = [](const TBauteilPin& p, const char* where) {
    EXPECT_EQ(p.Inverted, 0xA5) << where;
    EXPECT_EQ(p.Connected, 0x5A) << where;
    EXPECT_EQ(p.Name, std::string_view("$123456789")) << where;
  };
  auto bytesOf = [](const TBauteilPin& p) {
    uint8_t b[10];
    std::memcpy(b, &p.Value.Ref(), 10);
    return std::vector<uint8_t>(b, b + 10);
  };
  std::vector<Extended> homes(2, 0.0L);
  for (int homed = 0; homed < 2; ++homed) {
    TBauteilPin p, q;
    p.Inverted = 0xA5;
    p.Connected = 0x5A;
    p.Name = "$123456789";
    if (homed) p.Value.Rehome(&homes[1]);
    EXPECT_EQ(p.Value.IsHomed(), homed != 0);
    p.Value = 2.5L;
    expectNeighbours(p, "assigned");
    p.Value += 1.0L;
    p.Value -= 0.5L;
    EXPECT_EQ(p.Value, 3.0L);
    expectNeighbours(p, "added");
    std::memcpy(&q.Value.Ref(), &odd, 10);
    p.Value = q.Value;
    expectNeighbours(p, "copied");
    EXPECT_EQ(bytesOf(p), bytesOf(q));
    pinlevel::Store(p.Value.Ref(), 1);
    EXPECT_EQ(p.Value, 5.0L);
    expectNeighbours(p, "level");
    std::memcpy(&p.Value.Ref(), &odd, 10);
    // Into a slot, to another and back: the same bytes wherever the value is.
    p.Value.Rehome(&homes[0]);
    EXPECT_EQ(bytesOf(p), bytesOf(q));
    p.Value.Rehome(&homes[1]);
    EXPECT_EQ(bytesOf(p), bytesOf(q));
    p.Value.Rehome(nullptr);
    EXPECT_FALSE(p.Value.IsHomed());
    EXPECT_EQ(bytesOf(p), bytesOf(q));
    expectNeighbours(p, "rehomed");
    // A copied pin holds a value of its own.
    p.Value.Rehome(&homes[0]);
    TBauteilPin c = p;
    EXPECT_FALSE(c.Value.IsHomed());
    EXPECT_EQ(bytesOf(c), bytesOf(q));
    expectNeighbours(c, "pin copy");
    c.Value = 1.0L;
    EXPECT_EQ(bytesOf(p), bytesOf(q));
  }
}

TEST(CompiledStep, AnyEncodingKeepsItsBytesThroughTheBoardsValueArray) {
  // An unnormal (the FPU reads it as invalid, so low) and a pseudo-infinity.
  for (uint16_t se : {uint16_t(0x4001), uint16_t(0x7FFF)}) {
    LogicBoard lb;
    TScriptBlock& src = lb.Add<TScriptBlock>(1, 0);
    TBTInverter& inv = lb.Add<TBTInverter>();
    lb.Wire(src, 0, inv, 0);
    const Extended odd = FromBytes(se == 0x4001 ? 0x2000000000000000ull : 0, se);
    std::memcpy(&src.Outputs[0].Value.Ref(), &odd, 10);
    lb.Start();
    EXPECT_TRUE(src.Outputs[0].Value.IsHomed());
    EXPECT_EQ(std::memcmp(&src.Outputs[0].Value.Ref(), &odd, 10), 0);
    lb.Step();
    EXPECT_EQ(inv.Outputs[0].Value, 5.0L);  // read low, inverted
    lb.Board.InvalidateSimulation();
    EXPECT_FALSE(src.Outputs[0].Value.IsHomed());
    EXPECT_EQ(std::memcmp(&src.Outputs[0].Value.Ref(), &odd, 10), 0);
  }
}

// Gates and flip-flops keep their outputs' levels in bytes while prepared; whoever reads a value
// gets exactly the FPU's 5.0 or 0.0, and after the run the values are back in the pins.
TEST(CompiledStep, LevelOutputsKeepABytePerOutputAndReadAsTheirValues) {
  LogicBoard lb;
  TScriptBlock& src = lb.Add<TScriptBlock>(1, 0);
  TBTInverter& inv = lb.Add<TBTInverter>();
  TBTAnd& gate = lb.Add<TBTAnd>();
  TBTAnd& odd = lb.Add<TBTAnd>();
  TBTOr& a = lb.Add<TBTOr>();
  TBTOr& b = lb.Add<TBTOr>();
  TScriptBlock& reader = lb.Add<TScriptBlock>(0, 1);
  Extended seen = -1;
  reader.Script = [&](TScriptBlock& r, int) { seen = r.GetAnalogInput(0); };
  lb.Wire(src, 0, inv, 0);
  lb.Wire(inv, 0, gate, 0);
  lb.Wire(inv, 0, reader, 0);
  lb.Wire(a, 0, gate, 1);
  lb.Wire(b, 0, gate, 1);       // a and b drive one net: wired OR
  odd.Outputs[0].Value = 3.0L;  // not a level: it keeps its 80-bit value until the gate writes
  src.Outputs[0].Value = 0.0L;
  lb.Start();
  EXPECT_NE(inv.Outputs[0].Value.LevelByte(), nullptr);
  EXPECT_NE(gate.Outputs[0].Value.LevelByte(), nullptr);
  EXPECT_EQ(src.Outputs[0].Value.LevelByte(), nullptr);  // a block that may write any value
  EXPECT_EQ(a.Outputs[0].Value.LevelByte(), nullptr);
  EXPECT_EQ(odd.Outputs[0].Value.LevelByte(), nullptr);
  EXPECT_EQ(odd.Outputs[0].Value, 3.0L);
  lb.Step();
  EXPECT_EQ(seen, 5.0L);
  const Extended high = inv.Outputs[0].Value, five = 5.0L;
  EXPECT_EQ(std::memcmp(&high, &five, 10), 0);
  lb.Step();  // the wired OR lies behind the gate in the list
  EXPECT_TRUE(Out(gate, 0));
  TBauteilPin copy = inv.Outputs[0];  // a copy holds the value itself
  EXPECT_FALSE(copy.Value.IsHomed());
  EXPECT_EQ(copy.Value, 5.0L);
  src.Outputs[0].Value = 5.0L;
  lb.Step();
  EXPECT_EQ(seen, 0.0L);
  EXPECT_FALSE(Out(gate, 0));
  lb.Board.InvalidateSimulation();
  EXPECT_FALSE(inv.Outputs[0].Value.IsHomed());
  const Extended low = inv.Outputs[0].Value, zero = 0.0L;
  EXPECT_EQ(std::memcmp(&low, &zero, 10), 0);
}

}  // namespace
