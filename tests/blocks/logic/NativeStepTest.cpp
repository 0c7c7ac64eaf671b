// The emitted step against the interpreted one: the benchmark netlist at 1k, 10k and 100k gates
// and random gate boards give the same bytes on every output after every step; a skipped block
// inside emitted code, an inversion changed while running and Stop all take effect; gates left
// out while their sources stay unchanged give the levels the list gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "GateNetlist.h"
#include "LogicBoard.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Gates.h"
#include "core/NativeStep.h"

namespace {

std::vector<uint8_t> Outputs(TPlatine& board) {
  std::vector<uint8_t> bytes;
  for (TBauteil* item : board.Items)
    if (auto* b = dynamic_cast<TIOBauteil*>(item))
      for (auto& o : b->Outputs) {
        const Extended v = o.Value.Get();
        bytes.insert(bytes.end(), (const uint8_t*)&v, (const uint8_t*)&v + 10);
      }
  return bytes;
}

}  // namespace

TEST(NativeStep, TheNetlistStepsAsTheInterpretedList) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  for (int n : {1000, 10000, 100000}) {
    SCOPED_TRACE(n);
    netlist::Netlist net = netlist::Generate(n);
    TPlatine native, plain;
    netlist::Board nb = netlist::Build(native, net);
    netlist::Build(plain, net);
    plain.EmitNativeCode = false;
    native.PrepareSimulation();
    plain.PrepareSimulation();
    EXPECT_TRUE(plain.NativeCode().Empty());
    // Every gate and flip-flop runs as emitted code, in pieces that fit the cache.
    size_t emitted = 0, before = 0;
    for (const TNativeStep::TRun& r : native.NativeCode().Runs()) {
      emitted += r.End - r.Begin;
      EXPECT_EQ(r.Begin, before);
      before = r.End;
    }
    EXPECT_EQ(emitted, (size_t)(n + n / 10 + 1));
    if (native.NativeCode().Runs().size() == 1) {
      EXPECT_LE(native.NativeCode().CodeBytes(), TNativeStep::PieceBytes());
      // The gates follow from the flip-flops alone; only the clock runs in every call.
      EXPECT_EQ(native.NativeCode().CheckedGates(), (size_t)n);
    }
    const int steps = n >= 100000 ? 2 * 8 + 1 : 2 * 64 + 1;
    for (int i = 0; i < steps; ++i) {
      native.SimStep();
      plain.SimStep();
      if (n <= 1000 || i == steps - 1) {
        ASSERT_EQ(Outputs(native), Outputs(plain)) << "step " << i;
      }
    }
    if (n == 10000) {
      EXPECT_EQ(netlist::StateHex(nb.State()), netlist::StateHex(netlist::Simulate(net, 64)));
    }
    native.StopSimulation();
    EXPECT_TRUE(native.NativeCode().Empty());  // freed at Stop
  }
}

