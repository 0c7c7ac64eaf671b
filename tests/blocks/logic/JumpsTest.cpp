// Jumps, jump targets, the test point and the stop block on real boards: a target follows the
// last jump of its name on its own board (a step late when it comes first), numbers and texts
// through the jump, no source for an unknown name or a jump inside a macro, the dialogs, the test
// point's live text and redraw, and the stop block's posted request on a falling edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogicBoard.h"
#include "NewBlock.h"
#include "blocks/logic/BT_Jumps.h"
#include "core/RecordingCanvas.h"
#include "core/SimulationControl.h"
#include "core/TestBlocks.h"
#include "services/Helpers.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/BlockTable.h"
#include "support/StateScope.h"

namespace {

// Drives its one output with a number or, when Text is set, a text.
class TValueSource : public TGrundBT {
public:
  TValueSource() {
    SetOutputCount(1);
    DesignatorPrefix = "VAL";
  }
  std::string_view ClassName() const override { return "TValueSource"; }
  std::string GetTypeName() override { return "Value"; }
  // The output's name depends on text_: "$" when it carries a text, empty when it carries a
  // number.
  void NameOutputs() override { Outputs[0].SetName(text_ ? "$" : ""); }
  // Changing the flag alone would leave the old pin name in place, so the outputs are renamed at
  // once. The text test calls this before it wires the source.
  void MakeTextual() {
    text_ = true;
    NameOutputs();
  }
  Extended Value = 0;
  std::string Text;
  // The output is rewritten from the fields on each calculation, so a test sets Value or Text and
  // then steps the board to see the effect.
  void Calculate() override {
    if (text_) SetOutputText(0, Text);
    else SetAnalogOutput(0, Value);
  }

private:
  bool text_ = false;
};

// The member order matters: src is created through lb, so lb must be declared first. Adding the
// source before any jump also lets the jumps see a new value within the same step.
struct JumpBoard {
  LogicBoard lb;
  TValueSource* src;
  explicit JumpBoard() : src(&lb.Add<TValueSource>()) {}
  // With wire set to false the jump's input stays open, which gives a jump that exists by name but
  // has no signal to pass on.
  TBTJump& Jump(const std::string& name, bool wire = true) {
    auto& j = lb.Add<TBTJump>();
    j.SetLabel(name);
    if (wire) lb.Wire(*src, 0, j, 0);
    return j;
  }
  TBTJumpTarget& Target(const std::string& name) {
    auto& t = lb.Add<TBTJumpTarget>();
    t.SetLabel(name);
    return t;
  }
};

// Two jumps share the name "A", and the one added last wins. The first jump does receive 3.3, so
// the target's empty text can only come from its choice of the second, unconnected jump.
TEST(Jumps, TargetFollowsTheLastJumpOfItsName) {
  JumpBoard b;
  TBTJump& first = b.Jump("A");
  TBTJump& later = b.Jump("A", false);  // unconnected: its text is empty
  TBTJumpTarget& t = b.Target("A");
  b.lb.Start();
  EXPECT_EQ(t.Source, &later);
  b.src->Value = 3.3L;
  b.lb.Step();
  EXPECT_EQ(first.Text, "3.3");
  EXPECT_EQ(t.Outputs[0].StrValue, "");
  EXPECT_EQ(t.Outputs[0].Value, 0.0L);
}

TEST(Jumps, NumbersAndTextsReachTheTarget) {
  JumpBoard b;
  b.Jump("X");
  TBTJumpTarget& t = b.Target("X");
  b.lb.Start();
  b.src->Value = 3.3L;
  b.lb.Step();
  EXPECT_EQ(t.Outputs[0].StrValue, "3.3");
  // The jump passes its value on as text and the target turns it back into a number. The
  // expectation uses the same conversion, because the literal 3.3L need not have exactly the same
  // bits.
  EXPECT_EQ(t.Outputs[0].Value, TextToValue("3.3"));
  b.lb.Stop();

  JumpBoard s;
  s.src->MakeTextual();
  s.Jump("T");
  TBTJumpTarget& tt = s.Target("T");
  s.lb.Start();
  s.src->Text = "True";
  s.lb.Step();
  EXPECT_EQ(tt.Outputs[0].StrValue, "True");
  // The text "True" becomes 5.0 as a number, which counts as a high level against the 2.5
  // threshold of High().
  EXPECT_EQ(tt.Outputs[0].Value, 5.0L);
}

// The target is added before the jump and so calculates before it. In the first step the jump
// takes up "1" after the target has already read it; in the second the target reads that "1"
// before the jump changes to "2".
TEST(Jumps, TargetBeforeItsJumpIsAStepLateAndUnknownNamesKeepTheOutput) {
  LogicBoard lb;
  auto& t = lb.Add<TBTJumpTarget>();
  t.SetLabel("J");
  auto& none = lb.Add<TBTJumpTarget>();
  none.SetLabel("nobody");
  auto& src = lb.Add<TValueSource>();
  auto& j = lb.Add<TBTJump>();
  j.SetLabel("J");
  lb.Wire(src, 0, j, 0);
  lb.Start();
  // Set after the start, so that the value would be lost if a target without a source wrote
  // anything to its output during the two steps.
  none.Outputs[0].Value = 1.5L;
  src.Value = 1;
  lb.Step();
  src.Value = 2;
  lb.Step();
  EXPECT_EQ(t.Outputs[0].StrValue, "1");  // the jump's text of the step before
  EXPECT_EQ(none.Source, nullptr);
  EXPECT_EQ(none.Outputs[0].Value, 1.5L);
}

// The names are crossed between the boards: "A" has its jump outside and its target inside, "B"
// has a jump inside and targets on both boards. A search that reached past its own board would
// give one of the first two targets a source.
TEST(Jumps, JumpsAndTargetsStayOnTheirOwnBoard) {
  TPlatine main;
  auto* outerJump = Place(main, new TBTJump, 300, 300);
  outerJump->SetLabel("A");
  auto* outerTarget = Place(main, new TBTJumpTarget, 700, 300);
  outerTarget->SetLabel("B");
  auto* macro = new TTestMacro(main, 0, 0);
  TPlatine& inner = macro->Inner();
  auto* innerTarget = Place(inner, new TBTJumpTarget, 300, 300);
  innerTarget->SetLabel("A");
  auto* innerJump = Place(inner, new TBTJump, 700, 300);
  innerJump->SetLabel("B");
  auto* innerOwn = Place(inner, new TBTJumpTarget, 1100, 300);
  innerOwn->SetLabel("B");
  main.PrepareSimulation();
  EXPECT_EQ(outerTarget->Source, nullptr);
  EXPECT_EQ(innerTarget->Source, nullptr);
  // This match shows that preparing the main board prepares the macro's board as well, so the
  // missing sources above are the result of a search and not of a skipped one.
  EXPECT_EQ(innerOwn->Source, innerJump);
  main.StopSimulation();
  // Stopping drops the pointer, so a target holds no reference to a jump while the board may be
  // edited.
  EXPECT_EQ(innerOwn->Source, nullptr);
}

// The two names differ in case alone, which is enough to leave the target without a source.
TEST(Jumps, NamesAreMatchedExactly) {
  JumpBoard b;
  b.Jump("abc");
  TBTJumpTarget& t = b.Target("ABC");
  b.lb.Start();
  EXPECT_EQ(t.Source, nullptr);
}

// The target's dialog offers the names of the jumps on the board in the order they were added,
// including the new name given to the first one.
TEST(Jumps, DialogsNameTheJumpAndChooseTheSource) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  JumpBoard b;
  TBTJump& j1 = b.Jump("one");
  b.Jump("two");
  TBTJumpTarget& t = b.Target("?");
  EXPECT_EQ(t.GetLabel(), "?");

