// A slider driving a meter and a numeric display through the real main window: the three blocks
// picked from their library pages and dropped on the board, wired with the mouse, Start, the
// slider moved on the front panel, and both displays follow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>

#include "MainWindowRoad.h"
#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Bibo.h"
#include "app/ui/BoardView.h"
#include "app/LibraryPages.h"
#include "app/ui/Main.h"
#include "blocks/panel/BT_InputBlocks.h"
#include "blocks/panel/BT_NumDisplay.h"
#include "blocks/panel/BT_Zeigerinstrument.h"
#include "core/BoardEditor.h"
#include "core/Schaltung.h"
#include "panel/controls/FP_Slider.h"
#include "panel/displays/FP_NumDisplay.h"
#include "panel/displays/FP_Zeigerinstrument.h"
#include "panel/displays/ui/DisplayViews.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "services/Globals.h"

namespace {

class DisplayRoadTest : public MainWindowRoad {};

}  // namespace

TEST_F(DisplayRoadTest, ASliderDrivesAMeterAndANumericDisplay) {
  View().SetZoom(5);
  auto* slider = Drop<TBTSlider>({400, 400});
  auto* meter = Drop<TBTZeiger>({1200, 300});
  auto* display = Drop<TBTNumDisplay>({1200, 800});
  ASSERT_TRUE(slider && meter && display);
  auto* s = dynamic_cast<TSlider*>(slider->Element);
  auto* m = dynamic_cast<TMeter*>(meter->Element);
  auto* d = dynamic_cast<TNumDisplay*>(display->Element);
  ASSERT_TRUE(s && m && d);
  Wire(slider->Outputs[0], meter->Inputs[0]);
  Wire(slider->Outputs[0], display->Inputs[0]);
  ASSERT_TRUE(meter->Inputs[0].Connected && display->Inputs[0].Connected);
  // Element places on the panel, side by side.
  s->SetBounds(10, 10, s->Width(), s->Height());
  m->SetBounds(60, 10, m->Width(), m->Height());
  d->SetBounds(60, 120, d->Width(), d->Height());
  m->SetMTraegheit(0);
  m->SetMRechts(255);

  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  s->SetWert(200);  // the user moves the knob
  ASSERT_TRUE(RunEventsUntil([&] { return d->GetNDValue() == (double)s->GetWert(); }));
  EXPECT_EQ(m->GetMWert(), d->GetNDValue());
  EXPECT_GT(d->GetNDValue(), 150);
  EXPECT_EQ(d->Text(), d->Format.FormatValue(d->GetNDValue()));
  // The displays repaint on the pacer's turn, not in the step.
  TControlView* dv = TControlView::ViewOf(d);
  ASSERT_NE(dv, nullptr);
  EXPECT_TRUE(dv->isVisible());
  RunEventsUntil([] { return !TRepaintPacer::Pending(); }, 500);
  if (const char* shots = std::getenv("QD_SCREENSHOT_DIR")) {
    RunEventsUntil([] { return false; }, 300);
    form->PanelWindow()->grab().save(QString(shots) + "/displays-panel.png");
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(QString(shots) + "/displays-screen.png");
  }
  form->StopByKey();
  EXPECT_EQ(d->GetNDValue(), 0.0);  // the start state again after Stop
  EXPECT_EQ(m->GetMWert(), 0.0);
}
