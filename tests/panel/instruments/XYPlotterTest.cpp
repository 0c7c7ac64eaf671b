// The XY plotter element: one bucket per pixel column, the curve in column order, the cursor
// marker, Real48 ranges in the record, settings keys, properties.
#include <gtest/gtest.h>

#include <cmath>

#include "panel/instruments/FP_XY_Schreiber.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {

// An element whose plot panel is `columns` pixels wide.
void SizeForColumns(TFPXY& e, int columns) {
  // The pixels outside the plot panel are measured at the current size and taken as fixed, so
  // adding them to the wanted columns gives the element width. The assertion checks this. A failed
  // ASSERT only leaves this helper, so the calling test would still run on.
  int extra = e.Width() - e.ColumnCount();
  e.SetBounds(0, 0, columns + extra, 192);
  ASSERT_EQ(e.ColumnCount(), columns);
}

TEST(XYPlotter, ColumnsOfTheXRange) {
  TFPXY e;
  SizeForColumns(e, 200);
  // With the default range of -10 to 10, 200 columns make 10 per unit and the nearest column is
  // taken. 9.96 gives 199.6 and so 200, 0.05 gives 100.5 and stays at 100, 0.051 gives 100.51 and
  // so 101. Anything outside the range gives -1.
  struct Case {
    double x;
    int column;
  } cases[] = {{0, 100},    {9.96, 200}, {-10, 0},    {10, 200},
               {10.01, -1}, {-10.5, -1}, {0.05, 100}, {0.051, 101}};
  for (const Case& c : cases) EXPECT_EQ(e.XToColumn(c.x), c.column) << c.x;
  EXPECT_DOUBLE_EQ(e.ColumnToX(100), 0);
  // NaN compares false with everything, so a check that only rejects x below the low or above the
  // high end would let it through.
  EXPECT_EQ(e.XToColumn(std::nan("")), -1);

  e.PlotXYPoint(9.96, 1);  // column 200 is right of the last one: dropped
  e.PlotXYPoint(-10, 1);
  e.PlotXYPoint(0, 2);
  ASSERT_EQ(e.Buckets.size(), 200u);
  EXPECT_NE(e.SetColumns[0], nullptr);
  EXPECT_NE(e.SetColumns[100], nullptr);
  // Three points were plotted but two are kept: XToColumn can return 200, while the 200 buckets
  // are numbered 0 to 199.
  EXPECT_EQ(e.Chart.Curves[0]->Points.size(), 2u);
}

TEST(XYPlotter, LaterPointReplacesAndCurveRunsInXOrder) {
  TFPXY e;
  SizeForColumns(e, 200);
  e.PlotXYPoint(1, 2);
  // x = 1 falls in column (1 + 10) * 10 = 110. Asking XToColumn keeps the test independent of that
  // number.
  const ChartPoint* first = e.SetColumns[(size_t)e.XToColumn(1)];
  ASSERT_NE(first, nullptr);
  e.PlotXYPoint(1, 2);  // the same y: nothing
  EXPECT_EQ(e.Chart.Curves[0]->Points.size(), 1u);
  // Another y in an occupied column overwrites the point there, so the count stays at 1 and only Y
  // changes.
  e.PlotXYPoint(1, 3);
  EXPECT_EQ(e.Chart.Curves[0]->Points.size(), 1u);
  EXPECT_EQ(e.Chart.Curves[0]->Points[0]->Y, 3);
  e.PlotXYPoint(5, 1);
  e.PlotXYPoint(-5, 1);
  // The points were plotted in the order 1, 5, -5, so the ascending order checked here comes from
  // the columns and not from the time of arrival.
  auto& pts = e.Chart.Curves[0]->Points;
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0]->X, -5);
  EXPECT_EQ(pts[1]->X, 1);
  EXPECT_EQ(pts[2]->X, 5);
  // A resize before the next point forgets every earlier point.
  SizeForColumns(e, 150);
  e.PlotXYPoint(2, 2);
  EXPECT_EQ(e.Chart.Curves[0]->Points.size(), 1u);
  // Resetting empties the curve but leaves one bucket for each of the 150 columns, ready for the
  // next point.
  e.ResetXYPlot();
  EXPECT_TRUE(e.Chart.Curves[0]->Points.empty());
  EXPECT_EQ(e.Buckets.size(), 150u);
}

