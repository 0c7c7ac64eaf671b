// The y(t) recorder: recording 72,000 points on each of four channels, the curve rebuild after a
// zoom to all of them, and one full redraw of the plot (grid and four curves) at 1,000 pixels
// width into an image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "panel/framework/ui/FP_ElementView.h"
#include "panel/recorders/FP_Yt_Schreiber.h"

namespace {

// An element whose plot area is 1,000 pixels wide.
void Size(TFPGraf& g) { g.SetBounds(0, 0, 1000 + 30 + 2, 400); }

void Fill(TFPGraf& g) {
  for (size_t i = 0; i < TFPGraf::kChannelLimit; ++i)
    for (int c = 0; c < 4; ++c) g.AddPoint(c, i * 0.001, std::sin(i * 0.001 * (c + 1)) * 8);
}

void BM_Record72kPerChannel(benchmark::State& state) {
  for (auto _ : state) {
    TFPGraf g;
    Size(g);
    g.TimebaseIndex = 0;
    g.ApplyTimebase();
    g.SetRecordingState(true);
    for (size_t i = 0; i < TFPGraf::kChannelLimit; ++i) {
      for (int c = 0; c < 4; ++c) g.AddPoint(c, i * 0.001, std::sin(i * 0.001) * 8);
      if (i % 100 == 99) g.AdvanceView(100);  // one chart update per 0.1 s of samples
    }
    benchmark::DoNotOptimize(g.Channels[3].size());
  }
  state.SetItemsProcessed(state.iterations() * 4 * (int64_t)TFPGraf::kChannelLimit);
}
BENCHMARK(BM_Record72kPerChannel)->Unit(benchmark::kMillisecond);

void BM_RebuildCurvesAt1000px(benchmark::State& state) {
  TFPGraf g;
  Size(g);
  g.TimebaseIndex = 0;
  g.ApplyTimebase();
  Fill(g);
  for (auto _ : state) {
    g.ZoomAll();  // the zoom rebuilds all four curves
    benchmark::DoNotOptimize(g.Chart.Curves[0]->Points.size());
  }
  state.counters["points_per_curve"] = (double)g.Chart.Curves[0]->Points.size();
}
BENCHMARK(BM_RebuildCurvesAt1000px)->Unit(benchmark::kMillisecond);

void BM_FullRedrawAt1000px(benchmark::State& state) {
  TFPGraf g;
  Size(g);
  g.TimebaseIndex = 0;
  g.ApplyTimebase();
  Fill(g);
  g.ZoomAll();
  QImage img(g.Chart.Raster.Width(), g.Chart.Raster.Height(), QImage::Format_RGB32);
  for (auto _ : state) {
    g.RebuildCurves();
    QPainter p(&img);
    TElementCanvas c(p);
    g.Chart.Raster.PaintPlot(c);
  }
  state.counters["width"] = g.Chart.Raster.Width();
}
BENCHMARK(BM_FullRedrawAt1000px)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
