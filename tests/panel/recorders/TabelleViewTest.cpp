// The value table as the user sees it: its own view, the grid's view inside it with heading and
// rows in the grid's colours, and the wheel scrolling the rows. With QD_SCREENSHOT_DIR set the
// test leaves the picture there.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdlib>
#include <optional>

#include "panel/framework/ui/FP_ElementView.h"
#include "panel/recorders/FP_Tabelle.h"
#include "panel/recorders/ui/RecorderViews.h"
#include "panel/recorders/ui/TabelleView.h"
#include "services/Translate.h"
#include "support/QtApp.h"
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"

namespace {

TEST(TabelleView, ShowsHeadingRowsAndScrolls) {
  TestApp();
  RegisterRecorderViews();
  LanguageScope german(0);
  TTabelle t;
  t.SetKanal(2);
  t.SetBounds(0, 0, 300, 160);
  t.Grid.SetCell(0, 0, "Spannung");
  t.Grid.SetCell(1, 0, "Strom");
  t.Grid.FixedColor = 0xFFE0C0;
  t.Grid.SetRowCount(21);
  for (int r = 1; r <= 20; ++r) {
    t.Grid.SetCell(0, r, std::to_string(r) + ".00");
    t.Grid.SetCell(1, r, std::to_string(r * 3) + ".50");
    t.Grid.SetCell(2, r, "14:05:" + std::string(r < 10 ? "0" : "") + std::to_string(r));
    t.Grid.SetCell(3, r, "09.12.2026");
  }
  std::unique_ptr<TControlView> view(CreateControlView(t, nullptr));
  ASSERT_NE(qobject_cast<TTabelleView*>(view.get()), nullptr);
  view->show();
  QCoreApplication::processEvents();
  QImage img = view->grab().toImage();
  const int fw = t.FrameWidth();
  // The heading row in its colour, the first data row selected across the table in the
  // selection colour, the next one in the grid's white.
  EXPECT_EQ(img.pixelColor(fw + 60, fw + 16), QColor(0xC0, 0xE0, 0xFF));
  EXPECT_EQ(img.pixelColor(fw + 60, fw + 19 + 16), QColor(0, 120, 215));
  EXPECT_EQ(img.pixelColor(fw + 200, fw + 19 + 16), QColor(0, 120, 215));
  EXPECT_EQ(img.pixelColor(fw + 60, fw + 2 * 19 + 16), QColor(255, 255, 255));
  // Text is drawn in the cells: dark pixels in the second data cell.
  int dark = 0;
  for (int y = fw + 39; y < fw + 56; ++y)
    for (int x = fw + 2; x < fw + 40; ++x) dark += img.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(dark, 5);
  EXPECT_TRUE(t.Grid.ScrollBarShown());
  if (const char* dir = std::getenv("QD_SCREENSHOT_DIR"))
    img.save(QString(dir) + "/valuetable.png");
  TControlView* grid = TControlView::ViewOf(&t.Grid);
  ASSERT_NE(grid, nullptr);
  QWheelEvent e(QPointF(5, 5), grid->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid, &e);
  EXPECT_EQ(t.Grid.TopRow(), 4);
}

// A new table in the shipped grid font: the times and dates a row writes (German, C and US
// conventions) fit their columns without widening them, and the date column ends inside the
// table, the scroll bar shown. With QD_SCREENSHOT_DIR set the test leaves the picture there.
TEST(TabelleView, ANewTableShowsTimeAndDateWhole) {
  TestApp();
  RegisterRecorderViews();
  TScriptedDesktop desktop;  // the program's own measure: the font on the element canvas
  desktop.OnMeasureText = MeasureOnElementCanvas;
  TTabelle t;
  ASSERT_TRUE(MeasureElementText(t.Grid.Font, "28.12.2026"));
  const int time = t.Kanal, date = t.Kanal + 1;
  for (const char* text : {"23:59:58", "08:00:00"}) t.FitColumnTo(time, text);
  for (const char* text : {"28.12.2026", "12/28/26", "2026-12-28"}) t.FitColumnTo(date, text);
  EXPECT_EQ(t.Grid.ColWidth(time), TTabelle::kNewTimeColumnWidth);
  EXPECT_EQ(t.Grid.ColWidth(date), TTabelle::kNewDateColumnWidth);
  std::optional<TSize> value = MeasureElementText(t.Grid.Font, "10.00");
  ASSERT_TRUE(value);
  EXPECT_GE(t.Grid.ColWidth(0), value->cx + 4);

  t.Grid.SetRowCount(15);
  for (int r = 1; r < 15; ++r) {
    t.Grid.SetCell(0, r, std::to_string(r) + ".00");
    t.Grid.SetCell(time, r, "23:59:58");
    t.Grid.SetCell(date, r, "28.12.2026");
  }
  ASSERT_TRUE(t.Grid.ScrollBarShown());
  std::unique_ptr<TControlView> view(CreateControlView(t, nullptr));
  view->show();
  QCoreApplication::processEvents();
  QImage img = view->grab().toImage();
  if (const char* dir = std::getenv("QD_SCREENSHOT_DIR"))
    img.save(QString(dir) + "/valuetable-new.png");
  // The date column ends where the scroll bar begins, its heading cell in the heading colour.
  int end = date;  // the lines between the columns
  for (int c = 0; c <= date; ++c) end += t.Grid.ColWidth(c);
  EXPECT_LE(end, t.Grid.Width() - TMyStringGrid::kScrollBarWidth);
  const int fw = t.FrameWidth();
  EXPECT_EQ(img.pixelColor(fw + end - 2, fw + 5), QColor(0xF0, 0xF0, 0xF0));
}

// The mouse on the grid's view: the cursor over a column border in the heading, a drag of the
// border, and a click on a row.
TEST(TabelleView, TheMouseSizesAColumnAndSelectsARow) {
  TestApp();
  RegisterRecorderViews();
  TTabelle t;
  t.SetBounds(0, 0, 300, 160);
  t.Grid.SetRowCount(6);
  std::unique_ptr<TControlView> view(CreateControlView(t, nullptr));
  view->show();
  QCoreApplication::processEvents();
  TControlView* grid = TControlView::ViewOf(&t.Grid);
  ASSERT_NE(grid, nullptr);
  auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), grid->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(grid, &e);
  };
  const int border = t.Grid.ColWidth(0);
  send(QEvent::MouseMove, QPoint(border, 6), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(grid->cursor().shape(), Qt::SizeHorCursor);
  send(QEvent::MouseButtonPress, QPoint(border, 6), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseMove, QPoint(border + 40, 6), Qt::NoButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(border + 40, 6), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(t.Grid.ColWidth(0), border + 40);
  send(QEvent::MouseMove, QPoint(10, 50), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(grid->cursor().shape(), Qt::ArrowCursor);
  send(QEvent::MouseButtonPress, QPoint(10, 19 * 3 + 5), Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, QPoint(10, 19 * 3 + 5), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(t.Grid.Row(), 3);
}

}  // namespace
