// The road of one event through the real main window, as a user takes it: a switch and an LED
// picked from the library and dropped on the board, wired through an AND gate with the mouse,
// Start, a click on the switch on the front panel, and the LED lights. Also how blocks and their
// elements come and go together.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>
#include <QScreen>
#include <cstdlib>
#include <QtTest/QTest>
#include <filesystem>
#include <set>

#include "MainWindowRoad.h"
#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Bibo.h"
#include "app/ui/BoardView.h"
#include "app/LibraryPages.h"
#include "app/ui/Main.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/panel/BT_LED.h"
#include "blocks/panel/BT_Schalter.h"
#include "blocks/panel/Bt_graf.h"
#include "blocks/analog/BT_Generators.h"
#include "core/BoardEditor.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "panel/framework/ui/PreviewDlg.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "services/Globals.h"

namespace {

class RoadOfOneEventTest : public MainWindowRoad {};

}  // namespace

TEST_F(RoadOfOneEventTest, FlippingTheSwitchOnThePanelLightsTheLedInTheNextStep) {
  View().SetZoom(5);
  auto* sw = Drop<TBTSchalter>({400, 400});
  auto* gate = Drop<TBTAnd>({900, 500});
  auto* led = Drop<TBTLed>({1400, 500});
  ASSERT_TRUE(sw && gate && led);
  // Each block got its element on the panel, named after the block.
  auto* s = dynamic_cast<TSchalter*>(sw->Element);
  auto* l = dynamic_cast<TPLED*>(led->Element);
  ASSERT_TRUE(s && l);
  EXPECT_EQ(s->ElementName, "S1");
  EXPECT_EQ(l->ElementName, "LED1");
  EXPECT_EQ(s->Block, sw);
  EXPECT_GE(Root().IndexOfElement(s), 0);
  Wire(sw->Outputs[0], gate->Inputs[0]);
  Wire(gate->Outputs[0], led->Inputs[0]);
  Wire(sw->Outputs[0], gate->Inputs[1]);
  ASSERT_TRUE(gate->Inputs[0].Connected && gate->Inputs[1].Connected && led->Inputs[0].Connected);

  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  EXPECT_FALSE(l->Eingeschaltet);
  TControlView* view = TControlView::ViewOf(s);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->isVisible());
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(s->Width() / 2, s->Height() / 2));
  EXPECT_TRUE(s->Eingeschaltet());
  ASSERT_TRUE(RunEventsUntil([&] { return l->Eingeschaltet; }));
  EXPECT_EQ(gate->Outputs[0].Value, 5.0L);
  // Pictures of both windows for a look, when asked for.
  if (const char* shots = std::getenv("QD_SCREENSHOT_DIR")) {
    RunEventsUntil([] { return false; }, 300);
    form->grab().save(QString(shots) + "/road-main.png");
    form->PanelWindow()->grab().save(QString(shots) + "/road-panel.png");
    if (QScreen* screen = QGuiApplication::primaryScreen())
      screen->grabWindow(0).save(QString(shots) + "/road-screen.png");
  }
  // On a real display the second click comes as late as a user's would (the offscreen platform
  // of the test run needs no pause).
  if (QGuiApplication::platformName() != "offscreen")
    QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(s->Width() / 2, s->Height() / 2));
  EXPECT_FALSE(s->Eingeschaltet());
  ASSERT_TRUE(RunEventsUntil([&] { return !l->Eingeschaltet; }));
  form->StopByKey();
  EXPECT_FALSE(l->Eingeschaltet);
}

