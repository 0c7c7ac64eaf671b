// The input elements on the offscreen platform: typing into the numeric input and leaving it,
// the wheel and a drag on the thumbwheel and the joystick, and the selection list's drop-down.
#include <gtest/gtest.h>

#include "ControlViewFixture.h"

#include "support/QtApp.h"
#include "support/ScriptedDesktop.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_HexInput.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/controls/ui/ControlViews.h"

namespace {

class InputViewsTest : public ControlViewFixture {
protected:
  // At 400 instead of 300 the host has room for a second element at x = 200.
  InputViewsTest() : ControlViewFixture(400) {}
};

TEST_F(InputViewsTest, TypingIntoTheNumericInputAndClickingElsewhereTakesTheNumberOver) {
  TNumEingabe n;
  THexInput h;
  TControlView* nv = Place(n, 10, 10);
  TControlView* hv = Place(h, 200, 10);
  ASSERT_TRUE(nv && hv);
  int fired = 0;
  n.OnSetWert = [&](TFP_Element*) { ++fired; };
  QTest::mouseClick(nv, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(n.Focused());
  QImage accepted = nv->grab().toImage();
  QTest::keyClicks(nv, "-2,5");
  EXPECT_EQ(n.EditText(), "-2,5");
  EXPECT_NE(nv->grab().toImage(), accepted);  // the pending background
  // Typing changes only the edit text; OnSetWert waits until the number is accepted.
  EXPECT_EQ(fired, 0);
  // The click on the other element takes the focus away, and losing it accepts the text. The comma
  // counts as the decimal separator, so "-2,5" becomes -2.5, and the event fires exactly once.
  QTest::mouseClick(hv, Qt::LeftButton, {}, QPoint(13, 5));
  EXPECT_FALSE(n.Focused());
  EXPECT_EQ(n.CurrentValue, -2.5);
  EXPECT_EQ(fired, 1);
  // The accept button.
  QTest::mouseClick(nv, Qt::LeftButton, {}, QPoint(5, 10));
  // The first key after entering replaces the old number, so the result is 8 and not an extension
  // of -2.5.
  QTest::keyClicks(nv, "8");
  TRect b = n.ButtonRect();
  QTest::mouseClick(nv, Qt::LeftButton, {}, QPoint(b.Left + 3, b.Top + 3));
  EXPECT_EQ(n.CurrentValue, 8);
}

TEST_F(InputViewsTest, TheWheelAndADragStepTheThumbwheel) {
  TFPRaendel w;
  TControlView* v = Place(w, 10, 10);
  ASSERT_NE(v, nullptr);
  QImage before = v->grab().toImage();
  Wheel(v, 120);
  EXPECT_NE(v->grab().toImage(), before);  // the knurling turned
  Wheel(v, 120);
  Wheel(v, -120);
  // Each wheel notch is recorded as one event, whichever its direction: two up and one down make
  // three.
  ASSERT_EQ(w.WheelEvents.size(), 3u);
  QTest::mousePress(v, Qt::LeftButton, {}, QPoint(8, 20));
  // The pointer travels from y = 20 to 12 to 4. These two moves of 8 pixels add two events to the
  // three from the wheel, and moving up the screen counts as Up. Press and release add none.
  QTest::mouseMove(v, QPoint(8, 12));
  QTest::mouseMove(v, QPoint(8, 4));
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(8, 4));
  EXPECT_EQ(w.WheelEvents.size(), 5u);
  EXPECT_TRUE(w.WheelEvents.back().Up);
  // An override cursor applies to the whole application, so one left behind after the drag would
  // affect the other widgets too.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the pointer is shown again
}

TEST_F(InputViewsTest, DraggingTheJoystickKnobMovesItAndTheKeysNudgeIt) {
  TFPJoystick j;
  TControlView* v = Place(j, 10, 10);
  ASSERT_NE(v, nullptr);
  TRect k = j.KnobRect();
  QPoint knob(k.Left + 7, k.Top + 7);
  QTest::mousePress(v, Qt::LeftButton, {}, knob);
  EXPECT_TRUE(j.Pressed);
  // Widget y grows downwards but the joystick's Y grows upwards, hence the mirrored 96 - 78 = 18.
  // The upper right spot (78, 18) is therefore the full deflection (100, 100).
  QTest::mouseMove(v, QPoint(78, 96 - 78));
  EXPECT_EQ(j.GetPosition(), (TPoint{100, 100}));
  QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(78, 96 - 78));
  EXPECT_FALSE(j.Pressed);
  QTest::keyClick(v, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(j.GetPosition().X, -100);
  Wheel(v, -120);
  // The drag left Y at 100 and Shift with Home moved X, so one wheel notch down takes 3 off: 100 -
  // 3 = 97.
  EXPECT_EQ(j.GetPosition().Y, 97);
}

TEST_F(InputViewsTest, ASelectionListDropsItsItemsDownAndTakesTheChosenOne) {
  TAuswahlliste l;
  l.Items = {"red", "green", "blue"};
  l.SelectIndex(0);
  TControlView* v = Place(l, 10, 10);
  ASSERT_NE(v, nullptr);
  // The main window's desktop runs the drop-down.
  TScriptedDesktop desk;
  // The list opens its drop-down through the desktop, so the handler must be registered before the
  // click.
  desk.SetDialog<TAuswahlliste>(&RunSelectionDropDown);
  bool shown = false;
  QTimer poll;
  // The click below returns only after the drop-down has closed, so the choice has to be made from
  // a timer that runs while the menu is open. It looks again every 5 ms until a visible menu turns
  // up.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* menu = qobject_cast<QMenu*>(w);
      if (!menu || !menu->isVisible()) continue;
      // Stopped before the key is sent, so that no further tick can act on the menu while it
      // closes.
      poll.stop();
      shown = menu->actions().size() == 3;
      // The actions stand in the order of Items, so action 2 is "blue".
      menu->setActiveAction(menu->actions().at(2));
      QTest::keyClick(menu, Qt::Key_Return);
    }
  });
  poll.start(5);
  QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(shown);
  EXPECT_EQ(l.SelectedIndex, 2);
  EXPECT_EQ(l.Text(), "blue");
  // The arrow key steps through the items without opening the list: index 2 goes to 1, "green".
  QTest::keyClick(v, Qt::Key_Up);
  EXPECT_EQ(l.Text(), "green");
}

}  // namespace
