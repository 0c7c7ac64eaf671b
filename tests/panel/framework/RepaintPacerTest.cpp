// While the simulation runs, views repaint at the display's pace: every change a step makes to a
// face is collected, and the view paints once per turn of the pacer, only where it changed. In
// edit mode a change paints at the next turn of the event loop.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QApplication>
#include <QPaintEvent>
#include <memory>
#include <vector>

#include "core/Schaltung.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "support/PaintSpy.h"

namespace {

class RepaintPacerTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    model.SetBounds(0, 0, 200, 100);
    view.reset(CreateControlView(model, nullptr));
    view->show();
    Settle();
  }
  void TearDown() override {
    RunState().SimRunning = false;
    view.reset();
  }
  static void Settle() {
    QCoreApplication::processEvents();
    TRepaintPacer::Flush();
    QCoreApplication::processEvents();
  }
  TPanelControl model;
  std::unique_ptr<TControlView> view;
};

}  // namespace

TEST_F(RepaintPacerTest, ChangesWhileRunningPaintOncePerTurnWhereTheyHappened) {
  PaintSpy spy(view.get());
  RunState().SimRunning = true;
  for (int step = 0; step < 1000; ++step) {
    model.InvalidateRect(TRect{10, 10, 20, 20});
    model.InvalidateRect(TRect{50, 10, 60, 20});
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(spy.Regions.empty()) << "painted before the pacer's turn";
  EXPECT_TRUE(TRepaintPacer::Pending());
  Settle();
  ASSERT_EQ(spy.Regions.size(), 1u);
  EXPECT_EQ(spy.Regions[0], QRegion(QRect(10, 10, 10, 10)) + QRegion(QRect(50, 10, 10, 10)));
  EXPECT_FALSE(TRepaintPacer::Pending());

  // A whole-face change swallows the areas around it.
  model.InvalidateRect(TRect{10, 10, 20, 20});
  model.Invalidate();
  model.InvalidateRect(TRect{50, 10, 60, 20});
  Settle();
  ASSERT_EQ(spy.Regions.size(), 2u);
  EXPECT_EQ(spy.Regions[1], QRegion(view->rect()));
}

TEST_F(RepaintPacerTest, EditModePaintsAtTheNextTurnAndAGoneViewLeavesThePacer) {
  PaintSpy spy(view.get());
  model.Invalidate();
  QCoreApplication::processEvents();
  EXPECT_EQ(spy.Regions.size(), 1u);
  EXPECT_FALSE(TRepaintPacer::Pending());

  RunState().SimRunning = true;
  model.Invalidate();
  EXPECT_TRUE(TRepaintPacer::Pending());
  view.reset();
  EXPECT_FALSE(TRepaintPacer::Pending());
  TRepaintPacer::Flush();  // nothing left that points to the view
}