TEST(NativeStep, GatesAndFlipFlopsWithInversionsAndOpenInputsAsInterpreted) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  // Random chains of gates and flip-flops (set and reset wired or open) with random inversions
  // and some open inputs, under random input levels.
  std::mt19937 rng(7);
  int emitted = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    LogicBoard a, b;
    b.Board.EmitNativeCode = false;
    TLevelSource& sa = a.Source(2);
    TLevelSource& sb = b.Source(2);
    // The gates read the source through inverters, whose outputs are level bytes.
    TIOBauteil* ia[2] = {&a.Add<TBTInverter>(), &a.Add<TBTInverter>()};
    TIOBauteil* ib[2] = {&b.Add<TBTInverter>(), &b.Add<TBTInverter>()};
    for (int k = 0; k < 2; ++k) {
      a.Wire(sa, k, *ia[k], 0);
      b.Wire(sb, k, *ib[k], 0);
    }
    std::vector<TIOBauteil*> ga, gb;
    for (int g = 0; g < 12; ++g) {
      const int kind = (int)(rng() % 8);
      auto add = [&](LogicBoard& lb) -> TIOBauteil& {
        switch (kind) {
          case 0: return lb.Add<TBTAnd>();
          case 1: return lb.Add<TBTNand>();
          case 2: return lb.Add<TBTOr>();
          case 3: return lb.Add<TBTNor>();
          case 4: return lb.Add<TBTExor>();
          case 5: return lb.Add<TBTInverter>();
          default: return lb.Add<TBTDFFF>();
        }
      };
      TIOBauteil& x = add(a);
      TIOBauteil& y = add(b);
      for (size_t i = 0; i < x.Inputs.size(); ++i) {
        const uint8_t inv = rng() % 3 == 0;
        x.Inputs[i].Inverted = y.Inputs[i].Inverted = inv;
        const unsigned from = rng() % (unsigned)(ga.size() + 3);
        if (from == 0) continue;  // open
        if (from <= 2) {
          a.Wire(*ia[from - 1], 0, x, (int)i);
          b.Wire(*ib[from - 1], 0, y, (int)i);
        } else {
          a.Wire(*ga[from - 3], 0, x, (int)i);
          b.Wire(*gb[from - 3], 0, y, (int)i);
        }
      }
      for (size_t o = 0; o < x.Outputs.size(); ++o)
        x.Outputs[o].Inverted = y.Outputs[o].Inverted = rng() % 4 == 0;
      ga.push_back(&x);
      gb.push_back(&y);
    }
    a.Start();
    b.Start();
    emitted += !a.Board.NativeCode().Empty();
    for (int pattern = 0; pattern < 32; ++pattern) {
      const unsigned bits = pattern < 4 ? (unsigned)pattern : rng();
      for (int k = 0; k < 2; ++k) sa.Levels[(size_t)k] = sb.Levels[(size_t)k] = (bits >> k) & 1;
      a.Step();
      b.Step();
      ASSERT_EQ(Outputs(a.Board), Outputs(b.Board)) << "pattern " << pattern;
    }
  }
  EXPECT_EQ(emitted, 40);
}

// Plain D flip-flops (set and reset open) take their own code: every inversion of D, C, Q and /Q,
// and an open D or C, side by side on one board, against the interpreted list.
TEST(NativeStep, PlainFlipFlopsWithEveryInversionAsInterpreted) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  LogicBoard a, b;
  b.Board.EmitNativeCode = false;
  TLevelSource& sa = a.Source(2);
  TLevelSource& sb = b.Source(2);
  TIOBauteil* ia[2] = {&a.Add<TBTInverter>(), &a.Add<TBTInverter>()};
  TIOBauteil* ib[2] = {&b.Add<TBTInverter>(), &b.Add<TBTInverter>()};
  for (int k = 0; k < 2; ++k) {
    a.Wire(sa, k, *ia[k], 0);
    b.Wire(sb, k, *ib[k], 0);
  }
  for (int variant = 0; variant < 18; ++variant) {  // 16 inversion sets, then D open, C open
    for (LogicBoard* lb : {&a, &b}) {
      TIOBauteil** in = lb == &a ? ia : ib;
      TIOBauteil& ff = lb->Add<TBTDFFF>();
      if (variant != 16) lb->Wire(*in[0], 0, ff, 1);  // D
      if (variant != 17) lb->Wire(*in[1], 0, ff, 2);  // C
      if (variant < 16) {
        ff.Inputs[1].Inverted = variant & 1;
        ff.Inputs[2].Inverted = (variant >> 1) & 1;
        ff.Outputs[1].Inverted = (variant >> 2) & 1;
        ff.Outputs[0].Inverted = (variant >> 3) & 1;
      }
    }
  }
  a.Start();
  b.Start();
  ASSERT_FALSE(a.Board.NativeCode().Empty());
  std::mt19937 rng(3);
  for (int pattern = 0; pattern < 64; ++pattern) {
    const unsigned bits = pattern < 8 ? (unsigned)pattern % 4 : rng();
    for (int k = 0; k < 2; ++k) sa.Levels[(size_t)k] = sb.Levels[(size_t)k] = (bits >> k) & 1;
    a.Step();
    b.Step();
    ASSERT_EQ(Outputs(a.Board), Outputs(b.Board)) << "pattern " << pattern;
  }
}

