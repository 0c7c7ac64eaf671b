// Where the front-panel window appears beside the main window, and the drawn alignment icons of
// its status bar.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Main.h"
#include "panel/framework/ui/Frontpl.h"
#include "services/Globals.h"

namespace {

class FrontPanelPlacementTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    saved_ = ProgramDir;
    StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
  }
  void TearDown() override {
    form.reset();
    ProgramDir = saved_;
  }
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
  std::string saved_;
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
  // A panel stored at (10, 10) keeps its x and size and moves only below the tool bars.
  panel->setGeometry(10, 10, 300, 200);
  QSize size = panel->size();
  int left = panel->frameGeometry().left();
  form->ShowFrontPanel();
  EXPECT_FALSE(panel->frameGeometry().intersects(Menus()));
  EXPECT_EQ(panel->frameGeometry().left(), left);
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
