// Numeric, text and hex displays: SI prefixes, what a change marks for repainting, painting,
// on/off, records of old and new files.
#include <gtest/gtest.h>

#include <cmath>

#include "DirtyProbe.h"
#include "core/GrundBT.h"
#include "core/RecordingCanvas.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/displays/FP_NumDisplay.h"
#include "support/ScriptedPropDialog.h"

namespace {

using NumDisplayTest = DisplayTest;
using Op = RecordingCanvas::Op;

TEST_F(NumDisplayTest, AutoRangePicksThePrefix) {
  struct Case {
    double value, scaled;
    const char* unit;
  } cases[] = {
      {1e-12, 0, "V"},        {1e-13, 0, "V"},    {2e-12, 2, "pV"},    {3e-9, 3, "nV"},
      {4.5e-6, 4.5, "\xB5V"}, {-0.002, -2, "mV"}, {999.9, 999.9, "V"}, {1000, 1, "kV"},
      {2.5e6, 2.5, "MV"},     {7e9, 7, "GV"},     {5e12, 5000, "GV"},  {0, 0, "V"},
  };
  TNumDisplay d;
  d.AutoRange = true;
  for (const Case& c : cases) {
    d.SetNDValue(c.value);
    d.MakeText();
    EXPECT_NEAR(d.ScaledValue, c.scaled, std::fabs(c.scaled) * 1e-12) << c.value;
    EXPECT_EQ(d.PrefixedUnit, c.unit) << c.value;
    EXPECT_EQ(d.DisplayText, d.Format.FormatValue(c.scaled)) << c.value;
  }
}

TEST_F(NumDisplayTest, OneChangedDigitMarksOnlyItsCell) {
  TNumDisplay d;
  d.SetNDValue(1.25);
  d.MakeText();
  d.ClearDirty();
  ASSERT_GT(d.CellWidth, 0);
  d.SetNDValue(1.26);
  std::string t = d.Text();
  size_t changed = t.find('6');
  ASSERT_NE(changed, std::string::npos);
  ASSERT_EQ(d.DirtyRects().size(), 1u);
  int fw = d.FrameWidth();
  int x = fw - d.CellWidth / 2 + (int)(changed + 1) * d.CellWidth;
  EXPECT_EQ(d.DirtyRects()[0], (TRect{x, fw, x + d.CellWidth, d.Height() - fw - 1}));

  // The same value again marks nothing; a longer text marks the whole inner area.
  d.ClearDirty();
  d.SetNDValue(1.26);
  EXPECT_TRUE(d.DirtyRects().empty());
  d.Format.Digits = 9;
  d.SetNDValue(1.26);
  ASSERT_NE(d.Text().size(), t.size());
  ASSERT_FALSE(d.DirtyRects().empty());
  EXPECT_EQ(d.DirtyRects()[0], (TRect{fw, fw, d.Width() - fw - 1, d.Height() - fw - 1}));

  // A new unit marks the unit area after one empty cell.
  d.ClearDirty();
  d.SetNDEinheit("A");
  ASSERT_EQ(d.DirtyRects().size(), 1u);
  int ux = fw - d.CellWidth / 2 + (int)(d.DisplayText.size() + 2) * d.CellWidth;
  EXPECT_EQ(d.DirtyRects()[0].Left, ux);
}

// The step only stores the value: one announcement until the text is made, and the text made
// then marks the cells that differ from the text made before, not from the values in between.
TEST_F(NumDisplayTest, StoredValuesWaitForTheTextAndMarkAgainstTheLastText) {
  TNumDisplay d;
  d.SetNDValue(1.25);
  ASSERT_EQ(d.Text(), d.Format.FormatValue(1.25));
  d.ClearDirty();
  DirtyProbe probe(d);
  for (double v : {1.99, 7.5, 1.26}) d.SetNDValue(v);
  EXPECT_TRUE(d.TextStale());
  EXPECT_EQ(d.DisplayText, d.Format.FormatValue(1.25));  // not made in the step
  EXPECT_TRUE(probe.Whole);
  EXPECT_TRUE(probe.Rects.empty());
  probe.Clear();
  EXPECT_EQ(d.Text(), d.Format.FormatValue(1.26));
  EXPECT_FALSE(d.TextStale());
  EXPECT_FALSE(probe.Whole);
  ASSERT_EQ(probe.Rects.size(), 1u);  // the digit 5 became 6
  EXPECT_EQ(d.DirtyRects(), probe.Rects);

  // Painting makes a stored value's text too, and the same value again is no change.
  d.SetNDValue(3.5);
  RecordingCanvas c;
  d.Paint(c);
  EXPECT_FALSE(d.TextStale());
  EXPECT_TRUE(c.FindText("3") != nullptr);
  probe.Clear();
  d.SetNDValue(3.5);
  d.MakeText();
  EXPECT_TRUE(probe.Rects.empty());
}

TEST_F(NumDisplayTest, PaintsDigitsInCellsThenTheUnitAndNothingWhenOff) {
  TNumDisplay d;
  d.SetNDValue(3.5);
  RecordingCanvas c;
  d.Paint(c);
  auto texts = c.Of(Op::Text);
  ASSERT_EQ(texts.size(), d.DisplayText.size() + 1);
  int fw = d.FrameWidth();
  int y = fw + d.Height() / 10 - 2;
  for (size_t i = 0; i < d.DisplayText.size(); ++i) {
    char ch = d.DisplayText[i];
    int x = fw - d.CellWidth / 2 + (int)(i + 1) * d.CellWidth;
    if (ch == ',' || ch == '.') x += d.CellWidth / 4;
    EXPECT_EQ(texts[i]->pts[0], (TPoint{x, y})) << i;
  }
  EXPECT_EQ(texts.back()->text, "V");
  ASSERT_FALSE(c.Of(Op::Gradient).empty());
  EXPECT_EQ(c.Of(Op::Gradient)[0]->color2, ScaleColor(0xC0C0C0, 0.92));

  d.SetNDEingeschaltet(false);
  c.Clear();
  d.Paint(c);
  EXPECT_TRUE(c.Of(Op::Text).empty());
  std::string before = d.DisplayText;
  d.SetNDEingeschaltet(true);
  EXPECT_EQ(d.DisplayText, before);
}

TEST_F(NumDisplayTest, TextModeAlignsTheUserText) {
  TTDisplay d;
  EXPECT_TRUE(d.TextMode);
  d.SetNDUserText("Hallo");
  EXPECT_EQ(d.LastUnit, std::string(7, '\xA7'));
  EXPECT_TRUE(d.LastText.empty());
  RecordingCanvas c;
  int fw = d.FrameWidth();
  for (int align : {0, 1, 2}) {
    d.Alignment = align;
    c.Clear();
    d.Paint(c);
    const auto* t = c.FindText("Hallo");
    ASSERT_TRUE(t);
    int w = c.TextWidth("Hallo"), i = c.TextWidth("I");
    int expect = align == 0 ? i + fw : align == 1 ? d.Width() - fw - w - i : d.Width() / 2 - w / 2;
    EXPECT_EQ(t->pts[0].X, expect) << align;
  }
  // A text wider than the display starts where a left-aligned one does, whatever the alignment,
  // so its beginning shows ("HELLO NEWCOMER", not "ELLO NEWCOME").
  std::string wide = "HELLO NEWCOMER, THIS TEXT IS WIDER THAN THE DISPLAY";
  d.SetNDUserText(wide);
  ASSERT_GT(c.TextWidth(wide), d.Width());
  for (int align : {0, 1, 2}) {
    d.Alignment = align;
    c.Clear();
    d.Paint(c);
    const auto* t = c.FindText(wide);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pts[0].X, c.TextWidth("I") + fw) << align;
  }
}

