/*
 * Sends boards with macro blocks through circuit streams and checks what arrives: the inner
 * circuits, the board names, the panel placements and the links back to the outer board.
 * BuildMacroBoard sets up a macro within a macro, and most tests save that board, then load, paste
 * or cut its bytes. They share one TestPanelHost, which holds the inner boards and records each
 * placement applied on loading. Its lists keep growing across the boards of a test, so a test
 * clears or measures them before the load it wants to count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CircuitStreamTestSupport.h"
#include "core/BT_Textlabel.h"
#include "core/Bt_pin.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CircuitStreamMacroTest : public ::testing::Test {
protected:
  void SetUp() override { RegisterStreamTestClasses(); }
  TestPanelHost host;  // outlives the boards of each test
};

// Outside: a constant block driving macro input 1. Inside: connector 1 wired to a probe, a text
// label, and a nested macro holding one buffer.
TStreamMacro* BuildMacroBoard(TestPanelHost& host, TPlatine& board) {
  board.Host = &host;
  auto* src = Place(board, new TConstBlock(true), 100, 300);
  TStreamMacro* m = host.AddMacro(board, "Filter");
  // The position goes straight into the fields, so the geometry has to be recomputed and the pin
  // stubs made anew before InTip is asked for a wire end.
  m->X = 600;
  m->Y = 300;
  m->UpdateGeometry();
  board.RemovePinStubs(*m);
  board.CreatePinStubs(*m);
  Renumber<TStreamMacro>(board);
  // Naming comes after numbering because an inner board's name contains its macro's number, as in
  // MAIN_MCR1.
  board.SetBoardName(board.BoardName);
  Wire(board, OutTip(*src, 0), InTip(*m, 0));
  // ZIndex, Transparent, Left, Top, Width, Height, Page. The round trip test expects these same
  // values, so change both together.
  host.Panels[m] = {3, true, 10, 20, 300, 200, 2};

  TPlatine& inner = *m->InnerBoard();
  auto* pin = Place(inner, new TBTPin, 100, 100);
  pin->PinName = "IN";
  auto* probe = Place(inner, new TProbeBlock(1), 500, 100);
  Wire(inner, InTip(*pin, 0), InTip(*probe, 0));
  auto* label = new TText;
  label->Text = "innen";
  inner.AddItem(label);
  inner.PrintLines = {"inner print line"};
  Renumber<TBTPin>(inner);
  Renumber<TProbeBlock>(inner);
  TStreamMacro* nested = host.AddMacro(inner, "");
  Renumber<TStreamMacro>(inner);
  // The only TBufferBlock in the whole tree: the truncation test finds the nested circuit by
  // searching for this class name.
  Place(*nested->InnerBoard(), new TBufferBlock, 200, 200);
  host.Panels[nested] = {0, false, 1, 2, 3, 4, 0};
  return m;
}

// Searches the given board only, not the boards inside its macros, and returns null if there is no
// macro.
TStreamMacro* FirstMacro(TPlatine& board) {
  for (TBauteil* item : board.Items)
    if (auto* m = dynamic_cast<TStreamMacro*>(item)) return m;
  return nullptr;
}

TEST_F(CircuitStreamMacroTest, MacrosRoundTripWithInnerCircuitAndPanelSection) {
  for (bool file : {false, true}) {
    TPlatine board;
    BuildMacroBoard(host, board);
    Bytes first = SaveBytes(board, false, file);

    TPlatine copy;
    copy.Host = &host;
    // The host is shared by both passes; without this the second pass would count four placements
    // instead of two.
    host.AppliedPanels.clear();
    LoadBytes(copy, first, file);
    TStreamMacro* m = FirstMacro(copy);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->MacroName, "Filter");
    TPlatine* inner = m->InnerBoard();
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(inner, &copy);
    EXPECT_EQ(inner->OuterBoard, &copy);
    EXPECT_EQ(inner->RootBoard, &copy);
    EXPECT_EQ(inner->BoardName, "MAIN_MCR1");
    EXPECT_EQ(RealItems(*inner).size(), 5u);  // connector, probe, wire, label, nested macro
    TStreamMacro* nested = FirstMacro(*inner);
    ASSERT_NE(nested, nullptr);
    // Each level appends its macro's number to the outer name: MAIN, MAIN_MCR1, MAIN_MCR1_MCR1.
    EXPECT_EQ(nested->InnerBoard()->BoardName, "MAIN_MCR1_MCR1");
    EXPECT_EQ(nested->InnerBoard()->RootBoard, &copy);
    // The inner board's print trailer exists only in files.
    EXPECT_EQ(inner->PrintLines,
              file ? std::vector<std::string>{"inner print line"} : std::vector<std::string>{});
    // Sub-panels get their placement; the page only from files.
    ASSERT_EQ(host.AppliedPanels.size(), 2u);
    const auto& outer = host.AppliedPanels.back();  // the nested one is read first
    EXPECT_EQ(outer.layout, -2);
    EXPECT_EQ(outer.fromFile, file);
    EXPECT_EQ(outer.placement.ZIndex, 3);
    EXPECT_TRUE(outer.placement.Transparent);
    EXPECT_EQ(outer.placement.Left, 10);
    EXPECT_EQ(outer.placement.Height, 200);
    EXPECT_EQ(outer.placement.Page, 2);

    // Comparing the bytes of a second save also covers the record fields that have no check of
    // their own above.
    EXPECT_EQ(SaveBytes(copy, false, file), first) << "file " << file;
  }
}

// The signal has to pass from the constant block through the macro's input and the connector to
// the probe on the inner board, so a border left unlinked by loading would show here. One SimStep
// gives the probe exactly one sample.
TEST_F(CircuitStreamMacroTest, SimulationRunsAcrossAReadMacroBorder) {
  TPlatine board;
  BuildMacroBoard(host, board);
  Bytes bytes = SaveBytes(board);

  TPlatine copy;
  copy.Host = &host;
  LoadBytes(copy, bytes);
  copy.PrepareSimulation();
  copy.SimStep();
  TProbeBlock* probe = nullptr;
  for (TBauteil* item : FirstMacro(copy)->InnerBoard()->Items)
    if (auto* p = dynamic_cast<TProbeBlock*>(item)) probe = p;
  ASSERT_NE(probe, nullptr);
  ASSERT_EQ(probe->Seen.size(), 1u);
  EXPECT_EQ(probe->Seen[0], 5.0L);
}

TEST_F(CircuitStreamMacroTest, PastedMacroHangsOnTheTargetBoard) {
  TPlatine board;
  TStreamMacro* m = BuildMacroBoard(host, board);
  // Only the macro is copied; the constant block and the wire stay behind.
  for (TBauteil* item : board.Items) item->SetSelected(item == m);
  TMemoryStream clip;
  CopyToClipboard(board, clip);

  std::vector<TBauteil*> added = InsertCircuit(board, clip, kCircuitFileVersion);
  ASSERT_FALSE(added.empty());
  auto* pasted = dynamic_cast<TStreamMacro*>(added[0]);
  ASSERT_NE(pasted, nullptr);
  // The original macro already holds number 1, so the pasted one gets 2, and both board names
  // below it must follow.
  EXPECT_EQ(pasted->Number, 2);
  TPlatine* inner = pasted->InnerBoard();
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->OuterBoard, &board);
  EXPECT_EQ(inner->OwnerMacro, pasted);
  EXPECT_EQ(inner->RootBoard, &board);
  EXPECT_EQ(inner->BoardName, "MAIN_MCR2");
  EXPECT_EQ(FirstMacro(*inner)->InnerBoard()->BoardName, "MAIN_MCR2_MCR1");
  // Its hooks now serve the target board: a copy of the whole board writes both macros.
  Bytes all = SaveBytes(board);
  TPlatine again;
  again.Host = &host;
  LoadBytes(again, all);
  EXPECT_EQ(SaveBytes(again), all);
}

// The macro panel section in each of its three layouts.
TEST_F(CircuitStreamMacroTest, PanelSectionLayoutsOfOlderFiles) {
  // Layout -2 is the marker, ZIndex, Transparent, four bounds and the page; -1 lacks the page.
  // Without a marker the four bounds stand alone and the first integer is already Left, so even a
  // negative one such as -3 must be taken as a coordinate.
  struct Case {
    std::vector<int> section;  // Integers (Booleans as -100 False, -101 True)
    int layout;
    ElementHost::MacroPanelPlacement expected;
    bool file;
  } cases[] = {
      {{-2, 4, -101, 11, 12, 13, 14, 3}, -2, {4, true, 11, 12, 13, 14, 3}, true},
      {{-2, 4, -100, 11, 12, 13, 14, 3}, -2, {4, false, 11, 12, 13, 14, 3}, false},
      {{-1, 5, -101, 21, 22, 23, 24}, -1, {5, true, 21, 22, 23, 24, 0}, true},
      {{37, 38, 39, 40}, 0, {0, false, 37, 38, 39, 40, 0}, true},
      {{-3, 38, 39, 40}, 0, {0, false, -3, 38, 39, 40, 0}, false},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TMemoryStream> s =
        c.file ? std::make_unique<TFileImageStream>() : std::make_unique<TMemoryStream>();
    {
      // The writer goes out of scope before the bytes are taken, so nothing it may still buffer is
      // missed.
      TWriter w(*s);
      // Builds a one-item stream by hand in reading order: count, class name, record, panel
      // section, inner circuit, a string and the element flag.
      w.WriteInteger(1);
      w.WriteString("TStreamMacro");
      TStreamMacro plain;  // no hooks: record and name only
      plain.MacroName = "Alt";
      plain.SaveToStream(*s, w);
      for (int v : c.section) {
        if (v == -100 || v == -101) w.WriteBoolean(v == -101);
        else w.WriteInteger(v);
      }
      TPlatine empty;
      empty.SaveCircuit(*s, w, false);  // the inner circuit (with its trailer in files)
      w.WriteString("design");
      w.WriteBoolean(false);  // HasElement
    }
    Bytes bytes = s->Bytes();
    if (c.file) {
      // Append the outer trailer: the tail of an empty board's file stream after its count.
      TPlatine empty;
      // An empty board's stream opens with its count as the two bytes 2, 0; what follows them is
      // the trailer.
      Bytes trailer = SaveBytes(empty, false, true);
      bytes.insert(bytes.end(), trailer.begin() + 2, trailer.end());
    }
    TPlatine board;
    board.Host = &host;
    host.AppliedPanels.clear();
    LoadBytes(board, bytes, c.file);
    ASSERT_EQ(host.AppliedPanels.size(), 1u);
    const auto& a = host.AppliedPanels[0];
    EXPECT_EQ(a.layout, c.layout);
    EXPECT_EQ(a.fromFile, c.file);
    EXPECT_EQ(a.placement.ZIndex, c.expected.ZIndex);
    EXPECT_EQ(a.placement.Transparent, c.expected.Transparent);
    EXPECT_EQ(a.placement.Left, c.expected.Left);
    EXPECT_EQ(a.placement.Top, c.expected.Top);
    EXPECT_EQ(a.placement.Width, c.expected.Width);
    EXPECT_EQ(a.placement.Height, c.expected.Height);
    EXPECT_EQ(a.placement.Page, c.expected.Page);
    EXPECT_EQ(FirstMacro(board)->MacroName, "Alt");
  }
}

TEST_F(CircuitStreamMacroTest, BrokenInnerCircuitFreesTheMacroAndItsInnerBoard) {
  TPlatine board;
  BuildMacroBoard(host, board);
  Bytes bytes = SaveBytes(board);
  size_t boardsBefore = host.InnerBoards.size();
  // Cut inside the macro's inner circuit, and inside the nested macro's inner circuit.
  std::vector<size_t> cuts;
  for (std::string mark : {"innen", "TBufferBlock"}) {
    auto it = std::search(bytes.begin(), bytes.end(), mark.begin(), mark.end());
    ASSERT_NE(it, bytes.end());
    // Cutting right behind the mark leaves the circuit around it unfinished.
    cuts.push_back((size_t)(it - bytes.begin()) + mark.size());
  }
  for (size_t cut : cuts) {
    TPlatine copy;
    copy.Host = &host;
    Bytes part(bytes.begin(), bytes.begin() + (std::ptrdiff_t)cut);
    EXPECT_THROW(LoadBytes(copy, part), EReadError);
    // The outer macro was still being read when the data ran out, so it must not appear on the
    // board, and both inner boards made for it must be gone from the host.
    EXPECT_EQ(FirstMacro(copy), nullptr);
    EXPECT_EQ(host.InnerBoards.size(), boardsBefore);
  }
}

TEST_F(CircuitStreamMacroTest, HeadlessHostRefusesMacros) {
  TPlatine board;
  BuildMacroBoard(host, board);
  Bytes bytes = SaveBytes(board);
  TPlatine headless;  // the headless host reads no inner circuits
  EXPECT_THROW(LoadBytes(headless, bytes), EReadError);
  board.Host = &HeadlessElementHost::Instance();
  EXPECT_THROW(SaveBytes(board), std::runtime_error);
  // The board gets its own host back before it is destroyed, since that host holds its inner
  // boards.
  board.Host = &host;
}

}  // namespace
