#pragma once
// A block's behaviour as a table, run on a real board: the block's inputs are wired to a
// source; each row sets the sources, runs one step and compares every output afterwards.
//
//   BlockTable t(new TBTRSFF);               // the board owns the block
//   t.Run({
//       //  S  R      /Q Q
//       {{H, L}, {L, H}},
//       {{L, L}, {L, H}},                    // holds
//       {{L, H}, {H, L}},
//   });
//
// Values are pin values (H = 5, L = 0 for logic); `Any` in an expected output skips it.
// Logic tables may be written as bit rows instead, one character per driven input ('1' high,
// '0' low) and one per output ('1'/'0' as the level the output reads, '-' skips it):
//
//   t.Run({
//       // A0..A3 B0..B3 C0    C4 S3..S0
//       {"1111" "1000" "0", "10000"},
//   });
//
// Given a list of inputs, only those are driven (a row's values in the list's order) and the
// other inputs stay open, as they are on a board where nothing is wired to them.
// Start(ini) and Stop(ini) run it across runs with retained state, as BoardRig does.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "support/BoardRig.h"

inline constexpr Extended H = 5.0L, L = 0.0L;
inline const Extended Any = std::numeric_limits<Extended>::quiet_NaN();

struct BlockStep {
  std::vector<Extended> In;
  std::vector<Extended> Out;
};

struct BitRow {
  const char* In;   // '1' / '0' per driven input
  const char* Out;  // '1' / '0' / '-' per output, in index order
};

class BlockTable : public BoardRig {
public:
  // Drives each output with the value the table sets (first on the board, so the block reads the
  // new values in the same step).
  class Source : public TGrundBT {
  public:
    explicit Source(int n) : Values((size_t)n, 0.0L) { SetOutputCount(n); }
    std::string_view ClassName() const override { return "TTableSource"; }
    std::vector<Extended> Values;
    void Calculate() override {
      for (int i = 0; i < OutputCount; ++i) SetAnalogOutput(i, Values[(size_t)i]);
    }
  };

  // Every input driven.
  explicit BlockTable(TIOBauteil* block) : BlockTable(block, AllInputs(*block)) {}
  // Only the inputs `driven` names, in that order; the others stay open.
  BlockTable(TIOBauteil* block, std::vector<int> driven)
      : Block(*block), driven_(std::move(driven)) {
    source_ = &PlaceBlock(Board, new Source((int)driven_.size()), 200, 300);
    PlaceBlock(Board, block, 1000, 300);
    for (size_t k = 0; k < driven_.size(); ++k) Wire(*source_, (int)k, *block, driven_[k]);
  }
  ~BlockTable() {
    if (started_) Board.StopSimulation();
    RunState().SimRunning = false;
  }

  TIOBauteil& Block;

  void Start() {
    BoardRig::Start();
    started_ = true;
  }
  // Start with the retained state of `ini` restored, as the main window does it.
  void Start(TIniFile& ini) {
    Start();
    Board.LoadBlockStates(ini, 0);
  }
  void Stop(TIniFile& ini) {
    Board.SaveBlockStates(ini);
    Stop();
  }
  void Stop() {
    BoardRig::Stop();
    started_ = false;
  }

  // Runs the rows in order, from the start of a run (or on from the rows run before).
  void Run(const std::vector<BlockStep>& rows) {
    if (!started_) Start();
    for (size_t r = 0; r < rows.size(); ++r) {
      const BlockStep& row = rows[r];
      ASSERT_EQ(row.In.size(), source_->Values.size()) << "row " << r << ": inputs";
      ASSERT_EQ(row.Out.size(), Block.Outputs.size()) << "row " << r << ": outputs";
      source_->Values = row.In;
      Board.SimStep();
      Expect(row.Out, "row " + std::to_string(r));
    }
  }
  void Run(std::initializer_list<BitRow> rows) {
    if (!started_) Start();
    size_t r = 0;
    for (const BitRow& row : rows) {
      const std::string in = row.In, want = row.Out;
      ASSERT_EQ(in.size(), driven_.size()) << "row " << r << " " << in << ": inputs";
      for (size_t k = 0; k < in.size(); ++k) source_->Values[k] = in[k] == '1' ? H : L;
      Board.SimStep();
      const std::string got = Outs();
      bool ok = got.size() == want.size();
      for (size_t o = 0; ok && o < want.size(); ++o) ok = want[o] == '-' || want[o] == got[o];
      EXPECT_TRUE(ok) << "row " << r << " in " << in << ": outputs " << got << ", expected "
                      << want;
      ++r;
    }
  }

  // Compares every output now, without a step (e.g. right after the start); `when` names the
  // moment in a failure.
  void Expect(const std::vector<Extended>& out, const std::string& when) {
    ASSERT_EQ(out.size(), Block.Outputs.size()) << when << ": outputs";
    for (size_t o = 0; o < out.size(); ++o) {
      if (std::isnan(out[o])) continue;
      const TBauteilPin& pin = Block.Outputs[o];
      EXPECT_EQ(pin.Value, out[o]) << when << ", output " << o << " \"" << pin.Name << "\"";
    }
  }

  // Between steps: drives input `input` (one the table drives) high or low.
  void Set(int input, bool high) {
    for (size_t k = 0; k < driven_.size(); ++k)
      if (driven_[k] == input) {
        source_->Values[k] = high ? H : L;
        return;
      }
    ADD_FAILURE() << "input " << input << " is not driven";
  }
  // Drives `count` inputs from `first` on with the bits of v (the first one bit 0).
  void SetBus(int first, int count, unsigned v) {
    for (int i = 0; i < count; ++i) Set(first + i, (v >> i) & 1);
  }
  // The levels of the outputs now, '1' / '0' in index order.
  std::string Outs() const {
    std::string s;
    for (const TBauteilPin& p : Block.Outputs) s += p.Value >= 2.5L ? '1' : '0';
    return s;
  }
  // `count` outputs from `first` on read as a word, the first one the highest bit.
  unsigned WordHighFirst(int first, int count) const {
    unsigned v = 0;
    for (int k = 0; k < count; ++k)
      v = (v << 1) | (Block.Outputs[(size_t)(first + k)].Value >= 2.5L ? 1u : 0u);
    return v;
  }

private:
  static std::vector<int> AllInputs(const TIOBauteil& block) {
    std::vector<int> all;
    for (int i = 0; i < block.InputCount; ++i) all.push_back(i);
    return all;
  }

  Source* source_ = nullptr;
  std::vector<int> driven_;
  bool started_ = false;
};
