// The object list: what is listed (blocks with dialogs, elements of blocks, macros with their
// contents), how it is named and sorted, what a running circuit still offers, and the dialog.
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "AppFixtures.h"
#include "QtTestApp.h"
#include "app/HeadlessProject.h"
#include "app/ObjectTree.h"
#include "app/ui/Objektliste.h"
#include "blocks/logic/BT_Gates.h"
#include "blocks/panel/BT_LED.h"
#include "core/BT_Makro.h"
#include "core/Bt_pin.h"
#include "core/CircuitStream.h"
#include "core/Schaltung.h"
#include "core/Wiring.h"
#include "panel/framework/FP_Element.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"

namespace {

struct ObjectListTest : ::testing::Test {
  TempDir dir;
  std::unique_ptr<HeadlessProject> p = std::make_unique<HeadlessProject>();
  void SetUp() override {
    TestApp();
    ProgramSettings().ProgramDir = dir.Path() + "/";
  }
  void TearDown() override { RunState().SimRunning = false; }

  // A macro file holding `fill`'s blocks beside an input connector.
  std::string MacroFile(const std::string& name, const std::function<void(TPlatine&)>& fill) {
    AppendBlock<TBTPin>(p->Board, 200, 400)->PinName = "IN";
    fill(p->Board);
    std::string file = dir.File(name);
    EXPECT_TRUE(p->Save(file)) << p->Error;
    p->Session.NewProject();
    return file;
  }
  static std::vector<std::string> Texts(const TObjectNode& node) {
    std::vector<std::string> texts;
    for (const auto& c : node.Children) texts.push_back(c->Text);
    return texts;
  }
  std::string Page(int n) { return n == 0 ? "Seite A" : "?"; }
  // Saved and read again: the blocks that want one get their front-panel element on reading.
  void Reopen() {
    ASSERT_TRUE(p->Save(dir.File("p.prj"))) << p->Error;
    ASSERT_TRUE(p->Open(dir.File("p.prj"))) << p->Error;
  }
  template <class T>
  T* Find(int number = 1) {
    for (TBauteil* i : p->Board.Items)
      if (auto* t = dynamic_cast<T*>(i); t && t->Number == number) return t;
    return nullptr;
  }
};

}  // namespace

TEST_F(ObjectListTest, BlocksElementsAndMacrosAreListedByNameInTheirLevels) {
  std::string withGate =
      MacroFile("gate.mak", [](TPlatine& b) { AppendBlock<TBTAnd>(b, 600, 400); });
  TPlatine& b = p->Board;
  AppendBlock<TBTAnd>(b, 600, 1000);
  AppendBlock<TBTAnd>(b, 600, 400);
  AppendBlock<TBTLed>(b, 1400, 400);
  ASSERT_NE(p->Project.ImportMacroFile(withGate, b), nullptr);
  // A connector of the main board is listed by its pin name, cut to nine characters.
  AppendBlock<TBTPin>(b, 200, 1600)->PinName = "EINGANG";
  Reopen();
  TBTAnd* first = Find<TBTAnd>(1);
  TBTAnd* second = Find<TBTAnd>(2);
  TBTLed* led = Find<TBTLed>();
  TMakro* m = Find<TMakro>();
  ASSERT_TRUE(first && second && led && m);
  ASSERT_NE(led->Element, nullptr);
  led->Element->SetHint("Alarm");

  TObjectNode root;
  FillObjectTree(b, root, [this](int n) { return Page(n); });
  std::string and1 = first->GetLabel() + " (AND" + std::to_string(first->Number) + ")";
  std::vector<std::string> texts = Texts(root);
  // Sorted by text: the gates as their type name with the designator, AND1 before AND2.
  EXPECT_EQ(texts, (std::vector<std::string>{first->GetTypeName() + " (AND1)",
                                             first->GetTypeName() + " (AND2)",
                                             "gate (" + m->DesignatorPrefix + "1)", "LED (LED1)",
                                             "LED (LED1) (Seite A->Alarm)", "Pin EINGA (Pin1)"}))
      << "second block number " << second->Number;
  // The macro holds its gate (its connector has a dialog too); the LED block is listed for its
  // own dialog and for its element's, and points at the last of its nodes.
  const TObjectNode* macroNode = nullptr;
  for (const auto& c : root.Children)
    if (c->IsMacro) macroNode = c.get();
  ASSERT_NE(macroNode, nullptr);
  EXPECT_EQ(macroNode->Children.size(), 2u);
  EXPECT_EQ(first->TreeNode(), root.Children[0].get());
  EXPECT_EQ(root.Children[3]->Block, led);
  EXPECT_EQ(root.Children[4]->Element, led->Element);
  EXPECT_EQ(led->TreeNode(), root.Children[4].get());
}

