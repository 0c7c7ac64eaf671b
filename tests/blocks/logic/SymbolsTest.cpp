// Block symbols recorded on a canvas: the texts, strokes and marks each class draws after the
// standard symbol, at the positions measured from the body centre.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "blocks/logic/BT_Counters.h"
#include "blocks/logic/BT_FlipFlops.h"
#include "blocks/logic/BT_Gates.h"
#include "core/RecordingCanvas.h"

namespace {
// The text is also the key by which the test finds the recorded call, so it must match the drawn
// string exactly.
struct Glyph {
  const char* text;
  int height, dx, dy;  // top-left relative to the body centre
};
// A factory rather than a block, because every selection state is painted on a fresh instance,
// which the test then owns. The stroke flag is checked both ways: a stroke that is not expected
// fails as well.
struct SymbolCase {
  const char* name;
  std::function<TGrundBT*()> make;
  std::vector<Glyph> glyphs;
  bool stroke;
};

// The "greater or equal" sign of OR and NOR is two separate texts at the same dx, with "=" 18
// below ">".
const SymbolCase kSymbols[] = {
    {"AND", [] { return new TBTAnd; }, {{"&", 60, -20, -30}}, false},
    {"NAND", [] { return new TBTNand; }, {{"&", 60, -20, -30}}, true},
    {"OR",
     [] { return new TBTOr; },
     {{"1", 60, -5, -30}, {">", 40, -28, -28}, {"=", 40, -28, -10}},
     false},
    {"NOR",
     [] { return new TBTNor; },
     {{"1", 60, -5, -30}, {">", 40, -28, -28}, {"=", 40, -28, -10}},
     true},
    {"EXOR", [] { return new TBTExor; }, {{"1", 60, -5, -30}, {"=", 40, -28, -20}}, false},
    {"INV", [] { return new TBTInverter; }, {{"1", 48, -10, -34}}, true},
    {"VCC", [] { return new TBTVcc; }, {{"+", 80, -22, -38}}, false},
};

// Integer division rounds an odd size down: a body 65 high has its centre 32 below the top. All
// expected positions carry this rounding, so the drawing code has to round the same way.
TPoint Centre(const TIOBauteil& b) {
  return TPoint{b.BodyRect.Left + b.BodyRect.Width() / 2, b.BodyRect.Top + b.BodyRect.Height() / 2};
}

// The negation stroke: the last width-3 line that starts right of (or left of, mirrored) the body.
const RecordingCanvas::Call* Stroke(const RecordingCanvas& rc, const TIOBauteil& b) {
  // The match goes by the line's second point: on a body edge, 16 above the centre. Later hits
  // overwrite earlier ones, so the last such line is returned, or null if there is none.
  const RecordingCanvas::Call* found = nullptr;
  for (const auto* c : rc.Of(RecordingCanvas::Op::Line))
    if (c->pts[1].Y == Centre(b).Y - 16 &&
        (c->pts[1].X == b.BodyRect.Right || c->pts[1].X == b.BodyRect.Left))
      found = c;
  return found;
}
}  // namespace

TEST(Symbols, GateAndConstantGlyphsAndStrokes) {
  for (const SymbolCase& sc : kSymbols) {
    for (bool selected : {false, true}) {
      std::unique_ptr<TGrundBT> b(sc.make());
      // Two-input gates grow to three inputs; other blocks get their own count back and keep their
      // size.
      b->SetInputCount(b->InputCount == 2 ? 3 : b->InputCount);  // odd body height
      b->SetSelected(selected);
      RecordingCanvas rc;
      b->Paint(rc);
      TPoint c = Centre(*b);
      TColor want = selected ? clRed : clBlack;
      for (const Glyph& g : sc.glyphs) {
        const RecordingCanvas::Call* t = rc.FindText(g.text);
        ASSERT_NE(t, nullptr) << sc.name << " " << g.text;
        EXPECT_EQ(t->pts[0], (TPoint{c.X + g.dx, c.Y + g.dy})) << sc.name << " " << g.text;
        EXPECT_EQ(t->font.Height, g.height);
        EXPECT_EQ(t->font.Name, "ARIAL");
        EXPECT_EQ(t->font.Color, want);
        // Each recorded call carries the brush it was drawn with, here clear so that the text does
        // not fill its background. The check after the loop reads the canvas's own brush, as Paint
        // left it.
        EXPECT_EQ(t->brush.Style, TBrushStyle::bsClear);
      }
      EXPECT_EQ(rc.Brush.Style, TBrushStyle::bsSolid) << sc.name << ": the brush is solid again";
      const RecordingCanvas::Call* s = Stroke(rc, *b);
      ASSERT_EQ(s != nullptr, sc.stroke) << sc.name;
      if (s) {
        // With the right edge at 400 and the centre at Y 300, the stroke runs from (416, 300) up
        // to (400, 284).
        EXPECT_EQ(s->pts[0], (TPoint{b->BodyRect.Right + 16, c.Y}));
        EXPECT_EQ(s->pts[1], (TPoint{b->BodyRect.Right, c.Y - 16}));
        EXPECT_EQ(s->pen.Width, 3);
        EXPECT_EQ(s->pen.Color, want);
      }
    }
  }
}

