// The board edited through the real main window as a user does it: blocks picked and dropped
// with the mouse, a wire drawn from a pin tip in clicks, the popup menu, keys, save and reopen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QtTest/QTest>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/BoardView.h"
#include "app/Main.h"
#include "blocks/logic/BT_Gates.h"
#include "core/BoardEditor.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "services/Globals.h"

namespace {

class BoardEditingTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    saved_ = ProgramDir;
    StandaloneMode = false;
    TStartup s;
    s.ExecutablePath = dir.File("quandrel40");
    form = std::make_unique<TForm1>(s, &prompt);
    form->FormShow();
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    form.reset();
    SimRunning = false;
    ProgramDir = saved_;
  }
  BoardView& View() { return form->View(); }
  QWidget* Port() { return View().viewport(); }
  BoardEditor& Ed() { return *View().Editor(); }
  QPoint At(TPoint b) { return View().BoardToView(b); }
  QAction* Act(const char* name) { return form->findChild<QAction*>(name); }

  // Picks a block as from the library, moves it under the mouse to `where` and drops it.
  template <class T>
  T* Drop(TPoint where) {
    T sample;
    TMemoryStream pick;
    WritePickStream(sample, pick);
    size_t before = form->MainBoard->Items.size();
    form->PasteInto(Ed(), pick);
    EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert);
    auto* block = dynamic_cast<T*>(form->MainBoard->Items.at(before));
    // The block's body centre follows the mouse.
    TPoint start = Ed().DeviceToBoard(Ed().DragStart);
    QPoint target = At({where.X, where.Y});
    QTest::mouseMove(Port(), At(start));
    QTest::mouseMove(Port(), target);
    QTest::mouseClick(Port(), Qt::LeftButton, {}, target);
    EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);
    return block;
  }
  int Wires() {
    int n = 0;
    for (TBauteil* i : form->MainBoard->Items)
      if (auto* s = dynamic_cast<TSegment*>(i); s && !s->IsPinStub()) ++n;
    return n;
  }

  TempDir dir;
  ScriptedPrompt prompt;
  std::unique_ptr<TForm1> form;
  std::string saved_;
};

}  // namespace

TEST_F(BoardEditingTest, BuildWireSaveAndReopenACircuitWithTheMouse) {
  View().SetZoom(5);
  TBTAnd* a = Drop<TBTAnd>({600, 600});
  TBTAnd* b = Drop<TBTAnd>({1200, 900});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Number, 1);
  EXPECT_EQ(b->Number, 2);
  EXPECT_NE(a->X, 0);  // dropped where the mouse was, not at the pick position

  // A press on a pin tip starts a wire; two clicks make an L; a right click ends it.
  TPoint from{a->Outputs[0].X, a->Outputs[0].Y}, to{b->Inputs[0].X, b->Inputs[0].Y};
  QTest::mouseMove(Port(), At(from));
  QTest::mousePress(Port(), Qt::LeftButton, {}, At(from));
  QTest::mouseRelease(Port(), Qt::LeftButton, {}, At(from));
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmWire);
  QTest::mouseMove(Port(), At({to.X, from.Y + 10}));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At({to.X, from.Y + 10}));
  QTest::mouseMove(Port(), At(to));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(to));
  QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
  QTest::mouseClick(Port(), Qt::RightButton, {}, At(to));
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);
  EXPECT_EQ(Wires(), 2);
  EXPECT_EQ(a->Outputs[0].Connected, 1);
  EXPECT_EQ(b->Inputs[0].Connected, 1);

  // Clicking the first gate selects it; the popup offers its commands.
  QMenu* shown = nullptr;
  form->OnBoardPopup = [&](QMenu* m) { shown = m; };
  QPoint body = At({a->BodyRect.Left + 10, a->BodyRect.Top + 10});
  QTest::mouseClick(Port(), Qt::RightButton, {}, body);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(a->Selected);
  EXPECT_TRUE(Act("Tauschen")->isEnabled());
  EXPECT_FALSE(Act("Bearbeiten2")->isEnabled());

  std::string file = dir.File("circuit.prj");
  prompt.SaveNames.push_back(file);
  Act("Speichernals1")->trigger();
  ASSERT_TRUE(std::filesystem::exists(file));

  // Delete with the key, then reopen the saved file.
  QApplication::setActiveWindow(form.get());
  QTest::keyClick(Port(), Qt::Key_Delete);
  EXPECT_EQ(Wires(), 2);
  int blocks = 0;
  for (TBauteil* i : form->MainBoard->Items) blocks += dynamic_cast<TBTAnd*>(i) != nullptr;
  EXPECT_EQ(blocks, 1);
  prompt.Answers.push_back(TPromptAnswer::No);  // discard the deletion
  prompt.OpenNames.push_back(file);
  Act("ffnen2")->trigger();
  blocks = 0;
  for (TBauteil* i : form->MainBoard->Items) blocks += dynamic_cast<TBTAnd*>(i) != nullptr;
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(Wires(), 2);
  for (TBauteil* i : form->MainBoard->Items)
    if (auto* g = dynamic_cast<TBTAnd*>(i); g && g->Number == 2) EXPECT_EQ(g->Inputs[0].Connected, 1);
}

TEST_F(BoardEditingTest, PastedItemsHangOnTheMouseAndARightClickDiscardsThem) {
  TBTAnd* a = Drop<TBTAnd>({600, 600});
  ASSERT_TRUE(a);
  a->SetSelected(true);
  Act("Kopieren1")->trigger();
  EXPECT_TRUE(Act("Einfgen1")->isEnabled());
  size_t items = form->MainBoard->Items.size();
  Act("Einfgen1")->trigger();
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert);
  EXPECT_GT(form->MainBoard->Items.size(), items);
  QTest::mouseMove(Port(), QPoint(300, 300));
  QTest::mouseClick(Port(), Qt::RightButton, {}, QPoint(300, 300));
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);
  EXPECT_EQ(form->MainBoard->Items.size(), items);
}

TEST_F(BoardEditingTest, ModeButtonsZoomAndLimits) {
  Act("ZoomBtn")->trigger();
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmZoom);
  double z = Ed().Zoom;
  QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(200, 200));  // a click zooms in
  EXPECT_NEAR(Ed().Zoom, std::min(20.0, z * 1.4), 1e-9);
  QTest::mouseClick(Port(), Qt::RightButton, {}, QPoint(200, 200));
  EXPECT_NEAR(Ed().Zoom, z, 1e-9);
  Act("StandardBtn")->trigger();
  EXPECT_EQ(Ed().Mode, TPlatineMode::pmSelect);
  View().SetZoom(100);
  EXPECT_EQ(View().Zoom(), 20.0);
  Act("tb_ZoomAll")->trigger();
  EXPECT_EQ(View().horizontalScrollBar()->value(), 0);
}
