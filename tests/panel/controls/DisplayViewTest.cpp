// Views of the displays and instruments on the offscreen platform: a change in a step paints
// nothing at once; the pacer then repaints only the areas that changed, and the pictures show
// the digits, the pointer and the LEDs where the models put them.
#include <gtest/gtest.h>

#include "support/QtApp.h"
#include "support/ScriptedDesktop.h"

#include <QImage>
#include <QPaintEvent>
#include <QRegion>

#include "core/Schaltung.h"  // SimRunning
#include "panel/controls/FP_LEDbar.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/ui/ControlViews.h"
#include "panel/displays/FP_Counter.h"
#include "panel/displays/FP_NumDisplay.h"
#include "panel/displays/FP_Zeigerinstrument.h"
#include "panel/displays/ui/DisplayViews.h"
#include "panel/framework/ui/FP_ElementView.h"
#include "support/PaintSpy.h"

namespace {

class DisplayViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    // As the program's desktop does: texts measured as the views draw them.
    desk_.OnMeasureText = &MeasureOnElementCanvas;
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
    RegisterControlViews();
    host.SetBounds(0, 0, 400, 300);
    hostView = CreateControlView(host, nullptr);
    hostView->show();
  }
  void TearDown() override { delete hostView; }
  TScriptedDesktop desk_;
  TControlView* Place(TPanelControl& m, int x = 10, int y = 10) {
    m.SetParent(&host);
    m.SetBounds(x, y, m.Width(), m.Height());
    Settle();
    return TControlView::ViewOf(&m);
  }
  // What the pacer collected is painted.
  static void Settle() {
    QCoreApplication::processEvents();
    TRepaintPacer::Flush();
    QCoreApplication::processEvents();
  }
  TPanelControl host;
  TControlView* hostView = nullptr;
};

TEST_F(DisplayViewTest, NumericDisplayRepaintsOnlyTheChangedDigitAfterTheStep) {
  TNumDisplay d;
  d.SetNDValue(1.25);
  TControlView* v = Place(d);
  ASSERT_NE(v, nullptr);
  PaintSpy spy(v);
  d.ClearDirty();
  d.SetNDValue(1.26);  // as a step does it
  QCoreApplication::processEvents();
  EXPECT_TRUE(spy.Regions.empty()) << "painted before the pacer's turn";
  EXPECT_TRUE(TRepaintPacer::Pending());
  Settle();
  ASSERT_EQ(spy.Regions.size(), 1u);
  ASSERT_EQ(d.DirtyRects().size(), 1u);
  const TRect& cell = d.DirtyRects()[0];
  EXPECT_EQ(spy.Regions[0], QRegion(QRect(cell.Left, cell.Top, cell.Width(), cell.Height())));

  // The picture: black digit pixels inside the changed cell, the grey face at the edge.
  QImage img = v->grab().toImage();
  bool ink = false;
  for (int x = cell.Left; x < cell.Right; ++x)
    for (int y = cell.Top; y < cell.Bottom; ++y) ink = ink || img.pixelColor(x, y).lightness() < 60;
  EXPECT_TRUE(ink);
  EXPECT_GT(img.pixelColor(d.FrameWidth() + 1, d.Height() / 2).lightness(), 150);

  // Many steps between two turns of the pacer give one repaint.
  spy.Regions.clear();
  for (int i = 0; i < 50; ++i) d.SetNDValue(1.0 + i / 100.0);
  QCoreApplication::processEvents();
  EXPECT_TRUE(spy.Regions.empty());
  Settle();
  EXPECT_EQ(spy.Regions.size(), 1u);
}

// The LED display's text is made at the pacer's turn and sets its label's caption there: the
// label is painted in that same turn, not one frame later.
TEST_F(DisplayViewTest, AnLedDisplaysLabelTakesTheTextInTheSameTurn) {
  TLEDDisplay d;
  d.SetNDValue(1.5);
  TControlView* v = Place(d);
  ASSERT_NE(v, nullptr);
  TControlView* label = TControlView::ViewOf(&d.LedLabel());
  ASSERT_NE(label, nullptr);
  const std::string before = d.LedLabel().Caption();
  PaintSpy spy(label);
  d.SetNDValue(2.75);  // as a step does it
  EXPECT_EQ(d.LedLabel().Caption(), before);
  EXPECT_TRUE(TRepaintPacer::Pending());
  TRepaintPacer::Flush();
  EXPECT_EQ(d.LedLabel().Caption(), d.LedCaption());
  EXPECT_NE(d.LedLabel().Caption(), before);
  EXPECT_FALSE(TRepaintPacer::Pending()) << "left for the next turn";
  QCoreApplication::processEvents();
  EXPECT_FALSE(spy.Regions.empty());
}

