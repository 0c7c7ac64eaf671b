// The front-panel window on the screen (offscreen platform): keys, modes, pages and the settings
// buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "DesignTestSupport.h"
#include "panel/framework/ui/DesignView.h"
#include "panel/framework/ui/Frontpl.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_panel_framework";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

class FrontplViewFixture : public DesignGlobalsFixture {
protected:
  void SetUp() override {
    App();
    DesignGlobalsFixture::SetUp();
    win = std::make_unique<TFrontplatte>();
    win->resize(600, 400);
    win->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    win.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DesignGlobalsFixture::TearDown();
  }
  TDesign& Root() { return *win->Model().RootDesign; }
  // Keys go to the focused widget of the window, or to the window.
  void Key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    QWidget* f = QApplication::focusWidget();
    QWidget* target = f && f->window() == win.get() ? f : win.get();
    QTest::keyClick(target, k, mods);
  }
  std::unique_ptr<TFrontplatte> win;
};

TEST_F(FrontplViewFixture, ShowsTheRootDesignInEditMode) {
  auto* dv = dynamic_cast<TDesignView*>(TControlView::ViewOf(&Root()));
  ASSERT_NE(dv, nullptr);
  EXPECT_TRUE(dv->isVisible());
  EXPECT_EQ(dv->size(), win->ScrollBox->viewport()->size());
  EXPECT_TRUE(win->Statusbar->isVisibleTo(win.get()));
  EXPECT_FALSE(win->OpenBtn->isVisibleTo(win.get()));
  EXPECT_FALSE(win->TabControl1->isVisibleTo(win.get()));
  EXPECT_EQ(win->windowTitle(), "Frontplatte");
}

TEST_F(FrontplViewFixture, ArrowKeysNudgeAndCtrlHoldsTheGridAtOne) {
  auto& e = static_cast<TestElement&>(Root().CreateElement("TTestElement"));
  e.SetBounds(100, 100, 40, 30);
  Root().SelectElement(Root().IndexOfElement(&e));
  Key(Qt::Key_Right);
  EXPECT_EQ(Root().ElementRect(e).Left, 116);
  Key(Qt::Key_Down);
  EXPECT_EQ(Root().ElementRect(e).Top, 116);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Root().ElementRect(e).Left, 117);
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Root().ElementRect(e).Top, 115);
  EXPECT_EQ(GridSize, 16);
  // The status bar's nudge button does the same with the grid.
  win->SB_Left->click();
  EXPECT_EQ(Root().ElementRect(e).Left, 101);
  // Snapping off: the grid is 1.
  win->SB_Raster->click();
  EXPECT_EQ(GridSize, 1);
  Key(Qt::Key_Right);
  EXPECT_EQ(Root().ElementRect(e).Left, 102);
  win->SB_Raster->click();
  EXPECT_EQ(GridSize, 16);
}

TEST_F(FrontplViewFixture, RunModeShowsTheToolBarAndHidesTheStatusBar) {
  auto& m = win->Model();
  m.SetRunMode(true);
  m.ShowDesign(*m.ShownDesign);
  EXPECT_FALSE(win->Statusbar->isVisibleTo(win.get()));
  EXPECT_TRUE(win->OpenBtn->isVisibleTo(win.get()));
  EXPECT_TRUE(win->SaveBtn->isVisibleTo(win.get()));
  EXPECT_FALSE(win->HWBtn->isVisibleTo(win.get()));
  m.SetRunMode(false);
  m.ShowDesign(*m.ShownDesign);
  EXPECT_TRUE(win->Statusbar->isVisibleTo(win.get()));
  EXPECT_TRUE(win->HWBtn->isVisibleTo(win.get()));
}

TEST_F(FrontplViewFixture, PagesAreTabs) {
  auto& m = win->Model();
  auto& e = static_cast<TestElement&>(Root().CreateElement("TTestElement"));
  m.NewPage();
  EXPECT_EQ(win->TabControl1->count(), 2);
  EXPECT_TRUE(win->TabControl1->isVisibleTo(win.get()));
  EXPECT_EQ(win->TabControl1->currentIndex(), 1);
  EXPECT_FALSE(TControlView::ViewOf(&e)->isVisible());  // parked
  win->TabControl1->setCurrentIndex(0);
  EXPECT_EQ(m.Tabs.TabIndex, 0);
  EXPECT_TRUE(TControlView::ViewOf(&e)->isVisible());
}

TEST_F(FrontplViewFixture, F2SavesASettingsFileInRunMode) {
  auto& m = win->Model();
  auto& e = static_cast<TestElement&>(Root().CreateElement("TTestElement"));
  e.ElementName = "SW1";
  e.Value = 4;
  std::string path = testing::TempDir() + "frontpl_view.EST";
  std::filesystem::remove(path);
  std::string proposed;
  win->AskSaveFile = [&](const std::string& p) {
    proposed = p;
    return path;
  };
  Key(Qt::Key_F2);  // edit mode: not the save button
  EXPECT_TRUE(proposed.empty());
  m.SetRunMode(true);
  m.ShowDesign(*m.ShownDesign);
  Key(Qt::Key_F2);
  EXPECT_EQ(proposed, "Neues_Projekt.EST");
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadInteger("MainModul.Frontplatte.SW1", "Value", 0), 4);

  e.Value = 0;
  win->AskOpenFile = [&] { return path; };
  Key(Qt::Key_F3);
  EXPECT_EQ(e.Value, 4);
  std::filesystem::remove(path);
}

TEST_F(FrontplViewFixture, WindowRecordCarriesTheGeometry) {
  auto& m = win->Model();
  win->move(40, 50);
  win->resize(500, 350);
  QCoreApplication::processEvents();
  EXPECT_EQ(m.WindowBounds.Width, 500);
  EXPECT_EQ(m.WindowBounds.Height, 350);
  m.WindowBounds = TWindowBounds{60, 70, 520, 330};
  m.NormalBounds = m.WindowBounds;
  if (m.OnGeometryChanged) m.OnGeometryChanged();
  QCoreApplication::processEvents();
  EXPECT_EQ(win->size(), QSize(520, 330));
}

}  // namespace

TEST_F(FrontplViewFixture, OpenToolBarComesBackAfterASnapshot) {
  auto& m = win->Model();
  m.ToolbarMode = 0;
  win->Snapshot();
  EXPECT_EQ(win->NewToolPanel->height(), 2);
  win->Timer1Timer();
  EXPECT_EQ(win->NewToolPanel->maximumHeight(), 25);
}
