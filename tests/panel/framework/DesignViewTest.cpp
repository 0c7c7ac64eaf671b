// The design surface and its selection frames on the screen (offscreen platform): mouse presses
// and drags reach the models through the widgets and the frames follow.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "DesignTestSupport.h"
#include "panel/framework/ui/DesignView.h"
#include "panel/framework/ui/SelectionFrame.h"

namespace {

class DesignViewFixture : public DesignFixture {
protected:
  void SetUp() override {
    TestApp();
    DesignFixture::SetUp();
    RegisterDesignViews();
    EnsureParkingPanel();
    host = std::make_unique<QWidget>();
    host->resize(400, 300);
    view = dynamic_cast<TDesignView*>(CreateControlView(*design, host.get()));
    ASSERT_NE(view, nullptr);
    host->show();
  }
  void TearDown() override {
    host.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DesignFixture::TearDown();
  }
  // The widget the mouse would hit at a point of the design, and the point in its coordinates.
  QWidget* Hit(QPoint p) {
    QWidget* w = view->childAt(p);
    return w ? w : view;
  }
  void Press(QPoint p, Qt::KeyboardModifiers mods = {}) {
    target = Hit(p);
    QTest::mousePress(target, Qt::LeftButton, mods, target->mapFrom(view, p));
  }
  // Moves and the release go to the widget that took the press, as the mouse stays grabbed.
  void Drag(QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseEvent(QTest::MouseMove, target, Qt::NoButton, mods, target->mapFrom(view, p));
  }
  void Release(QPoint p, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseRelease(target, Qt::LeftButton, mods, target->mapFrom(view, p));
  }
  QRect Geometry(const TPanelControl* c) {
    TControlView* v = TControlView::ViewOf(c);
    return v ? v->geometry() : QRect();
  }

  std::unique_ptr<QWidget> host;
  TDesignView* view = nullptr;
  QWidget* target = nullptr;
};

TEST_F(DesignViewFixture, PressSelectsAndTheFrameWrapsTheElement) {
  auto& e = Add(100, 100, 40, 30);
  Press({110, 110});
  Release({110, 110});
  ASSERT_TRUE(design->IsSelected(e));
  TSizer* s = design->SizerOf(e);
  auto* frame = dynamic_cast<TSelectionFrame*>(TControlView::ViewOf(s));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->geometry(), QRect(94, 94, 52, 42));
  EXPECT_EQ(TControlView::ViewOf(&e)->parentWidget(), frame);
  EXPECT_EQ(Geometry(&e), QRect(6, 6, 40, 30));
  // A press on empty space deselects; the element's widget is the design's child again.
  Press({300, 250});
  Release({300, 250});
  EXPECT_FALSE(design->IsSelected(e));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(TControlView::ViewOf(&e)->parentWidget(), view);
  EXPECT_EQ(Geometry(&e), QRect(100, 100, 40, 30));
}

TEST_F(DesignViewFixture, DraggingAHandleResizesOnTheGrid) {
  auto& e = Add(100, 100, 40, 30);
  design->SelectElement(Index(e));
  // Handle 8, the bottom-right square of the frame at (94, 94, 52, 42).
  Press({143, 133});
  ASSERT_TRUE(dynamic_cast<TSelectionFrame*>(target));
  EXPECT_EQ(design->SizerOf(e)->ResizeHandle, 8);
  Drag({180, 153});
  EXPECT_TRUE(design->SizerOf(e)->OutlineShown);
  Release({180, 153});
  // 37 x 20 pixels on a grid of 16: 32 x 16.
  EXPECT_EQ(Rect(e), (TRect{100, 100, 172, 146}));
  EXPECT_EQ(Geometry(design->SizerOf(e)), QRect(94, 94, 84, 58));
  EXPECT_EQ(Geometry(&e), QRect(6, 6, 72, 46));
}

TEST_F(DesignViewFixture, CtrlHoldsTheGridAtOneWhileResizingAndMoving) {
  auto& e = Add(100, 100, 40, 30);
  design->SelectElement(Index(e));
  Press({143, 133}, Qt::ControlModifier);
  Drag({150, 136}, Qt::ControlModifier);
  Release({150, 136}, Qt::ControlModifier);
  EXPECT_EQ(Rect(e), (TRect{100, 100, 147, 133}));

  // Moving by 20 px: 16 on the grid, 20 with Ctrl.
  Press({120, 110});
  Drag({140, 110});
  Release({140, 110});
  EXPECT_EQ(Rect(e).Left, 116);
  Press({120, 110});
  Drag({140, 110}, Qt::ControlModifier);
  Release({140, 110}, Qt::ControlModifier);
  EXPECT_EQ(Rect(e).Left, 136);
  EXPECT_EQ(Geometry(design->SizerOf(e)).left(), 130);
}

TEST_F(DesignViewFixture, PressAndDragOnAnUnselectedElementMovesIt) {
  auto& e = Add(100, 100, 40, 30);
  Press({110, 110});
  Drag({111, 110});
  Drag({143, 126});
  Release({143, 126});
  EXPECT_EQ(Rect(e).Left, 132);
  EXPECT_EQ(Rect(e).Top, 116);
}

TEST_F(DesignViewFixture, RubberBandIsDrawnAndSelects) {
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(100, 10, 40, 30);
  Press({300, 5});
  Drag({30, 35});
  EXPECT_TRUE(design->RubberBandShown);
  Release({30, 35});
  EXPECT_TRUE(design->IsSelected(a));
  EXPECT_TRUE(design->IsSelected(b));
  EXPECT_FALSE(design->SizerOf(a)->Sizeable());
}

TEST_F(DesignViewFixture, PopupMenuFollowsTheModel) {
  auto& label = design->CreateElement("TBeschriftung");
  design->SelectElement(Index(label));
  std::unique_ptr<QMenu> menu(view->BuildPopupMenu(nullptr));
  QStringList enabled;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && a->isEnabled()) enabled << a->text();
  EXPECT_TRUE(enabled.contains("L\u00F6schen"));
  EXPECT_TRUE(enabled.contains("Nach vorne holen"));
  EXPECT_FALSE(enabled.contains("Web..."));
}

}  // namespace
