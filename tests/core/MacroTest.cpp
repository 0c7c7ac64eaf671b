// Nets across macro borders, the step order of inner boards, board names, numbering and the
// retained-state walk.
#include <gtest/gtest.h>

#include <cstdio>

#include "services/IniFile.h"
#include "TestBlocks.h"
#include "support/TempDir.h"

namespace {

// googletest builds a new fixture for each test, so each one starts with an empty outermost board.
// Inner boards are reached through the macros placed on it.
struct MacroBoard : testing::Test {
  TPlatine main;
};

}  // namespace

// The net starts at the outer block's output, enters at macro input 0, continues at connector 1 on
// the inner board and ends at the gate. The gate must be bound straight to the real driver, not to
// a pin of the macro.
TEST_F(MacroBoard, InputAcrossTheBorderBindsToTheOutsideDriver) {
  auto* sw = Place(main, new TConstBlock(true), 100, 100);
  auto* m = PlaceMacro(main, 1, 1, 600, 100);
  Wire(main, OutTip(*sw, 0), InTip(*m, 0));
  // Connector numbers count the macro's inputs first, then its outputs: with 1 input and 1 output,
  // connector 1 stands for input 0 and connector 2 for output 0.
  auto* c1 = PlaceConnector(m->Inner(), 1, 100, 100);
  auto* gate = Place(m->Inner(), new TProbeBlock(), 600, 100);
  Wire(m->Inner(), InTip(*c1, 0), InTip(*gate, 0));
  main.PrepareSimulation();
  EXPECT_EQ(gate->Inputs[0].SourcePin, &sw->Outputs[0]);
  EXPECT_EQ(m->InputSources, std::vector<TBauteilPin*>{&sw->Outputs[0]});
  ASSERT_EQ(m->OutputSources.size(), 1u);
  // No connector 2 was placed, so nothing inside can drive the output. The entry still exists, one
  // per output pin, but it is null.
  EXPECT_EQ(m->OutputSources[0], nullptr);
  main.SimStep();
  // One step is enough here: the constant on the outer board writes its 5 before the inner board,
  // and with it the gate, has its turn.
  EXPECT_EQ(gate->Seen, std::vector<long double>{5.0L});
}

// A signal leaving a macro arrives one step late, because the outer probe reads its input before
// the inner constant has written its output.
TEST_F(MacroBoard, OutputAcrossTheBorderAndInnerBoardsStepAfterTheOuterBlocks) {
  auto* m = PlaceMacro(main, 1, 1, 100, 100);
  auto* probe = Place(main, new TProbeBlock(), 600, 100);
  Wire(main, OutTip(*m, 0), InTip(*probe, 0));
  auto* k = Place(m->Inner(), new TConstBlock(true), 100, 100);
  PlaceConnector(m->Inner(), 1, 100, 400);  // the macro input, unused
  auto* c2 = PlaceConnector(m->Inner(), 2, 600, 100);
  Wire(m->Inner(), OutTip(*k, 0), InTip(*c2, 0));
  main.PrepareSimulation();
  EXPECT_EQ(probe->Inputs[0].SourcePin, &k->Outputs[0]);
  // The source of a macro output is the driving pin on the inner board, so the outer probe and the
  // macro refer to the same pin.
  EXPECT_EQ(m->OutputSources[0], &k->Outputs[0]);
  EXPECT_EQ(m->InputSources[0], nullptr);
  main.SimStep();
  EXPECT_EQ(probe->Seen, std::vector<long double>{0.0L});  // the inner board ran after it
  main.SimStep();
  // The result is {5} and not {0, 5}: Seen holds the readings of the latest step, not a history.
  EXPECT_EQ(probe->Seen, std::vector<long double>{5.0L});
}

