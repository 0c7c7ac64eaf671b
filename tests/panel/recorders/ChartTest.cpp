// The recorder chart: grid and axis steps, range rules, zoom buttons, axis dragging, scrolling,
// curves and annotations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/ElementCanvas.h"
#include "panel/recorders/Schreiber_Graf.h"
#include "services/Translate.h"
#include "support/QtApp.h"
#include "support/ScriptedDesktop.h"

namespace {

// The test program links the views, which measure texts with Qt fonts.
struct AppEnv : ::testing::Environment {
  // The environment is registered during static initialisation, but this runs only once the tests
  // are started, before the first of them.
  void SetUp() override { TestApp(); }
};
::testing::Environment* const kAppEnv = ::testing::AddGlobalTestEnvironment(new AppEnv);

// Counts full repaint requests only, so that a test can tell a repaint from a scrolled strip.
struct Counter : TControlObserver {
  int invalidations = 0;
  void ControlChanged(TPanelControl&, TControlChange c) override {
    if (c == TControlChange::Invalidate) ++invalidations;
  }
};

// A borderless chart whose plot area is `w` x `h` pixels.
void MakeBorderless(TGraf& g, int w, int h) {
  g.SetBevelOuter(bvNone);
  g.SetBevelInner(bvNone);
  g.SetBorderWidth(0);
  // The y scale takes 30 pixels of the width and the x scale 25 of the height. With bevels and
  // border at zero the rest is exactly w x h.
  g.SetBounds(0, 0, w + 30, h + 25);
}

struct GridCase {
  TTimeMode mode;
  int width;
  double low, high;
  double gridStep;
};

TEST(ChartGrid, XGridStepsFollowWidthRangeAndTimeMode) {
  const GridCase cases[] = {
      {tmNone, 401, 0, 100, 20},    // 1 -> 1000 -> 100 (400 px) -> /5 = 20 (80 px)
      {tmZeit, 600, 0, 3600, 150},  // the ladder stops at 300 s (50 px), the grid halves it
      {tmZeit, 300, 0, 0.5, 0.1},   // at most 1 s: decimal steps
      {tmUhrzeit, 600, 0, 3600, 150},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " px " + std::to_string(c.high));
    TRaster r;
    r.SetBounds(0, 0, c.width, 200);
    // The mode is set before the range, so that the step read afterwards belongs to both.
    r.TimeMode = c.mode;
    r.SetRange(c.low, c.high, -1, 1);
    // The tolerance is relative because the expected steps run from 0.1 to 150.
    EXPECT_NEAR((double)r.XStep, c.gridStep, c.gridStep * 1e-9);
  }
}

TEST(ChartGrid, AxisStepsAndLabelForms) {
  struct Case {
    int width;
    double low, high, step;
    double labelled;
    std::string label;
  };
  // The first range is also used in the grid test, where the step is 150 s. The axis keeps the 300
  // s that the grid halves, so there are two grid steps to each label.
  const Case cases[] = {
      {601, 0, 3600, 300, 300, "5:00"},  // durations: the range reaches beyond 60 s
      {300, 0, 60, 10, 60, "1:00"},      // 60 is not strictly below 60: still durations
      {300, 0, 59, 10, 50, "50"},        // plain numbers inside +-60 s
      {300, 0, 0.5, 0.1, 0, ""},         // decimal steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.high));
    TXScale x;
    x.SetBounds(0, 0, c.width, 25);
    x.TimeMode = tmZeit;
    x.SetRange(c.low, c.high);
    EXPECT_NEAR(x.Step, c.step, c.step * 1e-9);
    // An empty label marks a row where only the step is checked.
    if (!c.label.empty()) {
      EXPECT_EQ(x.Label(c.labelled), c.label);
    }
  }
  TXScale plain;
  plain.SetBounds(0, 0, 401, 25);
  plain.TimeMode = tmNone;
  plain.SetRange(0, 100);
  // Without a time mode the axis arrives at the same 20 as the grid for 0 to 100 on 400 pixels, so
  // labels and grid lines fall together.
  EXPECT_DOUBLE_EQ(plain.Step, 20);
}

