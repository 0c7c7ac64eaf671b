/*
 * Paints a hardware block around an LPT device into a recording canvas and checks the recorded
 * calls: the turned label, its colour with and without gradients, and the sixteen pin markers.
 */
#include <gtest/gtest.h>

#include "drivers/port/Io_lpt.h"
#include "hardware/BT_Hardware.h"

#include "core/RecordingCanvas.h"

TEST(LptDevice, BlockSymbolShowsLabelAndStateMarkers) {
  TLPTInterface* device = new TLPTInterface();
  TBTHardware block{std::unique_ptr<TIOInterface>(device)};
  EXPECT_EQ(block.BodyColor1, 0x909090);
  EXPECT_EQ(block.BodyColor2, 0xD0D0D0);
  RecordingCanvas canvas;
  block.Paint(canvas);
  const RecordingCanvas::Call* title = canvas.FindText("LPT-Port");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->font.Escapement, 900);
  EXPECT_EQ(title->font.Color, clWhite);
  // A state marker at every pin, whether live states are shown or not.
  EXPECT_EQ(canvas.Of(RecordingCanvas::Op::Polygon).size(), 16u);
  RunState().GradientEnabled = false;
  canvas.Clear();
  block.Paint(canvas);
  // This is shared run state, so it is restored before the last check and later tests find it on.
  RunState().GradientEnabled = true;
  EXPECT_EQ(canvas.FindText("LPT-Port")->font.Color, clBlack);
}