TEST(XYPlotter, CursorMarkerFollowsThePixel) {
  TFPXY e;
  e.MoveCursorMarker(0, 0);
  int col = e.Chart.Raster.XToPixel(0), row = e.Chart.Raster.YToPixel(0);
  // The marker is 8 pixels wide, so subtracting 4 centres it on the pixel. Both directions are
  // then shifted by a further 2.
  EXPECT_EQ(e.CursorMarker.Left(), col - 4 + 2);
  EXPECT_EQ(e.CursorMarker.Top(), row - 4 + 2);
  EXPECT_EQ(e.CursorMarker.Width(), 8);
  e.MoveCursorMarker(1e6, 0);  // far outside: off the visible area
  // Either side will do: beyond the right edge of the panel, or further left than the marker's own
  // width of 8.
  EXPECT_TRUE(e.CursorMarker.Left() > e.Chart.PlotPanel.Width() || e.CursorMarker.Left() < -8);
}

TEST(XYPlotter, RecordWithReal48RangesAndCutUnits) {
  TFPXY e;
  e.SetBounds(0, 0, 300, 200);
  // -2.5 and 7.25 are short binary fractions that Real48 holds exactly, so they can be compared
  // with EXPECT_EQ after the round trip.
  e.XRangeLow = -2.5;
  e.XRangeHigh = 7.25;
  e.YRangeUnit = "mA";
  e.Chart.Headline = "XY";
  e.Chart.CommentLines = {"one"};
  TMemoryStream ms;
  {
    // The inner block ends the writer's life before the stream's bytes are read.
    TWriter w(ms);
    e.WriteElementData(ms, w);
  }
  TFPXY back;
  TMemoryStream in(ms.Bytes());
  TReader r(in);
  back.ReadElementData(in, r, 44);
  EXPECT_EQ(back.Width(), 300);
  EXPECT_EQ(back.XRangeLow, -2.5);
  EXPECT_EQ(back.XRangeHigh, 7.25);
  EXPECT_EQ(back.Chart.Headline, "XY");
  EXPECT_EQ(back.Chart.CommentLines, (std::vector<std::string>{"one"}));
  // The unit and the range must also reach the chart's label and raster on reading, not just the
  // element's own fields.
  EXPECT_EQ(back.Chart.YUnitLabel.Caption(), "mA");
  EXPECT_DOUBLE_EQ((double)back.Chart.Raster.XLow, -2.5);

  // Real48 bytes of 10: exponent 129 + 3, fraction of 1.25.
  uint8_t b[6];
  DoubleToReal48(10, b);
  EXPECT_EQ(b[0], 132);
  // The last byte has the sign in its top bit, then the fraction: 0x40 counts 0.5 and 0x20 counts
  // 0.25. 10 is 1.25 * 2^3, so only 0x20 is set.
  EXPECT_EQ(b[5], 0x20);
  EXPECT_EQ(Real48ToDouble(b), 10);
  // 0.1 has no exact binary form, so rounding it must give the same value as storing and reading
  // it. The comma expression fills b first and then passes it on.
  EXPECT_EQ(RoundToReal48(0.1), Real48ToDouble((DoubleToReal48(0.1, b), b)));
}

TEST(XYPlotter, PropertiesCutTheUnitAndResetThePlot) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TFPXY e;
  e.PlotXYPoint(1, 1);
  dlg.Do([](TScriptedPropDialog& d) {
       // Both sections have rows of the same captions: the first are those of x.
       d.Row<TEditProp>(Translate("Einheit")).SetText("Volt per second");
     })
      .Ok();
  EXPECT_EQ(e.EditProperties(), mrOk);
  // The unit is cut after 10 characters, counting the spaces.
  EXPECT_EQ(e.XRangeUnit, "Volt per s");
  // Accepting the dialog drops the plotted point even though only a unit was changed.
  EXPECT_TRUE(e.Chart.Curves[0]->Points.empty());
}

