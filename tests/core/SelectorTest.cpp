// The editor's XOR figures: each is drawn an even number of times once it is gone.
#include <gtest/gtest.h>

#include "core/RecordingCanvas.h"
#include "core/Selector.h"

TEST(Selector, TrackingSquareCentredAndErasing) {
  RecordingCanvas c;
  TSelector sel;
  sel.Canvas = &c;
  sel.Start({0, 0});
  sel.Square = true;
  sel.Track({30, -50});
  // The larger signed difference (dx = 30) replaces the other: far corner (30, 30).
  EXPECT_EQ(sel.Current, Rect(0, 0, 30, 30));
  auto rects = c.Of(RecordingCanvas::Op::Rectangle);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0]->pts[0], Point(-1, -1));
  EXPECT_EQ(rects[0]->pts[1], Point(32, 32));
  EXPECT_EQ(rects[0]->pen.Mode, TPenMode::pmXor);
  EXPECT_EQ(rects[0]->pen.Style, TPenStyle::psDot);
  EXPECT_EQ(rects[0]->pen.Color, clWhite);
  EXPECT_EQ(rects[0]->brush.Style, TBrushStyle::bsClear);
  EXPECT_EQ(c.Pen.Mode, TPenMode::pmCopy);

  sel.Square = false;
  sel.Centred = true;
  sel.Track({10, 20});  // the anchor is the centre
  EXPECT_EQ(sel.Current, Rect(-10, -20, 10, 20));
  rects = c.Of(RecordingCanvas::Op::Rectangle);
  ASSERT_EQ(rects.size(), 3u);  // old frame erased, new one drawn
  EXPECT_EQ(rects[1]->pts, rects[0]->pts);
  sel.Finish();
  rects = c.Of(RecordingCanvas::Op::Rectangle);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[3]->pts, rects[2]->pts);
  EXPECT_FALSE(sel.Active);
  sel.Track({50, 50});  // inactive: nothing
  EXPECT_EQ(c.Of(RecordingCanvas::Op::Rectangle).size(), 4u);
}

TEST(Selector, TemplineAndCrosshairToggleAtMostOnce) {
  RecordingCanvas c;
  c.Clip = Rect(0, 0, 500, 400);
  TTempline line;
  line.Canvas = &c;
  line.PenWidth = 5;
  line.StartPoint = {10, 10};
  line.EndPoint = {10, 90};
  line.Show();
  line.Show();
  EXPECT_EQ(c.Of(RecordingCanvas::Op::Line).size(), 1u);
  EXPECT_EQ(c.Calls[0].pen.Width, 5);
  EXPECT_EQ(c.Calls[0].pen.Mode, TPenMode::pmXor);
  line.Hide();
  line.Hide();
  EXPECT_EQ(c.Of(RecordingCanvas::Op::Line).size(), 2u);

  c.Clear();
  TFadenKreuz cross;
  cross.Canvas = &c;
  cross.Position = {100, 200};
  cross.Show();
  cross.MoveTo({120, 220});
  cross.Hide();
  auto lines = c.Of(RecordingCanvas::Op::Line);
  ASSERT_EQ(lines.size(), 8u);  // show, erase, show again, erase: two lines each
  EXPECT_EQ(lines[0]->pts[0], Point(0, 200));
  EXPECT_EQ(lines[0]->pts[1], Point(500, 200));
  EXPECT_EQ(lines[1]->pts[0], Point(100, 0));
  EXPECT_EQ(lines[2]->pts, lines[0]->pts);  // erased where it was drawn
  EXPECT_EQ(lines[4]->pts[0], Point(0, 220));
  EXPECT_EQ(lines[0]->pen.Color, BoardPalette[1]);
}
