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
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/Segment.h"

inline constexpr Extended H = 5.0L, L = 0.0L;
inline const Extended Any = std::numeric_limits<Extended>::quiet_NaN();

struct BlockStep {
  std::vector<Extended> In;
  std::vector<Extended> Out;
};

class BlockTable {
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
    source_ = new Source(block->InputCount);
    Place(*source_, 300);
    Place(*block, 900);
    for (int i = 0; i < block->InputCount; ++i) {
      TBauteilPin& from = source_->Outputs[(size_t)i];
      TBauteilPin& to = block->Inputs[(size_t)i];
      Board.AddSegment(TPoint{from.X, from.Y}, TPoint{to.X, to.Y});
      from.Connected = 1;
      to.Connected = 1;
    }
  }
  ~BlockTable() {
    if (started_) Board.StopSimulation();
    SimRunning = false;
  }

  TPlatine Board;
  TIOBauteil& Block;

  // Runs the rows in order, from the start of a run (or on from the rows run before).
  void Run(const std::vector<BlockStep>& rows) {
    if (!started_) {
      Board.PrepareSimulation();
      SimRunning = true;
      started_ = true;
    }
    for (size_t r = 0; r < rows.size(); ++r) {
      const BlockStep& row = rows[r];
      ASSERT_EQ(row.In.size(), source_->Values.size()) << "row " << r << ": inputs";
      ASSERT_EQ(row.Out.size(), Block.Outputs.size()) << "row " << r << ": outputs";
      source_->Values = row.In;
      Board.SimStep();
      for (size_t o = 0; o < row.Out.size(); ++o) {
        if (std::isnan(row.Out[o])) continue;
        const TBauteilPin& pin = Block.Outputs[o];
        EXPECT_EQ(pin.Value, row.Out[o])
            << "row " << r << ", output " << o << " \"" << pin.Name << "\"";
      }
    }
  }

private:
  void Place(TIOBauteil& b, int x) {
    b.MoveBy(x - b.X, 300 - b.Y);
    Board.AddItem(&b);
    Board.CreatePinStubs(b);
    Board.RenumberClass(b);
  }

  Source* source_ = nullptr;
  bool started_ = false;
};