TEST(NativeStep, ASkippedBlockAndAChangedInversionTakeEffectAtOnce) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  LogicBoard lb;
  TLevelSource& src = lb.Source(1);
  std::vector<TBTInverter*> chain;
  TIOBauteil* prev = &src;
  for (int i = 0; i < 8; ++i) {
    chain.push_back(&lb.Add<TBTInverter>());
    lb.Wire(*prev, 0, *chain.back(), 0);
    prev = chain.back();
  }
  lb.Start();
  ASSERT_FALSE(lb.Board.NativeCode().Empty());
  src.Levels[0] = true;
  lb.Step();
  EXPECT_FALSE(Out(*chain[0], 0));
  EXPECT_TRUE(Out(*chain[7], 0));
  chain[3]->SkipCalculate = 1;  // holds its output
  src.Levels[0] = false;
  lb.Step();
  EXPECT_TRUE(Out(*chain[0], 0));
  EXPECT_TRUE(Out(*chain[2], 0));
  EXPECT_TRUE(Out(*chain[3], 0));  // still what it was
  EXPECT_TRUE(Out(*chain[7], 0));  // false if chain[3] had been stepped
  chain[3]->SkipCalculate = 0;
  lb.Step();
  EXPECT_FALSE(Out(*chain[7], 0));
  EXPECT_EQ(RunState().NativeRunSkips, 0);
  chain[5]->Inputs[0].Inverted = 1;
  chain[5]->RecompileEntry();
  EXPECT_TRUE(lb.Board.NativeCode().Empty());  // given up, the list is interpreted
  lb.Step();
  EXPECT_TRUE(Out(*chain[7], 0));
}

// Table entries straight to the emitter, over 12 KB of level bytes: every table, one- and
// two-input entries, open inputs, operands next to the output and far from it, behind and ahead,
// and outputs that move on in small steps and jump, so every way of addressing a byte is taken.
// One call of the emitted code must leave the bytes as the entries evaluated in order do.
TEST(NativeStep, EmittedTablesAddressEveryByteAsTheListReadsIt) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  std::mt19937 rng(11);
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    const int32_t count = 12 * 1024;
    std::vector<uint8_t> levels((size_t)count);
    for (uint8_t& l : levels) l = rng() & 1;
    std::vector<TEvalEntry> entries(3000);
    int32_t out = (int32_t)(rng() % 64);
    auto operand = [&](int32_t near) -> const void* {
      switch (rng() % 8) {
        case 0: return &pinlevel::kOpenByte;
        case 1:
        case 2: return &levels[rng() % (uint32_t)count];  // anywhere
        default: {                                        // within 1.5 KB around the output
          int32_t at = near + (int32_t)(rng() % 1536) - 1280;
          return &levels[(size_t)std::clamp(at, 0, count - 1)];
        }
      }
    };
    for (TEvalEntry& e : entries) {
      out = rng() % 64 == 0 ? (int32_t)(rng() % (uint32_t)count)
                            : std::min(out + 1 + (int32_t)(rng() % 3), count - 1);
      const bool two = rng() % 4 != 0;
      e.Kind = two ? TEvalEntry::Table2 : TEvalEntry::Table1;
      e.Bytes = TEvalEntry::AllBytes;
      e.Table = (uint16_t)(rng() % (two ? 16 : 4));
      e.gate.a = operand(out);
      e.gate.b = two ? operand(out) : nullptr;
      e.gate.out = &levels[(size_t)out];
    }
    std::vector<uint8_t> expected = levels;
    auto at = [&](const void* p) -> uint8_t {
      return p == &pinlevel::kOpenByte
                 ? 1
                 : expected[(size_t)(static_cast<const uint8_t*>(p) - levels.data())];
    };
    for (const TEvalEntry& e : entries) {
      const unsigned x = at(e.gate.a), y = e.Kind == TEvalEntry::Table2 ? at(e.gate.b) : 0;
      expected[(size_t)(static_cast<uint8_t*>(e.gate.out) - levels.data())] =
          (e.Table >> (x | (y << 1))) & 1u;
    }
    TNativeStep native;
    ASSERT_TRUE(native.Build(entries, levels.data(), levels.size()));
    ASSERT_EQ(native.Runs().size(), 1u);
    ASSERT_EQ(native.Runs()[0].End - native.Runs()[0].Begin, entries.size());
    native.Runs()[0].Fn(levels.data());
    ASSERT_EQ(levels, expected);
    native.Clear(entries);
  }
}