  dlg.SetText(Translate("Name"), "eleven chars").Ok();
  EXPECT_EQ(j1.EditProperties(), mrOk);
  EXPECT_EQ(j1.GetLabel(), "eleven");  // at most 6 characters
  EXPECT_EQ(dlg.LastShown().Caption, Translate("Sprung"));
  EXPECT_EQ(dlg.LastShown().HelpContext, 18532);

  dlg.Choose(Translate("Sprung"), "two").Ok();
  t.EditProperties();
  EXPECT_EQ(dlg.LastShown().Row(Translate("Sprung")).Items,
            (std::vector<std::string>{"eleven", "two"}));
  // The target is still called "?" when the dialog opens and no jump has that name, so nothing is
  // preselected. After "two" has been chosen, the next opening finds it at index 1.
  EXPECT_EQ(dlg.LastShown().Row(Translate("Sprung")).Index, -1);
  EXPECT_EQ(t.GetLabel(), "two");

  dlg.Cancel();
  t.EditProperties();
  EXPECT_EQ(dlg.LastShown().Row(Translate("Sprung")).Index, 1);
  EXPECT_EQ(t.GetLabel(), "two");
}

// The observer stands in for the window: it reports the board as visible, lends a recording canvas
// for direct painting and counts the redraw requests.
TEST(TestPoint, ShowsItsLiveValueAndRedrawsOnlyOnChange) {
  struct Counting : BoardObserver {
    int invalidated = 0;
    RecordingCanvas canvas;
    bool IsVisible(const TPlatine&) const override { return true; }
    TCanvas* BeginDirectPaint(TPlatine&) override { return &canvas; }
    void InvalidateRect(TPlatine&, const TRect&) override { ++invalidated; }
  } watch;
  LogicBoard lb;
  auto& src = lb.Add<TValueSource>();
  auto& tp = lb.Add<TBTTestpunkt>();
  lb.Wire(src, 0, tp, 0);
  lb.Board.Observer = &watch;
  lb.Board.SetShowBlockStates(true);
  EXPECT_EQ(tp.ShownText(), "TEST");
  lb.Start();
  src.Value = 1.23456L;
  lb.Step();
  EXPECT_EQ(tp.ShownText(), "1.23");
  // Earlier requests are discarded, so the count covers just the PaintLiveStates calls that
  // follow.
  watch.invalidated = 0;
  lb.Board.PaintLiveStates();
  EXPECT_EQ(watch.invalidated, 1);
  lb.Board.PaintLiveStates();
  EXPECT_EQ(watch.invalidated, 1);  // unchanged: no redraw
  src.Value = 1234567.0L;
  lb.Step();
  lb.Board.PaintLiveStates();
  EXPECT_EQ(watch.invalidated, 2);
  // Three significant digits are shown: 1.23456 appears as 1.23, and 1234567 moves to an exponent
  // as 1.23E6.
  EXPECT_EQ(tp.ShownText(), "1.23E6");
  lb.Board.Observer = nullptr;
  lb.Stop();
  EXPECT_EQ(tp.ShownText(), "TEST");
}

