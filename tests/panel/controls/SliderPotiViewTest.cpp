// The slider and the pot on the offscreen platform: the mouse drags them, the wheel and the keys
// step them, and what is painted follows.
#include <gtest/gtest.h>

#include "ControlViewFixture.h"

#include "support/QtApp.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include "panel/controls/FP_Poti.h"
#include "panel/controls/FP_Slider.h"
#include "panel/controls/ui/ControlViews.h"

namespace {

// Each test places one element in a view, keeps a grab of it, sends Qt mouse, wheel and key events
// to the view and reads the result from the model. A second grab after the drag must differ from
// the first, which ties the painting to the model.
class SliderPotiViewTest : public ControlViewFixture {};

TEST_F(SliderPotiViewTest, TheMouseDragsTheSliderKnobAndTheWheelAndKeysStepIt) {
  TSlider s;
  TControlView* v = Place(s);
  ASSERT_NE(v, nullptr);
  QImage before = v->grab().toImage();
  QPoint knob = QPoint(s.KnobRect().Left + 5, s.KnobRect().Top + 3);
  QTest::mousePress(v, Qt::LeftButton, {}, knob);
  // The y of 11 is the upper end of the travel, position 149 with the value 255, so one wheel
  // notch down gives 148.
  QTest::mouseMove(v, QPoint(knob.x(), 160 - 149));
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(knob.x(), 160 - 149));
  EXPECT_EQ(s.GetWert(), 255);
  EXPECT_NE(v->grab().toImage(), before);
  Wheel(v, -120);
  EXPECT_EQ(s.GetStellung(), 148);
  QTest::keyClick(v, Qt::Key_Home);
  EXPECT_EQ(s.GetWert(), 0);
  QTest::keyClick(v, Qt::Key_End);
  EXPECT_EQ(s.GetWert(), 255);
}

TEST_F(SliderPotiViewTest, DraggingUpAndRightTurnsThePot) {
  TPoti p;
  TControlView* v = Place(p);
  ASSERT_NE(v, nullptr);
  QImage before = v->grab().toImage();
  QTest::mousePress(v, Qt::LeftButton, {}, QPoint(20, 30));
  // Ten pixels to the right and ten up add together: Step becomes 20.
  QTest::mouseMove(v, QPoint(30, 20));
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(30, 20));
  EXPECT_EQ(p.Step, 20);
  EXPECT_NE(v->grab().toImage(), before);
  Wheel(v, 120);
  EXPECT_EQ(p.Step, 21);
  QTest::keyClick(v, Qt::Key_PageDown);
  EXPECT_EQ(p.Step, 20);
}

}  // namespace
