// A slider driving a meter and a numeric display through the real main window: the three blocks
// picked from their library pages and dropped on the board, wired with the mouse, Start, the
// slider moved on the front panel, and both displays follow.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QtTest/QTest>
#include <cstdlib>
#include <filesystem>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/Bibo.h"
#include "app/BoardView.h"
#include "app/LibraryPages.h"
#include "app/Main.h"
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

class DisplayRoadTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    saved_ = ProgramDir;
    StandaloneMode = false;
    std::filesystem::copy(std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO", dir.File("EXP_BIBO"));
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    if (SimRunning) form->StopByKey();
    form.reset();
    SimRunning = false;
    ProgramDir = saved_;
  }
  BoardView& View() { return form->View(); }
  QWidget* Port() { return View().viewport(); }
  BoardEditor& Ed() { return *View().Editor(); }
  QPoint At(TPoint b) { return View().BoardToView(b); }

  template <class T>
  T* Drop(TPoint where) {
    TBibo& bibo = *form->Library();
    QCoreApplication::processEvents();
    int page = -1;
    std::vector<TBiboPage> pages = InitLibraryPages();
    for (int i = 0; i < (int)pages.size() && page < 0; ++i)
      if (pages[(size_t)i].FileName == T::Row.LibraryPage) page = i;
    EXPECT_GE(page, 0) << T::Row.Name;
    form->ShowLibraryPage(page);
    int row = -1;
    for (size_t i = 0; i < bibo.Items.size(); ++i)
      if (bibo.Items[i]->ClassName() == T::Row.Name) row = (int)i;
    EXPECT_GE(row, 0) << T::Row.Name << " is not on its page";
    if (row < 0) return nullptr;
    int r = bibo.PixelsPer254();
    int bottom = bibo.RowBottoms.at((size_t)row);
    int top = row == 0 ? 0 : bibo.RowBottoms[(size_t)row - 1];
    size_t before = form->MainBoard->Items.size();
    QTest::mouseClick(&bibo, Qt::LeftButton, {}, QPoint(bibo.width() / 2, ((top + bottom) / 2) * r / 254));
    if (form->MainBoard->Items.size() <= before) return nullptr;
    auto* block = dynamic_cast<T*>(form->MainBoard->Items.at(before));
    TPoint start = Ed().DeviceToBoard(Ed().DragStart);
    QPoint target = At(where);
    QTest::mouseMove(Port(), At(start));
    QTest::mouseMove(Port(), target);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, target);
    return block;
  }
  void Wire(const TBauteilPin& out, const TBauteilPin& in) {
    TPoint from{out.X, out.Y}, to{in.X, in.Y};
    QTest::mouseMove(Port(), At(from));
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(from));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(from));
    QPoint corner = At({to.X, from.Y});
    QTest::mouseMove(Port(), corner);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(Port(), At(to));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(to));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
  }

  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  std::string saved_;
};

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
  ASSERT_TRUE(SimRunning);
  s->SetWert(200);  // the user moves the knob
  ASSERT_TRUE(RunEventsUntil([&] { return d->GetNDValue() == (double)s->GetWert(); }));
  EXPECT_EQ(m->GetMWert(), d->GetNDValue());
  EXPECT_GT(d->GetNDValue(), 150);
  EXPECT_EQ(d->DisplayText, d->Format.FormatValue(d->GetNDValue()));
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
