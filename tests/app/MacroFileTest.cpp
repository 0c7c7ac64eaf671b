// Macros through the project as the program holds it: saving a board with connectors as a macro
// file, importing it (twice, and inside another macro), nets across macro borders in both
// directions, board names, round trips through files and the clipboard, bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppFixtures.h"
#include "app/HeadlessProject.h"
#include "blocks/logic/BT_Gates.h"
#include "core/BT_Makro.h"
#include "core/BoardEditor.h"
#include "core/Bt_pin.h"
#include "core/CircuitStream.h"
#include "core/Wiring.h"
#include "panel/framework/Design.h"
#include "services/Globals.h"
#include "services/Translate.h"

namespace {

// Moves a block with its pin stubs.
void MoveTo(TPlatine& board, TIOBauteil& b, int x, int y) {
  b.MoveBy(x - b.X, y - b.Y);
  board.RemovePinStubs(b);
  board.CreatePinStubs(b);
  b.SetSelected(false);
}

TPoint In(TIOBauteil& b, int i = 0) { return {b.Inputs[i].X, b.Inputs[i].Y}; }
TPoint Out(TIOBauteil& b, int i = 0) { return {b.Outputs[i].X, b.Outputs[i].Y}; }

// An L-shaped wire between two pin tips, sideways first (or down first).
void Wire(TPlatine& board, TPoint a, TPoint b, bool downFirst = false) {
  TPoint corner = downFirst ? TPoint{a.X, b.Y} : TPoint{b.X, a.Y};
  if (corner != a) AddWire(board, a, corner);
  if (corner != b) AddWire(board, corner, b);
}

struct MacroFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<HeadlessProject> p = std::make_unique<HeadlessProject>();

  void SetUp() override { ProgramSettings().ProgramDir = dir.Path() + "/"; }

  // A macro file "inv.mak": connector 1 (input) -> inverter -> connector 2 (output). A connector
  // has one input pin: the inner circuit drives connector 2 and reads connector 1's net.
  std::string MakeInverterMacro(const std::string& name = "inv.mak") {
    TPlatine& b = p->Board;
    auto* pin1 = AppendBlock<TBTPin>(b, 200, 400);
    pin1->PinName = "IN";
    auto* inv = AppendBlock<TBTInverter>(b, 600, 400);
    auto* pin2 = AppendBlock<TBTPin>(b, 1000, 400);
    pin2->PinName = "OUT";
    Wire(b, In(*pin1), In(*inv));
    Wire(b, Out(*inv), In(*pin2));
    std::string file = dir.File(name);
    EXPECT_TRUE(p->Save(file)) << p->Error;
    p->Session.NewProject();
    return file;
  }
};

TMakro* MacroAt(TPlatine& board, int n) {
  for (TBauteil* i : board.Items)
    if (auto* m = dynamic_cast<TMakro*>(i); m && m->Number == n) return m;
  return nullptr;
}

}  // namespace

