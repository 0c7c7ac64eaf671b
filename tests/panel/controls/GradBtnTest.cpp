// The gradient button: step colours, the gradient layouts, the frame size rule, captions,
// latching and the click rules.
#include <gtest/gtest.h>

#include "panel/controls/GradBtn.h"
#include "support/ElementCanvas.h"

namespace {

// The recorded fills keep their paint order, so an index or back() in the tests below names a
// certain strip.
std::vector<TDrawCall> Fills(const ElementCanvas& c) { return c.Of("FillRect"); }

TEST(GradBtn, DefaultsAndStepColours) {
  TGradBtn b;
  EXPECT_EQ(b.Width(), 75);
  EXPECT_EQ(b.Height(), 25);
  EXPECT_EQ(b.BeginColor(), RGB(0, 0, 128));
  EXPECT_EQ(b.EndColor(), RGB(0, 255, 255));
  EXPECT_EQ(b.GradientStyle(), gsVertCenter);
  EXPECT_TRUE(b.TabStop);
  EXPECT_EQ(TGradBtn::StepColor(clBlack, clWhite, 0, 255), clBlack);
  EXPECT_EQ(TGradBtn::StepColor(clBlack, clWhite, 255, 255), clWhite);
  // Halfway up, each channel is 0 + 255 * 128 / 255 = 128.
  EXPECT_EQ(TGradBtn::StepColor(clBlack, clWhite, 128, 255), RGB(128, 128, 128));
  // Truncated toward zero also on the way down.
  EXPECT_EQ(TGradBtn::StepColor(clWhite, clBlack, 1, 255), RGB(254, 254, 254));
}

// The strip count comes from the colour steps, not from the height. Only 25 rows exist, so strips
// that do not overlap leave at least 231 of the 256 empty. The last strip must still land on the
// bottom row in the full end colour, or the gradient would stop short.
TEST(GradBtn, VerticalGradientOnA75By25ButtonHas256StripsMostlyEmpty) {
  TGradBtn b;
  b.SetBeginColor(clBlack);
  b.SetEndColor(clWhite);
  b.SetGradientStyle(gsVertical);
  ElementCanvas c;
  b.Paint(c);
  auto f = Fills(c);
  ASSERT_EQ(f.size(), 256u);
  int empty = 0;
  for (const auto& d : f) empty += d.R.IsEmpty();
  EXPECT_GT(empty, 200);
  EXPECT_EQ(f.back().R, (TRect{0, 24, 75, 25}));
  EXPECT_EQ(f.back().Brush.Color, clWhite);
}

TEST(GradBtn, VertCenterPaintsRowsAndMirrorsEndingInTheEndColour) {
  TGradBtn b;
  b.SetBeginColor(clBlack);
  b.SetEndColor(clWhite);
  ElementCanvas c;
  b.Paint(c);
  auto f = Fills(c);
  // Fills come in pairs: index 2 * i is row i and index 2 * i + 1 its mirror, row 24 - i. With 25
  // rows the middle row 12 is its own mirror, so it is painted twice, giving 13 * 2 = 26 fills.
  // The last one decides what is seen there and must carry the end colour.
  ASSERT_EQ(f.size(), 26u);  // rows 0..12 and their mirrors 24..12
  EXPECT_EQ(f[0].R, (TRect{0, 0, 75, 1}));
  EXPECT_EQ(f[1].R, (TRect{0, 24, 75, 25}));
  EXPECT_EQ(f[24].R, (TRect{0, 12, 75, 13}));
  EXPECT_EQ(f[25].R, (TRect{0, 12, 75, 13}));
  EXPECT_EQ(f[25].Brush.Color, clWhite);
}

TEST(GradBtn, OtherLayouts) {
  // The count for gsHorizCenter follows the same pairing across the width: columns 0 to 37 of 75
  // and their mirrors give 38 * 2 = 76 fills. The gsHorizontal and gsRectangle layouts take 256
  // steps whatever the size.
  struct {
    TGradientStyle style;
    const char* op;
    size_t count;
  } cases[] = {{gsHorizontal, "FillRect", 256},
               {gsElliptic, "Ellipse", 51},
               {gsRectangle, "FillRect", 256},
               {gsHorizCenter, "FillRect", 76}};
  for (auto k : cases) {
    TGradBtn b;
    b.SetGradientStyle(k.style);
    ElementCanvas c;
    b.Paint(c);
    EXPECT_EQ(c.Of(k.op).size(), k.count) << (int)k.style;
  }
}

TEST(GradBtn, FrameSizeIsTakenOnlyWithinHalfTheSides) {
  TGradBtn b;
  b.SetBtnFrameSize(8);
  // A size that is too large is refused, not clamped: the old value 1 stays, although 7 would have
  // been allowed.
  EXPECT_EQ(b.BtnFrameSize(), 1);
  b.SetBtnFrameSize(7);
  EXPECT_EQ(b.BtnFrameSize(), 7);
}

TEST(GradBtn, CaptionWithoutAcceleratorMarks) {
  // A single mark is dropped, a doubled one leaves one "&", and a mark at the very end has no
  // letter to underline and stays as text.
  EXPECT_EQ(TGradBtn::PlainCaption("&Start"), "Start");
  EXPECT_EQ(TGradBtn::PlainCaption("A&&B"), "A&B");
  EXPECT_EQ(TGradBtn::PlainCaption("Go&"), "Go&");
  EXPECT_EQ(TGradBtn::PlainCaption(""), "");
  TGradBtn b;
  b.SetCaption("&Start");
  b.SetTextStyle(tsNormal);
  ElementCanvas c;
  b.Paint(c);
  auto texts = c.Of("Text");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].Text, "Start");
  // Centred by the plain caption's width; the S underlined.
  EXPECT_EQ(texts[0].R.Left, (75 - 5 * c.CharWidth) / 2);
  EXPECT_EQ(c.Of("Line").size(), 1u);
}