// A running LED toggled in every step: one repaint per turn of the pacer, with the last state,
// and the change after that repaint is painted in the next turn.
TEST_F(DisplayViewTest, APanelLedRepaintsWithItsLastStateOncePerTurn) {
  TPLED led;
  led.SetBisteTransparent(false);
  TControlView* v = Place(led);
  ASSERT_NE(v, nullptr);
  PaintSpy spy(v);
  RunState().SimRunning = true;  // views go through the pacer while the simulation runs
  for (int i = 0; i < 51; ++i) led.SetEingeschaltet(i % 2 == 0);  // ends lit
  QCoreApplication::processEvents();
  EXPECT_TRUE(spy.Regions.empty()) << "painted before the pacer's turn";
  Settle();
  EXPECT_EQ(spy.Regions.size(), 1u);
  EXPECT_EQ(v->grab().toImage().pixelColor(8, 8), QColor(0, 255, 0));
  for (int turn = 0; turn < 3; ++turn) {
    spy.Regions.clear();
    led.SetEingeschaltet(turn % 2 == 1);
    Settle();
    EXPECT_EQ(spy.Regions.size(), 1u) << turn;
    EXPECT_EQ(v->grab().toImage().pixelColor(8, 8),
              turn % 2 == 1 ? QColor(0, 255, 0) : QColor(128, 128, 128))
        << turn;
  }
  RunState().SimRunning = false;
}

TEST_F(DisplayViewTest, MeterPointerIsDrawnAndItsOldPlaceRestored) {
  TMeter m;
  m.SetMTraegheit(0);
  TControlView* v = Place(m);
  ASSERT_NE(v, nullptr);
  tmesswerk& mw = m.Movement();
  TControlView* mv = TControlView::ViewOf(&mw);
  ASSERT_NE(mv, nullptr);
  m.SetMWert(0);
  Settle();
  QImage atZero = mv->grab().toImage();
  m.SetMWert(50);  // straight up
  Settle();
  QImage up = mv->grab().toImage();
  TPoint tip = mw.TipPoint(3.14159265358979L);
  TPoint pivot = mw.PivotPoint();
  int y = (tip.Y + mw.Height()) / 2;
  ASSERT_EQ(tip.X, pivot.X);
  // Red pointer on the white face (XOR colour on white gives the pointer colour).
  EXPECT_EQ(up.pixelColor(tip.X, y), QColor(255, 0, 0));
  EXPECT_EQ(atZero.pixelColor(tip.X, y), QColor(255, 255, 255));
  m.SetMWert(0);
  Settle();
  EXPECT_EQ(mv->grab().toImage(), atZero);
}

TEST_F(DisplayViewTest, LedBarAndCounterPictures) {
  TLEDBAR bar;
  bar.SetLEDDecay(0);
  bar.SetLEDPeakHold(false);
  TControlView* v = Place(bar);
  ASSERT_NE(v, nullptr);
  PaintSpy spy(v);
  bar.SetLEDProzent(50);
  Settle();
  ASSERT_EQ(spy.Regions.size(), 1u);
  // Switching peak hold off showed the empty bar; at 50 % the five lower LEDs light up and exactly
  // their rectangles are repainted.
  QRegion dark;
  for (int j = 5; j < 10; ++j) {
    TRect r = bar.LedRect(j);
    dark += QRect(r.Left, r.Top, r.Width(), r.Height());
  }
  EXPECT_EQ(spy.Regions[0], dark);
  QImage img = v->grab().toImage();
  auto centre = [&](int j) {
    TRect r = bar.LedRect(j);
    return img.pixelColor((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  EXPECT_EQ(centre(0), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(centre(9), QColor(0x80, 0xFF, 0x00));  // zone 1 ($00FF80)

  TCounter k;
  k.SetCZaehlerstand(5);
  TControlView* kv = Place(k, 100, 10);
  ASSERT_NE(kv, nullptr);
  TControlView* zv = TControlView::ViewOf(&k.Ziffern());
  ASSERT_NE(zv, nullptr);
  PaintSpy drums(zv);
  k.SetCZaehlerstand(6);
  Settle();
  ASSERT_EQ(drums.Regions.size(), 1u);
  TZiffern& z = k.Ziffern();
  EXPECT_EQ(drums.Regions[0], QRegion(QRect(z.CellX(3), 0, z.CellX(4) - z.CellX(3), z.Height())));
}

}  // namespace
