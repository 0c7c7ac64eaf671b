// A generator's sine recorded by the y(t) recorder block on a board, then the chart printed into
// a PDF file: the whole road from the circuit to the page.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>

#include "blocks/analog/BT_Generators.h"
#include "blocks/panel/Bt_graf.h"
#include "blocks/panel/PanelBoard.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "panel/recorders/ui/RecorderViews.h"
#include "platform/TimeSource.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace {

TEST(RecordingRoad, GeneratorRecordedAndPrinted) {
  TestApp();
  RegisterRecorderViews();
  // The program's printer, as the main window offers it.
  TScriptedDesktop desk;
  desk.OnPrinter = [] { return &SharedQtPrinter(); };
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);

  PanelBoard b;
  auto& freq = b.Add<TLevel>();
  auto& amp = b.Add<TLevel>();
  auto& gen = b.Add<TBTFktGenerator>();
  auto& yt = b.Add<TBTGraf>();
  auto& g = b.Link<TFPGraf>(yt);
  freq.Value = 1;  // 1 Hz
  amp.Value = 5;
  b.Wire(freq, 0, gen, 0);
  b.Wire(amp, 0, gen, 1);
  b.Wire(gen, 4, yt, 2);  // SIN to channel 1
  g.TimebaseIndex = 3;    // 10 ms
  b.Start();
  b.Step();
  g.ControlButtonClick(1);  // the record button
  ASSERT_TRUE(yt.Running);
  for (int i = 0; i < 200; ++i) {
    clock.AdvanceMs(10);
    b.Step();
    g.SampleTimer.Fire();
  }
  g.ControlButtonClick(2);  // stop
  ASSERT_FALSE(yt.Running);
  ASSERT_EQ(g.Channels[0].size(), 200u);
  double lo = 1e9, hi = -1e9;
  for (const ChartPoint& p : g.Channels[0]) lo = std::min(lo, p.Y), hi = std::max(hi, p.Y);
  EXPECT_NEAR(hi, 5, 0.05);
  EXPECT_NEAR(lo, -5, 0.05);

  g.ZoomAll();
  g.Chart.Headline = "Sine";
  TempDir tmp;
  std::string pdf = tmp.File("quandrel-road.pdf");
  SharedQtPrinter().OutputFile = pdf;
  g.Chart.Print();
  SharedQtPrinter().OutputFile.clear();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

  // The same page as a picture: the red curve is on it.
  QImage page(1123, 794, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    TElementCanvas c(p);
    g.Chart.PrintChart(c, TChartTarget::Printer, TSize{1123, 794}, false, true);
  }
  if (const char* out = std::getenv("QD_SAVE_PRINT")) page.save(out);
  int red = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) red += page.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(red, 500);
  b.Stop();
}

}  // namespace
