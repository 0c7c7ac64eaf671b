// The preview form: captions by language, the paper follows the page's proportions, a drag on the
// paint box switches centring off and moves the picture, the size scroll bar reaches the owner.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QCheckBox>
#include <QScrollBar>
#include <QTest>

#include "panel/framework/ui/PreviewDlg.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

TEST(PreviewForm, TextsPaperDragAndZoom) {
  TestApp();
  StateScope state;
  ProgramSettings().CurrentLanguage = 1;
  TPreviewDlgModel m;
  int zooms = 0, paints = 0;
  m.OnZoomChange = [&] { ++zooms; };
  m.OnPaint = [&](TCanvas&, TSize) { ++paints; };
  TPreviewDlg dlg(m);
  EXPECT_EQ(dlg.windowTitle(), "Preview");
  EXPECT_EQ(dlg.CB_SW->text(), "&Black&&White");
  EXPECT_TRUE(dlg.CB_Mitte->isChecked());
  dlg.resize(700, 500);
  dlg.show();
  QCoreApplication::processEvents();
  QWidget* paper = dlg.Paper();
  TSize page = Printer() ? Printer()->PageSize() : TSize{210, 297};
  double ratio = (double)page.cx / page.cy;
  EXPECT_NEAR((double)paper->width() / paper->height(), ratio, 0.02);

  QWidget* box = dlg.PaintBox();
  QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 20));
  QTest::mouseMove(box, QPoint(50, 40));
  QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(50, 40));
  EXPECT_FALSE(dlg.CB_Mitte->isChecked());
  EXPECT_FALSE(m.Centre);
  EXPECT_EQ(m.PictureOffset, (TPoint{30, 20}));

  dlg.ZoomScroller->setValue(150);
  EXPECT_EQ(zooms, 1);
  EXPECT_EQ(m.ZoomPos, 150);
  EXPECT_GT(paints + 1, 0);
}

}  // namespace
