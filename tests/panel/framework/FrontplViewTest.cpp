// The front-panel window on the screen (offscreen platform): keys, modes, pages and the settings
// buttons.
#include <gtest/gtest.h>

#include "support/QtApp.h"

#include <QApplication>
#include <QPainter>
#include <QPrinter>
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

// A real window is driven by key strokes, clicks and calls on its model, and the tests check that
// both sides agree: what the widgets show, and what the model and its elements hold. Changes
// travel both ways, from a tab or key to the model and from the model to the widgets. After
// showing, moving or resizing the window, the event queue has to run before geometry is checked.
// The file dialogs are replaced by the callbacks AskSaveFile and AskOpenFile, so no test waits for
// a user.
class FrontplViewFixture : public DesignGlobalsFixture {
protected:
  void SetUp() override {
    // A QApplication has to exist before the first widget is constructed.
    TestApp();
    DesignGlobalsFixture::SetUp();
    win = std::make_unique<TFrontplatte>();
    win->resize(600, 400);
    win->show();
    // Delivers the show and resize events, so the geometry is settled when the test body starts.
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    win.reset();
    // Objects handed to deleteLater() while the window lived may still be queued. They are
    // destroyed here, before the base fixture is torn down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DesignGlobalsFixture::TearDown();
  }
  TDesign& Root() { return *win->Model().RootDesign; }
  // Keys go to the focused widget of the window, or to the window.
  void Key(Qt::Key k, Qt::KeyboardModifiers mods = {}) {
    // The focus widget can be null or belong to another top-level window; both cases fall back to
    // the window itself.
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
  // isVisibleTo() asks whether the widget would show whenever the window does, so the result does
  // not depend on the window being on screen.
  EXPECT_TRUE(win->Statusbar->isVisibleTo(win.get()));
  EXPECT_FALSE(win->OpenBtn->isVisibleTo(win.get()));
  // With a single page there is nothing to switch between; PagesAreTabs shows the bar appearing
  // with the second page.
  EXPECT_FALSE(win->TabControl1->isVisibleTo(win.get()));
  EXPECT_EQ(win->windowTitle(), "Frontplatte");
}

TEST_F(FrontplViewFixture, ArrowKeysNudgeAndCtrlHoldsTheGridAtOne) {
  auto& e = static_cast<TestElement&>(Root().CreateElement("TTestElement"));
  e.SetBounds(100, 100, 40, 30);
  // The arrow keys move the selection, so the element has to be selected first.
  Root().SelectElement(Root().IndexOfElement(&e));
  Key(Qt::Key_Right);
  // A nudge adds the grid size to the position and does not snap to multiples of it: 100 + 16 =
  // 116, where snapping would give 112.
  EXPECT_EQ(Root().ElementRect(e).Left, 116);
  Key(Qt::Key_Down);
  EXPECT_EQ(Root().ElementRect(e).Top, 116);
  Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(Root().ElementRect(e).Left, 117);
  Key(Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(Root().ElementRect(e).Top, 115);
  // The Ctrl steps moved by 1, yet the program-wide grid size is 16 afterwards.
  EXPECT_EQ(ProgramSettings().GridSize, 16);
  // The status bar's nudge button does the same with the grid.
  win->SB_Left->click();
  // 117 - 16 = 101.
  EXPECT_EQ(Root().ElementRect(e).Left, 101);
  // Snapping off: the grid is 1.
  win->SB_Raster->click();
  EXPECT_EQ(ProgramSettings().GridSize, 1);
  Key(Qt::Key_Right);
  EXPECT_EQ(Root().ElementRect(e).Left, 102);
  win->SB_Raster->click();
  EXPECT_EQ(ProgramSettings().GridSize, 16);
}

TEST_F(FrontplViewFixture, RunModeShowsTheToolBarAndHidesTheStatusBar) {
  auto& m = win->Model();
  m.SetRunMode(true);
  // The controls are checked after the design is shown again, not right after the mode switch; the
  // other test that enters run mode makes the same pair of calls.
  m.ShowDesign(*m.ShownDesign);
  EXPECT_FALSE(win->Statusbar->isVisibleTo(win.get()));
  EXPECT_TRUE(win->OpenBtn->isVisibleTo(win.get()));
  EXPECT_TRUE(win->SaveBtn->isVisibleTo(win.get()));
  // HWBtn goes against OpenBtn: hidden in run mode, visible in edit mode.
  EXPECT_FALSE(win->HWBtn->isVisibleTo(win.get()));
  m.SetRunMode(false);
  m.ShowDesign(*m.ShownDesign);
  EXPECT_TRUE(win->Statusbar->isVisibleTo(win.get()));
  EXPECT_TRUE(win->HWBtn->isVisibleTo(win.get()));
}

TEST_F(FrontplViewFixture, PagesAreTabs) {
  auto& m = win->Model();
  // Created before NewPage(), so the element belongs to the first page and must vanish when the
  // second one comes up.
  auto& e = static_cast<TestElement&>(Root().CreateElement("TTestElement"));
  m.NewPage();
  EXPECT_EQ(win->TabControl1->count(), 2);
  EXPECT_TRUE(win->TabControl1->isVisibleTo(win.get()));
  EXPECT_EQ(win->TabControl1->currentIndex(), 1);
  EXPECT_FALSE(TControlView::ViewOf(&e)->isVisible());  // parked
  // The switch is made in the tab widget, so this also checks that the model follows it and the
  // first page's views return.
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
  // A file left by an earlier run could satisfy the check on its content without any save.
  std::filesystem::remove(path);
  std::string proposed;
  // Keeps the proposed name and answers with the test's own path, so the proposal and the chosen
  // file can be told apart.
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

  // Cleared so that the 4 checked after F3 can only come from the file.
  e.Value = 0;
  win->AskOpenFile = [&] { return path; };
  Key(Qt::Key_F3);
  EXPECT_EQ(e.Value, 4);
  // The file chosen in the open dialog is the name the save dialog proposes next.
  Key(Qt::Key_F2);
  EXPECT_EQ(proposed, path);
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
  // Assigning the bounds does not resize the window by itself; this callback makes it take them
  // over.
  if (m.OnGeometryChanged) m.OnGeometryChanged();
  QCoreApplication::processEvents();
  EXPECT_EQ(win->size(), QSize(520, 330));
}

// Snapshot() folds the tool panel down to 2 pixels. The timer handler, called directly here
// instead of waiting for it, lets the panel grow back to 25.
TEST_F(FrontplViewFixture, OpenToolBarComesBackAfterASnapshot) {
  auto& m = win->Model();
  m.ToolbarMode = 0;
  win->Snapshot();
  EXPECT_EQ(win->NewToolPanel->height(), 2);
  win->Timer1Timer();
  // The limit is checked and not the height, which a layout may change only once events are
  // processed.
  EXPECT_EQ(win->NewToolPanel->maximumHeight(), 25);
}

TEST_F(FrontplViewFixture, PrintoutPutsPictureHeadlineAndCommentOnThePage) {
  auto& m = win->Model();
  win->resize(600, 400);
  QImage snap(100, 50, QImage::Format_RGB32);
  snap.fill(Qt::red);
  m.PrintOffset = TPoint{10, 40};
  m.PrintHeadline = "Pumpe";
  m.PrintComment = {"Zeile eins", "Zeile zwei"};
  // Twice the window's 600 x 400 in both directions.
  QImage page(1200, 800, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter p(&page);
    win->DrawPrintout(p, snap, page.size(), false);
  }
  // Scale 2: the picture at (20, 80), 200 x 100.
  EXPECT_EQ(page.pixelColor(21, 81), QColor(Qt::red));
  // The picture covers x 20 to 219 and y 80 to 179. The probes sit a pixel or so inside and
  // outside those edges, which leaves room for rounding.
  EXPECT_EQ(page.pixelColor(218, 178), QColor(Qt::red));
  EXPECT_EQ(page.pixelColor(19, 81), QColor(Qt::white));
  EXPECT_EQ(page.pixelColor(221, 181), QColor(Qt::white));
  // Looks for text as any pixel with a lightness below 100, so the test does not depend on the
  // font or the exact position. Pure red has a lightness of 127, so the picture itself does not
  // count as text.
  auto darkIn = [&](QRect r) {
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (page.pixelColor(x, y).lightness() < 100) return true;
    return false;
  };
  EXPECT_TRUE(darkIn(QRect(20, 0, 200, 80)));     // headline above the picture
  EXPECT_TRUE(darkIn(QRect(20, 181, 400, 120)));  // comment below it
  EXPECT_FALSE(darkIn(QRect(600, 0, 600, 800)));

  // Printed to a file printer: one page.
  std::string pdf = testing::TempDir() + "frontpl_print.pdf";
  std::filesystem::remove(pdf);
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  m.PrintOrientation = 1;
  EXPECT_TRUE(win->PrintSnapshot(snap, &printer));
  EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer.docName(), "FPL");
  // file_size() throws when the file is missing, so this covers both its existence and its
  // content.
  EXPECT_GT(std::filesystem::file_size(pdf), 0u);
  std::filesystem::remove(pdf);
}

}  // namespace