TEST_F(MacroBoard, MissingConnectorStopsTheNetAtTheMacroPin) {
  auto* sw = Place(main, new TConstBlock(true), 100, 100);
  auto* m = PlaceMacro(main, 1, 1, 600, 100);
  Wire(main, OutTip(*sw, 0), InTip(*m, 0));
  // Number 2 belongs to the macro's output. A gate wired to it must not pick up the signal that
  // arrives at input 0.
  auto* c2 = PlaceConnector(m->Inner(), 2, 100, 100);  // no connector 1
  auto* gate = Place(m->Inner(), new TProbeBlock(), 600, 100);
  Wire(m->Inner(), InTip(*c2, 0), InTip(*gate, 0));
  main.PrepareSimulation();
  EXPECT_EQ(gate->Inputs[0].SourcePin, nullptr);
  // Comparing net numbers shows that the two nets stayed apart, which the null source alone would
  // not prove.
  EXPECT_NE(c2->Inputs[0].Stub->NetNumber, sw->Outputs[0].Stub->NetNumber);
}

TEST_F(MacroBoard, ConnectorWithoutInnerWireJoinsOnlyItsOwnStub) {
  auto* sw = Place(main, new TConstBlock(true), 100, 100);
  auto* m = PlaceMacro(main, 1, 1, 600, 100);
  Wire(main, OutTip(*sw, 0), InTip(*m, 0));
  auto* c1 = PlaceConnector(m->Inner(), 1, 100, 100);
  auto* gate = Place(m->Inner(), new TProbeBlock(), 600, 600);  // not wired
  main.PrepareSimulation();
  // Equal net numbers on two different boards mean that the connector's stub joined the outer net,
  // even with no wire leading on from it.
  EXPECT_EQ(c1->Inputs[0].Stub->NetNumber, sw->Outputs[0].Stub->NetNumber);
  EXPECT_EQ(gate->Inputs[0].SourcePin, nullptr);
  EXPECT_EQ(c1->Inputs[0].SourcePin, nullptr);  // connectors are not bound
}

// The inner board holds no driver at all, just a wire from connector 1 to connector 2. Both outer
// nets become one, so the source of the macro's output lies outside the macro.
TEST_F(MacroBoard, FeedThroughInsideJoinsTwoOuterNets) {
  auto* sw = Place(main, new TConstBlock(true), 100, 100);
  auto* m = PlaceMacro(main, 1, 1, 600, 100);
  auto* probe = Place(main, new TProbeBlock(), 1100, 100);
  Wire(main, OutTip(*sw, 0), InTip(*m, 0));
  Wire(main, OutTip(*m, 0), InTip(*probe, 0));
  auto* c1 = PlaceConnector(m->Inner(), 1, 100, 100);
  auto* c2 = PlaceConnector(m->Inner(), 2, 100, 400);
  Wire(m->Inner(), InTip(*c1, 0), InTip(*c2, 0));
  main.PrepareSimulation();
  EXPECT_EQ(probe->Inputs[0].SourcePin, &sw->Outputs[0]);
  EXPECT_EQ(m->OutputSources[0], &sw->Outputs[0]);
}

