// The value table as the user sees it: its own view, the grid's view inside it with heading and
// rows in the grid's colours, and the wheel scrolling the rows. With QD_SCREENSHOT_DIR set the
// test leaves the picture there.
#include <gtest/gtest.h>

#include <QWheelEvent>
#include <cstdlib>

#include "panel/recorders/FP_Tabelle.h"
#include "panel/recorders/ui/RecorderViews.h"
#include "panel/recorders/ui/TabelleView.h"
#include "services/Translate.h"
#include "support/QtApp.h"

namespace {

TEST(TabelleView, ShowsHeadingRowsAndScrolls) {
  TestApp();
  RegisterRecorderViews();
  uint8_t savedLanguage = CurrentLanguage;
  CurrentLanguage = 0;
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
  // The heading row in its colour, the first data row in the grid's white.
  EXPECT_EQ(img.pixelColor(fw + 60, fw + 16), QColor(0xC0, 0xE0, 0xFF));
  EXPECT_EQ(img.pixelColor(fw + 60, fw + 19 + 16), QColor(255, 255, 255));
  // Text is drawn in the cells: dark pixels in the first data cell.
  int dark = 0;
  for (int y = fw + 20; y < fw + 37; ++y)
    for (int x = fw + 2; x < fw + 40; ++x) dark += img.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(dark, 5);
  EXPECT_TRUE(t.Grid.ScrollBarShown());
  if (const char* dir = std::getenv("QD_SCREENSHOT_DIR")) img.save(QString(dir) + "/valuetable.png");
  TControlView* grid = TControlView::ViewOf(&t.Grid);
  ASSERT_NE(grid, nullptr);
  QWheelEvent e(QPointF(5, 5), grid->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid, &e);
  EXPECT_EQ(t.Grid.TopRow(), 4);
  CurrentLanguage = savedLanguage;
}

}  // namespace