TEST(ChartGrid, ClockTimeAxisWritesDatesOnlyAfterZero) {
  TXScale x;
  x.SetBounds(0, 0, 601, 25);
  x.TimeMode = tmUhrzeit;
  x.StartZeit = 46000.5;  // a day at noon
  // The range puts ticks on both sides of zero, and all the times after it are still on the same
  // day.
  x.SetRange(-300, 3300);
  ElementCanvas canvas;
  x.Paint(canvas);
  int dateLines = 0, zeroTickDate = 0;
  std::string zeroDate = SecondsToDateText(x.StartZeit, 0);
  for (const auto& call : canvas.Calls)
    if (call.Op == "Text" && call.R.Top == 12) {
      // Texts at Top 12 form the second row, which holds the dates.
      ++dateLines;
      // Ticks after zero carry the same date, so the text alone proves nothing. The text is
      // centred on its tick: its left edge plus half its width must hit the pixel of 0 for it to
      // count as the zero tick's date.
      if (call.Text == zeroDate &&
          call.R.Left + (int)call.Text.size() * canvas.CharWidth / 2 == x.XToPixel(0))
        ++zeroTickDate;
    }
  EXPECT_GT(dateLines, 0);
  EXPECT_EQ(zeroTickDate, 0);
}

TEST(ChartGrid, YAxisLabelsZeroAsZero) {
  TYScale y;
  y.SetBounds(0, 0, 30, 325);  // 300 px of value range
  y.SetRange(-1, 1);
  // A range of 2 on 300 pixels with a step of 0.2 puts the ticks 30 pixels apart. The step must be
  // right first, or the label checks below would test something else.
  ASSERT_NEAR(y.Step, 0.2, 1e-12);
  ElementCanvas canvas;
  y.Paint(canvas);
  std::vector<std::string> labels;
  for (const auto& call : canvas.Calls)
    if (call.Op == "Text") labels.push_back(call.Text);
  // Adding 0.2 repeatedly from -1 can leave a tiny remainder instead of 0, which would be written
  // with a negative exponent. The tick must read "0" all the same.
  EXPECT_NE(std::find(labels.begin(), labels.end(), "0"), labels.end());
  for (const auto& l : labels) EXPECT_EQ(l.find("E-"), std::string::npos) << l;
}

TEST(ChartRange, SetZoomRangeRules) {
  TGraf g;
  MakeBorderless(g, 400, 200);
  int fired = 0;
  g.OnZoomChanged = [&] { ++fired; };
  g.SetZoomRange(0, 1, -1, 1);
  ASSERT_EQ(fired, 1);

  // A refused range must change nothing and must not fire OnZoomChanged either, so the counter
  // tells refused calls from accepted ones.
  g.SetZoomRange(5, 5, 0, 1);  // zero span: nothing
  EXPECT_EQ(fired, 1);
  EXPECT_DOUBLE_EQ((double)g.Raster.XHigh, 1);

  // Swapped ends are put in order and count as a valid change, which raster and both scales must
  // receive.
  g.SetZoomRange(10, 0, 0, 1);  // swapped
  EXPECT_EQ(fired, 2);
  EXPECT_DOUBLE_EQ((double)g.Raster.XLow, 0);
  EXPECT_DOUBLE_EQ((double)g.Raster.XHigh, 10);
  EXPECT_DOUBLE_EQ(g.XScale.XHigh, 10);
  EXPECT_DOUBLE_EQ(g.YScale.YHigh, 1);

  g.SetZoomRange(0, 1, 1e30, -1e30);  // clamped first, then the span is too wide
  EXPECT_EQ(fired, 2);
  EXPECT_DOUBLE_EQ((double)g.Raster.YHigh, 1);

  // A curve added after earlier range changes must still follow the next one.
  TKurve& k = g.AddCurve();
  g.SetZoomRange(1000, 1000.01, 0, 1);  // the chart widens to 1/10000, the plot area to 1/1000
  EXPECT_EQ(fired, 3);
  // The requested span is 0.01. At 1000 the chart's limit is 1000 / 10000 = 0.1, which scale and
  // curve get, while the plot area widens its own to 1000 / 1000 = 1.
  EXPECT_NEAR(g.XScale.XHigh - g.XScale.XLow, 0.1, 1e-9);
  EXPECT_NEAR(k.XHigh - k.XLow, 0.1, 1e-9);
  EXPECT_NEAR((double)(g.Raster.XHigh - g.Raster.XLow), 1.0, 1e-9);
}