TEST_F(MacroBoard, NetsReachThroughTwoLevelsInBothDirections) {
  auto* sw = Place(main, new TConstBlock(true), 100, 100);
  auto* m1 = PlaceMacro(main, 1, 1, 600, 100);
  auto* probe = Place(main, new TProbeBlock(), 1100, 100);
  Wire(main, OutTip(*sw, 0), InTip(*m1, 0));
  Wire(main, OutTip(*m1, 0), InTip(*probe, 0));
  TPlatine& in1 = m1->Inner();
  auto* a1 = PlaceConnector(in1, 1, 100, 100);
  auto* a2 = PlaceConnector(in1, 2, 1100, 100);
  auto* m2 = PlaceMacro(in1, 1, 1, 600, 100);
  Wire(in1, InTip(*a1, 0), InTip(*m2, 0));
  Wire(in1, OutTip(*m2, 0), InTip(*a2, 0));
  TPlatine& in2 = m2->Inner();
  auto* b1 = PlaceConnector(in2, 1, 100, 100);
  auto* b2 = PlaceConnector(in2, 2, 1100, 100);
  auto* inv = Place(in2, new TBufferBlock(), 600, 100);
  Wire(in2, InTip(*b1, 0), InTip(*inv, 0));
  Wire(in2, OutTip(*inv, 0), InTip(*b2, 0));
  main.SetBoardName("MAIN");
  main.PrepareSimulation();
  EXPECT_EQ(inv->Inputs[0].SourcePin, &sw->Outputs[0]);
  EXPECT_EQ(probe->Inputs[0].SourcePin, &inv->Outputs[0]);
  main.SimStep();
  // In step 1 the probe reads 0 before the buffer two levels down has run; the buffer then passes
  // on the constant's 5, which the probe reads in step 2. The extra level adds no further delay.
  EXPECT_EQ(probe->Seen, std::vector<long double>{0.0L});
  main.SimStep();
  EXPECT_EQ(probe->Seen, std::vector<long double>{5.0L});
  EXPECT_EQ(in2.BoardName, "MAIN_MCR0_MCR0");  // not numbered yet
  Renumber<TTestMacro>(main);
  Renumber<TTestMacro>(in1);
  // The name is set again so that the new numbers go into the inner names. Each level appends its
  // macro's prefix and number to the outer name: MAIN, MAIN_MCR1, MAIN_MCR1_MCR1. Numbers count
  // per board, so both macros are 1.
  main.SetBoardName("MAIN");
  EXPECT_EQ(in1.BoardName, "MAIN_MCR1");
  EXPECT_EQ(in2.BoardName, "MAIN_MCR1_MCR1");
}

TEST(MacroNets, FirstDriverAndWiredOutputsFollowTheCollectionOrderAcrossMacros) {
  // An output inside a macro and one outside drive the same net: the block collection puts the
  // macro's inner blocks where the macro stands in the item order.
  for (bool macroFirst : {true, false}) {
    SCOPED_TRACE(macroFirst ? "macro first" : "outer block first");
    TPlatine main;
    TConstBlock* outer = nullptr;
    // Creating the outer block before or after the macro is the sole difference between the two
    // passes, since placing order sets the item order.
    if (!macroFirst) outer = Place(main, new TConstBlock(false), 100, 600);
    auto* m = PlaceMacro(main, 1, 1, 100, 100);
    if (macroFirst) outer = Place(main, new TConstBlock(false), 100, 600);
    auto* probe = Place(main, new TProbeBlock(), 1100, 100);
    Wire(main, OutTip(*m, 0), InTip(*probe, 0));
    Wire(main, OutTip(*outer, 0), OutTip(*m, 0));
    PlaceConnector(m->Inner(), 1, 100, 400);
    auto* c2 = PlaceConnector(m->Inner(), 2, 600, 100);
    auto* inner = Place(m->Inner(), new TConstBlock(true), 100, 100);
    Wire(m->Inner(), OutTip(*inner, 0), InTip(*c2, 0));
    main.PrepareSimulation();
    TBauteilPin* in = &inner->Outputs[0];
    TBauteilPin* out = &outer->Outputs[0];
    TBauteilPin* first = macroFirst ? in : out;
    EXPECT_EQ(probe->Inputs[0].SourcePin, first);
    EXPECT_EQ(m->OutputSources[0], first);
    // Both pins must hold the same list in the same order, each including itself, wherever its
    // block stands.
    std::vector<TBauteilPin*> wired =
        macroFirst ? std::vector<TBauteilPin*>{in, out} : std::vector<TBauteilPin*>{out, in};
    EXPECT_EQ(in->WiredOutputs, wired);
    EXPECT_EQ(out->WiredOutputs, wired);
    // Wired OR across the border: the inner high wins over the outer low.
    main.SimStep();
    // The first step lets the inner constant write its high after the probe has read; the second
    // lets the probe see the combined level.
    main.SimStep();
    EXPECT_EQ(probe->Seen, std::vector<long double>{5.0L});
    // The outer constant drives low, yet its pin shows 5: the wired result is stored in the pins
    // of the net, not just passed to the reader.
    EXPECT_EQ(out->Value, 5.0L);
  }
}