TEST_F(MacroFixture, AMacroUsedTwiceCarriesSignalsAcrossItsBordersAndRoundTrips) {
  std::string file = MakeInverterMacro();
  TPlatine& b = p->Board;
  TMakro* m1 = p->Project.ImportMacroFile(file, b);
  TMakro* m2 = p->Project.ImportMacroFile(file, b);
  ASSERT_TRUE(m1 && m2);
  EXPECT_EQ(m1->MacroName, "inv");
  EXPECT_EQ(m1->PinCount, 2);
  EXPECT_EQ(m1->Inputs[0].Name, "IN");
  EXPECT_EQ(m1->Outputs[0].Name, "OUT");
  EXPECT_EQ(m2->Number, 2);
  ASSERT_TRUE(m2->SubPanel);
  EXPECT_EQ(m2->SubPanel->ElementName, "Makro 2: inv");  // as read
  b.RenumberClass(*m2);
  EXPECT_EQ(m2->SubPanel->ElementName, "inv 2: inv");  // after renumbering
  EXPECT_EQ(m1->InnerBoard()->BoardName, "MAIN_MCR1");
  EXPECT_EQ(m2->InnerBoard()->BoardName, "MAIN_MCR2");
  // Ground -> inv -> inv -> AND input: the AND reads low; one inverter alone gives high.
  MoveTo(b, *m1, 600, 800);
  MoveTo(b, *m2, 1400, 800);
  auto* gnd = AppendBlock<TBTMasse>(b, 200, 800);
  auto* probe = AppendBlock<TBTAnd>(b, 2000, 800);
  auto* probe1 = AppendBlock<TBTAnd>(b, 2000, 1400);
  Wire(b, Out(*gnd), In(*m1));
  Wire(b, Out(*m1), In(*m2));
  Wire(b, Out(*m2), In(*probe));
  Wire(b, Out(*m1), In(*probe1, 0), true);
  EXPECT_EQ(m1->Inputs[0].Connected, 1);
  auto run = [&](TPlatine& board) {
    board.PrepareSimulation();
    for (int i = 0; i < 5; ++i) board.SimStep();
    board.StopSimulation();
  };
  run(b);
  EXPECT_FALSE(probe->Outputs[0].Value >= 2.5L);  // low AND anything
  EXPECT_TRUE(probe1->Outputs[0].Value >= 2.5L);  // inverted ground, open second input high

  // The project with both macros writes, reads and writes again byte for byte.
  std::string prj = dir.File("two.prj");
  ASSERT_TRUE(p->Save(prj)) << p->Error;
  std::vector<uint8_t> first, second;
  std::string err;
  ASSERT_TRUE(ReadFileBytes(prj, first, err));
  p.reset();
  p = std::make_unique<HeadlessProject>();
  ASSERT_TRUE(p->Open(prj)) << p->Error;
  ASSERT_TRUE(MacroAt(p->Board, 2));
  EXPECT_EQ(MacroAt(p->Board, 2)->InnerBoard()->BoardName, "MAIN_MCR2");
  std::string again = dir.File("again.prj");
  ASSERT_TRUE(p->Save(again)) << p->Error;
  ASSERT_TRUE(ReadFileBytes(again, second, err));
  EXPECT_EQ(first, second);
  run(p->Board);
  int highs = 0;
  for (TBauteil* i : p->Board.Items)
    if (auto* g = dynamic_cast<TBTAnd*>(i)) highs += g->Outputs[0].Value >= 2.5L;
  EXPECT_EQ(highs, 1);

  // Through the clipboard: a copy of a macro brings its own inner circuit.
  TMemoryStream clip;
  for (TBauteil* i : p->Board.Items) i->SetSelected(false);
  MacroAt(p->Board, 1)->SetSelected(true);
  CopyToClipboard(p->Board, clip);
  std::vector<TBauteil*> added = InsertCircuit(p->Board, clip, kCircuitFileVersion);
  TMakro* m3 = MacroAt(p->Board, 3);
  ASSERT_TRUE(m3);
  EXPECT_NE(m3->InnerBoard(), MacroAt(p->Board, 1)->InnerBoard());
  EXPECT_EQ(m3->InnerBoard()->BoardName, "MAIN_MCR3");
  EXPECT_EQ(m3->PinCount, 2);
}

