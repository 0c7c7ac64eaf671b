#pragma once
// One block on a real board with a level source wired to the inputs it names, and tables of
// steps: each row sets the wired inputs, runs one step and compares the outputs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "LogicBoard.h"

struct BenchRow {
  // One character per wired input, in the order given to the bench: '1' high, '0' low.
  const char* in;
  // One character per output in index order: '1' high, '0' low, '-' not checked.
  const char* out;
};

class BlockBench {
public:
  // `block` is owned by the board; `wired` lists the input indices the source drives (all
  // inputs when empty).
  explicit BlockBench(TIOBauteil* block, std::vector<int> wired = {}) {
    const int n = block->InputCount;
    if (wired.empty())
      for (int i = 0; i < n; ++i) wired.push_back(i);
    wired_ = wired;
    src = &lb.Source((int)wired.size() > 0 ? (int)wired.size() : 1);
    b = &PlaceBlock(lb.Board, block, 1000, 300);
    for (size_t k = 0; k < wired.size(); ++k) lb.Wire(*src, (int)k, *b, wired[k]);
  }

  LogicBoard lb;
  TLevelSource* src = nullptr;
  TIOBauteil* b = nullptr;

  void Start() { lb.Start(); }
  // Sets the source output that drives input `input` (which must be wired).
  void Set(int input, bool level) {
    for (size_t k = 0; k < wired_.size(); ++k)
      if (wired_[k] == input) src->Levels[k] = level;
  }
  // Sets `count` inputs from `first` on to the bits of v (the first one bit 0).
  void SetBus(int first, int count, unsigned v) {
    for (int i = 0; i < count; ++i) Set(first + i, (v >> i) & 1);
  }
  void Step(int n = 1) { lb.Step(n); }
  // The outputs as '1'/'0' in index order.
  std::string Outs() const {
    std::string s;
    for (const TBauteilPin& p : b->Outputs) s += p.Value >= 2.5L ? '1' : '0';
    return s;
  }
  // `count` outputs from `first` on read as a word, the first one the highest bit.
  unsigned WordHighFirst(int first, int count) const {
    unsigned v = 0;
    for (int k = 0; k < count; ++k) v = (v << 1) | (Out(*b, first + k) ? 1u : 0u);
    return v;
  }

  // Runs the rows one step each; a mismatch names its row.
  void Run(std::initializer_list<BenchRow> rows, const std::string& what = "") {
    int r = 0;
    for (const BenchRow& row : rows) {
      const std::string in = row.in;
      for (size_t k = 0; k < in.size() && k < wired_.size(); ++k) src->Levels[k] = in[k] == '1';
      Step();
      const std::string got = Outs(), want = row.out;
      bool ok = got.size() == want.size();
      for (size_t k = 0; ok && k < want.size(); ++k) ok = want[k] == '-' || want[k] == got[k];
      EXPECT_TRUE(ok) << what << " row " << r << " in " << in << ": outputs " << got
                      << ", expected " << want;
      ++r;
    }
  }

private:
  std::vector<int> wired_;
};
