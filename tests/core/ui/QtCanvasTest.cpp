// QtCanvas: the mapping of logical units to pixels, colours, fills, pen modes and text metrics
// (Arial maps to the Liberation Sans metric twin).
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetricsF>
#include <cmath>

#include "PaintFixture.h"

using QtCanvasTest = PaintTest;

// Mapping checks run inside the draw callback, while the canvas lives; pixel checks run afterwards
// on the returned image.
TEST_F(QtCanvasTest, BoardMappingAtZoomFive) {
  QImage img = Render(200, 200, [](QtCanvas& c) {
    c.SetBoardMapping(80);  // zoom 5: 254 units onto 80 pixels
    EXPECT_EQ(c.LogicalToDevice(TPoint{254, 508}), (TPoint{80, 160}));
    // 20 * 80 / 254 is 6.3, so a point that falls between pixels lands on 6.
    EXPECT_EQ(c.LogicalToDevice(TPoint{20, 20}), (TPoint{6, 6}));  // 6.3 pixels
    EXPECT_EQ(c.LogicalToDevice(TRect{0, 0, 127, 254}), (TRect{0, 0, 40, 80}));
    EXPECT_EQ(c.DeviceToLogical(TPoint{80, 40}), (TPoint{254, 127}));
    c.Brush.Color = RGB(10, 20, 200);
    // Both corners go through the mapping: 254 becomes 80 and 508 becomes 160, so the fill covers
    // pixels 80 up to 160 both ways.
    c.FillRect(TRect{254, 254, 508, 508});
    // The clip rectangle comes back in logical units: the 200 pixel image is 200 * 254 / 80 = 635
    // units wide and high.
    EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 635, 635}));
  });
  EXPECT_TRUE(IsColor(img, 120, 120, RGB(10, 20, 200), 0)) << "inside (80..160)";
  // The samples lie two pixels outside the edges at 80 and 160, so this does not pin down the edge
  // pixels themselves.
  EXPECT_TRUE(IsColor(img, 78, 120, kBackground, 0));
  EXPECT_TRUE(IsColor(img, 162, 120, kBackground, 0));
}

TEST_F(QtCanvasTest, MappingWithOrigins) {
  QImage img = Render(100, 100, [](QtCanvas& c) {
    // Logical origin and extent come first, then device origin and extent: device x = (x - 1000) *
    // 1 / 2 + 10, so 1100 gives 60; y works the same way from 2000 and 20, so 2040 gives 40.
    c.SetMapping(TPoint{1000, 2000}, TSize{2, 2}, TPoint{10, 20}, TSize{1, 1});
    EXPECT_EQ(c.LogicalToDevice(TPoint{1000, 2000}), (TPoint{10, 20}));
    EXPECT_EQ(c.LogicalToDevice(TPoint{1100, 2040}), (TPoint{60, 40}));
    c.Brush.Color = clBlack;
    // Lands on pixels 60 to 70 across and 40 to 50 down, which puts (65, 45) inside and (55, 45)
    // left of it.
    c.FillRect(TRect{1100, 2040, 1120, 2060});
  });
  EXPECT_TRUE(IsColor(img, 65, 45, clBlack, 0));
  EXPECT_TRUE(IsColor(img, 55, 45, kBackground, 0));
}

TEST_F(QtCanvasTest, ColoursAreBlueGreenRedValues) {
  QImage img = Render(20, 20, [](QtCanvas& c) {
    // Red is the low byte 0x40 and blue the high one 0xC0; as they differ, swapped channels would
    // fail the exact comparison below.
    c.Brush.Color = 0x00C08040;  // $BBGGRR
    c.FillRect(TRect{0, 0, 20, 20});
  });
  EXPECT_TRUE(IsColor(img, 10, 10, RGB(0x40, 0x80, 0xC0), 0));
}

TEST_F(QtCanvasTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  QImage img = Render(100, 100, [](QtCanvas& c) {
    c.Pen.Color = clRed;
    c.Pen.Width = 3;
    c.Brush.Color = clLime;
    c.Rectangle(TRect{20, 20, 80, 80});
    // Only the brush style and pen colour change here; the pen stays 3 wide, and the lime of the
    // first rectangle must survive inside the second.
    c.Brush.Style = TBrushStyle::bsClear;
    c.Pen.Color = clBlue;
    c.Rectangle(TRect{40, 40, 60, 60});
  });
  EXPECT_TRUE(IsColor(img, 50, 20, clRed, 0));
  EXPECT_TRUE(IsColor(img, 30, 30, clLime, 0));
  EXPECT_TRUE(IsColor(img, 50, 40, clBlue, 0));
  EXPECT_TRUE(IsColor(img, 50, 50, clLime, 0)) << "a clear brush fills nothing";
  EXPECT_TRUE(IsColor(img, 10, 10, kBackground, 0));
}