TEST_F(RoadOfOneEventTest, DeletingABlockOrItsElementFirstLeavesNoDanglingLink) {
  View().SetZoom(5);
  auto* first = Drop<TBTLed>({400, 400});
  auto* second = Drop<TBTLed>({900, 400});
  ASSERT_TRUE(first && second && first->Element && second->Element);
  EXPECT_EQ(second->Element->ElementName, "LED2");
  // The block first: its element goes with it, and the later block and element become LED1.
  TFP_Element* gone = first->Element;
  Ed().SelectAll(false);
  Ed().SelectItem(*first, true);
  Ed().DeleteSelected();
  EXPECT_LT(Root().IndexOfElement(gone), 0);
  EXPECT_EQ(second->Number, 1);
  EXPECT_EQ(second->Element->ElementName, "LED1");
  // The element first: the block forgets it and steps, paints and hints without it.
  Root().DeleteElement(*second->Element);
  EXPECT_EQ(second->Element, nullptr);
  EXPECT_EQ(second->GetHint().find('"'), std::string::npos);
  form->StartByKey();
  QCoreApplication::processEvents();
  form->StopByKey();
  Ed().SelectItem(*second, true);
  Ed().DeleteSelected();
  for (TBauteil* item : form->MainBoard->Items) EXPECT_EQ(dynamic_cast<TBTLed*>(item), nullptr);
  // A push-button block makes its element a push button.
  auto* pb = Drop<TBTTaster>({400, 900});
  auto* s = dynamic_cast<TSchalter*>(pb->Element);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->Taster);
  EXPECT_EQ(s->Typ, Druckschalter);
}

#include "blocks/logic/BT_Jumps.h"
#include "blocks/panel/BT_InputBlocks.h"
#include "blocks/panel/BT_PanelInputs.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Slider.h"

TEST_F(RoadOfOneEventTest, DraggingASliderOnTheRunningPanelFeedsTheWiredTestPoint) {
  View().SetZoom(5);
  auto* sb = Drop<TBTSlider>({400, 400});
  auto* tp = Drop<TBTTestpunkt>({1200, 400});
  ASSERT_TRUE(sb && tp);
  auto* s = dynamic_cast<TSlider*>(sb->Element);
  ASSERT_NE(s, nullptr);
  Wire(sb->Outputs[0], tp->Inputs[0]);
  ASSERT_TRUE(tp->Inputs[0].Connected);
  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  ASSERT_TRUE(RunEventsUntil([&] { return tp->Value == s->GetWert(); }));
  Extended before = tp->Value;
  TControlView* view = TControlView::ViewOf(s);
  ASSERT_TRUE(view && view->isVisible());
  TRect k = s->KnobRect();
  QPoint knob((k.Left + k.Right) / 2, (k.Top + k.Bottom) / 2);
  QPoint end = s->Senkrecht ? QPoint(knob.x(), 0) : QPoint(s->Width() - 1, knob.y());
  QTest::mousePress(view, Qt::LeftButton, {}, knob);
  QTest::mouseMove(view, (knob + end) / 2);
  QTest::mouseMove(view, end);
  QTest::mouseRelease(view, Qt::LeftButton, {}, end);
  ASSERT_NE(s->GetWert(), before);
  ASSERT_TRUE(RunEventsUntil([&] { return tp->Value == s->GetWert(); }));
  EXPECT_EQ(tp->Value, s->GetWert());
  form->StopByKey();
}

TEST_F(RoadOfOneEventTest, ANumberTypedIntoTheRunningPanelReachesTheWiredTestPoint) {
  View().SetZoom(5);
  auto* nb = Drop<TBTNumEingabe>({400, 400});
  auto* tp = Drop<TBTTestpunkt>({1200, 400});
  ASSERT_TRUE(nb && tp);
  auto* n = dynamic_cast<TNumEingabe*>(nb->Element);
  ASSERT_NE(n, nullptr);
  Wire(nb->Outputs[0], tp->Inputs[0]);
  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  TControlView* view = TControlView::ViewOf(n);
  ASSERT_TRUE(view && view->isVisible());
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(10, n->Height() / 2));
  QTest::keyClicks(view, "42,5");
  // Typed, not yet taken over.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(tp->Value, 0);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(n->CurrentValue, 42.5);
  ASSERT_TRUE(RunEventsUntil([&] { return tp->Value == 42.5L; }));
  form->StopByKey();
}

#include "blocks/analog/BT_Arithmetic.h"
#include "blocks/analog/BT_Generators.h"
#include "blocks/logic/BT_Clocks.h"
#include "blocks/logic/BT_Counters.h"
#include "blocks/panel/BT_Logikanalyser.h"
#include "blocks/panel/BT_Oszillograph.h"
#include "app/ProjectFile.h"
#include "app/ProjectSession.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/Oszillograph.h"

