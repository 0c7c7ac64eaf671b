#pragma once
// Shared set-up of the display element tests: the element globals reset, and a record round
// trip through a memory stream.
#include <gtest/gtest.h>

#include <vector>

#include "panel/framework/FP_Element.h"
#include "services/ValueStream.h"
#include "support/RecordBytes.h"

class DisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
  }
};

// The element record as a writer of file version `version` writes it.
inline std::vector<uint8_t> RecordOf(TFP_Element& e, uint8_t version) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    WriteRecord(e, w, version);
  }
  return ms.Bytes();
}