TEST_F(QtCanvasTest, HorizontalAndVerticalGradients) {
  QImage img = Render(200, 100, [](QtCanvas& c) {
    // The last argument picks the direction: true runs the colours from left to right, false from
    // top to bottom.
    c.GradientFill(TRect{0, 0, 100, 100}, RGB(250, 250, 250), RGB(0, 0, 0), true);
    c.GradientFill(TRect{100, 0, 200, 100}, RGB(0, 0, 200), RGB(200, 0, 0), false);
  });
  EXPECT_TRUE(IsColor(img, 1, 50, RGB(248, 248, 248), 4));
  // Halfway across, 250 has fallen to 125. The tolerance of 4 leaves room for where within a pixel
  // the gradient is sampled.
  EXPECT_TRUE(IsColor(img, 50, 50, RGB(125, 125, 125), 4));
  EXPECT_TRUE(IsColor(img, 98, 50, RGB(3, 3, 3), 4));
  EXPECT_TRUE(IsColor(img, 150, 1, RGB(0, 0, 198), 4));
  EXPECT_TRUE(IsColor(img, 150, 98, RGB(198, 0, 2), 4));
  EXPECT_EQ(Px(img, 110, 50), Px(img, 190, 50)) << "vertical: constant along a row";
}

TEST_F(QtCanvasTest, XorPenModeDrawnTwiceRemovesTheFigure) {
  QImage img = Render(60, 60, [](QtCanvas& c) {
    c.Pen.Mode = TPenMode::pmXor;
    c.Pen.Color = clWhite;
    c.Pen.Width = 1;
    c.Brush.Style = TBrushStyle::bsClear;
    c.Rectangle(TRect{10, 10, 50, 50});
    c.Line(0, 30, 60, 30);
  });
  // Per channel, 255 XOR 255 is 0 and 255 XOR 246 is 9. The sample is on the top edge, away from
  // where the line at y 30 crosses the sides.
  EXPECT_TRUE(IsColor(img, 30, 10, RGB(0, 0, 9), 0)) << "white XOR the background";
  // Starts from a fresh image, as the first one holds figures drawn only once.
  QImage twice = Render(60, 60, [](QtCanvas& c) {
    c.Pen.Mode = TPenMode::pmXor;
    c.Pen.Color = clWhite;
    c.Brush.Style = TBrushStyle::bsClear;
    c.Rectangle(TRect{10, 10, 50, 50});
    c.Rectangle(TRect{10, 10, 50, 50});
  });
  // All 60 * 60 pixels must equal the background exactly, so one pixel that the second pass missed
  // or touched twice fails the test.
  EXPECT_EQ(CountColor(twice, 0, 0, 60, 60, kBackground, 0), 3600);
}

TEST_F(QtCanvasTest, ArialHasLiberationSansMetrics) {
  Render(10, 10, [](QtCanvas& c) {
    c.Font.Name = "ARIAL";
    QFontInfo info(c.CurrentFont());
    EXPECT_EQ(info.family().toStdString(), "Liberation Sans");
    // Negative heights are character (em) heights: the cell is ascent + descent = 1.117 em.
    c.Font.Height = -100;
    EXPECT_NEAR(c.TextHeight("Hg"), 112, 2);
    // Positive heights are cell heights.
    c.Font.Height = 26;
    EXPECT_NEAR(c.TextHeight("Hg"), 26, 1);
    // Advance widths of Arial at 1000 units per em: "H" 722, "i" 222.
    c.Font.Height = -1000;
    // With one unit per pixel and an em of 1000 units, the measured width can be compared directly
    // with the font's advance in thousandths of an em.
    EXPECT_NEAR(c.TextWidth("H"), 722, 3);
    EXPECT_NEAR(c.TextWidth("i"), 222, 3);
    EXPECT_NEAR(c.TextWidth("Hi"), 944, 4);
  });
}

