// The board editor driven as the view drives it: mouse positions in pixels, zoom, selection,
// moving, wires, z-order, tidy up, paste.
#include <gtest/gtest.h>

#include "core/BoardEditor.h"
#include "core/CircuitStream.h"
#include "core/Wiring.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "CircuitStreamTestSupport.h"
#include "TestBlocks.h"

namespace {

struct EditorFixture : ::testing::Test {
  TPlatine board;
  BoardEditor ed{board};
  TMemoryStream clipboard;

  void SetUp() override {
    RegisterStreamTestClasses();
    ed.Clipboard = &clipboard;
    ed.ViewWidth = 800;
    ed.ViewHeight = 600;
  }
  TBufferBlock* Place(int x, int y) {
    auto* b = new TBufferBlock;
    b->X = x;
    b->Y = y;
    b->UpdateGeometry();
    board.AddItem(b);
    board.CreatePinStubs(*b);
    b->SetSelected(false);
    return b;
  }
  // Pixels of a board point at the current mapping.
  TPoint Px(TPoint b) { return ed.BoardToDevice(b); }
  void Click(TPoint b, TBoardButton button = TBoardButton::mbLeft, TShiftState s = 0) {
    ed.MouseDown(button, s, Px(b));
    ed.MouseUp(button, s, Px(b));
  }
  int WireCount() {
    int n = 0;
    for (TBauteil* i : board.Items)
      if (auto* s = dynamic_cast<TSegment*>(i); s && !s->IsPinStub()) ++n;
    return n;
  }
};

}  // namespace

TEST_F(EditorFixture, ZoomMappingAndLimits) {
  EXPECT_EQ(ed.PixelsPer254(), 80);
  ed.SetZoom(30);
  EXPECT_EQ(ed.Zoom, 20.0);
  ed.SetZoom(0.1);
  EXPECT_EQ(ed.Zoom, 0.5);
  ed.SetZoom(5);
  EXPECT_EQ(ed.ControlSize(), 80 * 20000 / 254);
  EXPECT_EQ(BoardEditor::SnapToGrid({30, 50}), (TPoint{40, 40}));  // halves to the even multiple
  EXPECT_EQ(BoardEditor::SnapToGrid({10, 11}), (TPoint{0, 20}));
  ed.ZoomInAt({400, 300});
  EXPECT_DOUBLE_EQ(ed.Zoom, 7.0);
  ed.ZoomOutAt({400, 300});
  EXPECT_DOUBLE_EQ(ed.Zoom, 5.0);
}

// An opened project is zoomed to its items, but a small one is not blown up beyond the zoom a
// new board has; a large one still fits the view.
TEST_F(EditorFixture, ZoomToItemsAfterOpeningKeepsSmallCircuitsAtTheNewBoardZoom) {
  Place(400, 400);
  ed.ZoomToItems(false);
  EXPECT_GT(ed.Zoom, BoardEditor::kNewBoardZoom * 2);  // what fitting alone would do
  ed.SetZoom(1);
  ed.ZoomToItemsAtMost(BoardEditor::kNewBoardZoom);
  EXPECT_DOUBLE_EQ(ed.Zoom, BoardEditor::kNewBoardZoom);
  TRect b;
  Place(12000, 9000);
  ed.ZoomToItemsAtMost(BoardEditor::kNewBoardZoom);
  EXPECT_LT(ed.Zoom, BoardEditor::kNewBoardZoom);
  ASSERT_TRUE(ed.GetItemsBounds(false, b));
  EXPECT_GE(Px({b.Left, b.Top}).X, 0);
  EXPECT_LE(Px({b.Right, b.Bottom}).X, ed.ViewWidth);
}

