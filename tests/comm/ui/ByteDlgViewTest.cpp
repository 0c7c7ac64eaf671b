/*
 * Checks the byte sequence dialog in two passes over one model: a view built directly and
 * cancelled, then a modal run ended with OK. Edits go into grid cells, and the preview or the
 * model shows the result.
 */
#include "comm/ui/ByteDlgView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include "support/QtApp.h"

TEST(ByteDlgView, ShowsTheSequencesPreviewsTheCurrentRowAndWritesBackOnOk) {
  TestApp();
  TByte_Dlg model;
  model.Grid[1][1] = "\"AB\" 13";
  // Model rows count from 1 and view rows from 0, so Grid[1][256] shows in view row 255.
  model.Grid[1][256] = "$FF";
  model.Row = 1;
  {
    TByteDlgView view(model);
    ASSERT_EQ(view.Grid->rowCount(), 256);
    EXPECT_EQ(view.Grid->item(0, 0)->text(), " $00");
    EXPECT_EQ(view.Grid->item(255, 0)->text(), " $FF");
    EXPECT_EQ(view.MonitorMemo->text(), " 41 42 0D");
    view.Grid->setCurrentCell(255, 1);
    EXPECT_EQ(view.MonitorMemo->text(), " FF");
    view.Grid->item(16, 1)->setText("1 2 3");
    view.Grid->setCurrentCell(16, 1);
    EXPECT_EQ(view.MonitorMemo->text(), " 01 02 03");
    view.reject();
  }
  // Cancel leaves the model's other rows alone; OK takes the grid.
  EXPECT_EQ(model.Grid[1][1], "\"AB\" 13");
  // Queued before Run, which blocks until the dialog closes; the timer fires inside its event
  // loop.
  QTimer::singleShot(0, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* v = qobject_cast<TByteDlgView*>(w); v && v->isVisible()) {
        v->Grid->item(2, 1)->setText("\"two\"");
        QTest::mouseClick(v->Button2, Qt::LeftButton);
      }
  });
  EXPECT_EQ(TByteDlgView::Run(model), mrOk);
  EXPECT_EQ(model.Grid[1][3], "\"two\"");
}
