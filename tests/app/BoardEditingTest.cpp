// The board edited through the real main window as a user does it: blocks picked and dropped
// with the mouse, a wire drawn from a pin tip in clicks, the popup menu, keys, save and reopen.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QMouseEvent>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QtTest/QTest>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/ui/BoardView.h"
#include "app/ui/Main.h"
#include "blocks/logic/BT_Gates.h"
#include "core/BoardEditor.h"
#include "core/BT_Makro.h"
#include "core/Bt_pin.h"
#include <QTabBar>
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "panel/framework/Design.h"
#include "platform/Cp1252.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {

class BoardEditingTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().StandaloneMode = false;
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
    RunState().SimRunning = false;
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
  StateScope state_;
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
    if (auto* g = dynamic_cast<TBTAnd*>(i); g && g->Number == 2) {
      EXPECT_EQ(g->Inputs[0].Connected, 1);
    }
}

// A wire that ends on a pin's line or name, not exactly on its tip, still connects; a block
// grabbed where a pin meets its body and moved keeps the pin as it was.
TEST_F(BoardEditingTest, AWireEndedBesideThePinTipConnectsAndDraggingNeverInverts) {
  View().SetZoom(5);
  TBTAnd* a = Drop<TBTAnd>({600, 600});
  TBTAnd* b = Drop<TBTAnd>({1400, 600});
  ASSERT_TRUE(a && b);
  TPoint from{a->Outputs[0].X, a->Outputs[0].Y}, to{b->Inputs[0].X, b->Inputs[0].Y};
  QTest::mouseMove(Port(), At(from));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(from));
  ASSERT_EQ(Ed().Mode, TPlatineMode::pmWire);
  // Across to the input and down onto its row: the click lands 12 units above the pin's line,
  // halfway along it, where its name stands.
  TPoint corner{to.X - 100, from.Y};
  QTest::mouseMove(Port(), At(corner));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(corner));
  TPoint beside{to.X + 22, to.Y - 12};
  QTest::mouseMove(Port(), At(beside));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(beside));
  QTest::mouseClick(Port(), Qt::RightButton, {}, At(beside));
  QTest::mouseClick(Port(), Qt::RightButton, {}, At(beside));
  EXPECT_EQ(b->Inputs[0].Connected, 1);
  EXPECT_EQ(a->Outputs[0].Connected, 1);

  TPoint spot{b->BodyRect.Left, b->Inputs[1].Y};
  int x = b->X;
  QTest::mouseMove(Port(), At(spot));
  QTest::mousePress(Port(), Qt::LeftButton, {}, At(spot));
  QTest::mouseMove(Port(), At({spot.X + 200, spot.Y + 200}));
  QTest::mouseRelease(Port(), Qt::LeftButton, {}, At({spot.X + 200, spot.Y + 200}));
  EXPECT_NE(b->X, x);
  EXPECT_EQ(b->Inputs[1].Inverted, 0);
  // A click there without moving is the deliberate way.
  spot = {b->BodyRect.Left, b->Inputs[1].Y};
  QTest::mouseMove(Port(), At(spot));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, At(spot));
  EXPECT_EQ(b->Inputs[1].Inverted, 1);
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

