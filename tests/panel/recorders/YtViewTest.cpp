// The y(t) recorder's widgets: the timebase combo box follows the model both ways, the pop-up
// menu offers what the model enables, and precise timers catch up on ticks a busy loop delayed.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QMenu>

#include "panel/recorders/FP_Yt_Schreiber.h"
#include "panel/recorders/ui/RecorderViews.h"
#include "panel/recorders/ui/YtViews.h"
#include "platform/TimeSource.h"
#include "services/ui/QtTimers.h"

namespace {

TEST(YtViews, ComboFollowsTheModelAndTheUser) {
  TestApp();
  RegisterRecorderViews();
  TFPGraf g;
  std::unique_ptr<TControlView> view(CreateControlView(g, nullptr));
  ASSERT_NE(qobject_cast<TFPGrafView*>(view.get()), nullptr);
  auto* cv = qobject_cast<TChartComboView*>(TControlView::ViewOf(&g.ControlBar.TB_Combo));
  ASSERT_NE(cv, nullptr);
  EXPECT_EQ(cv->Box()->count(), 20);
  EXPECT_EQ(cv->Box()->currentIndex(), -1);
  g.TimebaseIndex = 9;
  g.ApplyTimebase();
  EXPECT_EQ(cv->Box()->currentIndex(), 9);
  emit cv->Box()->activated(4);
  EXPECT_EQ(g.TimebaseIndex, 4);
  g.SetRecordingState(true);
  EXPECT_FALSE(cv->Box()->isEnabled());
}

TEST(YtViews, MenuOffersWhatTheModelEnables) {
  TestApp();
  TFPGraf g;
  g.MenuItem(13)->Visible = false;  // no playback
  g.SetRecordingState(true);
  std::unique_ptr<QMenu> menu(TFPGrafView::BuildMenu(g, nullptr));
  int items = 0;
  bool play = false, reset = true;
  for (QAction* a : menu->actions()) {
    if (a->isSeparator()) continue;
    ++items;
    if (a->data().toInt() == 13) play = true;
    if (a->data().toInt() == 14) reset = a->isEnabled();
  }
  EXPECT_EQ(items, 9);
  EXPECT_FALSE(play);
  EXPECT_FALSE(reset);
}

TEST(YtViews, PreciseTimersDeliverEveryDueTick) {
  TestApp();
  InstallQtTimers();
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  TTimer t(1);
  t.Precise = true;
  int ticks = 0;
  t.OnTimer = [&] { ++ticks; };
  t.SetEnabled(true);
  clock.AdvanceMs(10);
  DeliverDueTimerTicks();
  EXPECT_EQ(ticks, 10);
  clock.Advance(std::chrono::microseconds(2500));
  DeliverDueTimerTicks();
  EXPECT_EQ(ticks, 12);
  // A handler that stops the timer gets no more ticks from the same backlog.
  t.OnTimer = [&] {
    ++ticks;
    t.SetEnabled(false);
  };
  clock.AdvanceMs(50);
  DeliverDueTimerTicks();
  EXPECT_EQ(ticks, 13);
  // A long stall delivers at most five seconds' worth.
  t.OnTimer = [&] { ++ticks; };
  t.SetEnabled(true);
  ticks = 0;
  clock.AdvanceSeconds(60);
  DeliverDueTimerTicks();
  EXPECT_EQ(ticks, 5000);
  t.SetEnabled(false);
}

}  // namespace
