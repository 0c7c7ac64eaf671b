// The LED-digit display: the caption its label shows, partial repaint of changed digits, the
// record's label fields.
#include <gtest/gtest.h>

#include "DirtyProbe.h"
#include "core/RecordingCanvas.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/displays/FP_NumDisplay.h"

namespace {

using LEDDisplayTest = DisplayTest;

TEST_F(LEDDisplayTest, CaptionShowsPointsUnitAndBlanksWhenOff) {
  TLEDDisplay d;
  EXPECT_TRUE(d.TextMode);
  EXPECT_TRUE(d.LedDrawsText);
  d.SetNDValue(1.5);
  std::string shown = d.Text();  // the label's caption follows the text
  for (char& c : shown)
    if (c == ',') c = '.';
  EXPECT_EQ(d.LedLabel().Caption(), shown + " V");
  // A decimal comma shows as a point.
  d.SetNDFormat(TFormatOptions{TFormatOption::Unformatted});
  d.SetNDUserText("3,25");
  EXPECT_EQ(d.LedLabel().Caption(),
            d.Format.FormatText("3,25") == "3,25" ? "3.25 V" : d.LedCaption());
  EXPECT_EQ(d.LedLabel().Caption().find(','), std::string::npos);
  d.SetNDFormat(TFormatOptions{TFormatOption::Float});

  // Off: every character a blank (all segments dark); on again: the same digits.
  d.SetNDEingeschaltet(false);
  EXPECT_EQ(d.LedLabel().Caption(), std::string(shown.size() + 2, ' '));
  d.SetNDEingeschaltet(true);
  EXPECT_EQ(d.LedLabel().Caption(), shown + " V");

  // AutoRange: a blank for the missing prefix keeps the digits in place.
  d.AutoRange = true;
  d.SetNDValue(2);
  d.MakeText();
  EXPECT_EQ(d.LedLabel().Caption().substr(d.DisplayText.size()), " V ");
  d.SetNDValue(0.002);
  d.MakeText();
  EXPECT_EQ(d.LedLabel().Caption().substr(d.DisplayText.size()), " mV");

  // The element paints its background only; the label draws the digits.
  RecordingCanvas c;
  d.Paint(c);
  EXPECT_TRUE(c.Of(RecordingCanvas::Op::Text).empty());
}

TEST_F(LEDDisplayTest, LabelRepaintsOnlyChangedDigits) {
  TLMDLEDLabel l;
  l.SetBounds(0, 0, 160, 32);
  l.SetCaption("12.5 V");
  DirtyProbe probe(l);
  l.SetCaption("13.5 V");
  ASSERT_EQ(probe.Rects.size(), 1u);
  EXPECT_EQ(probe.Rects[0], l.CellRect(1));
  EXPECT_FALSE(probe.Whole);
  probe.Clear();
  l.SetCaption("113.5 V");  // another length: everything
  EXPECT_TRUE(probe.Whole);

  EXPECT_EQ(TLMDLEDLabel::SegmentsOf('8'), 0x7F);
  EXPECT_EQ(TLMDLEDLabel::SegmentsOf('-'), 0x40);
  EXPECT_EQ(TLMDLEDLabel::SegmentsOf(' '), 0);
  EXPECT_LT(TLMDLEDLabel::SegmentsOf('.'), 0);
  EXPECT_LT(l.CellWidth('.'), l.CellWidth('0'));
  l.SetVertsize(300);
  EXPECT_EQ(l.Vertsize(), 255);
  l.SetThickness(0);
  EXPECT_EQ(l.Thickness(), 1);
}

TEST_F(LEDDisplayTest, RecordKeepsTheLabelSizesAndInactiveColour) {
  TLEDDisplay a;
  a.LedLabel().SetThickness(4);
  a.LedLabel().SetVertsize(9);
  a.LedLabel().SetHorzsize(11);
  a.LedLabel().SetInActiveColor(0x123456);
  auto bytes = ElementRecord(a);
  TLEDDisplay b;
  ReadElement(b, bytes);
  EXPECT_EQ(b.LedLabel().Thickness(), 4);
  EXPECT_EQ(b.LedLabel().Vertsize(), 9);
  EXPECT_EQ(b.LedLabel().Horzsize(), 11);
  EXPECT_EQ(b.LedLabel().InActiveColor(), 0x123456);
  EXPECT_EQ(ElementRecord(b), bytes);
  // The background goes to the label and its bevel.
  b.SetHintergrundFarbe(0x00FF00);
  EXPECT_EQ(b.LedLabel().Color(), 0x00FF00);
  EXPECT_EQ(b.LedLabel().BorderColor(), 0x00FF00);
}

}  // namespace
