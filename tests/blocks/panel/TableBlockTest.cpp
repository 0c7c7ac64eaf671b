// The value-table block on a real board: rows on falling edges of "|Add" with the time and date
// of the time source, the reset input, the row limit, the hotkey, start and stop, the channel
// dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "PanelBoard.h"
#include "support/ScriptedDesktop.h"
#include "blocks/panel/BT_Tabelle.h"
#include "panel/recorders/FP_Tabelle.h"
#include "platform/Locale.h"
#include "platform/TimeSource.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/EnvScope.h"
#include "support/LocaleScope.h"

namespace {

using timing::ManualTimeSource;
using timing::ScopedTimeSource;

struct TableRig {
  ManualTimeSource time;
  ScopedTimeSource guard{time};
  PanelBoard b;
  TLevel& e1 = b.Add<TLevel>();
  TLevel& add = b.Add<TLevel>();
  TLevel& rst = b.Add<TLevel>();
  TBTTabelle& block = b.Add<TBTTabelle>();
  TTabelle& table = b.Link<TTabelle>(block);
  TMyStringGrid& grid = table.Grid;
  TimeZoneScope utc{"UTC0"};
  LocaleScope locale{[](TLocaleInfo& li) {
    li.LongTimeFormat = "%H:%M:%S";
    li.ShortDateFormat = "%d.%m.%Y";
    li.DecimalSeparator = '.';
  }};
  explicit TableRig(bool wireAdd = true, bool wireE1 = true) {
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 9;
    tm.tm_hour = 14;
    tm.tm_min = 5;
    tm.tm_sec = 9;
    time.SetWallClock(std::chrono::system_clock::from_time_t(timegm(&tm)));
    if (wireE1) b.Wire(e1, 0, block, 0);
    if (wireAdd) b.Wire(add, 0, block, 1);
    b.Wire(rst, 0, block, 2);
    add.Value = 5;
    rst.Value = 5;
  }
  // Start, and one step with "|Add" high so that the next low is a falling edge.
  void Start() {
    b.Start();
    b.Step();
  }
  // One low pulse of "|Add" (two steps) with the value on E1.
  void Pulse(Extended value) {
    e1.Value = value;
    add.Value = 0;
    b.Step();
    add.Value = 5;
    b.Step();
  }
};

TEST(TableBlock, RowAndPins) {
  TableRig r;
  EXPECT_EQ(r.block.DesignatorPrefix, "TAB");
  EXPECT_EQ(r.block.ElementClassName, "TTabelle");
  ASSERT_EQ(r.block.InputCount, 3);
  EXPECT_EQ(r.block.Inputs[0].Name, "E1");
  EXPECT_EQ(r.block.Inputs[1].Name, "|Add");
  EXPECT_EQ(r.block.Inputs[2].Name, "/RST");
  EXPECT_EQ(r.block.OutputCount, 0);
}

TEST(TableBlock, FallingEdgesFillThenAppendRows) {
  TableRig r;
  r.Start();
  EXPECT_EQ(r.grid.RowCount(), 2);
  r.Pulse(1.5);
  ASSERT_EQ(r.grid.RowCount(), 2);  // the first edge fills row 1
  EXPECT_EQ(r.grid.Cell(0, 1), r.table.Formats[0].FormatValue(1.5));
  EXPECT_EQ(r.grid.Cell(1, 1), "14:05:09");
  EXPECT_EQ(r.grid.Cell(2, 1), "09.12.2026");
  r.time.AdvanceSeconds(2);
  r.Pulse(-2.25);
  ASSERT_EQ(r.grid.RowCount(), 3);
  EXPECT_EQ(r.grid.Cell(0, 2), r.table.Formats[0].FormatValue(-2.25));
  EXPECT_EQ(r.grid.Cell(1, 2), "14:05:11");
  // Stopping empties the table: the heading and one empty row.
  r.b.Stop();
  EXPECT_EQ(r.grid.RowCount(), 2);
  EXPECT_EQ(r.grid.Cell(0, 1), "");
  EXPECT_FALSE(r.grid.Cell(1, 0).empty());
}

TEST(TableBlock, UnformattedEmptyTextKeepsOverwritingRowOne) {
  TableRig r(true, false);  // E1 open: its text is empty
  TTabelle& t = r.table;
  t.Formats[0].Options = TFormatOptions{TFormatOption::Unformatted};
  r.Start();
  r.Pulse(1);
  r.time.AdvanceSeconds(1);
  r.Pulse(2);
  // Row 1 stays empty in its first cell and is filled again.
  EXPECT_EQ(t.Grid.RowCount(), 2);
  EXPECT_EQ(t.Grid.Cell(0, 1), "");
  EXPECT_EQ(t.Grid.Cell(1, 1), "14:05:10");
}

TEST(TableBlock, ResetLowEmptiesEveryStepAndBlocksAdding) {
  TableRig r;
  r.Start();
  r.Pulse(1);
  r.Pulse(2);
  ASSERT_EQ(r.grid.RowCount(), 3);
  r.rst.Value = 0;
  r.b.Step();
  EXPECT_EQ(r.grid.RowCount(), 2);
  r.grid.SetCell(0, 1, "typed");
  r.Pulse(3);  // the edge while "/RST" is low adds nothing, and the table is emptied again
  EXPECT_EQ(r.grid.RowCount(), 2);
  EXPECT_EQ(r.grid.Cell(0, 1), "");
  r.rst.Value = 5;
  r.Pulse(4);
  EXPECT_EQ(r.grid.Cell(0, 1), r.table.Formats[0].FormatValue(4));
}

TEST(TableBlock, AddUnconnectedAddsNothingButTheHotkeyDoes) {
  TableRig r(false);
  r.b.Start();
  r.e1.Value = 7;
  r.b.Step(5);
  EXPECT_EQ(r.grid.Cell(0, 1), "");
  THotkey key;
  key.Action = 1;  // "= ADD"
  r.table.DoHotkeyDown(&key);
  r.table.DoHotkeyDown(&key);
  EXPECT_EQ(r.grid.RowCount(), 3);
  EXPECT_EQ(r.grid.Cell(0, 2), r.table.Formats[0].FormatValue(7));
}

TEST(TableBlock, OldestRowGoesWhenTheTableIsFull) {
  TableRig r;
  r.Start();
  for (int i = 0; i < TTabelle::kMaxGridRows - 1; ++i) {
    r.e1.Value = i;
    r.b.Step();
    r.block.AddRow();
  }
  ASSERT_EQ(r.grid.RowCount(), TTabelle::kMaxGridRows);
  EXPECT_EQ(r.grid.Cell(0, 1), r.table.Formats[0].FormatValue(0));
  r.Pulse(-1);
  EXPECT_EQ(r.grid.RowCount(), TTabelle::kMaxGridRows);  // 29999 data rows at most
  EXPECT_EQ(r.grid.Cell(0, 1), r.table.Formats[0].FormatValue(1));
  EXPECT_EQ(r.grid.Cell(0, TTabelle::kMaxGridRows - 1), r.table.Formats[0].FormatValue(-1));
  // The view follows the last row.
  EXPECT_EQ(r.grid.TopRow(), r.grid.RowCount() - r.grid.VisibleRowCount());
}

TEST(TableBlock, TimeAndDateColumnsWidenToWhatARowWritesInThem) {
  // Seven pixels a character: "09.12.2026" needs 70 plus the cell's margins, more than the
  // 60 a new date column has, and "14:05:09" 56 plus the margins, more than the new time
  // column's 47; the value column keeps its width.
  TScriptedDesktop desk;
  desk.OnMeasureText = [](const TFont&, const std::string& text, TSize& extent) {
    extent = TSize{7 * (int)text.size(), 13};
    return true;
  };
  TableRig r;
  ASSERT_EQ(r.grid.ColWidth(2), TTabelle::kNewDateColumnWidth);
  ASSERT_EQ(r.grid.ColWidth(1), TTabelle::kNewTimeColumnWidth);
  const int value = r.grid.ColWidth(0);
  r.Start();
  r.Pulse(1.5);
  EXPECT_EQ(r.grid.ColWidth(2), 74);
  EXPECT_EQ(r.grid.ColWidth(1), 60);
  EXPECT_EQ(r.grid.ColWidth(0), value);
  // A column the user made wider keeps its width; so does one that fits already.
  r.grid.SetColWidth(1, 120);
  r.Pulse(2.5);
  EXPECT_EQ(r.grid.ColWidth(1), 120);
  EXPECT_EQ(r.grid.ColWidth(2), 74);
}

TEST(TableBlock, ChannelDialogSetsElementAndInputs) {
  TableRig r;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex(Translate("Kan\xE4le"), 3).Ok();
  EXPECT_EQ(r.block.EditProperties(), mrOk);
  EXPECT_EQ(dlg.LastShown().HelpContext, 18060);
  EXPECT_EQ(dlg.LastShown().Row(Translate("Kan\xE4le")).Index, 0);
  EXPECT_EQ(r.table.Kanal, 4);
  ASSERT_EQ(r.block.InputCount, 6);
  EXPECT_EQ(r.block.Inputs[3].Name, "E4");
  EXPECT_EQ(r.block.Inputs[4].Name, "|Add");
  EXPECT_EQ(r.block.Inputs[5].Name, "/RST");
  EXPECT_FALSE(r.block.AcceptsPinCounts(19, 0));
  EXPECT_TRUE(r.block.AcceptsPinCounts(18, 0));
  // Cancel changes nothing.
  dlg.SetIndex(Translate("Kan\xE4le"), 0).Cancel();
  r.block.EditProperties();
  EXPECT_EQ(r.table.Kanal, 4);
  EXPECT_EQ(r.block.InputCount, 6);
}

}  // namespace