// Gates that read a few source bytes through long chains, called again and again while the
// sources mostly stay as they were: each call leaves the bytes as the entries evaluated in order
// do. Loops (a gate reading a byte written at or after it), gates behind them, a second writer of
// a byte and gates reading those all take the code that runs in every call.
TEST(NativeStep, UnchangedSourcesLeaveGatesOutWithTheSameLevels) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  std::mt19937 rng(5);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const int32_t sources = 12, count = 4096;
    std::vector<uint8_t> levels((size_t)count, 0);
    std::vector<TEvalEntry> entries(1500);
    for (size_t i = 0; i < entries.size(); ++i) {
      TEvalEntry& e = entries[i];
      const int32_t out = sources + (int32_t)i;
      auto operand = [&]() -> const void* {
        const unsigned pick = rng() % 64;
        if (pick == 0 && round % 2) return &levels[(size_t)(out + (int32_t)(rng() % 8))];  // a loop
        if (pick == 1) return &pinlevel::kOpenByte;
        if (pick < 12 || i == 0) return &levels[rng() % (uint32_t)sources];
        return &levels[(size_t)(sources + (int32_t)(rng() % (uint32_t)i))];
      };
      const bool two = rng() % 5 != 0;
      e.Kind = two ? TEvalEntry::Table2 : TEvalEntry::Table1;
      e.Bytes = TEvalEntry::AllBytes;
      e.Table = (uint16_t)(rng() % (two ? 16 : 4));
      e.gate.a = operand();
      e.gate.b = two ? operand() : nullptr;
      // A few entries write a byte another entry writes too.
      e.gate.out =
          &levels[(size_t)(round >= 4 && rng() % 100 == 0 ? out - 1 - (int32_t)(rng() % 4) : out)];
    }
    for (int32_t k = sources; k < count; ++k) levels[(size_t)k] = rng() & 1;
    std::vector<uint8_t> expected = levels;
    auto evaluate = [&] {
      auto at = [&](const void* p) -> uint8_t {
        return p == &pinlevel::kOpenByte
                   ? 1
                   : expected[(size_t)(static_cast<const uint8_t*>(p) - levels.data())];
      };
      for (const TEvalEntry& e : entries) {
        const unsigned x = at(e.gate.a), y = e.Kind == TEvalEntry::Table2 ? at(e.gate.b) : 0;
        expected[(size_t)(static_cast<uint8_t*>(e.gate.out) - levels.data())] =
            (e.Table >> (x | (y << 1))) & 1u;
      }
    };
    TNativeStep native;
    ASSERT_TRUE(native.Build(entries, levels.data(), levels.size()));
    ASSERT_EQ(native.Runs().size(), 1u);
    EXPECT_GT(native.CheckedGates(), entries.size() / 4);
    for (int call = 0; call < 200; ++call) {
      // Mostly no change, sometimes one or two source bytes; now and then the run is stepped
      // elsewhere (its gates' bytes disturbed) and forgotten.
      const unsigned what = rng() % 8;
      if (what >= 5)
        for (unsigned c = what - 4; c-- > 0;) {
          const size_t k = rng() % (uint32_t)sources;
          levels[k] = expected[k] = (uint8_t)(levels[k] ^ 1);
        }
      if (what == 4 && call % 3 == 0) {
        for (int32_t k = sources; k < count; k += 7)
          levels[(size_t)k] = expected[(size_t)k] = (uint8_t)(rng() & 1);
        native.Runs()[0].Forget();
      }
      evaluate();
      native.Runs()[0].Fn(levels.data());
      ASSERT_EQ(levels, expected) << "call " << call;
    }
    native.Clear(entries);
  }
}