TEST_F(RoadOfOneEventTest, AGeneratorOnTheScopeAndACounterOnTheAnalyserRunInTheProgram) {
  View().SetZoom(4);
  auto* level = Drop<TBTFest>({300, 300});
  auto* gen = Drop<TBTFktGenerator>({800, 400});
  auto* scope = Drop<TBT_Scope>({1500, 400});
  auto* clock = Drop<TBTHiTakt>({300, 1300}, "timer.bib");
  auto* counter = Drop<TBTCNT4>({800, 1300}, "zaehler.bib");
  auto* analyser = Drop<TBT_Analyser>({1500, 1500});
  ASSERT_TRUE(level && gen && scope && clock && counter && analyser);
  // Each instrument block got its element with the form docked in it.
  auto* se = dynamic_cast<TFP_Scope*>(scope->Element);
  auto* ae = dynamic_cast<TFP_Analyser*>(analyser->Element);
  ASSERT_TRUE(se && ae);
  ASSERT_NE(scope->ScopeForm(), nullptr);
  EXPECT_EQ(se->ScopeForm, scope->ScopeForm());
  EXPECT_EQ(ae->AnalyserForm, analyser->AnalyserForm());
  EXPECT_EQ(se->ElementName, "SCP1");
  EXPECT_EQ(ae->ElementName, "AN1");

  // A wire in clicks that leaves the output to the right, turns at `midX` and enters the input
  // from the left, so it touches no other pin tip on the way.
  auto route = [&](const TBauteilPin& out, const TBauteilPin& in, int midX) {
    TPoint from{out.X, out.Y}, to{in.X, in.Y};
    MoveTo(At(from));
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(from));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(from));
    for (TPoint corner : {TPoint{midX, from.Y}, TPoint{midX, to.Y}, to}) {
      MoveTo(At(corner));
      QTest::mouseClick(Port(), Qt::LeftButton, {}, At(corner));
    }
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
  };
  level->Value = 10;  // 10 Hz, 10 V
  route(level->Outputs[0], gen->Inputs[0], gen->Inputs[0].X - 60);
  route(level->Outputs[0], gen->Inputs[1], gen->Inputs[0].X - 100);
  route(gen->Outputs[4], scope->Inputs[0], scope->Inputs[0].X - 60);  // SIN on channel A
  route(clock->Outputs[0], counter->Inputs[0], counter->Inputs[0].X - 60);
  for (int bit = 0; bit < 4; ++bit)
    route(counter->Outputs[(size_t)(4 - bit)], analyser->Inputs[(size_t)bit],
          analyser->Inputs[0].X - 60 - 40 * bit);
  ASSERT_TRUE(scope->Inputs[0].Connected && analyser->Inputs[3].Connected);

  // New elements come one over the other; side by side as a user would place them.
  se->SetBounds(10, 10, 400, 240);
  ae->SetBounds(10, 260, 400, 240);
  EXPECT_EQ(scope->ScopeForm()->Width(), 400);
  TOscillograph& osc = *scope->ScopeForm();
  osc.SetTriggerIndex(0);
  osc.CB_TimeBase.ItemIndex = 5;   // 50 ms/div: drawn live
  osc.RangeACombo.ItemIndex = 20;  // 5 V/div
  osc.RangeAComboChange();
  TMyAnalyser& an = *analyser->AnalyserForm();
  an.SetTriggerIndex(1);           // loop
  an.CB_Systemtakt.ItemIndex = 6;  // every 100th step

  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  TControlView* sv = TControlView::ViewOf(&osc);
  ASSERT_TRUE(sv && sv->isVisible());
  // The captured sine swings both ways (free-running: a new capture follows each one at once).
  ASSERT_TRUE(RunEventsUntil(
      [&] {
        float lo = 0, hi = 0;
        for (int i = 0; i < 100; ++i)
          lo = std::min(lo, osc.Samples[0][i]), hi = std::max(hi, osc.Samples[0][i]);
        return lo < -5 && hi > 5;
      },
      5000));
  EXPECT_TRUE(osc.ChannelAOn);
  EXPECT_FALSE(osc.ChannelBOn);
  // The counting bits: the samples (the clock is not in step with the sampling) show at least
  // six different counts.
  auto counts = [&] {
    std::set<int> seen;
    for (int i = 0; i < 100; ++i) {
      int v = 0;
      for (int bit = 0; bit < 4; ++bit) v |= an.ChannelDisplays[(size_t)bit]->Samples[i] << bit;
      seen.insert(v);
    }
    return seen.size();
  };
  ASSERT_TRUE(RunEventsUntil([&] { return counts() >= 6; }, 5000));
  // Unconnected data inputs read high.
  EXPECT_EQ(an.ChannelDisplays[6]->Samples[0], 1);
  if (const char* shots = std::getenv("QD_SCREENSHOT_DIR")) {
    form->PanelWindow()->resize(640, 560);
    RunEventsUntil([] { return false; }, 600);
    form->PanelWindow()->grab().save(QString(shots) + "/instruments-panel.png");
    form->grab().save(QString(shots) + "/instruments-main.png");
  }
  form->StopByKey();
  EXPECT_FALSE(osc.Aufnahme);

  // Saved, opened again and saved once more: the same bytes, the forms back in their elements.
  ASSERT_TRUE(form->Session().SaveProjectFile(dir.File("instruments.prj")));
  prompt.Answers.push_back(TPromptAnswer::No);  // keep nothing more of the running one
  ASSERT_TRUE(form->Session().OpenProjectFile(dir.File("instruments.prj")));
  TBT_Scope* again = nullptr;
  for (TBauteil* item : form->MainBoard->Items)
    if (auto* s = dynamic_cast<TBT_Scope*>(item)) again = s;
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->ScopeForm(), nullptr);
  EXPECT_EQ(again->ScopeForm()->CB_TimeBase.ItemIndex, 5);
  EXPECT_EQ(again->ScopeForm()->RangeACombo.ItemIndex, 20);
  EXPECT_EQ(dynamic_cast<TFP_Scope*>(again->Element)->ScopeForm, again->ScopeForm());
  ASSERT_TRUE(form->Session().SaveProjectFile(dir.File("again.prj")));
  std::vector<uint8_t> first, second;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(dir.File("instruments.prj"), first, error)) << error;
  ASSERT_TRUE(ReadFileBytes(dir.File("again.prj"), second, error)) << error;
  EXPECT_EQ(first, second);
}

