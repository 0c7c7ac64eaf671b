// Printing the chart: the preview's size factor, black-and-white, centring and the origin the
// next print takes, cancel keeping every setting, the clipboard bitmap's size, and segments that
// leave the device range left out.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include "panel/framework/PreviewDlg.h"
#include "support/ElementCanvas.h"
#include "panel/recorders/Schreiber_Graf.h"
#include "support/ScriptedDesktop.h"
#include "support/RecordingPrinter.h"

namespace {

// Two printers, the default one chosen; a landscape-sized page.
struct FakePrinter : RecordingPrinter<ElementCanvas> {
  FakePrinter() {
    Count = 2;
    // The page has the same 10:7 proportions as the 600 x 420 box that the tests hand to the
    // preview's paint call.
    Page = {2000, 1400};
    Name = "Fake";
  }
};

class ChartPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    // The desktop gets a pointer to the fixture's own printer, so a test can read afterwards what
    // the chart did with it.
    desk.OnPrinter = [this] { return &printer; };
    // Without bevels and border the chart's 400 x 200 pixels go entirely to the plot panel and the
    // scales, which keeps the expected offsets simple.
    chart.SetBevelOuter(bvNone);
    chart.SetBevelInner(bvNone);
    chart.SetBorderWidth(0);
    chart.SetBounds(0, 0, 400, 200);
    chart.SetBackColor(0x00FFFF);
    chart.SetZoomRange(0, 10, -1, 1);
    // The vector is filled completely before the curve takes addresses from it, because a later
    // push_back could move the points and leave the curve with dangling pointers.
    for (int i = 0; i <= 10; ++i) pts.push_back(ChartPoint{(double)i, (i % 2) ? 0.5 : -0.5});
    TKurve& k = chart.AddCurve();
    // Colours have blue in the high byte and red in the low one: 0x0000FF is red, and the
    // background 0x00FFFF is yellow.
    k.Color = 0x0000FF;
    for (auto& p : pts) k.Points.push_back(&p);
  }
  TScriptedDesktop desk;
  FakePrinter printer;
  TGraf chart;
  std::vector<ChartPoint> pts;
};

TEST_F(ChartPrintTest, PreviewSizeFactor) {
  // The three positions fit 10^(1 - position / 100): 100 gives 1, 0 gives 10 and 200 gives 0.1.
  // The last is not exact in binary, hence the tolerance.
  EXPECT_DOUBLE_EQ(TGraf::PreviewZoomOf(100), 1);
  EXPECT_DOUBLE_EQ(TGraf::PreviewZoomOf(0), 10);
  EXPECT_NEAR(TGraf::PreviewZoomOf(200), 0.1, 1e-15);
}

TEST_F(ChartPrintTest, BlackAndWhiteDrawsBlackAndFillsNothing) {
  ElementCanvas c;
  chart.PrintChart(c, TChartTarget::Printer, TSize{2000, 1400}, true, true);
  for (const auto& call : c.Calls) {
    if (call.Op == "Line" || call.Op == "Polyline" || call.Op == "Rectangle") {
      EXPECT_EQ(call.Pen.Color, clBlack) << call.Op;
    }
    if (call.Op == "Text") {
      EXPECT_EQ(call.Font.Color, clBlack) << call.Text;
    }
    // White fills are still allowed in black-and-white; what must not appear is the chart's
    // background colour.
    if (call.Op == "FillRect") {
      EXPECT_EQ(call.Brush.Color, clWhite);
    }
  }
  // The same chart in colour is the counter-check. It shows that there is a background to fill and
  // a red curve to draw, so the checks above do not pass for want of either.
  ElementCanvas colour;
  chart.PrintChart(colour, TChartTarget::Printer, TSize{2000, 1400}, false, true);
  bool filled = false, red = false;
  for (const auto& call : colour.Calls) {
    filled = filled || (call.Op == "FillRect" && call.Brush.Color == 0x00FFFF);
    red = red || (call.Op == "Line" && call.Pen.Color == 0x0000FF);
  }
  EXPECT_TRUE(filled);
  EXPECT_TRUE(red);
}

TEST_F(ChartPrintTest, CentringInThePreviewIsWhatThePrintUses) {
  chart.PrintCentred = true;
  chart.PrintOrientation = 1;
  chart.PrinterIndex = 5;  // gone: the default printer
  TPoint seenOffset;
  desk.SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    ElementCanvas c;
    // There is no window, so the test itself makes the dialog paint. It does so before reading the
    // offset, because the centred position depends on the box size that is passed in here.
    m.OnPaint(c, TSize{600, 420});
    seenOffset = m.PictureOffset;
    return kPreviewPrint;
  });
  chart.PrintPreview();
  // Index 5 is outside the two printers, and -1 selects the default one.
  EXPECT_EQ(printer.index, -1);
  EXPECT_EQ(printer.orientation, 1);
  EXPECT_EQ(printer.Pages, 1);
  EXPECT_EQ(chart.PreviewOffset, seenOffset);
  // The origin in chart pixels puts the chart in the middle of the box.
  double f = 600.0 / 400 * chart.PreviewZoom;
  EXPECT_EQ(chart.PrintOffset.X,
            (int)std::lround(600 / 2.0 / f - (chart.PlotPanel.Width() + 30) / 2.0));
  EXPECT_EQ(chart.PrintOffset.Y, (int)std::lround(420 / 2.0 / f - chart.PlotPanel.Height() / 2.0));
  EXPECT_EQ(chart.PrintOffset.Y, 40);
}