TEST(Symbols, MirroredNegationStrokeStandsLeft) {
  TBTNor nor;
  nor.SetMirrored(true);
  RecordingCanvas rc;
  nor.Paint(rc);
  TPoint c = Centre(nor);
  const RecordingCanvas::Call* s = Stroke(rc, nor);
  ASSERT_NE(s, nullptr);
  // The outer end lies 17 from the left edge, against 16 on the right side, so negating the
  // unmirrored offset would miss by one pixel.
  EXPECT_EQ(s->pts[0], (TPoint{nor.BodyRect.Left - 17, c.Y}));
  EXPECT_EQ(s->pts[1], (TPoint{nor.BodyRect.Left, c.Y - 16}));
}

TEST(Symbols, GroundBars) {
  TBTMasse gnd;
  RecordingCanvas rc;
  gnd.Paint(rc);
  TPoint c = Centre(gnd);
  auto fills = rc.Of(RecordingCanvas::Op::FillRect);
  ASSERT_GE(fills.size(), 2u);
  // The bars are drawn last, so they are picked from the end of the list, whatever the standard
  // symbol filled before them. The stem ends at c.Y + 6, exactly where the bar begins.
  const auto* stem = fills[fills.size() - 2];
  const auto* bar = fills.back();
  EXPECT_EQ(stem->pts[0], (TPoint{c.X - 3, c.Y - 24}));
  EXPECT_EQ(stem->pts[1], (TPoint{c.X + 3, c.Y + 6}));
  EXPECT_EQ(bar->pts[0], (TPoint{c.X - 25, c.Y + 6}));
  EXPECT_EQ(bar->pts[1], (TPoint{c.X + 25, c.Y + 22}));
  EXPECT_EQ(bar->brush.Color, clBlack);
  EXPECT_TRUE(gnd.DesignatorPrefix.empty());
  EXPECT_EQ(rc.FindText("0"), nullptr) << "no designator under a block without prefix";
}

TEST(Symbols, ClockWedgesOfEdgeTriggeredBlocks) {
  struct Row {
    std::function<TGrundBT*()> make;
    // Index into Inputs of the pin that carries the wedge.
    int clockInput;  // -1: none
  };
  const Row rows[] = {{[] { return new TBTDFFF; }, 2},   {[] { return new TBTJKFF; }, 2},
                      {[] { return new TBTRSFFF; }, 2},  {[] { return new TBTDFFZ; }, -1},
                      {[] { return new TBTRSFFZ; }, -1}, {[] { return new TBTRSFF; }, -1},
                      {[] { return new TBTCNT4; }, 0},   {[] { return new TBTCNTL16; }, 0}};
  for (const Row& r : rows) {
    for (bool mirrored : {false, true}) {
      std::unique_ptr<TGrundBT> b(r.make());
      b->SetMirrored(mirrored);
      RecordingCanvas rc;
      b->Paint(rc);
      int wedges = 0;
      // The wedge sits on the edge where the inputs are, which mirroring moves to the right, and
      // its tip points 20 into the body. For a pin at Y 320 and a left edge at 300, the first
      // stroke runs from (300, 310) to (320, 320).
      int e = mirrored ? b->BodyRect.Right : b->BodyRect.Left;
      int dx = mirrored ? -20 : 20;
      for (const auto* c : rc.Of(RecordingCanvas::Op::Line)) {
        // Leaves before the index is used, since -1 cast to size_t would reach far beyond the pin
        // list.
        if (r.clockInput < 0) continue;
        int y = b->Inputs[(size_t)r.clockInput].Y;
        if (c->pts[0] == TPoint{e, y - 10} && c->pts[1] == TPoint{e + dx, y} && c->pen.Width == 3)
          ++wedges;
      }
      // A wedge may be drawn as single lines or as one three-point polyline. Both forms feed the
      // same counter, so drawing it twice fails too.
      for (const auto* c : rc.Of(RecordingCanvas::Op::Polyline)) {
        if (r.clockInput < 0) continue;
        int y = b->Inputs[(size_t)r.clockInput].Y;
        if (c->pts.size() == 3 && c->pts[0] == TPoint{e, y - 10} && c->pts[1] == TPoint{e + dx, y})
          ++wedges;
      }
      EXPECT_EQ(wedges, r.clockInput < 0 ? 0 : 1) << b->ClassName() << " mirrored " << mirrored;
    }
  }
}