TEST_F(BoardEditingTest, WrapACircuitInAMacroImportItTwiceOpenItsWindowAndRunIt) {
  View().SetZoom(5);
  // The circuit of the macro: connector -> inverter -> connector, drawn with the mouse.
  TBTPin* in = Drop<TBTPin>({400, 600});
  TBTInverter* inv = Drop<TBTInverter>({900, 600});
  TBTPin* out = Drop<TBTPin>({1400, 600});
  ASSERT_TRUE(in && inv && out);
  auto wire = [&](TPoint a, TPoint b) {
    QTest::mouseMove(Port(), At(a));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(a));
    QTest::mouseMove(Port(), At({b.X, a.Y}));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At({b.X, a.Y}));
    if (b.Y != a.Y) {
      QTest::mouseMove(Port(), At(b));
      QTest::mouseClick(Port(), Qt::LeftButton, {}, At(b));
    }
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(b));
    QTest::mouseClick(Port(), Qt::RightButton, {}, At(b));
  };
  wire({in->Inputs[0].X, in->Inputs[0].Y}, {inv->Inputs[0].X, inv->Inputs[0].Y});
  wire({inv->Outputs[0].X, inv->Outputs[0].Y}, {out->Inputs[0].X, out->Inputs[0].Y});
  EXPECT_EQ(inv->Inputs[0].Connected, 1);
  EXPECT_EQ(out->Inputs[0].Connected, 1);

  std::string mak = dir.File("not.mak");
  prompt.SaveNames.push_back(mak);
  Act("MakroSpeichern1")->trigger();
  ASSERT_TRUE(std::filesystem::exists(mak));
  EXPECT_EQ(form->Session().ProjectFile, "");  // saving a macro leaves the project's name

  prompt.Answers.push_back(TPromptAnswer::No);
  Act("DateiNeuBtn")->trigger();
  ASSERT_TRUE(form->MainBoard->Items.empty());
  // Without connectors there is nothing to save as a macro.
  Act("MakroSpeichern1")->trigger();
  EXPECT_EQ(prompt.Warnings.size(), 1u);

  // Import it twice; each hangs on the mouse until a click places it.
  auto import = [&](TPoint where) {
    prompt.OpenNames.push_back(mak);
    Act("Makroimportieren1")->trigger();
    EXPECT_EQ(Ed().Mode, TPlatineMode::pmInsert);
    TPoint start = Ed().DeviceToBoard(Ed().DragStart);
    QTest::mouseMove(Port(), At(start));
    QTest::mouseMove(Port(), At(where));
    QTest::mouseClick(Port(), Qt::LeftButton, {}, At(where));
  };
  import({800, 800});
  import({1600, 800});
  std::vector<TMakro*> macros;
  for (TBauteil* i : form->MainBoard->Items)
    if (auto* m = dynamic_cast<TMakro*>(i)) macros.push_back(m);
  ASSERT_EQ(macros.size(), 2u);
  EXPECT_EQ(macros[1]->InnerBoard()->BoardName, "MAIN_MCR2");
  EXPECT_EQ(macros[0]->MacroName, "not");
  ASSERT_TRUE(macros[0]->SubPanel);
  EXPECT_EQ(macros[0]->SubPanel->Hint(), "Makro: not");
  {
    // Renamed in its dialog, the sub-panel's title follows (17 characters at most).
    TScriptedPropDialog dlg;
    TDefaultDlgScope use(dlg);
    dlg.SetText(Translate("Bezeichnung"), "invert1234").Ok();
    macros[0]->EditProperties();
    EXPECT_EQ(macros[0]->SubPanel->Hint(), "Makro: invert1234");
    dlg.SetText(Translate("Bezeichnung"), "not").Ok();
    macros[0]->EditProperties();
    EXPECT_EQ(macros[0]->SubPanel->Hint(), "Makro: not");
  }
  TBTVcc* vcc = Drop<TBTVcc>({200, 2000});
  ASSERT_TRUE(vcc);
  wire({vcc->Outputs[0].X, vcc->Outputs[0].Y}, {macros[0]->Inputs[0].X, macros[0]->Inputs[0].Y});
  wire({macros[0]->Outputs[0].X, macros[0]->Outputs[0].Y},
       {macros[1]->Inputs[0].X, macros[1]->Inputs[0].Y});
  EXPECT_EQ(macros[1]->Inputs[0].Connected, 1);

  // "Makro bearbeiten" opens the macro's inner board as a tab; Ctrl+F4 closes it.
  QMenu* shown = nullptr;
  form->OnBoardPopup = [&](QMenu* m) { shown = m; };
  QPoint body = At({macros[0]->BodyRect.Left + 10, macros[0]->BodyRect.Top + 30});
  QTest::mouseClick(Port(), Qt::RightButton, {}, body);
  ASSERT_TRUE(shown);
  ASSERT_TRUE(Act("Bearbeiten2")->isEnabled());
  Act("Bearbeiten2")->trigger();
  EXPECT_EQ(form->BoardTabs()->count(), 2);
  EXPECT_EQ(form->ActiveBoard, macros[0]->InnerBoard());
  EXPECT_EQ(View().Board(), macros[0]->InnerBoard());
  Act("Makrofensterschliessen1")->trigger();
  EXPECT_EQ(form->BoardTabs()->count(), 1);
  EXPECT_EQ(form->ActiveBoard, form->MainBoard.get());

  // Run: high -> not -> not gives high at the second macro's output net.
  form->MainBoard->PrepareSimulation();
  form->MainBoard->SimStep();
  form->MainBoard->SimStep();
  ASSERT_TRUE(macros[1]->OutputSources.size() == 1 && macros[1]->OutputSources[0]);
  EXPECT_GE(macros[1]->OutputSources[0]->Value, 2.5L);
  EXPECT_LT(macros[0]->OutputSources[0]->Value, 2.5L);
  form->MainBoard->StopSimulation();

  // Deleting a macro whose window is open closes its tab.
  Act("StandardBtn")->trigger();
  form->OpenMacroWindow(*macros[1]);
  EXPECT_EQ(form->BoardTabs()->count(), 2);
  form->ShowBoardTab(0);
  Ed().SelectAll(false);
  Ed().SelectItem(*macros[1], true);
  Ed().DeleteSelected();
  EXPECT_EQ(form->BoardTabs()->count(), 1);
}