// Extents are kept per text and font: a measure again, in between other fonts and texts, gives
// what the font measures now.
TEST_F(QtCanvasTest, KeptExtentsFollowTheFontAndTheText) {
  Render(100, 100, [&](QtCanvas& c) {
    // The reference value: measures with Qt directly from the canvas's current font, without going
    // through TextExtent, so a stale kept extent shows up as a difference.
    auto fresh = [&](const char* text) {
      QFontMetricsF fm(c.CurrentFont(), c.Painter().device());
      return TSize{(int)std::lround(fm.horizontalAdvance(QString::fromLatin1(text))),
                   (int)std::lround(fm.ascent() + fm.descent())};
    };
    // Each of the first four steps between neighbouring rows changes one thing: height, style,
    // name, then text. An extent kept without regard to one of them would be returned for the
    // wrong row. The last row repeats the first after other fonts were in use.
    struct Case {
      int height;
      uint8_t style;
      const char* name;
      const char* text;
    } cases[] = {{-11, 0, "Arial", "/Q"},      {-30, 0, "Arial", "/Q"},
                 {-30, 1, "Arial", "/Q"},      {-30, 1, "Courier New", "/Q"},
                 {-30, 1, "Courier New", "Q"}, {-11, 0, "Arial", "/Q"}};
    // The second round asks for every combination again, when each has already been measured once.
    for (int round = 0; round < 2; ++round)
      for (const Case& k : cases) {
        c.Font.Height = k.height;
        c.Font.Style = k.style;
        c.Font.Name = k.name;
        TSize e = c.TextExtent(k.text), f = fresh(k.text);
        EXPECT_EQ(e.cx, f.cx) << k.name << " " << k.height << " " << (int)k.style << " " << k.text;
        EXPECT_EQ(e.cy, f.cy) << k.name << " " << k.height;
      }
    // Drops the style and font name left by the last row before the plain width comparison.
    c.Font = TFont{};
    c.Font.Height = -30;
    EXPECT_GT(c.TextWidth("WW"), c.TextWidth("W"));
  });
}

TEST_F(QtCanvasTest, TextCellTopLeftAndOpaqueBackground) {
  TSize ext;
  QImage img = Render(200, 100, [&](QtCanvas& c) {
    c.Font.Height = 40;
    c.Font.Color = clBlack;
    c.Brush.Color = clLime;
    c.Brush.Style = TBrushStyle::bsSolid;
    // The extent is captured by reference because the pixel checks after Render need the cell size
    // to know where the cell ends.
    ext = c.TextExtent("\xC4");  // A umlaut, Windows-1252
    c.TextOut(20, 30, "\xC4");
  });
  EXPECT_GT(CountColor(img, 20, 30, 20 + ext.cx, 30 + ext.cy, clBlack, 40), 30);
  // One pixel in from the cell's top left corner, where the fill shows and no glyph ink is
  // expected.
  EXPECT_TRUE(IsColor(img, 21, 31, clLime, 0)) << "a solid brush fills the text cell";
  EXPECT_TRUE(IsColor(img, 20 + ext.cx + 2, 40, kBackground, 0));
  EXPECT_TRUE(IsColor(img, 25, 30 + ext.cy + 2, kBackground, 0));
}

// A board seen whole at the smallest zoom: pin names (cell 26 units) are less than a pixel high
// and left out; from a pixel up they are drawn, and a solid background is filled either way.
TEST_F(QtCanvasTest, TextBelowOnePixelIsLeftOut) {
  // The height in pixels is 26 * pixels / 254, which passes 1 between 9 and 10. In the solid row
  // `ink` is true although the cell is only 0.82 pixels high: it is compared with DrawsText, which
  // must also hold when there is a background to fill.
  struct Case {
    int pixels;  // per 254 units
    TBrushStyle brush;
    bool ink;                                            // dark pixels of the text
    bool background;                                     // the lime cell
  } cases[] = {{8, TBrushStyle::bsClear, false, false},  // zoom 0.5: 0.82 px
               {9, TBrushStyle::bsClear, false, false},  // 0.92 px
               {10, TBrushStyle::bsClear, true, false},  // 1.02 px
               {16, TBrushStyle::bsClear, true, false},
               {8, TBrushStyle::bsSolid, true, true}};
  for (const Case& k : cases) {
    QImage img = Render(120, 40, [&](QtCanvas& c) {
      c.SetBoardMapping(k.pixels);
      c.Font.Name = "ARIAL";
      c.Font.Height = 26;
      c.Font.Color = clBlack;
      c.Brush.Color = clLime;
      c.Brush.Style = k.brush;
      c.TextOut(0, 0, std::string(60, 'M'));
      EXPECT_EQ(c.CellPixels() < 1.0, k.pixels < 10) << k.pixels;
      EXPECT_EQ(c.DrawsText(), k.ink) << k.pixels;
    });
    // Counts pixels that differ from the background at all, so even a faint trace of text left on
    // the image counts as drawn.
    int changed = img.width() * img.height() - CountColor(img, 0, 0, 120, 40, kBackground, 0);
    // The wide tolerance allows for lime mixed with text. Black text on the bare background cannot
    // match, since its red and green stay equal while lime needs them far apart.
    int lime = CountColor(img, 0, 0, 120, 40, clLime, 60);
    EXPECT_EQ(changed > 0, k.ink || k.background) << k.pixels << " pixels per 254 units";
    EXPECT_EQ(lime > 0, k.background) << k.pixels;
  }
  // Negative heights are character heights: the cell is the family's, taller.
  Render(10, 10, [](QtCanvas& c) {
    c.SetBoardMapping(10);
    c.Font.Name = "ARIAL";
    c.Font.Height = -25;
    // The em alone is 25 * 10 / 254 = 0.98 pixels; the factor 1.117 lifts the cell to about 1.10,
    // above the one pixel limit.
    EXPECT_NEAR(c.CellPixels(), 25 * 10 / 254.0 * 1.117, 0.02);
  });
}

