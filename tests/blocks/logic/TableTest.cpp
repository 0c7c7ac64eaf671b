// Blocks run as the tables of their behaviour, step by step on a wired board.
#include <gtest/gtest.h>

#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Gates.h"
#include "support/BlockTable.h"

TEST(BlockTable, RsLatchSetsResetsAndHolds) {
  BlockTable t(new TBTRSFF);
  t.Run({
      //  S  R      /Q Q
      {{L, L}, {H, L}},  // starts reset
      {{H, L}, {L, H}},
      {{L, L}, {L, H}},  // holds
      {{L, H}, {H, L}},
      {{H, H}, {H, L}},  // reset wins
  });
}

TEST(BlockTable, EdgeTriggeredDFlipFlopTakesDOnTheRisingEdgeAndShowsItOnTheFallingOne) {
  BlockTable t(new TBTDFFF);
  t.Run({
      //  /S 1D |C1 /R      /Q Q
      {{H, H, L, H}, {H, L}},
      {{H, H, H, H}, {H, L}},  // master takes D
      {{H, L, L, H}, {L, H}},  // slave shows it
      {{H, L, H, H}, {L, H}},
      {{H, H, L, H}, {H, L}},
      {{L, L, L, H}, {L, H}},  // set, asynchronously
      {{H, L, L, L}, {H, L}},  // reset, asynchronously
  });
}

TEST(BlockTable, ThreeInputNandGate) {
  auto* gate = new TBTNand;
  gate->SetInputCount(3);
  BlockTable t(gate);
  t.Run({
      {{L, L, L}, {H}},
      {{H, H, L}, {H}},
      {{H, H, H}, {L}},
      {{L, H, H}, {H}},
  });
}
