// Where the front-panel window appears beside the main window, and the drawn alignment icons of
// its status bar.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Main.h"
#include "panel/framework/ui/Frontpl.h"
#include "services/Globals.h"
#include "support/StateScope.h"

namespace {

class FrontPanelPlacementTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
  }
  void TearDown() override { form.reset(); }
  // The main window's menu bar and top tool bars on the screen.
  QRect Menus() {
    QRect r(form->menuWidget()->mapToGlobal(QPoint(0, 0)), form->menuWidget()->size());
    for (QToolBar* tb : form->findChildren<QToolBar*>())
      if (tb->isVisible() && form->toolBarArea(tb) == Qt::TopToolBarArea)
        r |= QRect(tb->mapToGlobal(QPoint(0, 0)), tb->size());
    return r;
  }
  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  StateScope state_;
};

TEST_F(FrontPanelPlacementTest, ThePanelIsATopLevelWindowThatLeavesTheMenusFree) {
  form->FormShow();
  form->move(0, 0);
  QCoreApplication::processEvents();
  QWidget* panel = form->PanelWindow();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isWindow());
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(panel->frameGeometry().intersects(Menus()));
  // The panel is the main window's own window (the desktop keeps it above the main window).
  ASSERT_NE(panel->windowHandle(), nullptr);
  EXPECT_EQ(panel->windowHandle()->transientParent(), form->windowHandle());
  // A panel stored at (10, 10) keeps its size and moves below the tool bars and beside the
  // library column.
  QWidget* library = form->findChild<QWidget*>("P_Bibo");
  ASSERT_NE(library, nullptr);
  QRect column(library->mapToGlobal(QPoint(0, 0)), library->size());
  panel->setGeometry(10, 10, 300, 200);
  QSize size = panel->size();
  form->ShowFrontPanel();
  EXPECT_FALSE(panel->frameGeometry().intersects(Menus()));
  EXPECT_FALSE(panel->frameGeometry().intersects(column));
  EXPECT_EQ(panel->size(), size);
  // A panel clear of the menus stays where it is.
  panel->move(500, 400);
  form->ShowFrontPanel();
  EXPECT_EQ(panel->pos(), QPoint(500, 400));
  // One that lies off every screen comes back.
  panel->move(20000, 20000);
  form->ShowFrontPanel();
  EXPECT_LT(panel->x(), 10000);
}

TEST_F(FrontPanelPlacementTest, StartShowsThePanelAboveTheMainWindowInTheSizeItHas) {
  form->FormShow();
  form->move(0, 0);
  QCoreApplication::processEvents();
  QWidget* panel = form->PanelWindow();
  ASSERT_NE(panel, nullptr);
  // The panel's settings are saved at every stop (and read at every start).
  form->FrontPanel().AutoSave = true;
  // Enlarged by the user, then hidden.
  panel->setGeometry(400, 300, 900, 650);
  QCoreApplication::processEvents();
  QSize size = panel->size();
  panel->hide();
  form->StartByKey();
  QCoreApplication::processEvents();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->size(), size);
  ASSERT_NE(panel->windowHandle(), nullptr);
  EXPECT_EQ(panel->windowHandle()->transientParent(), form->windowHandle());
  form->StopByKey();
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->size(), size);
  // The stop stored that size with the panel's settings; enlarged again, the next start keeps
  // the new size, not the stored one.
  panel->resize(1000, 700);
  QCoreApplication::processEvents();
  size = panel->size();
  form->StartByKey();
  QCoreApplication::processEvents();
  EXPECT_EQ(panel->size(), size);
  form->StopByKey();
}

TEST_F(FrontPanelPlacementTest, AlignmentButtonsShowDrawnIcons) {
  form->FormShow();
  auto* fp = dynamic_cast<TFrontplatte*>(form->PanelWindow());
  ASSERT_NE(fp, nullptr);
  for (QToolButton* b : {fp->ar_Links_Btn, fp->ar_Rechts_Btn, fp->ar_Oben_Btn, fp->ar_Unten_Btn,
                         fp->SpeedButton3, fp->SpeedButton4}) {
    EXPECT_TRUE(b->text().isEmpty());
    ASSERT_FALSE(b->icon().isNull());
    EXPECT_FALSE(b->icon().pixmap(16, 16).toImage().isNull());
  }
  EXPECT_NE(fp->ar_Links_Btn->icon().pixmap(16, 16).toImage(),
            fp->ar_Rechts_Btn->icon().pixmap(16, 16).toImage());
}

}  // namespace
