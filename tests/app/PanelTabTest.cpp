// Tab on the running front panel, as a user presses it: the focus goes from tab stop to tab stop
// in the order the elements were placed, Shift+Tab goes back, the focused element shows its
// focus and takes the keys, and a number typed into an input is taken over when Tab leaves it.
// Under a real X server (test_app_x11) the keys come from the window system through xdotool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <cstdlib>

#include "MainWindowRoad.h"
#include "blocks/logic/BT_Jumps.h"
#include "blocks/panel/BT_NumDisplay.h"
#include "blocks/panel/BT_PanelInputs.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/framework/ui/FP_ElementView.h"

namespace {

class PanelTabTest : public MainWindowRoad {
protected:
  bool RealKeys() const {
    return QGuiApplication::platformName() == "xcb" &&
           !QStandardPaths::findExecutable("xdotool").isEmpty();
  }
  // One key as the user presses it: through the X server when there is one, else to the widget
  // that has the focus (the window without one).
  void Press(const char* xKey, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    if (RealKeys()) {
      QProcess::execute("xdotool", {"key", "--clearmodifiers", xKey});
      // The key reaches the program when the server hands it over: wait for its release.
      released_ = false;
      ASSERT_TRUE(RunEventsUntil([&] { return released_; }, 10000)) << xKey;
      return;
    }
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : panel_;
    QTest::keyClick(to, key, mods);
  }
  const TFP_Element* FocusedElement() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (auto* v = qobject_cast<TControlView*>(w))
        if (auto* e = dynamic_cast<const TFP_Element*>(v->Model())) return e;
    return nullptr;
  }
  // The red focus mark in the element's top-left corner, as the screen shows it.
  static bool ShowsFocusMark(const TFP_Element& e) {
    TRepaintPacer::Flush();
    QImage img = TControlView::ViewOf(&e)->grab().toImage();
    return img.pixelColor(2, 2) == QColor(255, 0, 0);
  }
  void WatchReleases() {
    struct Watch : QObject {
      bool& flag;
      explicit Watch(bool& f) : flag(f) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease) flag = true;
        return false;
      }
    };
    watch_ = std::make_unique<Watch>(released_);
    qApp->installEventFilter(watch_.get());
  }
  void TearDown() override {
    watch_.reset();
    MainWindowRoad::TearDown();
  }

  QWidget* panel_ = nullptr;
  bool released_ = false;
  std::unique_ptr<QObject> watch_;
};

}  // namespace

TEST_F(PanelTabTest, TabWalksTheTabStopsInPlacingOrderAndTakesTheTypedNumberOver) {
  View().SetZoom(4);
  auto* nb = Drop<TBTNumEingabe>({300, 300});
  auto* db = Drop<TBTNumDisplay>({300, 900});
  auto* wb = Drop<TBTRaendel>({300, 1500});
  auto* jb = Drop<TBTJoyst>({1200, 300});
  auto* tp = Drop<TBTTestpunkt>({1200, 1200});
  ASSERT_TRUE(nb && db && wb && jb && tp);
  Wire(nb->Outputs[0], tp->Inputs[0]);
  auto* n = dynamic_cast<TNumEingabe*>(nb->Element);
  auto* wheel = dynamic_cast<TFPRaendel*>(wb->Element);
  auto* stick = dynamic_cast<TFPJoystick*>(jb->Element);
  ASSERT_TRUE(n && wheel && stick && db->Element);
  // The stacking order is not the tab order: the input, placed first, goes to the top.
  Root().SelectElement(Root().IndexOfElement(n));
  Root().BringToFront();
  Root().Deselect(-1);
  form->StartByKey();
  ASSERT_TRUE(RunState().SimRunning);
  panel_ = TControlView::ViewOf(n)->window();
  panel_->raise();
  panel_->activateWindow();
  // The offscreen platform does not hand activation over by itself.
  if (QGuiApplication::platformName() == "offscreen") QApplication::setActiveWindow(panel_);
  ASSERT_TRUE(RunEventsUntil([&] { return QApplication::activeWindow() == panel_; }, 10000));
  WatchReleases();

  Press("Tab", Qt::Key_Tab);
  ASSERT_EQ(FocusedElement(), n);
  Press("7", Qt::Key_7);
  Press("period", Qt::Key_Period);
  Press("5", Qt::Key_5);
  EXPECT_EQ(n->EditText(), "7.5");
  EXPECT_EQ(n->CurrentValue, 0);
  // Tab leaves the input: the number is taken over, and the display is passed by.
  Press("Tab", Qt::Key_Tab);
  EXPECT_EQ(FocusedElement(), wheel);
  EXPECT_EQ(n->CurrentValue, 7.5);
  EXPECT_TRUE(RunEventsUntil([&] { return tp->Value == 7.5L; }));
  EXPECT_TRUE(ShowsFocusMark(*wheel));
  Press("Tab", Qt::Key_Tab);
  EXPECT_EQ(FocusedElement(), stick);
  EXPECT_TRUE(ShowsFocusMark(*stick));
  EXPECT_FALSE(ShowsFocusMark(*wheel));
  // With QD_SCREENSHOT_DIR set the test leaves the panel's picture there (the screen's, on X).
  if (const char* dir = std::getenv("QD_SCREENSHOT_DIR")) {
    QCoreApplication::processEvents();
    QString file = QString(dir) + "/panel_tab.png";
    if (RealKeys()) QProcess::execute("import", {"-window", "root", file});
    else panel_->grab().save(file);
  }
  // The focused element takes the keys: Page Up moves the knob up.
  Press("Prior", Qt::Key_PageUp);
  EXPECT_GT(stick->GetPosition().Y, 0);
  // Around the end and back with Shift+Tab.
  Press("Tab", Qt::Key_Tab);
  EXPECT_EQ(FocusedElement(), n);
  Press("shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusedElement(), stick);
  Press("shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusedElement(), wheel);
  form->StopByKey();
}