TEST_F(EditorFixture, PinTipStartsAnLShapedWireAndRightClickEndsIt) {
  TBufferBlock* a = Place(400, 400);
  TBufferBlock* b = Place(1000, 800);
  TPoint from{a->Outputs[0].X, a->Outputs[0].Y};
  TPoint to{b->Inputs[0].X, b->Inputs[0].Y};
  ed.MouseDown(TBoardButton::mbLeft, 0, Px(from));
  EXPECT_EQ(ed.Mode, TPlatineMode::pmWire);
  EXPECT_TRUE(ed.WireInProgress);
  // Horizontal first (the mouse moved further sideways), then down to the input.
  TPoint corner{to.X, from.Y};
  ed.MouseMove(0, Px({to.X, from.Y + 20}));
  ed.MouseDown(TBoardButton::mbLeft, 0, Px({to.X, from.Y + 20}));
  ed.MouseDown(TBoardButton::mbLeft, 0, Px(to));
  ed.MouseDown(TBoardButton::mbRight, 0, Px(to));
  EXPECT_FALSE(ed.WireInProgress);
  EXPECT_EQ(ed.Mode, TPlatineMode::pmWire);
  EXPECT_EQ(WireCount(), 2);
  EXPECT_EQ(a->Outputs[0].Connected, 1);
  EXPECT_EQ(b->Inputs[0].Connected, 1);
  bool hasCorner = false;
  for (TBauteil* i : board.Items)
    if (auto* s = dynamic_cast<TSegment*>(i); s && !s->IsPinStub())
      hasCorner = hasCorner || s->EndPoint() == corner || s->StartPoint() == corner;
  EXPECT_TRUE(hasCorner);
  // A second right click leaves wire mode.
  ed.MouseDown(TBoardButton::mbRight, 0, Px(to));
  EXPECT_EQ(ed.Mode, TPlatineMode::pmSelect);
  // The net runs from a's output to b's input.
  a->Outputs[0].Value = 0;
  board.PrepareSimulation();
  board.SimStep();
  EXPECT_EQ(b->Inputs[0].SourcePin, &a->Outputs[0]);
}

TEST_F(EditorFixture, ClickOnPinWhereItMeetsTheBodyTogglesInversion) {
  TBufferBlock* a = Place(400, 400);
  TPoint body{a->BodyRect.Left, a->Inputs[0].Y};
  Click(body);
  EXPECT_EQ(a->Inputs[0].Inverted, 1);
  EXPECT_EQ(ed.Mode, TPlatineMode::pmSelect);
  Click(body);
  EXPECT_EQ(a->Inputs[0].Inverted, 0);
}

// Grabbing a block where a pin meets its body and moving it must not flip the pin.
TEST_F(EditorFixture, DraggingABlockByAPinsInversionSpotLeavesThePinAlone) {
  TBufferBlock* a = Place(400, 400);
  TPoint body{a->BodyRect.Left, a->Inputs[0].Y};
  ed.MouseDown(TBoardButton::mbLeft, 0, Px(body));
  EXPECT_EQ(a->Inputs[0].Inverted, 0);  // not on the press
  ed.MouseMove(0, Px({body.X + 60, body.Y + 40}));
  ed.MouseUp(TBoardButton::mbLeft, 0, Px({body.X + 60, body.Y + 40}));
  EXPECT_EQ(a->X, 460);
  EXPECT_EQ(a->Inputs[0].Inverted, 0);
  // The name above the pin's line starts a wire, it does not invert.
  TPoint name{a->Inputs[0].X + 20, a->Inputs[0].Y - 18};
  Click(name);
  EXPECT_EQ(a->Inputs[0].Inverted, 0);
  EXPECT_EQ(ed.Mode, TPlatineMode::pmWire);
  EXPECT_TRUE(ed.WireInProgress);
  EXPECT_EQ(ed.DragStart, (TPoint{a->Inputs[0].X, a->Inputs[0].Y}));
}

// A wire end pressed on a pin's name or line, not only its tip, ends on the tip and connects.
TEST_F(EditorFixture, WireEndOnAPinsNameOrLineConnectsThePin) {
  struct Case {
    const char* where;
    int dx, dy;  // from the target's input tip
    int fromDy;  // start height relative to the tip (0: in line)
    int wires;
  } cases[] = {
      {"name, in line", 24, -18, 0, 1},
      {"line near the body", 34, 0, 0, 1},
      {"name, from above", 16, -22, -200, 2},
      {"tip", 4, 6, -200, 2},
  };
  for (const Case& c : cases) {
    board.DeleteAllItems();
    ed.Mode = TPlatineMode::pmWire;
    TBufferBlock* b = Place(1000, 800);
    TPoint tip{b->Inputs[0].X, b->Inputs[0].Y};
    TPoint from{tip.X - 300, tip.Y + c.fromDy};
    ed.MouseDown(TBoardButton::mbLeft, 0, Px(from));
    TPoint at{tip.X + c.dx, tip.Y + c.dy};
    ed.MouseMove(0, Px(at));
    ed.MouseDown(TBoardButton::mbLeft, 0, Px(at));
    ed.MouseDown(TBoardButton::mbRight, 0, Px(at));
    EXPECT_EQ(b->Inputs[0].Connected, 1) << c.where;
    EXPECT_EQ(WireCount(), c.wires) << c.where;
    bool endsOnTip = false;
    for (TBauteil* i : board.Items)
      if (auto* s = dynamic_cast<TSegment*>(i); s && !s->IsPinStub())
        endsOnTip = endsOnTip || s->EndPoint() == tip || s->StartPoint() == tip;
    EXPECT_TRUE(endsOnTip) << c.where;
  }
  // Beside every pin the wire ends on the grid, unconnected as before.
  TBufferBlock* b = dynamic_cast<TBufferBlock*>(board.Items.front());
  ASSERT_NE(b, nullptr);
  TPoint tip{b->Inputs[0].X, b->Inputs[0].Y};
  ed.MouseDown(TBoardButton::mbLeft, 0, Px({tip.X - 300, tip.Y + 200}));
  ed.MouseDown(TBoardButton::mbLeft, 0, Px({tip.X - 300, tip.Y + 100}));
  ed.MouseDown(TBoardButton::mbRight, 0, Px({tip.X - 300, tip.Y + 100}));
  EXPECT_EQ(WireCount(), 3);
}

