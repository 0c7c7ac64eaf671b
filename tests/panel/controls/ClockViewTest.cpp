// The clock elements as their views paint them on a shown panel: the face's gradient starts
// with the background colour and the digits are drawn on it; the switching-time form in the
// three languages. With QD_SHOT_DIR set, the pictures are also written there for a look.
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <cstdlib>

#include "ControlViewFixture.h"
#include "panel/controls/ClockTime.h"
#include "panel/controls/DLG_WochenSchaltuhr.h"
#include "panel/controls/FP_Schaltuhr.h"
#include "panel/controls/FP_Schaltuhr_taeglich.h"
#include "panel/controls/FP_Schaltuhr_woechentlich.h"
#include "panel/controls/FP_Stoppuhr.h"
#include "panel/controls/ui/WochenUhrDlg.h"
#include "platform/TimeSource.h"
#include "services/Props.h"
#include "services/Timer.h"
#include "services/Translate.h"
#include "support/EnvScope.h"

namespace {

// Writes nothing unless QD_SHOT_DIR is set. The result of save is ignored, so a missing folder
// does not fail a test.
void Keep(const QImage& image, const std::string& name) {
  if (const char* dir = std::getenv("QD_SHOT_DIR"))
    image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

class ClockViewTest : public ControlViewFixture {};

TEST_F(ClockViewTest, FacesShowTheirBackgroundAndDigits) {
  TSchaltUhr alarm;
  TStopUhr watch;
  TTagesSchaltuhr daily;
  TWochenSchaltuhr weekly;
  watch.TimeText = "01:02:03:456";
  struct {
    TFP_Element* e;
    const char* name;
  } cases[] = {{&alarm, "alarm"}, {&watch, "stopwatch"}, {&daily, "daily"}, {&weekly, "weekly"}};
  // Places the elements below one another with a gap of 10 pixels, so that none covers the next
  // one when it is grabbed.
  int y = 10;
  for (const auto& c : cases) {
    TControlView* v = Place(*c.e, 10, y);
    y += c.e->Height() + 10;
    ASSERT_NE(v, nullptr) << c.name;
    QImage image = v->grab().toImage();
    Keep(image, c.name);
    int f = c.e->FrameWidth();
    // Samples the lower left corner just inside the frame, where the gradient still has the pure
    // background colour. No colour was set on these elements, so C0C0C0 is their default.
    EXPECT_EQ(image.pixelColor(f, c.e->Height() - f - 1), QColor(0xC0, 0xC0, 0xC0)) << c.name;
    // Counts dark pixels inside the frame only, so the frame's own lines cannot pass for digits.
    // The limit of 30 is a low bar that does not depend on the exact font.
    int dark = 0;
    for (int yy = f; yy < image.height() - f; ++yy)
      for (int xx = f; xx < image.width() - f; ++xx)
        if (image.pixelColor(xx, yy).lightness() < 60) ++dark;
    EXPECT_GT(dark, 30) << c.name;
  }
}

TEST_F(ClockViewTest, SwitchingTimeFormInEveryLanguage) {
  for (int language : {0, 1, 2}) {
    ProgramSettings().CurrentLanguage = (uint8_t)language;
    TWochenUhr_Dlg m(true);
    m.Hour = 7;
    m.NeuBtn();
    m.ShowEditable = true;
    QImage shot;
    // RunWochenUhrDlg blocks until the form closes, so the picture has to be taken from a timer
    // inside its event loop. The reject call then makes it return mrCancel.
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      shot = form->grab().toImage();
      form->reject();
    });
    EXPECT_EQ(RunWochenUhrDlg(m), mrCancel);
    // Stays null if the form never appeared, since a failed ASSERT in the lambda leaves only the
    // lambda.
    EXPECT_FALSE(shot.isNull());
    Keep(shot, "switching-times-" + std::to_string(language));
  }
  ProgramSettings().CurrentLanguage = 0;
}

// The preview shows the element's face with the clock running, as the element does.
TEST_F(ClockViewTest, TheSwitchingTimeFormsPreviewClockTicks) {
  // Records the enabled timers instead of running them, so the test decides when they fire.
  struct Timers : TTimerBackend {
    std::vector<TTimer*> on;
    void TimerChanged(TTimer& t) override {
      // Removed before it is added again, so a timer that reports several changes is still listed
      // once.
      std::erase(on, &t);
      if (t.Enabled()) on.push_back(&t);
    }
    // Without this the list would keep a pointer to a destroyed timer.
    void TimerGone(TTimer& t) override { std::erase(on, &t); }
  } timers;
  // Installed before the form opens, so that the form's timer registers here.
  TTimerBackend* previous = TTimer::SetBackend(&timers);
  TimeZoneScope utc("UTC");
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  // 1,800,000,000 seconds are 20,833 whole days plus 28,800 seconds, which is eight hours. The
  // zone is fixed to UTC so that the local time is the same.
  clock.SetWallClock(timing::WallTime(std::chrono::seconds(1'800'000'000)));  // 08:00:00 UTC
  TWochenUhr_Dlg m(false);
  std::string before, after;
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    auto* time = form->findChild<QLabel*>("L_Vorschau2");
    ASSERT_NE(time, nullptr);
    before = time->text().toStdString();
    clock.AdvanceMs(3000);
    // Loops over a copy, because firing a timer may change the list. One tick is enough to move
    // the text on by three seconds: it is read from the clock, not counted up by ticks.
    for (TTimer* t : std::vector<TTimer*>(timers.on)) t->Fire();
    after = time->text().toStdString();
    form->reject();
  });
  EXPECT_EQ(RunWochenUhrDlg(m), mrCancel);
  // The backend is a local object, so the previous one must be back in place before this test
  // returns.
  TTimer::SetBackend(previous);
  EXPECT_EQ(before, ClockTimeText(8, 0, 0));
  EXPECT_EQ(after, ClockTimeText(8, 0, 3));
  EXPECT_TRUE(timers.on.empty());  // the form's clock went with it
}

}  // namespace