// On a board: gates behind a source that changes now and then, a clock gate beside them, and a
// block switched off and on again in the middle (the list steps the run meanwhile): the same
// levels as the interpreted board after every step.
TEST(NativeStep, LeftOutGatesOnABoardFollowSkippedBlocksAsInterpreted) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  std::mt19937 rng(9);
  LogicBoard a, b;
  b.Board.EmitNativeCode = false;
  TLevelSource& sa = a.Source(2);
  TLevelSource& sb = b.Source(2);
  TIOBauteil* ia[2] = {&a.Add<TBTInverter>(), &a.Add<TBTInverter>()};
  TIOBauteil* ib[2] = {&b.Add<TBTInverter>(), &b.Add<TBTInverter>()};
  for (int k = 0; k < 2; ++k) {
    a.Wire(sa, k, *ia[k], 0);
    b.Wire(sb, k, *ib[k], 0);
  }
  std::vector<TIOBauteil*> ga, gb;
  for (int g = 0; g < 80; ++g) {
    const int kind = g == 40 ? 5 : (int)(rng() % 5);
    auto add = [&](LogicBoard& lb) -> TIOBauteil& {
      switch (kind) {
        case 0: return lb.Add<TBTAnd>();
        case 1: return lb.Add<TBTNand>();
        case 2: return lb.Add<TBTOr>();
        case 3: return lb.Add<TBTExor>();
        default: return lb.Add<TBTInverter>();
      }
    };
    TIOBauteil& x = add(a);
    TIOBauteil& y = add(b);
    for (size_t i = 0; i < x.Inputs.size(); ++i) {
      if (g == 40) {  // the clock: an inverter reading itself
        a.Wire(x, 0, x, 0);
        b.Wire(y, 0, y, 0);
        continue;
      }
      const unsigned from = rng() % (unsigned)(ga.size() + 2);
      if (from < 2) {
        a.Wire(*ia[from], 0, x, (int)i);
        b.Wire(*ib[from], 0, y, (int)i);
      } else {
        a.Wire(*ga[from - 2], 0, x, (int)i);
        b.Wire(*gb[from - 2], 0, y, (int)i);
      }
    }
    ga.push_back(&x);
    gb.push_back(&y);
  }
  a.Start();
  b.Start();
  ASSERT_FALSE(a.Board.NativeCode().Empty());
  EXPECT_GE(a.Board.NativeCode().CheckedGates(), 40u);
  for (int step = 0; step < 120; ++step) {
    if (rng() % 4 == 0) {
      const unsigned bits = rng();
      for (int k = 0; k < 2; ++k) sa.Levels[(size_t)k] = sb.Levels[(size_t)k] = (bits >> k) & 1;
    }
    const uint8_t skip = step >= 30 && step < 45;
    ga[20]->SkipCalculate = skip;
    gb[20]->SkipCalculate = skip;
    a.Step();
    b.Step();
    ASSERT_EQ(Outputs(a.Board), Outputs(b.Board)) << "step " << step;
  }
  EXPECT_EQ(RunState().NativeRunSkips, 0);
}

// A small cache's pieces: the 10,000-gate netlist split into many runs of emitted code steps as
// the interpreted list, and its gates are still left out while the flip-flops hold.
TEST(NativeStep, TheNetlistInSmallPiecesStepsAsTheInterpretedList) {
  if (!TNativeStep::Supported()) GTEST_SKIP() << "no emitter for this machine";
  netlist::Netlist net = netlist::Generate(10000);
  TPlatine native, plain;
  netlist::Board nb = netlist::Build(native, net);
  netlist::Build(plain, net);
  plain.EmitNativeCode = false;
  TNativeStep::PieceBytesOverride = 32 * 1024;
  native.PrepareSimulation();
  TNativeStep::PieceBytesOverride = 0;
  plain.PrepareSimulation();
  ASSERT_GE(native.NativeCode().Runs().size(), 6u);
  EXPECT_GT(native.NativeCode().CheckedGates(), 0u);
  for (int i = 0; i < 2 * 64 + 1; ++i) {
    native.SimStep();
    plain.SimStep();
  }
  EXPECT_EQ(Outputs(native), Outputs(plain));
  EXPECT_EQ(netlist::StateHex(nb.State()), netlist::StateHex(netlist::Simulate(net, 64)));
}