TEST_F(EditorFixture, DragMovesOnTheGridAndStopsAtTheBoardEdge) {
  TBufferBlock* a = Place(200, 400);
  TPoint grab{a->BodyRect.Left + 10, a->BodyRect.Top + 10};
  ed.MouseDown(TBoardButton::mbLeft, 0, Px(grab));
  EXPECT_TRUE(a->Selected);
  ed.MouseMove(0, Px({grab.X + 47, grab.Y + 3}));
  EXPECT_EQ(a->X, 240);  // 47 units snap to two grid steps
  EXPECT_EQ(a->Y, 400);
  // Far to the left: the step that would cross 0 is ignored.
  ed.MouseMove(0, Px({grab.X - 1000, grab.Y}));
  EXPECT_EQ(a->X, 240);
  EXPECT_GE(a->GetBounds().Left, 0);
  ed.MouseUp(TBoardButton::mbLeft, 0, Px({grab.X - 1000, grab.Y}));
  EXPECT_FALSE(ed.Dragging);
  EXPECT_TRUE(RunState().ProjectModified);
}

TEST_F(EditorFixture, MovedBlockDragsRubberBandsThatBecomeWires) {
  TBufferBlock* a = Place(400, 400);
  TPoint in{a->Inputs[0].X, a->Inputs[0].Y};
  AddWire(board, {in.X - 200, in.Y}, in);
  ASSERT_EQ(a->Inputs[0].Connected, 1);
  TPoint grab{a->BodyRect.Left + 10, a->BodyRect.Top + 10};
  ed.MouseDown(TBoardButton::mbLeft, 0, Px(grab));
  ASSERT_TRUE(ed.RubberBandActive);
  ed.MouseMove(0, Px({grab.X + 200, grab.Y}));
  ed.MouseUp(TBoardButton::mbLeft, 0, Px({grab.X + 200, grab.Y}));
  // The band along the row became wire and merged with the old one.
  EXPECT_EQ(WireCount(), 1);
  EXPECT_EQ(a->Inputs[0].Connected, 1);
}

TEST_F(EditorFixture, ClickSelectsTheUpperOfOverlappingBlocksAndRubberBandSelectsByBounds) {
  TBufferBlock* lower = Place(400, 400);
  TBufferBlock* upper = Place(420, 420);
  Click({upper->BodyRect.Left + 5, upper->BodyRect.Top + 5});
  EXPECT_TRUE(upper->Selected);
  EXPECT_FALSE(lower->Selected);
  // A rectangle from empty board that touches both selects both.
  ed.MouseDown(TBoardButton::mbLeft, 0, Px({2000, 2000}));
  EXPECT_FALSE(upper->Selected);
  ed.MouseMove(0, Px({lower->BodyRect.Right, lower->BodyRect.Bottom}));
  ed.MouseUp(TBoardButton::mbLeft, 0, Px({lower->BodyRect.Right, lower->BodyRect.Bottom}));
  EXPECT_TRUE(upper->Selected);
  EXPECT_TRUE(lower->Selected);
  EXPECT_EQ(ed.SelectedCount(), 2);
}