TEST_F(RoadOfOneEventTest, AGeneratorsSineIsRecordedOnTheRunningPanelAndPrintedToPdf) {
  View().SetZoom(5);
  auto* fs = Drop<TBTSlider>({300, 300});
  auto* as = Drop<TBTSlider>({300, 800});
  auto* gen = Drop<TBTFktGenerator>({900, 500});
  auto* yt = Drop<TBTGraf>({1600, 500});
  ASSERT_TRUE(fs && as && gen && yt);
  auto* f = dynamic_cast<TSlider*>(fs->Element);
  auto* a = dynamic_cast<TSlider*>(as->Element);
  auto* g = dynamic_cast<TFPGraf*>(yt->Element);
  ASSERT_TRUE(f && a && g);
  EXPECT_EQ(g->ElementName, "YT1");
  Wire(fs->Outputs[0], gen->Inputs[0]);
  Wire(as->Outputs[0], gen->Inputs[1]);
  Wire(gen->Outputs[4], yt->Inputs[2]);  // the sine into channel 1
  ASSERT_TRUE(gen->Inputs[0].Connected && gen->Inputs[1].Connected && yt->Inputs[2].Connected);
  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  f->SetWert(2);
  a->SetWert(100);
  ASSERT_TRUE(RunEventsUntil([&] { return gen->Outputs[4].Value != 0; }));
  g->ControlButtonClick(1);  // the record button
  ASSERT_TRUE(yt->Running);
  for (int i = 0; i < 100; ++i) {
    g->SampleTimer.Fire();
    QCoreApplication::processEvents();
  }
  g->ControlButtonClick(2);
  EXPECT_FALSE(yt->Running);
  ASSERT_GE(g->Channels[0].size(), 100u);
  bool moved = false;
  for (const ChartPoint& p : g->Channels[0]) moved = moved || p.Y != 0;
  EXPECT_TRUE(moved);
  std::string pdf = dir.File("recording.pdf");
  SharedQtPrinter().OutputFile = pdf;
  g->Chart.Print();
  SharedQtPrinter().OutputFile.clear();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);
  form->StopByKey();
}