TEST_F(BoardEditingTest,
       PopupOffersHelpAndManufacturerForOneBlockAndDragsKeepThePointerOnTheBoard) {
  View().SetZoom(5);
  TBTAnd* gate = Drop<TBTAnd>({800, 800});
  ASSERT_TRUE(gate);
  QMenu* shown = nullptr;
  form->OnBoardPopup = [&](QMenu* m) { shown = m; };
  QPoint body = At({gate->BodyRect.Left + 10, gate->BodyRect.Top + 10});
  QTest::mouseClick(Port(), Qt::RightButton, {}, body);
  ASSERT_TRUE(shown);
  std::string name = gate->GetTypeName();
  std::replace(name.begin(), name.end(), '\r', ' ');
  EXPECT_TRUE(Act("Hilfe2")->isVisible());
  EXPECT_EQ(Act("Hilfe2")->text().toStdString(), cp1252::ToUtf8("Hilfe zu \xB4" + name + "\xB4"));
  EXPECT_FALSE(Act("HerstellerDatenblattVertrieb1")->isVisible());
  // Two blocks selected: neither item.
  TBTInverter* inv = Drop<TBTInverter>({1600, 800});
  ASSERT_TRUE(inv);
  Ed().SelectAll(true);
  shown = nullptr;
  QTest::mouseClick(Port(), Qt::RightButton, {},
                    At({inv->BodyRect.Left + 10, inv->BodyRect.Top + 10}));
  ASSERT_TRUE(shown);
  EXPECT_FALSE(Act("Hilfe2")->isVisible());
  EXPECT_FALSE(Act("HerstellerDatenblattVertrieb1")->isVisible());
  // A hardware block: its manufacturer's information too.
  TScriptedPropDialog props;
  TDefaultDlgScope use(props);
  TBTHardware sample(DeviceClasses().Create("TK8055"));
  TMemoryStream pick;
  WritePickStream(sample, pick);
  form->PasteInto(Ed(), pick);
  QTest::mouseMove(Port(), QPoint(200, 200));
  QTest::mouseClick(Port(), Qt::LeftButton, {}, QPoint(200, 200));
  TBTHardware* hw = nullptr;
  for (TBauteil* i : form->MainBoard->Items)
    if (auto* h = dynamic_cast<TBTHardware*>(i)) hw = h;
  ASSERT_TRUE(hw);
  Ed().SelectAll(false);
  Ed().SelectItem(*hw, true);
  shown = nullptr;
  QTest::mouseClick(Port(), Qt::RightButton, {},
                    At({hw->BodyRect.Left + 10, hw->BodyRect.Top + 10}));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(Act("Hilfe2")->isVisible());
  EXPECT_TRUE(Act("HerstellerDatenblattVertrieb1")->isVisible());

  // Dragging the gate out of the board's window puts the pointer back at the window's edge.
  Ed().SelectAll(false);
  QPoint grip = At({gate->BodyRect.Left + 10, gate->BodyRect.Top + 10});
  QTest::mousePress(Port(), Qt::LeftButton, {}, grip);
  ASSERT_TRUE(Ed().MouseConfined);
  QMouseEvent away(QEvent::MouseMove, QPointF(Port()->width() + 300, grip.y()),
                   Port()->mapToGlobal(QPointF(Port()->width() + 300, grip.y())), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Port(), &away);
  QPoint inside = Port()->mapFromGlobal(QCursor::pos());
  EXPECT_TRUE(Port()->rect().contains(inside)) << inside.x() << "," << inside.y();
  EXPECT_EQ(inside.x(), Port()->width() - 1);
  QTest::mouseRelease(Port(), Qt::LeftButton, {}, inside);
  EXPECT_FALSE(Ed().MouseConfined);
}