TEST_F(MacroBoard, BoardNamesFollowRenumberingAfterADelete) {
  auto* m1 = PlaceMacro(main, 1, 1, 100, 100);
  auto* m2 = PlaceMacro(main, 1, 1, 100, 600);
  Renumber<TTestMacro>(main);
  main.SetBoardName("MAIN");
  EXPECT_EQ(m1->Inner().BoardName, "MAIN_MCR1");
  EXPECT_EQ(m2->Inner().BoardName, "MAIN_MCR2");
  // Deleting the first macro moves the second from number 2 to 1, and its inner board's name must
  // follow without another SetBoardName call.
  main.DeleteItem(m1);
  EXPECT_EQ(m2->Number, 1);
  EXPECT_EQ(m2->Inner().BoardName, "MAIN_MCR1");
  for (TBauteil* item : main.Items) {
    auto* s = dynamic_cast<TSegment*>(item);
    // No wires were drawn on this board, so any segment still in the list has to be a stub of the
    // remaining macro.
    ASSERT_TRUE(s == nullptr || s->OwnerBlock() == m2);  // the deleted macro's stubs went with it
  }
}

namespace {
// A counter-like block that keeps its count across runs.
class TStateBlock : public TGrundBT {
public:
  TStateBlock() {
    SetOutputCount(1);
    DesignatorPrefix = "ZBIN";
  }
  std::string GetTypeName() override { return "State"; }
  int Count = 0;
  void SaveState(TIniFile& ini, const std::string& base) override {
    ini.WriteInteger(StateSection(base), "Count", Count);
  }
  void LoadState(TIniFile& ini, const std::string& base, int) override {
    // The default of -1 differs from the reset value 0 and from the saved counts, so a section
    // that was not found shows up as a wrong count.
    Count = ini.ReadInteger(StateSection(base), "Count", -1);
  }
};
// Derives from the other state block to show that numbering goes by exact class: if this one were
// counted too, the second TStateBlock would get 3 instead of 2.
class TOtherState : public TStateBlock {
public:
  TOtherState() { DesignatorPrefix = "ZOTH"; }
};
}  // namespace

TEST_F(MacroBoard, RetainedStateSectionsAndNumberingPerExactClass) {
  auto* s1 = Place(main, new TStateBlock(), 100, 100);
  auto* other = Place(main, new TOtherState(), 100, 400);
  auto* s2 = Place(main, new TStateBlock(), 100, 700);
  auto* m = PlaceMacro(main, 1, 1, 600, 100);
  auto* inner = Place(m->Inner(), new TStateBlock(), 100, 100);
  Renumber<TStateBlock>(main);
  Renumber<TOtherState>(main);
  Renumber<TStateBlock>(m->Inner());
  Renumber<TTestMacro>(main);
  EXPECT_EQ(s1->Number, 1);
  EXPECT_EQ(s2->Number, 2);
  EXPECT_EQ(other->Number, 1);
  // Has to come after the macro is numbered, because the inner board's name goes into the section
  // names. Both boards have a ZBIN1, and just the board name keeps MAIN.ZBIN1 and MAIN_MCR1.ZBIN1
  // apart.
  main.SetBoardName("MAIN");
  s1->Count = 11;
  s2->Count = 22;
  inner->Count = 33;
  TempDir tmp;
  std::string path = tmp.File("state.ini");
  {
    TIniFile ini(path);
    main.SaveBlockStates(ini);
    EXPECT_TRUE(ini.SectionExists("MAIN.ZBIN1"));
    EXPECT_TRUE(ini.SectionExists("MAIN.ZBIN2"));
    EXPECT_TRUE(ini.SectionExists("MAIN_MCR1.ZBIN1"));
    EXPECT_EQ(ini.ReadInteger("MAIN_MCR1.ZBIN1", "Count", 0), 33);
    ASSERT_TRUE(ini.UpdateFile());
  }
  // Clearing the counts, and reading through a second TIniFile, makes sure the values below come
  // from the file and not from memory.
  s1->Count = s2->Count = inner->Count = 0;
  TIniFile again(path);
  main.LoadBlockStates(again, 0);
  EXPECT_EQ(s1->Count, 11);
  EXPECT_EQ(s2->Count, 22);
  EXPECT_EQ(inner->Count, 33);
}