TEST(ChartRange, ZoomButtonsHalveAndGrowByHalf) {
  TGraf g;
  MakeBorderless(g, 400, 200);
  g.SetZoomRange(0, 10, -10, 10);
  // Both directions keep the middle of the range: zooming in halves the span from 20 to 10,
  // zooming out takes it from 20 to 30.
  g.ZoomYIn();
  EXPECT_DOUBLE_EQ((double)g.Raster.YLow, -5);
  EXPECT_DOUBLE_EQ((double)g.Raster.YHigh, 5);
  g.SetZoomRange(0, 10, -10, 10);
  g.ZoomYOut();
  EXPECT_DOUBLE_EQ((double)g.Raster.YLow, -15);
  EXPECT_DOUBLE_EQ((double)g.Raster.YHigh, 15);
  g.ZoomXIn();
  EXPECT_DOUBLE_EQ((double)g.Raster.XLow, 2.5);
  EXPECT_DOUBLE_EQ((double)g.Raster.XHigh, 7.5);
  // Out does not undo in: the x span goes from 10 to 5 and then to 7.5, around the middle 5.
  g.ZoomXOut();
  EXPECT_DOUBLE_EQ((double)g.Raster.XLow, 1.25);
  EXPECT_DOUBLE_EQ((double)g.Raster.XHigh, 8.75);
}

TEST(ChartDrag, AxesPanAndStretchUnlessLocked) {
  TGraf g;
  MakeBorderless(g, 400, 200);
  // 400 units on 400 pixels and 200 on 200 make one unit per pixel on both axes, so drag distances
  // can be read directly as values.
  g.SetZoomRange(0, 400, -100, 100);
  // x pan: the content follows the mouse.
  g.XScale.MouseDown(mbLeft, 0, 100, 5);
  g.XScale.MouseMove(ssLeft, 110, 5);
  g.XScale.MouseUp(mbLeft, 0, 110, 5);
  EXPECT_DOUBLE_EQ((double)g.Raster.XLow, -10);
  EXPECT_DOUBLE_EQ((double)g.Raster.XHigh, 390);
  // y pan: moving down raises the visible values.
  g.YScale.MouseDown(mbLeft, 0, 5, 100);
  g.YScale.MouseMove(ssLeft, 5, 110);
  g.YScale.MouseUp(mbLeft, 0, 5, 110);
  EXPECT_DOUBLE_EQ((double)g.Raster.YLow, -90);
  EXPECT_DOUBLE_EQ((double)g.Raster.YHigh, 110);
  // Shift on y: dragging down widens.
  g.YScale.MouseDown(mbLeft, 0, 5, 100);
  g.YScale.MouseMove(ssLeft | ssShift, 5, 110);
  g.YScale.MouseUp(mbLeft, 0, 5, 110);
  EXPECT_DOUBLE_EQ((double)g.Raster.YLow, -100);
  EXPECT_DOUBLE_EQ((double)g.Raster.YHigh, 120);

  // A Shift-drag on x that would leave 1e-6 per pixel or less is ignored.
  g.SetZoomRange(0, 400e-6, -100, 100);
  g.XScale.MouseDown(mbLeft, 0, 0, 5);
  g.XScale.MouseMove(ssLeft | ssShift, 100, 5);
  EXPECT_DOUBLE_EQ((double)g.Raster.XHigh, 400e-6);
  g.XScale.MouseUp(mbLeft, 0, 100, 5);

  // Locked: x does nothing and shows the default cursor; y still works until auto zoom joins.
  g.SetZoomRange(0, 400, -100, 100);
  // The axis lock alone holds only x. The y drag of 10 pixels still lifts the lower end from -100
  // to -90.
  g.AxisLocked = true;
  g.XScale.MouseDown(mbLeft, 0, 100, 5);
  g.XScale.MouseMove(ssLeft, 150, 5);
  EXPECT_DOUBLE_EQ((double)g.Raster.XLow, 0);
  EXPECT_EQ(g.XScale.Cursor(), crDefault);
  g.YScale.MouseDown(mbLeft, 0, 5, 100);
  g.YScale.MouseMove(ssLeft, 5, 110);
  g.YScale.MouseUp(mbLeft, 0, 5, 110);
  EXPECT_DOUBLE_EQ((double)g.Raster.YLow, -90);
  // With auto zoom on as well, y is held too: a drag of 50 pixels would otherwise have moved the
  // lower end to -40.
  g.AutoZoom = true;
  g.YScale.MouseDown(mbLeft, 0, 5, 100);
  g.YScale.MouseMove(ssLeft, 5, 150);
  EXPECT_DOUBLE_EQ((double)g.Raster.YLow, -90);
  EXPECT_EQ(g.YScale.Cursor(), crDefault);
}