TEST_F(ChartPrintTest, CancelKeepsEverySetting) {
  chart.Headline = "old";
  chart.CommentLines = {"c"};
  chart.PrintMono = false;
  chart.PreviewZoomPos = 100;
  chart.PreviewZoom = 1;
  // The handler changes every kind of setting the model offers, then paints, so a value written
  // through to the chart at any of these steps would show up after the cancel.
  desk.SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    m.Mono = true;
    m.MousePress(TPoint{10, 10});
    m.MouseMove(TPoint{40, 30});
    m.ZoomChanged(0);
    m.InscriptionAccepted("new", {"x", "y"});
    ElementCanvas c;
    m.OnPaint(c, TSize{600, 420});
    return kPreviewCancel;
  });
  chart.PrintPreview();
  EXPECT_EQ(chart.Headline, "old");
  EXPECT_EQ(chart.CommentLines, std::vector<std::string>{"c"});
  EXPECT_FALSE(chart.PrintMono);
  EXPECT_EQ(chart.PreviewZoomPos, 100);
  EXPECT_DOUBLE_EQ(chart.PreviewZoom, 1);
  EXPECT_EQ(chart.PreviewOffset, (TPoint{0, 0}));
  EXPECT_EQ(chart.PrintOffset, (TPoint{0, 0}));
  EXPECT_EQ(printer.Pages, 0);

  // OK keeps what the dialog holds and prints nothing.
  desk.SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    m.InscriptionAccepted("new", {"x"});
    m.ZoomChanged(0);
    return kPreviewOk;
  });
  chart.PrintPreview();
  EXPECT_EQ(chart.Headline, "new");
  // Zoom position 0 stands for the factor 10.
  EXPECT_DOUBLE_EQ(chart.PreviewZoom, 10);
  EXPECT_EQ(printer.Pages, 0);
}

TEST_F(ChartPrintTest, ClipboardBitmapHasTheChartsSize) {
  TSize got{0, 0};
  int calls = 0;
  // The handler runs inside CopyChartToClipboard, so it can see the rendering flag while it is
  // set. The check after the call shows that it is cleared again.
  desk.SetDialog<TClipboardBitmap>([&](TClipboardBitmap& bitmap) {
    got = bitmap.Size;
    ElementCanvas c;
    bitmap.Paint(c);
    calls = (int)c.Calls.size();
    EXPECT_TRUE(chart.RenderingClipboard());
    return 0;
  });
  chart.CopyChartToClipboard();
  EXPECT_EQ(got, (TSize{400, 200}));
  EXPECT_GT(calls, 10);
  EXPECT_FALSE(chart.RenderingClipboard());
}

TEST_F(ChartPrintTest, SegmentsBeyondTheDeviceRangeAreLeftOut) {
  // Four points make three segments, and the first two both touch 1e300. Such a value does not fit
  // a device coordinate, and converting it to int would be undefined behaviour.
  std::vector<ChartPoint> far{{1, 0}, {2, 1e300}, {3, 0}, {4, 0.5}};
  TKurve& k = *chart.Curves[0];
  k.Points.clear();
  for (auto& p : far) k.Points.push_back(&p);
  ElementCanvas c;
  k.PrintTo(c, 0, false, 0, 1.0);
  int lines = 0;
  for (const auto& call : c.Calls) lines += call.Op == "Line";
  EXPECT_EQ(lines, 1);  // only 3 -> 4
}

TEST(PreviewDlgModel, PaperFitsThePagesProportions) {
  // Portrait page in a wide panel: by height.
  TRect r = TPreviewDlgModel::FitPaper(TSize{210, 297}, TSize{600, 400});
  EXPECT_EQ(r.Top, 5);
  EXPECT_EQ(r.Height(), 390);
  // A margin of 5 on each side leaves 390 of the 400 pixels. In whole numbers the width is 390 *
  // 210 / 297 = 275, and the left edge is (600 - 275) / 2 = 162.
  EXPECT_EQ(r.Width(), 390 * 210 / 297);
  EXPECT_EQ(r.Left, (600 - r.Width()) / 2);
  // Landscape: as wide as the panel minus 10, unless that is too tall.
  r = TPreviewDlgModel::FitPaper(TSize{297, 210}, TSize{600, 500});
  EXPECT_EQ(r.Left, 5);
  EXPECT_EQ(r.Width(), 590);
  // At full width the page would be 590 * 210 / 297 = 417 high. That fits the 490 pixels available
  // above, but not the 290 here, so the height decides.
  r = TPreviewDlgModel::FitPaper(TSize{297, 210}, TSize{600, 300});
  EXPECT_EQ(r.Top, 5);
  EXPECT_EQ(r.Height(), 290);
}

TEST(PreviewDlgModel, DraggingSwitchesCentringOffAndTheHeadlineIsShort) {
  TPreviewDlgModel m;
  ASSERT_TRUE(m.Centre);
  // The press alone ends centring, before any movement.
  m.MousePress(TPoint{5, 5});
  EXPECT_FALSE(m.Centre);
  EXPECT_TRUE(m.MouseMove(TPoint{15, 0}));
  m.MouseRelease();
  EXPECT_FALSE(m.MouseMove(TPoint{50, 50}));
  // The offset is the way from the press to the last move with the button down, (15 - 5, 0 - 5).
  // The move after the release must add nothing.
  EXPECT_EQ(m.PictureOffset, (TPoint{10, -5}));
  m.SetHeadline(std::string(60, 'x'));
  EXPECT_EQ(m.Headline.size(), 40u);
}

}  // namespace