TEST_F(ObjectListTest, AMacroWithNothingListedIsLeftOutAndARunningCircuitOffersLess) {
  std::string empty = MacroFile("leer.mak", [](TPlatine&) {});
  TPlatine& b = p->Board;
  ASSERT_NE(p->Project.ImportMacroFile(empty, b), nullptr);
  // The connector inside has its dialog: only while it does not run.
  AppendBlock<TBTAnd>(b, 600, 400);
  AppendBlock<TBTLed>(b, 1400, 400);
  Reopen();
  TBTLed* led = Find<TBTLed>();
  ASSERT_TRUE(led && led->Element);
  led->Element->RuntimeEditable = true;

  RunState().SimRunning = true;
  TObjectNode root;
  FillObjectTree(b, root, [](int) { return std::string("P"); });
  // Running: the gate and the macro's connector are gone; the element editable at run time stays.
  ASSERT_EQ(root.Children.size(), 1u);
  EXPECT_EQ(root.Children[0]->Element, led->Element);
  EXPECT_TRUE(root.Children[0]->RuntimeEditable());
  RunState().SimRunning = false;
  TObjectNode editing;
  FillObjectTree(b, editing, [](int) { return std::string("P"); });
  EXPECT_EQ(editing.Children.size(), 4u);  // gate, LED and its element, macro with its connector
}

TEST_F(ObjectListTest, TheDialogOpensTheBlocksPropertiesAndNothingForAMacro) {
  std::string withGate =
      MacroFile("gate.mak", [](TPlatine& b) { AppendBlock<TBTAnd>(b, 600, 400); });
  TPlatine& b = p->Board;
  TBTAnd* gate = AppendBlock<TBTAnd>(b, 600, 1400);
  TMakro* m = p->Project.ImportMacroFile(withGate, b);
  ASSERT_NE(m, nullptr);
  b.RenumberClass(*gate);
  TObjektliste list;
  list.Fill(b, [](int) { return std::string(); });
  EXPECT_EQ(list.windowTitle(), "Konfiguration");
  ASSERT_EQ(list.VTree->topLevelItemCount(), 2);
  QTreeWidgetItem* gateItem = nullptr;
  QTreeWidgetItem* macroItem = nullptr;
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* item = list.VTree->topLevelItem(i);
    (TObjektliste::NodeOf(item)->IsMacro ? macroItem : gateItem) = item;
  }
  ASSERT_TRUE(gateItem && macroItem);
  EXPECT_EQ(macroItem->childCount(), 2);
  EXPECT_TRUE(macroItem->isExpanded());
  // Not running: a gate's dialog is not marked (gates cannot change while running).
  EXPECT_FALSE(gateItem->font(0).bold());

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.Cancel();
  list.VTreeDblClick(gateItem);
  EXPECT_EQ(dlg.Shown().size(), 1u);
  // A macro node opens nothing (a showing would find no script).
  EXPECT_NO_THROW(list.VTreeDblClick(macroItem));
  EXPECT_EQ(dlg.Shown().size(), 1u);
  // Closing forgets the nodes the blocks point at.
  EXPECT_NE(gate->TreeNode(), nullptr);
  list.Clear();
  EXPECT_EQ(gate->TreeNode(), nullptr);
}