TEST(ChartScroll, SoftScrollDrawsOnlyTheStripOrRepaints) {
  TGraf g;
  MakeBorderless(g, 400, 200);
  g.SetZoomRange(0, 400, -10, 10);
  // The vector gets its full size first, so the addresses handed to the curve stay valid.
  std::vector<ChartPoint> pts(50);
  TKurve& k = g.AddCurve();
  for (int i = 0; i < 50; ++i) {
    pts[(size_t)i] = ChartPoint{(double)i, 1.0};
    k.Points.push_back(&pts[(size_t)i]);
  }
  Counter raster;
  g.Raster.AddObserver(&raster);
  int scrolled = 0;
  ElementCanvas strip;
  // The sink plays the view's part: it is told how many pixels to shift and gets a function that
  // draws the uncovered strip. Here that drawing goes to a canvas of its own.
  g.Raster.ScrollSink = [&](int n, const std::function<void(TCanvas&)>& draw) {
    scrolled = n;
    draw(strip);
  };
  g.ScrollBy(3);
  EXPECT_EQ(scrolled, 3);
  EXPECT_EQ(raster.invalidations, 0);
  // The strip: background of the last N + 1 columns, and the curve's last 3 segments only.
  const TDrawCall* poly = nullptr;
  for (const auto& c : strip.Calls)
    if (c.Op == "Polyline") poly = &c;
  ASSERT_NE(poly, nullptr);
  // Three new segments need four points, the first being the end of the part already drawn.
  EXPECT_EQ(poly->Pts.size(), 4u);

  // Without soft scrolling the same step must ask for one repaint.
  g.SoftScroll = false;
  g.ScrollBy(3);
  EXPECT_EQ(raster.invalidations, 1);
  // The counter is declared after the chart and so destroyed before it. Left registered, it would
  // be a dangling observer while the chart is torn down.
  g.Raster.RemoveObserver(&raster);
}