TEST_F(MacroBoard, ConnectorLookupsAndElementNames) {
  auto* m = PlaceMacro(main, 1, 1, 100, 100);
  TPlatine& in = m->Inner();
  auto* c1 = PlaceConnector(in, 0, 100, 100);
  auto* c2 = PlaceConnector(in, 0, 100, 400);
  // Both connectors were placed with number 0; numbering in item order gives them 1 and 2, which
  // the lookups below rely on.
  Renumber<TBTPin>(in);
  c2->PinName = "OUT";
  EXPECT_EQ(in.MacroPinCount(), 2);
  EXPECT_EQ(TPlatine::FindMacroPin(&in, 1), c1);
  EXPECT_EQ(TPlatine::FindMacroPin(&in, 3), nullptr);
  EXPECT_EQ(in.MacroPinName(2), "OUT");
  EXPECT_EQ(in.MacroPinName(5), "");

  struct Host : HeadlessElementHost {
    std::vector<std::string> names;
    int removed = 0;
    void NameElement(TIOBauteil&, const std::string& n) override { names.push_back(n); }
    void BlockRemoving(TPlatine&, TIOBauteil&) override { ++removed; }
  } host;
  main.Host = &host;
  auto* a = Place(main, new TBufferBlock(), 600, 100);
  auto* b = Place(main, new TBufferBlock(), 600, 400);
  int fakeElement = 0;
  b->Element = reinterpret_cast<TFP_Element*>(&fakeElement);  // only its presence matters
  Renumber<TBufferBlock>(main);
  // The first buffer has no element and is not reported, though it still takes number 1, so the
  // one name announced is BUF2.
  EXPECT_EQ(host.names, std::vector<std::string>{"BUF2"});
  // The host hears of the removal even though this block has no element. The remaining buffer then
  // moves up to 1 and is announced again as BUF1.
  main.DeleteItem(a);
  EXPECT_EQ(host.removed, 1);
  EXPECT_EQ(b->Number, 1);
  EXPECT_EQ(host.names.back(), "BUF1");
  // The element pointer really points at a local int, so it is taken away before the fixture
  // destroys the block.
  b->Element = nullptr;
  // The host is a local of this test while the board is a fixture member that outlives it; without
  // this reset the board would keep a dangling pointer during its teardown.
  main.Host = &HeadlessElementHost::Instance();
}

namespace {
class TJumpBlock : public TGrundBT {
public:
  TJumpBlock() { SetInputCount(1); }
  bool IsJumpBlock() const override { return true; }
};
}  // namespace

TEST_F(MacroBoard, JumpBlocksOfTheBoardsOwnItemsOnly) {
  auto* j1 = Place(main, new TJumpBlock(), 100, 100);
  Place(main, new TBufferBlock(), 100, 400);
  auto* m = PlaceMacro(main, 1, 1, 600, 100);
  Place(m->Inner(), new TJumpBlock(), 100, 100);
  auto* j2 = Place(main, new TJumpBlock(), 100, 700);
  main.CollectJumpBlocks();
  // The jump block inside the macro is left out and the buffer is skipped; the two that remain are
  // listed in item order.
  EXPECT_EQ(main.JumpList, (std::vector<TIOBauteil*>{j1, j2}));
}