TEST_F(QtCanvasTest, EscapementTurnsTextCounterClockwise) {
  TSize ext;
  QImage img = Render(200, 300, [&](QtCanvas& c) {
    c.Font.Height = 40;
    c.Font.Color = clBlack;
    c.Brush.Style = TBrushStyle::bsClear;
    // Measured before the escapement is set, so cx is the length along the text and cy the cell
    // height; the turned cell swaps them.
    ext = c.TextExtent("MMMM");
    // Tenths of a degree: 900 is a quarter turn.
    c.Font.Escapement = 900;
    c.TextOut(50, 250, "MMMM");
  });
  // Reading upwards from (50, 250): the cell covers x 50 .. 50 + height, y 250 - width .. 250.
  int inside = CountColor(img, 50, 250 - ext.cx, 50 + ext.cy, 250, clBlack, 60);
  int total = CountColor(img, 0, 0, 200, 300, clBlack, 60);
  // Without a minimum, the equality below would also pass for an image with no text, as 0 equals
  // 0.
  EXPECT_GT(inside, 100);
  EXPECT_EQ(inside, total);
}

TEST_F(QtCanvasTest, ThinPensStayOnePixelWideAtSmallZoom) {
  QImage img = Render(100, 100, [](QtCanvas& c) {
    c.SetBoardMapping(16);  // zoom 1
    c.Pen.Width = 1;
    // One unit is 16 / 254 = 0.06 pixels here, yet the line must show at full strength. It runs
    // along pixel row 16 from x 0 to 80, in the pen's default colour.
    c.Line(0, 254, 1270, 254);
  });
  EXPECT_TRUE(IsColor(img, 40, 16, clBlack, 0));
  EXPECT_TRUE(IsColor(img, 40, 18, kBackground, 0));
}

// Shapes drawn edge to edge must not overlap: lines stop one pixel short, outlines leave out the
// right and bottom edge of their rectangle.
TEST_F(QtCanvasTest, LinesAndOutlinesLeaveOutTheirEnd) {
  QImage img = Render(40, 40, [](QtCanvas& c) {
    c.Pen.Color = clRed;
    c.Pen.Width = 1;
    c.Line(2, 2, 12, 2);
    c.Line(2, 5, 2, 15);
    // The corner at (30, 2) joins two segments; only the last point, (30, 12), is left out, so
    // (30, 11) is the final red pixel.
    const TPoint pts[] = {{20, 2}, {30, 2}, {30, 12}};
    c.Polyline(pts, 3);
    c.Brush.Style = TBrushStyle::bsClear;
    c.Pen.Color = clBlue;
    // Covers columns 10 to 19 and rows 20 to 29, so a neighbour starting at x 20 or y 30 would
    // touch it without overlap.
    c.Rectangle(TRect{10, 20, 20, 30});
  });
  EXPECT_TRUE(IsColor(img, 11, 2, clRed, 0));
  EXPECT_TRUE(IsColor(img, 12, 2, kBackground, 0));
  EXPECT_TRUE(IsColor(img, 2, 14, clRed, 0));
  EXPECT_TRUE(IsColor(img, 2, 15, kBackground, 0));
  EXPECT_TRUE(IsColor(img, 30, 11, clRed, 0));
  EXPECT_TRUE(IsColor(img, 30, 12, kBackground, 0));
  EXPECT_TRUE(IsColor(img, 19, 25, clBlue, 0));
  EXPECT_TRUE(IsColor(img, 20, 25, kBackground, 0));
  EXPECT_TRUE(IsColor(img, 15, 29, clBlue, 0));
  EXPECT_TRUE(IsColor(img, 15, 30, kBackground, 0));
}