TEST(ChartCurves, TooFewPointsDrawNothing) {
  TKurve k;
  k.SetSize(100, 100);
  k.SetRange(0, 10, 0, 10);
  std::vector<ChartPoint> pts{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
  // A single point has no segment, so painting must not touch the canvas at all.
  k.Points.push_back(&pts[0]);
  ElementCanvas c;
  k.Paint(c);
  EXPECT_TRUE(c.Calls.empty());
  for (size_t i = 1; i < pts.size(); ++i) k.Points.push_back(&pts[i]);
  // Five segments need six points and there are only five, so nothing is drawn, not even the four
  // segments that exist. Asking for four draws them in one call.
  k.DrawLast(c, 5);
  EXPECT_TRUE(c.Calls.empty());
  k.DrawLast(c, 4);
  EXPECT_EQ(c.Calls.size(), 1u);
}

TEST(ChartAnnotations, DoubleClickPlacesLabelUnlessLockedAndDeletionWaitsForTheTimer) {
  TGraf g;
  MakeBorderless(g, 400, 200);
  g.SetTimeMode(tmNone);
  g.SetZoomRange(0, 399, 0, 200);
  g.Raster.Locked = true;
  // DblClick has no coordinates, so the position comes from the last mouse move.
  g.Raster.MouseMove(0, 100, 50);
  g.Raster.DblClick();
  EXPECT_TRUE(g.Raster.Annotations.empty());

  g.Raster.Locked = false;
  g.Raster.MouseMove(0, 100, 50);
  g.Raster.DblClick();
  ASSERT_EQ(g.Raster.Annotations.size(), 1u);
  TKommentar& k = *g.Raster.Annotations[0];
  EXPECT_EQ(k.Parent(), &g.PlotPanel);
  // The scale is one unit per pixel, and a mouse position counts as the pixel to its right, so 100
  // gives 101. The label starts 10 pixels further on.
  EXPECT_NEAR((double)k.PointX, 101, 1e-9);
  EXPECT_NEAR((double)k.LabelX, 111, 1e-9);
  EXPECT_EQ(k.Caption().substr(0, 6), "x=101 ");
  EXPECT_EQ(k.Left(), g.Raster.XToPixel(k.LabelX));

  TScriptedDesktop desk;
  // The dialog returns 5, and the annotation takes this as the request to delete it.
  desk.SetDialog<TKommentarDlgValues>([](TKommentarDlgValues&) { return 5; });
  k.DblClick();
  EXPECT_TRUE(k.Deleted);
  // The double click is still being handled by the annotation itself, so removing it at once would
  // destroy an object in use. It is only marked, and the timer removes it later.
  EXPECT_EQ(g.Raster.Annotations.size(), 1u);  // not at once
  EXPECT_TRUE(g.Raster.DeleteTimer.Enabled());
  // From here on k must not be used, since the annotation it refers to is gone.
  g.Raster.DeleteTimer.Fire();
  EXPECT_TRUE(g.Raster.Annotations.empty());
  EXPECT_FALSE(g.Raster.DeleteTimer.Enabled());
}

TEST(ChartAnnotations, DraggingMovesTheLabelNotThePoint) {
  TGraf g;
  MakeBorderless(g, 400, 200);
  g.SetTimeMode(tmNone);
  g.SetZoomRange(0, 399, 0, 200);
  TKommentar& k = g.Raster.AddAnnotationAt(100, 100);
  long double px = k.PointX, py = k.PointY;
  int left = k.Left();
  // Mouse positions are relative to the label, so moving from 2 to 22 shifts it by 20 pixels.
  k.MouseDown(mbLeft, 0, 2, 2);
  k.MouseMove(ssLeft, 22, 2);
  k.MouseUp(mbLeft, 0, 22, 2);
  EXPECT_EQ(k.Left(), left + 20);
  // The point must keep exactly the same value, so it is compared without a tolerance. Only the
  // label's position is worked out anew from its pixel.
  EXPECT_EQ(k.PointX, px);
  EXPECT_EQ(k.PointY, py);
  EXPECT_NEAR((double)k.LabelX, (double)g.Raster.PixelToX(left + 20), 1e-9);
}

TEST(ChartReadout, ReadoutFormsByTimeMode) {
  TRaster r;
  r.SetBounds(0, 0, 401, 201);
  r.TimeMode = tmZeit;
  // Half a second is too short for a form with minutes, so the time is shown as a plain number
  // without a colon.
  r.SetRange(0, 0.5, 0, 1);
  r.UpdateReadout(199, 100);
  EXPECT_EQ(r.XReadout.substr(0, 4), "t = ");
  EXPECT_EQ(r.XReadout.find(':'), std::string::npos);
  r.SetRange(0, 100, 0, 1);
  // Mouse position 399 counts as pixel 400, the last of 401, and so reads the upper end of the
  // range.
  r.UpdateReadout(399, 100);
  EXPECT_EQ(r.XReadout, "t = " + FormatDuration(100));
  r.TimeMode = tmNone;
  r.UpdateReadout(399, 100);
  EXPECT_EQ(r.XReadout.substr(0, 4), "x = ");
  EXPECT_EQ(r.YReadout.substr(0, 4), "y = ");
}

TEST(ChartRubberBand, ReleasedBandZoomsAndAClickStillReports) {
  TGraf g;
  // 401 x 201 pixels give 400 and 200 steps, one unit each.
  MakeBorderless(g, 401, 201);
  g.SetTimeMode(tmNone);
  g.SetZoomRange(0, 400, 0, 200);
  int changes = 0;
  g.OnZoomChanged = [&] { ++changes; };
  g.Raster.MouseDown(mbLeft, 0, 99, 50);
  EXPECT_TRUE(g.Raster.Banding);
  g.Raster.MouseMove(ssLeft, 199, 150);
  g.Raster.MouseUp(mbLeft, 0, 199, 150);
  EXPECT_FALSE(g.Raster.Banding);
  // The band from 99 to 199 counts as pixels 100 to 200, which are also the x values here.
  // OnZoomChanged must fire once for the whole drag, not during the move.
  EXPECT_NEAR(g.XScale.XLow, 100, 1e-9);
  EXPECT_NEAR(g.XScale.XHigh, 200, 1e-9);
  EXPECT_EQ(changes, 1);
  g.Raster.MouseDown(mbLeft, 0, 10, 10);
  g.Raster.MouseUp(mbLeft, 0, 10, 10);
  EXPECT_EQ(changes, 2);  // the chart re-applies the unchanged range
  // With NoZoom set, pressing the button does not even start a band.
  g.Raster.NoZoom = true;
  g.Raster.MouseDown(mbLeft, 0, 10, 10);
  EXPECT_FALSE(g.Raster.Banding);
}

}  // namespace
