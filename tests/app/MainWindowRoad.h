// A test fixture that drives the real main window as a user does: blocks picked from their
// library pages and dropped on the board, wires drawn in clicks.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <filesystem>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/Bibo.h"
#include "app/ui/BoardView.h"
#include "app/LibraryPages.h"
#include "app/ui/Main.h"
#include "core/BoardEditor.h"
#include "core/Schaltung.h"
#include "panel/framework/Design.h"
#include "panel/framework/FrontplModel.h"
#include "services/Globals.h"
#include "support/StateScope.h"

class MainWindowRoad : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
    // The library pages as shipped, beside the program.
    std::filesystem::copy(std::string(QD_SOURCE_DIR) + "/data/EXP_BIBO", dir.File("EXP_BIBO"));
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    if (RunState().SimRunning) form->StopByKey();
    form.reset();
    RunState().SimRunning = false;
  }
  BoardView& View() { return form->View(); }
  QWidget* Port() { return View().viewport(); }
  BoardEditor& Ed() { return *View().Editor(); }
  QPoint At(TPoint b) { return View().BoardToView(b); }
  TDesign& Root() { return *form->FrontPanel().RootDesign; }
  // The pointer arrives over the board at `p`. The move is handed to the board directly:
  // QTest moves the real pointer when no button is held, and on a real display that move
  // reaches whichever window lies under the pointer (the front-panel window may cover the
  // board), and only after the clicks the test sends directly.
  void MoveTo(QPoint p) {
    QMouseEvent move(QEvent::MouseMove, QPointF(p), Port()->mapToGlobal(QPointF(p)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Port(), &move);
    EXPECT_EQ(Ed().LastMouse, (TPoint{p.x(), p.y()}));
  }

  // Picks a block of class T from its library page with the mouse and drops it at `where`.
  template <class T>
  T* Drop(TPoint where, const char* pageFile = nullptr) {
    TBibo& bibo = *form->Library();
    QCoreApplication::processEvents();
    int page = -1;
    std::vector<TBiboPage> pages = InitLibraryPages();
    for (int i = 0; i < (int)pages.size() && page < 0; ++i)
      if (pages[(size_t)i].FileName == (pageFile             ? pageFile
                                        : T::Row.LibraryPage ? T::Row.LibraryPage
                                                             : "gatter.bib"))
        page = i;
    EXPECT_GE(page, 0) << T::Row.Name;
    form->ShowLibraryPage(page);
    int row = -1;
    for (size_t i = 0; i < bibo.Items.size(); ++i)
      if (bibo.Items[i]->ClassName() == T::Row.Name) row = (int)i;
    EXPECT_GE(row, 0) << T::Row.Name << " is not on its page";
    if (row < 0) return nullptr;
    int r = bibo.PixelsPer254();
    int bottom = bibo.RowBottoms.at((size_t)row);
    int top = row == 0 ? 0 : bibo.RowBottoms[(size_t)row - 1];
    size_t before = form->MainBoard->Items.size();
    QTest::mouseClick(&bibo, Qt::LeftButton, {},
                      QPoint(bibo.width() / 2, ((top + bottom) / 2) * r / 254));
    EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert);
    if (form->MainBoard->Items.size() <= before) return nullptr;
    auto* block = dynamic_cast<T*>(form->MainBoard->Items.at(before));
    // The pick put the pointer in the middle of the board; on a real display that move comes
    // back from the window system a little later and may move the block first.
    if (QGuiApplication::platformName() != "offscreen") QTest::qWait(100);
    TPoint start = Ed().DeviceToBoard(Ed().DragStart);
    QPoint target = At(where);
    MoveTo(At(start));
    MoveTo(target);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, target);
    // The block lies where it was dropped (its body's middle at the grid point nearest to it).
    if (block) {
      TRect b = block->GetBounds();
      EXPECT_NEAR((b.Left + b.Right) / 2, where.X, 40) << T::Row.Name;
      EXPECT_NEAR((b.Top + b.Bottom) / 2, where.Y, 40) << T::Row.Name;
    }
    return block;
  }
  // A wire from an output tip to an input tip in clicks: an L of two segments.
  void Wire(const TBauteilPin& out, const TBauteilPin& in) {
    TPoint from{out.X, out.Y}, to{in.X, in.Y};
    MoveTo(At(from));
    QTest::mousePress(Port(), Qt::LeftButton, {}, At(from));
    QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(from));
    QPoint corner = At({to.X, from.Y});
    MoveTo(corner);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, corner);
    MoveTo(At(to));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(to));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
  }

  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  StateScope state_;
};