TEST_F(EditorFixture, ZOrderCommands) {
  TBufferBlock* a = Place(0, 0);
  TBufferBlock* b = Place(400, 0);
  TBufferBlock* c = Place(800, 0);
  auto blocks = [&] {
    std::vector<TBauteil*> v;
    for (TBauteil* i : board.Items)
      if (dynamic_cast<TIOBauteil*>(i)) v.push_back(i);
    return v;
  };
  b->SetSelected(true);
  c->SetSelected(true);
  ed.SendToBack();
  EXPECT_EQ(blocks(), (std::vector<TBauteil*>{c, b, a}));
  ed.BringToFront();
  EXPECT_EQ(blocks(), (std::vector<TBauteil*>{a, c, b}));
}

TEST_F(EditorFixture, TidyUpSelectsDeadEndsOnly) {
  TBufferBlock* a = Place(400, 400);
  TBufferBlock* b = Place(1000, 400);
  TPoint out{a->Outputs[0].X, a->Outputs[0].Y}, in{b->Inputs[0].X, b->Inputs[0].Y};
  AddWire(board, out, in);  // connects two blocks
  ed.TidyUp();
  EXPECT_FALSE(ed.HasSelection());
  // A stub hanging from a block, ending nowhere, and a zero-length wire.
  TPoint ain{a->Inputs[0].X, a->Inputs[0].Y};
  AddWire(board, ain, {ain.X - 100, ain.Y});
  AddWire(board, {ain.X - 100, ain.Y}, {ain.X - 100, ain.Y + 200});
  board.AddSegment({3000, 3000}, {3000, 3000});
  int before = WireCount();
  ed.TidyUp();
  EXPECT_EQ(WireCount(), before - 1);  // the zero-length wire is gone
  int selected = 0;
  for (TBauteil* i : board.Items)
    if (auto* s = dynamic_cast<TSegment*>(i); s && !s->IsPinStub() && s->Selected) ++selected;
  EXPECT_EQ(selected, 2);  // the whole dead chain
  ed.DeleteSelected();
  EXPECT_EQ(WireCount(), 1);
  EXPECT_EQ(a->Inputs[0].Connected, 0);
}

TEST_F(EditorFixture, PastedItemsFollowTheMouseAndARightClickDropsThem) {
  TBufferBlock* a = Place(400, 400);
  a->SetSelected(true);
  ed.Copy();
  ASSERT_TRUE(ed.ClipboardHasData());
  size_t items = board.Items.size();
  ed.Paste();
  EXPECT_EQ(ed.Mode, TPlatineMode::pmInsert);
  EXPECT_GT(board.Items.size(), items);
  auto* pasted = dynamic_cast<TBufferBlock*>(board.Items[items]);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->Number, 2);
  EXPECT_FALSE(a->Selected);
  int x0 = pasted->X;
  ed.MouseMove(0, Px({ed.DeviceToBoard(ed.DragStart).X + 400, ed.DeviceToBoard(ed.DragStart).Y}));
  EXPECT_EQ(pasted->X, x0 + 400);
  ed.MouseDown(TBoardButton::mbRight, 0, {10, 10});
  EXPECT_EQ(ed.Mode, TPlatineMode::pmSelect);
  EXPECT_EQ(board.Items.size(), items);
  // Paste again and drop with the left button.
  ed.Paste();
  ed.MouseMove(0, Px({ed.DeviceToBoard(ed.DragStart).X + 600, ed.DeviceToBoard(ed.DragStart).Y}));
  ed.MouseUp(TBoardButton::mbLeft, 0, {10, 10});
  EXPECT_EQ(ed.Mode, TPlatineMode::pmSelect);
  EXPECT_GT(board.Items.size(), items);
}

TEST_F(EditorFixture, MirrorRebuildsStubsAndReconnects) {
  TBufferBlock* a = Place(400, 400);
  TPoint in{a->Inputs[0].X, a->Inputs[0].Y};
  AddWire(board, {in.X - 200, in.Y}, in);
  ASSERT_EQ(a->Inputs[0].Connected, 1);
  a->SetSelected(true);
  ed.MirrorSelected();
  EXPECT_EQ(a->Mirrored, 1);
  EXPECT_EQ(a->Inputs[0].Connected, 0);  // the input now lies on the right
  ed.MirrorSelected();
  EXPECT_EQ(a->Inputs[0].Connected, 1);
}