class RecordingControl : public SimulationControl {
public:
  // SetSimulationControl hands back the control that was installed before. It is kept in old_ and
  // put back by the destructor, so later tests do not call into a destroyed object.
  RecordingControl() { old_ = SetSimulationControl(this); }
  ~RecordingControl() override { SetSimulationControl(old_); }
  int stops = 0, ends = 0;
  std::vector<std::string> warnings;
  void RequestStop() override { ++stops; }
  void RequestEnd() override { ++ends; }
  void ReportWarning(const std::string& text) override { warnings.push_back(text); }

private:
  SimulationControl* old_;
};

// A request needs a high level followed by a low one. The run 0, 1, 1 has no such change, the next
// 0 brings the one request, and the 0, 1 after it adds nothing. The request arrives through
// RequestEnd and not through RequestStop.
TEST(StopBlock, AsksForTheStopOnAFallingEdgeOnly) {
  RecordingControl control;
  BlockTable t(NewBlock("TBTStop"));
  t.Start();
  t.Run({{"0", ""}, {"1", ""}, {"1", ""}});
  EXPECT_EQ(control.ends, 0);  // no edge from the start's low level
  t.Run({{"0", ""}});
  EXPECT_EQ(control.ends, 1);
  t.Run({{"0", ""}, {"1", ""}});
  EXPECT_EQ(control.ends, 1);
  EXPECT_EQ(control.stops, 0);
  // Unconnected: reads high, never stops.
  LogicBoard open;
  // A second board with an unwired stop block runs under the same control, so the count must still
  // be 1 after its steps.
  open.Add<TBTStop>();
  open.Start();
  open.Step(5);
  EXPECT_EQ(control.ends, 1);
}

// The blocks are created by class name through NewBlock, so the table also checks that each name
// can be found. The name is asserted first because the lines after it dereference the block.
TEST(Jumps, FamilyTable) {
  struct Want {
    const char* name;
    const char* prefix;
    int in, out, help;
    uint8_t props;
  } rows[] = {{"TBTJump", "JMP", 1, 0, 18532, 1},
              {"TBTJumpTarget", "JMPT", 0, 1, 18532, 1},
              {"TBTTestpunkt", "TP", 1, 0, 18531, 0},
              {"TBTStop", "Stp", 1, 0, 18570, 0}};
  for (const Want& w : rows) {
    std::unique_ptr<TIOBauteil> b(NewBlock(w.name));
    ASSERT_TRUE(b) << w.name;
    EXPECT_EQ(b->DesignatorPrefix, w.prefix);
    EXPECT_EQ(b->InputCount, w.in);
    EXPECT_EQ(b->OutputCount, w.out);
    EXPECT_EQ(b->HelpContext, w.help);
    EXPECT_EQ(b->HasProperties, w.props) << w.name;
  }
  {
    LanguageScope english(1);
    EXPECT_EQ(std::unique_ptr<TIOBauteil>(NewBlock("TBTJumpTarget"))->GetTypeName(),
              "Jump (Destination)");
  }
  std::unique_ptr<TIOBauteil> stop(NewBlock("TBTStop"));
  EXPECT_EQ(std::string(stop->Inputs[0].Name), "|Stp");
  EXPECT_EQ(stop->GetTypeName(), "Simulation\rStop");
}

}  // namespace