TEST_F(MacroFixture, AMacroInsideAMacroReadsAndSimulates) {
  std::string inv = MakeInverterMacro();
  // Outer macro: connector -> inverter macro -> connector.
  TPlatine& b = p->Board;
  auto* pin1 = AppendBlock<TBTPin>(b, 200, 400);
  TMakro* inner = p->Project.ImportMacroFile(inv, b);
  MoveTo(b, *inner, 600, 400);
  auto* pin2 = AppendBlock<TBTPin>(b, 1200, 400);
  Wire(b, In(*pin1), In(*inner));
  Wire(b, Out(*inner), In(*pin2));
  std::string outer = dir.File("outer.mak");
  ASSERT_TRUE(p->Save(outer)) << p->Error;
  p->Session.NewProject();

  TMakro* m = p->Project.ImportMacroFile(outer, p->Board);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->PinCount, 2);
  TMakro* nested = MacroAt(*m->InnerBoard(), 1);
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->InnerBoard()->BoardName, "MAIN_MCR1_MCR1");
  auto* vcc = AppendBlock<TBTVcc>(p->Board, 200, 1000);
  MoveTo(p->Board, *m, 600, 1000);
  auto* probe = AppendBlock<TBTAnd>(p->Board, 1400, 1000);
  Wire(p->Board, Out(*vcc), In(*m));
  Wire(p->Board, Out(*m), In(*probe));
  p->Board.PrepareSimulation();
  for (int i = 0; i < 5; ++i) p->Board.SimStep();
  p->Board.StopSimulation();
  EXPECT_FALSE(probe->Outputs[0].Value >= 2.5L);  // high inverted inside the nested macro
}

TEST_F(MacroFixture, DeletingAConnectorShrinksTheMacroAndBadFilesAddNothing) {
  std::string file = MakeInverterMacro();
  TMakro* m = p->Project.ImportMacroFile(file, p->Board);
  TPlatine& inner = *m->InnerBoard();
  BoardEditor ed(inner);
  for (TBauteil* i : inner.Items)
    if (auto* c = dynamic_cast<TBTPin*>(i); c && c->Number == 1) c->SetSelected(true);
  ed.OnConnectorsChanged = [&] { MainProject::UpdateMacroPins(*m); };
  ed.DeleteSelected();
  // The remaining connector is renumbered to 1; an odd count rounds up to two pins.
  EXPECT_EQ(inner.MacroPinCount(), 1);
  EXPECT_EQ(m->PinCount, 2);
  EXPECT_EQ(m->Inputs[0].Name, "OUT");

  size_t items = p->Board.Items.size();
  size_t elements = p->Panel.RootDesign->Elements().size();
  // Truncated macro file and a file that is no macro at all.
  std::vector<uint8_t> bytes;
  std::string err;
  ASSERT_TRUE(ReadFileBytes(file, bytes, err));
  for (size_t cut : {bytes.size() / 2, size_t(7)}) {
    std::string bad = dir.File("bad.mak");
    std::ofstream(bad, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)cut);
    EXPECT_THROW(p->Project.ImportMacroFile(bad, p->Board), EReadError) << cut;
    EXPECT_EQ(p->Board.Items.size(), items);
    EXPECT_EQ(p->Panel.RootDesign->Elements().size(), elements);
  }
  EXPECT_THROW(p->Project.ImportMacroFile(dir.File("missing.mak"), p->Board), EReadError);
}

TEST(Makro, PinCountsNamesAndTypeName) {
  TMakro m;
  EXPECT_EQ(m.PinCount, 0);
  m.SetPinCount(3);
  EXPECT_EQ(m.PinCount, 4);
  EXPECT_EQ(m.InputCount, 2);
  EXPECT_EQ(m.OutputCount, 2);
  m.SetMacroPinName(3, "Q");
  m.SetMacroPinName(2, "B");
  EXPECT_EQ(m.Outputs[0].Name, "Q");
  EXPECT_EQ(m.Inputs[1].Name, "B");
  m.SetMacroPinName(1, "ABCDEFGHIJKL");
  EXPECT_EQ(m.Inputs[0].Name, "ABCDEFGHIJ");
  m.SetPinCount(0);
  EXPECT_EQ(m.InputCount + m.OutputCount, 0);
  ProgramSettings().CurrentLanguage = 0;
  EXPECT_EQ(m.GetTypeName(), "Makro");
  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(m.GetTypeName(), "Macro");
  ProgramSettings().CurrentLanguage = 0;
  m.MacroName = "Adder";
  EXPECT_EQ(m.GetTypeName(), "Adder");
  EXPECT_EQ(m.GetHint(), "Adder 0\rAdder");
  EXPECT_EQ(m.ClassName(), "TMakro");
}
