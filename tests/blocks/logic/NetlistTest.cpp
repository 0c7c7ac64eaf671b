// The gate-level benchmark netlist built as a board of gates and master-slave D flip-flops:
// after 64 clock cycles the registers hold the state the reference generator published.
#include <gtest/gtest.h>

#include "GateNetlist.h"
#include "core/Wiring.h"

namespace {
// The reference generator's known answers (register state after 64 cycles, seed 1).
constexpr const char* kState200 = "8c29e";
constexpr const char* kState10000 =
    "b63883a4f02e2485af70df9fd598fd03e797d73c68fa5ae167cb33f6be17932529bc7dab38f383849b11fd757ddc76"
    "f51dc6a858942611cdabc7335289b681f01ea6bd173ee6d215a31e3b785464af5d49902265931bfbbffb4a1c512e4b"
    "1c8b119268458b7abccd83ed290422c3d5596d3cb7f8eecebcb0d402a3f02c";
}  // namespace

TEST(GateNetlist, GeneratorAndReferenceMatchThePublishedAnswers) {
  netlist::Netlist small = netlist::Generate(200);
  EXPECT_EQ(small.r, 20);
  EXPECT_EQ(small.gates.size(), 200u);
  EXPECT_EQ(small.ffD.front(), 180);  // "ff g180"
  EXPECT_EQ(netlist::StateHex(netlist::Simulate(small, 64)), kState200);
  netlist::Netlist big = netlist::Generate(10000);
  EXPECT_EQ(netlist::StateHex(netlist::Simulate(big, 64)), kState10000);
}

TEST(GateNetlist, BoardOfTenThousandGatesHoldsTheKnownStateAfter64Cycles) {
  netlist::Netlist net = netlist::Generate(10000);
  TPlatine board;
  netlist::Board nb = netlist::Build(board, net);
  board.PrepareSimulation();
  EXPECT_EQ(netlist::StateHex(nb.State()), std::string(250, '0'));
  for (int i = 0; i < 2 * 64 + 1; ++i) board.SimStep();
  EXPECT_EQ(netlist::StateHex(nb.State()), kState10000);
  board.SimStep();  // the rising edge of cycle 65 only loads the masters
  EXPECT_EQ(netlist::StateHex(nb.State()), kState10000);
}

TEST(GateNetlist, TidyingTheBoardAsOpeningDoesKeepsWhatItComputes) {
  // Its wires run slanted from output tip to input tip, across each other and over pin tips.
  netlist::Netlist net = netlist::Generate(200);
  TPlatine board;
  netlist::Board nb = netlist::Build(board, net);
  for (TBauteil* item : board.Items) item->SetSelected(false);
  NormalizeAll(board);
  board.PrepareSimulation();
  for (int i = 0; i < 2 * 64 + 1; ++i) board.SimStep();
  EXPECT_EQ(netlist::StateHex(nb.State()), kState200);
}
