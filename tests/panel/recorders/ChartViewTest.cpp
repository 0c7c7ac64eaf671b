// The chart on the offscreen platform: the plot area's picture scrolls by whole columns and only
// the new strip is drawn, the rubber band is a QRubberBand, the chart prints into a PDF file and
// onto the clipboard as a bitmap of its size.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QRubberBand>
#include <cstdlib>
#include <filesystem>

#include "panel/framework/ui/PreviewDlg.h"
#include "panel/recorders/Schreiber_Graf.h"
#include "panel/recorders/ui/RecorderViews.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace {

class ChartViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    RegisterRecorderViews();
    chart.SetBevelOuter(bvNone);
    chart.SetBevelInner(bvNone);
    chart.SetBorderWidth(0);
    chart.SetBounds(0, 0, 430, 225);
    chart.SetBackColor(clWhite);
    chart.SetTimeMode(tmNone);
    view = CreateControlView(chart, nullptr);
    view->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override { delete view; }
  TRasterView* RasterView() {
    return qobject_cast<TRasterView*>(TControlView::ViewOf(&chart.Raster));
  }
  TGraf chart;
  TControlView* view = nullptr;
};

TEST_F(ChartViewTest, SoftScrollShiftsThePictureAndDrawsTheStrip) {
  chart.SetZoomRange(0, 399, -10, 10);
  std::vector<ChartPoint> pts;
  pts.reserve(500);
  TKurve& k = chart.AddCurve();
  k.Color = clRed;
  for (int i = 0; i < 400; ++i) {
    pts.push_back(ChartPoint{(double)i, i % 40 < 20 ? 5.0 : -5.0});
    k.Points.push_back(&pts.back());
  }
  chart.Raster.Invalidate();
  TRasterView* rv = RasterView();
  ASSERT_NE(rv, nullptr);
  rv->repaint();
  ASSERT_TRUE(rv->PictureValid());
  QImage before = rv->Picture().copy();
  for (int i = 400; i < 404; ++i) {
    pts.push_back(ChartPoint{(double)i, 5.0});
    k.Points.push_back(&pts.back());
  }
  chart.SetZoomRange(4, 403, -10, 10);
  chart.ScrollBy(4);
  ASSERT_TRUE(rv->PictureValid());  // scrolled, not repainted
  const QImage& after = rv->Picture();
  // Column c + 4 of the old picture is column c of the new one, away from the strip.
  for (int x = 10; x < 380; x += 37)
    for (int y = 0; y < after.height(); y += 11)
      ASSERT_EQ(after.pixel(x, y), before.pixel(x + 4, y)) << x << "," << y;
  // The strip holds the new segment in the curve's colour.
  bool red = false;
  for (int x = after.width() - 5; x < after.width(); ++x)
    for (int y = 0; y < after.height(); ++y)
      red = red || after.pixel(x, y) == QColor(Qt::red).rgb();
  EXPECT_TRUE(red);
}

TEST_F(ChartViewTest, RubberBandFollowsTheDrag) {
  chart.SetZoomRange(0, 399, -10, 10);
  TRasterView* rv = RasterView();
  chart.Raster.MouseDown(mbLeft, 0, 50, 40);
  chart.Raster.MouseMove(ssLeft, 150, 90);
  EXPECT_TRUE(rv->Band()->isVisible());
  EXPECT_EQ(rv->Band()->geometry(), QRect(50, 40, 100, 50));
  chart.Raster.MouseUp(mbLeft, 0, 150, 90);
  EXPECT_FALSE(rv->Band()->isVisible());
}

TEST_F(ChartViewTest, PrintsIntoAPdfAndCopiesABitmap) {
  chart.SetZoomRange(0, 100, -10, 10);
  std::vector<ChartPoint> pts;
  for (int i = 0; i <= 100; ++i) pts.push_back(ChartPoint{(double)i, 8 * std::sin(i / 10.0)});
  TKurve& k = chart.AddCurve();
  for (auto& p : pts) k.Points.push_back(&p);
  chart.Headline = "Test";
  chart.CommentLines = {"first line", "second line"};

  TempDir tmp;
  std::string pdf = tmp.File("quandrel-chart-print.pdf");
  // The program's printer, as the main window offers it.
  TScriptedDesktop desk;
  desk.OnPrinter = [] { return &SharedQtPrinter(); };
  TQtPrinter& printer = SharedQtPrinter();
  printer.OutputFile = pdf;
  chart.PrintOrientation = 1;
  chart.Print();
  printer.OutputFile.clear();
  EXPECT_EQ(printer.Orientation(), 1);
  EXPECT_EQ(printer.QtPrinter().docName(), "Plot");
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

  // The printed page as a picture (written out when QD_SAVE_PRINT names a file, for a look).
  QImage page(1123, 794, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    TElementCanvas c(p);
    chart.PrintChart(c, TChartTarget::Printer, TSize{1123, 794}, false, true);
  }
  if (const char* out = std::getenv("QD_SAVE_PRINT")) page.save(out);
  int inked = 0;
  for (int y = 0; y < page.height(); y += 3)
    for (int x = 0; x < page.width(); x += 3) inked += page.pixel(x, y) != QColor(Qt::white).rgb();
  EXPECT_GT(inked, 1000);

  // The clipboard is the desktop's: here the widget side's own, without a main window.
  desk.SetDialog<TClipboardBitmap>(&PutBitmapOnClipboard);
  QGuiApplication::clipboard()->clear();
  chart.CopyChartToClipboard();
  QImage img = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(430, 225));
}

}  // namespace