TEST_F(NumDisplayTest, DigitCountsAreCappedAndLeaveTheFormat) {
  TNumDisplay d;
  d.SetNDVorKomma(20);
  d.SetNDNachKomma(13);
  EXPECT_EQ(d.NDVorKomma, 12);
  EXPECT_EQ(d.NDNachKomma, 12);
  EXPECT_EQ(d.Format.Digits, 6);
  EXPECT_EQ(d.Format.Decimals, 2);
}

TEST_F(NumDisplayTest, RecordRoundTripsAndOldRecordsTakeDigitsFromTheFields) {
  TNumDisplay a;
  a.SetNDEinheit("mA");
  a.AutoRange = true;
  a.Font.Color = RGB(10, 20, 30);
  a.SetHintergrundFarbe(RGB(1, 2, 3));
  a.Format.Prefix = "I=";
  a.Format.Digits = 4;
  a.Format.Decimals = 1;
  a.NDVorKomma = 4;
  a.NDNachKomma = 1;
  a.Alignment = 0;
  a.SetBounds(a.Left(), a.Top(), 200, 40);
  auto bytes = ElementRecord(a);
  TNumDisplay b;
  ReadElement(b, bytes);
  EXPECT_EQ(ElementRecord(b), bytes);
  EXPECT_EQ(b.NDEinheit, "mA");
  EXPECT_TRUE(b.AutoRange);
  EXPECT_EQ(b.Format, a.Format);
  EXPECT_EQ(b.Alignment, 0);
  EXPECT_EQ(b.Width(), 200);
  EXPECT_EQ(b.HintergrundFarbe, RGB(1, 2, 3));

  // Version 39: no format record, no alignment.
  a.NDVorKomma = 5;
  a.NDNachKomma = 3;
  auto old = RecordOf(a, 39);
  EXPECT_LT(old.size(), bytes.size());
  TNumDisplay c;
  ReadElement(c, old, 39);
  EXPECT_EQ(c.Format.Digits, 5);
  EXPECT_EQ(c.Format.Decimals, 3);
  EXPECT_EQ(c.Format.Prefix, "");
  EXPECT_EQ(c.Alignment, 2);

  // A cut record is a read error.
  bytes.resize(bytes.size() - 3);
  TNumDisplay d;
  EXPECT_THROW(ReadElement(d, bytes), EReadError);
}

TEST_F(NumDisplayTest, HexDigitKeepsItsGlyphForValuesOutOfRange) {
  THexDisplay h;
  EXPECT_EQ(h.Width(), 21);
  EXPECT_EQ(h.Height(), 26);
  RecordingCanvas c;
  for (auto [v, g] : {std::pair{0, '0'}, {9, '9'}, {10, 'A'}, {15, 'F'}, {16, 'F'}, {-1, 'F'}}) {
    h.SetStand(v);
    c.Clear();
    h.Paint(c);
    EXPECT_EQ(h.Glyph, g) << v;
    ASSERT_TRUE(c.FindText(std::string(1, g))) << v;
    EXPECT_EQ(c.FindText(std::string(1, g))->font.Color, 0x00FF00);
  }
  h.SetZeichenFarbe(RGB(255, 0, 0));
  h.SetHintergrundFarbe(RGB(0, 0, 80));
  auto bytes = ElementRecord(h);
  THexDisplay k;
  ReadElement(k, bytes);
  EXPECT_EQ(k.ZeichenFarbe, RGB(255, 0, 0));
  EXPECT_EQ(k.HintergrundFarbe, RGB(0, 0, 80));
  EXPECT_EQ(ElementRecord(k), bytes);
}

}  // namespace