namespace {
// A click as the window system hands it over: press and release at `ms` (event time) on the
// element's window; a second click soon after is a double click, whose second press comes only
// as the double click.
void WindowClick(QWidget& view, QPoint at, int ms) {
  QWindow* w = view.window()->windowHandle();
  QPointF local = w->mapFromGlobal(view.mapToGlobal(at));
  QPointF global = view.mapToGlobal(QPointF(at));
  qt_handleMouseEvent(w, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                      {}, ms);
  qt_handleMouseEvent(w, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                      {}, ms + 30);
  QCoreApplication::processEvents();
}
}  // namespace

TEST_F(RoadOfOneEventTest, EveryClickOnARunningSwitchReachesItsBlock) {
  View().SetZoom(5);
  auto* sw = Drop<TBTSchalter>({400, 400});
  auto* led = Drop<TBTLed>({1400, 400});
  ASSERT_TRUE(sw && led);
  Wire(sw->Outputs[0], led->Inputs[0]);
  auto* s = dynamic_cast<TSchalter*>(sw->Element);
  auto* l = dynamic_cast<TPLED*>(led->Element);
  ASSERT_TRUE(s && l);
  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  TControlView* view = TControlView::ViewOf(s);
  ASSERT_NE(view, nullptr);
  QPoint mid(s->Width() / 2, s->Height() / 2);
  int t = 100000;
  auto agree = [&](const std::string& what) {
    bool on = s->Eingeschaltet();
    EXPECT_TRUE(RunEventsUntil(
        [&] { return (sw->Outputs[0].Value > 2.5L) == on && l->Eingeschaltet == on; }, 5000))
        << what << ": element " << on << ", block " << (double)sw->Outputs[0].Value;
  };
  // Slow clicks, double clicks, a triple click: every click turns the switch over.
  const int gaps[] = {1000, 1000, 80, 1000, 60, 60, 1000, 1000};
  for (int gap : gaps) {
    t += gap;
    bool before = s->Eingeschaltet();
    WindowClick(*view, mid, t);
    EXPECT_NE(s->Eingeschaltet(), before) << "gap " << gap;
    agree("gap " + std::to_string(gap));
  }
  // On a real X server, a real double click from the server itself (two clicks 80 ms apart).
  if (QGuiApplication::platformName() == "xcb" &&
      !QStandardPaths::findExecutable("xdotool").isEmpty()) {
    view->window()->raise();
    view->window()->activateWindow();
    QPoint g = view->mapToGlobal(mid);
    // The presses the element sees, counted where the view hands them over.
    int presses = 0;
    struct PressCounter : QObject {
      int& n;
      explicit PressCounter(int& count) : n(count) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) ++n;
        return false;
      }
    } counter(presses);
    view->installEventFilter(&counter);
    QProcess::execute("xdotool",
                      {"mousemove", "--sync", QString::number(g.x()), QString::number(g.y())});
    for (int round = 0; round < 3; ++round) {
      bool before = s->Eingeschaltet();
      presses = 0;
      QProcess::execute("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"});
      ASSERT_TRUE(RunEventsUntil([&] { return presses == 2; }, 5000))
          << "round " << round << ": " << presses;
      // Each of the two clicks turned it over: back where it was, and the block with it.
      EXPECT_EQ(s->Eingeschaltet(), before) << "round " << round;
      agree("real double click " + std::to_string(round));
      QProcess::execute("xdotool", {"click", "1"});
      ASSERT_TRUE(RunEventsUntil([&] { return presses == 3; }, 5000)) << "round " << round;
      EXPECT_NE(s->Eingeschaltet(), before) << "round " << round;
      agree("real click " + std::to_string(round));
    }
    view->removeEventFilter(&counter);
  }
  form->StopByKey();
}