TEST(XYPlotter, PropertiesRangeReachesTheChartAndAnUntouchedOneStays) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TFPXY e;
  // -0.3 is not exact in binary. Writing an untouched row's text back into the field could alter
  // its last bits, which the exact comparison at the end would show.
  e.YRangeLow = RoundToReal48(-0.3);
  const double yHigh = e.YRangeHigh;
  // The first range row is that of x.
  dlg.SetRange(Translate("Bereich"), "-4", "8").Ok();
  EXPECT_EQ(e.EditProperties(), mrOk);
  EXPECT_EQ(e.XRangeLow, -4);
  EXPECT_EQ(e.XRangeHigh, 8);
  EXPECT_DOUBLE_EQ((double)e.Chart.Raster.XLow, -4);
  EXPECT_EQ(e.YRangeLow, RoundToReal48(-0.3));
  EXPECT_EQ(e.YRangeHigh, yHigh);
}

TEST(XYPlotter, ACutRecordIsARefusedReadThatKeepsThePlottersFields) {
  TFPXY e;
  e.SetBounds(0, 0, 300, 200);
  e.XRangeLow = -2.5;
  e.Chart.Headline = "XY";
  TMemoryStream ms;
  {
    TWriter w(ms);
    e.WriteElementData(ms, w);
  }
  std::vector<uint8_t> bytes = ms.Bytes();
  // The ranges lie before the cut and can still be read. The old values can therefore survive only
  // if nothing is taken over until the whole record has been read.
  bytes.resize(bytes.size() - 3);  // inside the printout settings
  TFPXY back;
  TMemoryStream in(bytes);
  TReader r(in);
  EXPECT_ANY_THROW(back.ReadElementData(in, r, 44));
  // The plotter's own fields all stay (ranges, units and the printout's).
  EXPECT_EQ(back.XRangeLow, -10);
  EXPECT_EQ(back.Chart.Raster.XLow, -10);
  EXPECT_EQ(back.Chart.Headline, "");
}

TEST(XYPlotter, SettingsKeysAndHotkeys) {
  TFPXY e;
  e.ElementName = "XY1";
  e.YRangeHigh = 50;
  // No file exists at this path, so the object starts empty and serves as a store in memory
  // between the two elements.
  TIniFile ini("/nonexistent/never.ini");
  e.SaveSettings(ini, "FP");
  EXPECT_TRUE(e.LoadSettings(ini, "FP", true));
  TFPXY other;
  other.ElementName = "XY1";
  other.PlotXYPoint(0, 1);
  EXPECT_TRUE(other.LoadSettings(ini, "FP", false));
  EXPECT_EQ(other.YRangeHigh, 50);
  EXPECT_EQ(other.Chart.Curves[0]->Points.size(), 1u);  // the points stay
  // One missing key is enough to make loading report false.
  ini.DeleteKey("FP.XY1", "xRangeUnit");
  EXPECT_FALSE(other.LoadSettings(ini, "FP", true));

  int adds = 0;
  other.OnAdd = [&](TFPXY&, THotkey*) { ++adds; };
  THotkey& hk = *other.Hotkeys[0];
  // The hotkey's action is looked up at each press: the same key first reports through OnAdd with
  // action 2, then leaves the curve empty with action 1. The key is released in between.
  hk.Key = 'Q';
  hk.Action = 2;
  other.HotkeyDown('Q', 0);
  EXPECT_EQ(adds, 1);
  hk.Action = 1;
  other.HotkeyUp('Q', 0);
  other.HotkeyDown('Q', 0);
  EXPECT_TRUE(other.Chart.Curves[0]->Points.empty());
  EXPECT_EQ(other.PopupMenuItems().size(), 6u);
}

}  // namespace
