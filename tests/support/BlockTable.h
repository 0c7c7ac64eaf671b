#pragma once
// A block's behaviour as a table, run on a real board: every input of the block is wired to a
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
// Start(ini) and Stop(ini) run it across runs with retained state, as BoardRig does.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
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

  explicit BlockTable(TIOBauteil* block) : Block(*block) {
    source_ = &PlaceBlock(Board, new Source(block->InputCount), 300, 300);
    PlaceBlock(Board, block, 900, 300);
    for (int i = 0; i < block->InputCount; ++i) Wire(*source_, i, *block, i);
  }
  ~BlockTable() {
    if (started_) Board.StopSimulation();
    SimRunning = false;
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

private:
  Source* source_ = nullptr;
  bool started_ = false;
};
