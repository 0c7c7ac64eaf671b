// Views of the switch, LEDs, light bar and lamp control on the offscreen platform: pictures drawn
// where the model says, mouse, wheel and hover reach the models, timers follow the intervals,
// the lamp control is shaped.
#include <gtest/gtest.h>

#include "ControlViewFixture.h"

#include "support/QtApp.h"

#include <QImage>
#include <QRegion>
#include <QTest>
#include <QWheelEvent>

#include "panel/controls/FP_Leuchtbalken.h"
#include "panel/controls/FP_PanelLED.h"
#include "panel/controls/FP_Schalter.h"
#include "panel/controls/ui/ControlViews.h"
#include "panel/displays/FP_Lampe.h"
#include "panel/displays/FP_7Segment.h"
#include "panel/displays/ui/DisplayViews.h"

namespace {

class ControlViewTest : public ControlViewFixture {};

TEST_F(ControlViewTest, SwitchShowsItsPictureAndTheMouseAndWheelOperateIt) {
  TSchalter s;
  TControlView* v = Place(s);
  ASSERT_NE(v, nullptr);
  QImage off = v->grab().toImage();
  // The picture's transparent corner shows the panel; its middle does not.
  EXPECT_EQ(off.pixelColor(4, 4), QColor(0xEC, 0xE9, 0xD8));
  QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(16, 23));
  EXPECT_TRUE(s.Eingeschaltet());
  QImage on = v->grab().toImage();
  EXPECT_NE(on, off);
  QWheelEvent down(QPointF(5, 5), v->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v, &down);
  EXPECT_FALSE(s.Eingeschaltet());
}

TEST_F(ControlViewTest, PushButtonIsOnWhileTheMouseIsHeld) {
  TSchalter s;
  s.SetTaster(true);
  TControlView* v = Place(s);
  QTest::mousePress(v, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(s.Eingeschaltet());
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(s.Eingeschaltet());
}

TEST_F(ControlViewTest, GradientFaceIsAChildViewThatForwardsTheMouse) {
  TSchalter s;
  TSchalterDlgValues v;
  s.FillDialog(v);
  v.FaceKind = fkGradientButton;
  s.ApplyDialog(v);
  s.SetBounds(0, 0, 80, 30);
  Place(s);
  TControlView* face = TControlView::ViewOf(&s.Button());
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(face->isVisible());
  QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(s.Eingeschaltet());
}

TEST_F(ControlViewTest, LedHoverAndHeldButtons) {
  TPLED led;
  led.SetBisteTransparent(false);
  TControlView* v = Place(led);
  ASSERT_TRUE(v->hasMouseTracking());
  // The pointer may rest on the spot already (an earlier test left it there): a move to where it
  // is sends no event, so it goes through a neighbouring spot first.
  QTest::mouseMove(v, QPoint(7, 7));
  QTest::mouseMove(v, QPoint(8, 8));
  EXPECT_TRUE(led.MouseOver);
  QTest::mousePress(v, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_TRUE(led.LeftButtonDown);
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(8, 8));
  EXPECT_FALSE(led.LeftButtonDown);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(v, &leave);
  EXPECT_FALSE(led.MouseOver);
  // A lit LED paints its colour in the middle.
  led.SetEingeschaltet(true);
  EXPECT_EQ(At(v, 8, 8), QColor(0, 255, 0));
}

TEST_F(ControlViewTest, LightBarTimersFollowTheIntervals) {
  TLeuchtbalken bar;
  Place(bar);
  auto* v = dynamic_cast<TLeuchtbalkenView*>(TControlView::ViewOf(&bar));
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->AttackTimer().isActive());
  EXPECT_TRUE(v->DecayTimer().isActive());
  EXPECT_EQ(v->DecayTimer().interval(), 50);
  bar.SetLEDAttack(20);
  bar.SetLEDDecay(0);
  EXPECT_EQ(v->AttackTimer().interval(), 20);
  EXPECT_FALSE(v->DecayTimer().isActive());
}

TEST_F(ControlViewTest, LampControlIsShapedLikeItsOutline) {
  TPLampe lamp;
  lamp.Led().SetLedClass(ialcRound);
  Place(lamp);
  TControlView* v = TControlView::ViewOf(&lamp.Led());
  ASSERT_NE(v, nullptr);
  QRegion mask = v->mask();
  EXPECT_FALSE(mask.isEmpty());
  EXPECT_TRUE(mask.contains(QPoint(16, 16)));
  EXPECT_FALSE(mask.contains(QPoint(0, 0)));  // the corner lies outside the round face
  lamp.SetIstSpannung(4);
  QImage img = TControlView::ViewOf(&lamp)->grab().toImage();
  EXPECT_GT(img.pixelColor(16, 16).red(), 100);
}

TEST_F(ControlViewTest, SevenSegmentDigitShowsLitSegments) {
  T7Segment d;
  d.Lcd().SetLightOnColor(RGB(0, 255, 0));
  d.Lcd().SetSeg7(true);
  d.Lcd().Invalidate();
  Place(d);
  QImage img = TControlView::ViewOf(&d)->grab().toImage();
  EXPECT_EQ(img.pixelColor(16, 32), QColor(0, 255, 0));  // the middle segment
  EXPECT_NE(img.pixelColor(16, 4), QColor(0, 255, 0));   // the top one is dark
}

}  // namespace