TEST_F(EditorFixture, DoubleClickEditsPropertiesAndCanApplyThemToEverySelectedItem) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  auto place = [&](int x) {
    auto* c = new TBTPin;
    c->MoveBy(x - c->X, 400 - c->Y);
    board.AddItem(c);
    board.CreatePinStubs(*c);
    return c;
  };
  TBTPin* a = place(400);
  TBTPin* b = place(1000);
  int asked = 0;
  bool answer = true;
  ed.AskYesNo = [&](const std::string&, const std::string&) {
    ++asked;
    return answer;
  };
  ed.SelectAll(true);
  ASSERT_TRUE(ed.CanEditProperties());
  dlg.SetText(Translate("Bezeichnung"), "CLK").Ok();
  ed.DoubleClick(Px({a->BodyRect.Left + 5, a->BodyRect.Top + 5}));
  EXPECT_TRUE(ed.SkipNextMouseDown);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(a->PinName, "CLK");
  EXPECT_EQ(b->PinName, "CLK");  // the record copied, the place kept
  EXPECT_EQ(b->X, 1000);
  EXPECT_NE(a->X, b->X);
  answer = false;
  dlg.SetText(Translate("Bezeichnung"), "RST").Ok();
  ed.EditSelectedProperties();
  EXPECT_EQ(a->PinName, "RST");
  EXPECT_EQ(b->PinName, "CLK");
  // A block of another class in the selection stops the shared dialog.
  TBufferBlock* other = Place(2000, 400);
  other->SetSelected(true);
  EXPECT_FALSE(ed.CanEditProperties());
}

TEST_F(EditorFixture, DragsConfineTheMouseAndTheWheelKeepsThePointerOnItsBoardPoint) {
  std::vector<bool> confine;
  std::vector<TPoint> moves;
  ed.OnConfineMouse = [&](bool on) { confine.push_back(on); };
  ed.OnMoveMouse = [&](TPoint px) { moves.push_back(px); };
  TBufferBlock* a = Place(400, 400);
  TPoint body{(a->BodyRect.Left + a->BodyRect.Right) / 2,
              (a->BodyRect.Top + a->BodyRect.Bottom) / 2};
  // Moving a block: confined from the press to the release.
  ed.MouseDown(TBoardButton::mbLeft, 0, Px(body));
  EXPECT_TRUE(ed.MouseConfined);
  ed.MouseUp(TBoardButton::mbLeft, 0, Px(body));
  EXPECT_FALSE(ed.MouseConfined);
  // Drawing a wire: from its first point until the right click ends it.
  ed.SetMode(TPlatineMode::pmWire);
  ed.MouseDown(TBoardButton::mbLeft, 0, Px({2000, 2000}));
  EXPECT_TRUE(ed.MouseConfined);
  ed.MouseDown(TBoardButton::mbLeft, 0, Px({2400, 2000}));
  EXPECT_TRUE(ed.MouseConfined);
  ed.MouseDown(TBoardButton::mbRight, 0, Px({2400, 2000}));
  EXPECT_FALSE(ed.MouseConfined);
  ed.MouseDown(TBoardButton::mbRight, 0, Px({2400, 2000}));
  // A rubber-band rectangle does not confine.
  ed.MouseDown(TBoardButton::mbLeft, 0, Px({5000, 5000}));
  EXPECT_FALSE(ed.MouseConfined);
  ed.MouseUp(TBoardButton::mbLeft, 0, Px({5100, 5100}));
  EXPECT_EQ(confine, (std::vector<bool>{true, false, true, false}));
  // Pasted items: confined, and the pointer goes to the middle of the visible board.
  EXPECT_TRUE(moves.empty());
  a->SetSelected(true);
  ed.Copy();
  ed.Paste();
  EXPECT_TRUE(ed.MouseConfined);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves.back(), (TPoint{400, 300}));
  ed.MouseUp(TBoardButton::mbLeft, 0, {400, 300});
  EXPECT_FALSE(ed.MouseConfined);
  EXPECT_EQ(ed.Cursor, TBoardCursor::Default);  // the cursor of before the paste
  // The wheel zooms about the board point under the mouse and puts the pointer back on it.
  ed.ScrollTo(2000, 2000);
  TPoint px{300, 200};
  TPoint b = ed.DeviceToBoard(px);
  ed.ZoomWheel(true, px);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves.back(), ed.BoardToDevice(b));
  EXPECT_NEAR(ed.DeviceToBoard(moves.back()).X, b.X, 5);
  EXPECT_NEAR(ed.DeviceToBoard(moves.back()).Y, b.Y, 5);
  // Not in wire mode (the wheel does not zoom there).
  ed.SetMode(TPlatineMode::pmWire);
  ed.ZoomWheel(true, px);
  EXPECT_EQ(moves.size(), 2u);
}