TEST(GradBtn, DisabledCaptionIsInsetInTheDisabledColour) {
  TGradBtn b;
  b.SetCaption("X");
  b.SetTextStyle(tsNormal);
  b.SetEnabled(false);
  ElementCanvas c;
  b.Paint(c);
  auto texts = c.Of("Text");
  ASSERT_EQ(texts.size(), 2u);
  // The order matters: the highlight copy is drawn first and the disabled colour over it,
  // otherwise the highlight would cover the caption.
  EXPECT_EQ(texts[0].Font.Color, b.TxtHiliteClr());
  EXPECT_EQ(texts[1].Font.Color, b.DisabledColor());
}

TEST(GradBtn, LatchedDisplayIgnoresTheUserAndSwapsColoursOncePerChange) {
  TGradBtn b;
  // With BisteKnopf set, the whole press, click and release sequence must leave no trace: OnClick
  // is not called and the button stays at rest. Only SetLatched changes its look.
  b.BisteKnopf = true;
  b.SwapColors = false;
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  TColor begin = b.BeginColor();
  b.MouseDown(mbLeft, 0, 1, 1);
  b.Click();
  b.MouseUp(mbLeft, 0, 1, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(b.AtRest());
  b.SetLatched(false);
  // A new button is already unlatched, so this call is no change and must not swap the colours.
  EXPECT_EQ(b.BeginColor(), begin);
  b.SetLatched(true);
  // Latching swaps the colours even though SwapColors is false here.
  EXPECT_NE(b.BeginColor(), begin);
  EXPECT_TRUE(b.AtRest());
  // Swapping twice restores the original colours, so a repeated SetLatched(true) that swapped
  // again would make a latched button look released.
  b.SetLatched(true);
  EXPECT_NE(b.BeginColor(), begin);
  b.SetLatched(false);
  EXPECT_EQ(b.BeginColor(), begin);
  EXPECT_FALSE(b.AtRest());
}

TEST(GradBtn, APressClicksOnReleaseAndSwapsWhilePressed) {
  TGradBtn b;
  int clicks = 0;
  b.OnClick = [&] { ++clicks; };
  TColor begin = b.BeginColor();
  b.MouseDown(mbLeft, 0, 1, 1);
  EXPECT_FALSE(b.AtRest());
  EXPECT_NE(b.BeginColor(), begin);
  // Click is called between press and release, and the two calls together must count as one click,
  // not two.
  b.Click();
  b.MouseUp(mbLeft, 0, 1, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b.AtRest());
  EXPECT_EQ(b.BeginColor(), begin);
  // Released outside: back to rest without a click.
  b.MouseDown(mbLeft, 0, 1, 1);
  // The point (100, 100) lies outside the 75 by 25 button and no Click precedes it. The count
  // stays at 1, but the swapped colours must still be put back.
  b.MouseUp(mbLeft, 0, 100, 100);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b.BeginColor(), begin);
  char enter = 13;
  b.KeyPress(enter);
  EXPECT_EQ(clicks, 2);
}

TEST(GradBtn, PresetsActOnlyWhileDesigning) {
  TGradBtn b;
  b.SetPresets(TPreset::GoldCoast);
  // Outside design mode the setter stores nothing at all, so neither the preset nor the gradient
  // style changes.
  EXPECT_EQ(b.Presets(), TPreset::None);
  EXPECT_EQ(b.GradientStyle(), gsVertCenter);
  b.Designing = true;
  b.SetPresets(TPreset::BrassedOff);
  EXPECT_EQ(b.GradientStyle(), gsElliptic);
  EXPECT_FALSE(b.SwapColors);
  EXPECT_EQ(b.Font().Name, "Verdana");
}

}  // namespace
