// The numeric input, thumbwheel, joystick, keyboard, selection list and set list blocks on a real
// board, linked to their elements as the main window links them.
#include <gtest/gtest.h>

#include "PanelBoard.h"
#include "blocks/panel/BT_PanelInputs.h"
#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_Memo.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/controls/FP_Setliste.h"
#include "services/Globals.h"
#include "support/StateScope.h"

namespace {

// Keeps the pin order, so a name's place in the result is the index that Wire, Out and Outputs
// use.
std::vector<std::string> Names(const TPinList& pins) {
  std::vector<std::string> out;
  for (auto& p : pins) out.push_back(p.Name);
  return out;
}

TEST(PanelInputBlocks, RowsGivePinsPrefixesAndElements) {
  using V = std::vector<std::string>;
  TBTNumEingabe n;
  TBTRaendel r;
  TBTJoyst j;
  TBTTastatur k;
  TBTAuswahlliste l;
  TBTSetliste s;
  EXPECT_EQ(Names(n.Outputs), V{"A"});
  EXPECT_EQ(n.DesignatorPrefix, "NE");
  // The extra parentheses are needed because the macro would otherwise split the braced list at
  // its commas. Lists with one name do without them.
  EXPECT_EQ(Names(r.Outputs), (V{"|CLK", "U/D"}));
  EXPECT_EQ(Names(j.Outputs), (V{"MOV", "Y", "X"}));
  EXPECT_EQ(Names(k.Inputs), V{"/CLR"});
  EXPECT_EQ(Names(k.Outputs), (V{"CLK", "D7", "D6", "D5", "D4", "D3", "D2", "D1", "D0"}));
  EXPECT_EQ(Names(l.Outputs), (V{"$", "D3", "D2", "D1", "D0"}));
  EXPECT_EQ(Names(s.Outputs), (V{"$", "i"}));
  // The three simulation calls are made directly on blocks that have neither a board nor an
  // element, so each of them has to cope with a missing element.
  for (TIOBauteil* b : std::initializer_list<TIOBauteil*>{&n, &r, &j, &k, &l, &s}) {
    EXPECT_FALSE(b->ElementClassName.empty()) << b->ClassName();
    // Without an element nothing is driven and nothing breaks.
    b->SimPrepare();
    b->SimStart();
    b->Calculate();
  }
  EXPECT_EQ(j.Outputs[2].Value, 0.0L);
}

TEST(PanelInputBlocks, NumericInputDrivesItsFieldAtStartAndEachAcceptedValue) {
  PanelBoard b;
  auto& nb = b.Add<TBTNumEingabe>();
  auto& probe = b.Add<TProbe>();
  b.Wire(nb, 0, probe, 0);
  auto& n = b.Link<TNumEingabe>(nb);
  // Typed but never accepted: the start takes it over.
  n.SetEditText("12,5");
  // The start accepts the pending text: the comma is taken as the decimal separator, and the field
  // is rewritten as " 12.5", with a leading blank and a point.
  b.Start();
  b.Step();
  EXPECT_DOUBLE_EQ((double)probe.Seen, 12.5);
  EXPECT_EQ(n.EditText(), " 12.5");
  n.SetEditText("-3");
  b.Step();
  EXPECT_DOUBLE_EQ((double)probe.Seen, 12.5);  // pending only
  // KeyDown takes the key by reference, so it needs a variable. 13 is the Return key, which
  // accepts the typed text; until then the output keeps the old value.
  uint16_t ret = 13;
  n.KeyDown(ret, 0);
  b.Step();
  EXPECT_DOUBLE_EQ((double)probe.Seen, -3);
  b.Stop();
}

TEST(PanelInputBlocks, ThumbwheelTurnsQueuedStepsIntoPulsesOfSixSteps) {
  PanelBoard b;
  auto& wb = b.Add<TBTRaendel>();
  auto& w = b.Link<TFPRaendel>(wb);
  w.StepDown();  // before the start: dropped
  b.Start();
  // No step runs between the wheel events, so all three wait in the queue. A size of exactly 3
  // also shows that the StepDown before the start was dropped.
  for (int i = 0; i < 3; ++i) w.MouseWheel(0, 120, 0, 0);
  ASSERT_EQ(w.WheelEvents.size(), 3u);
  std::string clk, dir;
  for (int i = 0; i < 40; ++i) {
    b.Step();
    clk += Out(wb, 0) ? '1' : '0';
    dir += Out(wb, 1) ? '1' : '0';
  }
  // Each queued event takes 12 steps, 6 high and 6 low. Three events fill 3 * 12 = 36 of the 40
  // steps, and the last 4 stay low because the queue is empty.
  EXPECT_EQ(clk,
            "111111000000111111000000111111000000"
            "0000");
  // U/D is compared only for the 36 steps that belong to pulses; its level in the idle steps is
  // left open.
  EXPECT_EQ(dir.substr(0, 36), std::string(36, '1'));
  EXPECT_TRUE(w.WheelEvents.empty());
  // A step down after them: U/D goes low with the next rising edge.
  w.StepDown();
  b.Step();
  EXPECT_TRUE(Out(wb, 0));
  EXPECT_FALSE(Out(wb, 1));
  b.Stop();
}

TEST(PanelInputBlocks, JoystickDrivesItsAxesAndTheHeldFlag) {
  PanelBoard b;
  auto& jb = b.Add<TBTJoyst>();
  auto& j = b.Link<TFPJoystick>(jb);
  b.Start();
  // The outputs are listed as MOV, Y, X, so the X value of 50 is found at index 2 and the Y value
  // of -100 at index 1. Moving the stick from code does not raise MOV.
  j.SetPosition(TPoint{50, -100});
  b.Step();
  EXPECT_EQ(jb.Outputs[2].Value, 50.0L);
  EXPECT_EQ(jb.Outputs[1].Value, -100.0L);
  EXPECT_FALSE(Out(jb, 0));
  // Fetched after SetPosition, so that the press lands on the knob where it is now; 7 pixels in
  // from its corner is meant to hit the knob itself.
  TRect k = j.KnobRect();
  j.MouseDown(mbLeft, ssLeft, k.Left + 7, k.Top + 7);
  b.Step();
  EXPECT_TRUE(Out(jb, 0));
  j.MouseUp(mbLeft, 0, k.Left + 7, k.Top + 7);
  b.Step();
  EXPECT_FALSE(Out(jb, 0));
  b.Stop();
}

TEST(PanelInputBlocks, KeyboardDrivesTheLastCharacterAndClearsOnAFallingClearInput) {
  PanelBoard b;
  auto& src = b.Source(1);
  // The clear input is high before the start, so that lowering it later is a real falling edge.
  src.Levels[0] = true;
  auto& kb = b.Add<TBTTastatur>();
  b.Wire(src, 0, kb, 0);
  auto& k = b.Link<TTastatur>(kb);
  b.Start();
  char a = 'A';
  k.KeyPress(a);
  b.Step();
  const bool bits[8] = {0, 1, 0, 0, 0, 0, 0, 1};  // 65, D7 first
  // Output 0 is CLK, so the data bits start at index 1 with D7. 'A' is 65 = 64 + 1, which sets D6
  // and D0.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Out(kb, i + 1), bits[i]) << i;
  EXPECT_TRUE(Out(kb, 0));
  uint16_t key = 'A';
  // CLK stays high from the key press until the release, and the typed line remains until the
  // clear input falls.
  k.KeyUp(key, 0);
  b.Step();
  EXPECT_FALSE(Out(kb, 0));
  ASSERT_EQ(k.Lines.size(), 1u);
  src.Levels[0] = false;
  b.Step();
  EXPECT_TRUE(k.Lines.empty());
  // Held low: nothing more to clear, the character stays on the outputs.
  k.KeyPress(a);
  // The clear input is still low, yet the new line survives the step: clearing depends on the
  // edge, not on the level. Output 8 is D0, which is 1 for 'A'.
  b.Step();
  EXPECT_EQ(k.Lines.size(), 1u);
  EXPECT_TRUE(Out(kb, 8));
  b.Stop();
}

TEST(PanelInputBlocks, SelectionListAdaptsItsBitsToTheItemsAndDrivesTextAndIndex) {
  PanelBoard b;
  auto& lb = b.Add<TBTAuswahlliste>();
  auto& l = b.Link<TAuswahlliste>(lb);
  l.Items = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  // Changing Items alone tells the block nothing; the handler has to be called for the outputs to
  // be adapted. Nine items have the indices 0 to 8, and 8 is 1000 in binary, so four bits and the
  // text output make five pins.
  l.OnItemsChanged(&l);
  EXPECT_EQ(lb.OutputCount, 5);
  EXPECT_EQ(Names(lb.Outputs), (std::vector<std::string>{"$", "D3", "D2", "D1", "D0"}));
  l.Items.resize(4);
  l.OnItemsChanged(&l);
  // Four items need only the indices 0 to 3, which is two bits plus the text output.
  EXPECT_EQ(lb.OutputCount, 3);
  l.Items = {"a", "b", "c", "d", "e", "f"};
  l.OnItemsChanged(&l);
  b.Start();
  EXPECT_EQ(l.DropDownCount, 6);
  // Six items use three bits, and index 5 is 101 in binary: D2 and D0 high, D1 low. The text
  // output carries the item itself, "f".
  l.SelectIndex(5);
  b.Step();
  EXPECT_EQ(lb.Outputs[0].StrValue, "f");
  EXPECT_EQ(Out(lb, 1), true);   // D2
  EXPECT_EQ(Out(lb, 2), false);  // D1
  EXPECT_EQ(Out(lb, 3), true);   // D0
  b.Stop();
}

TEST(PanelInputBlocks, SelectionListDialogSwitchesBetweenAnalogAndDigital) {
  PanelBoard b;
  auto& lb = b.Add<TBTAuswahlliste>();
  auto& l = b.Link<TAuswahlliste>(lb);
  l.Items = {"x", "y", "z"};
  // The pin count selects the mode: two outputs named "$" and "Z" give the index as an analog
  // value. In digital mode these three items would need two bits and therefore three outputs.
  lb.SetOutputCount(2);  // analog, as the dialog's "Analog" sets it
  EXPECT_EQ(Names(lb.Outputs), (std::vector<std::string>{"$", "Z"}));
  l.OnItemsChanged(&l);  // analog: the items change no pins
  EXPECT_EQ(lb.OutputCount, 2);
  b.Start();
  l.SelectIndex(2);
  b.Step();
  EXPECT_EQ(lb.Outputs[1].Value, 2.0L);
  EXPECT_EQ(lb.Outputs[0].StrValue, "z");
  b.Stop();
  EXPECT_FALSE(lb.AcceptsPinCounts(0, 1));
  EXPECT_TRUE(lb.AcceptsPinCounts(0, 2));
}

TEST(PanelInputBlocks, SetListWithoutSelectionDrivesAnEmptyNameAndMinusOne) {
  StateScope state;
  // Points to a folder name made unique by the process id, where no set lists are expected, so the
  // list starts empty whatever other tests have written.
  ProgramSettings().ProjectDir =
      testing::TempDir() + "no-settings-here-" + std::to_string(::getpid());
  PanelBoard b;
  auto& sb = b.Add<TBTSetliste>();
  auto& probe = b.Add<TProbe>();
  b.Wire(sb, 1, probe, 0);
  auto& s = b.Link<TSetliste>(sb);
  b.Start();
  b.Step();
  b.Step();
  EXPECT_TRUE(s.Items().empty());
  // Minus one is distinct from 0, which would be the index of a first entry.
  EXPECT_EQ(probe.Seen, -1.0L);
  EXPECT_EQ(sb.Outputs[0].StrValue, "");
  b.Stop();
}

}  // namespace

#include "core/RecordingCanvas.h"
#include "panel/controls/FP_HexInput.h"
#include "blocks/panel/BT_InputBlocks.h"

namespace {

TEST(PanelInputBlocks, SymbolsShowTheElementsLiveTextAndDigit) {
  PanelBoard b;
  auto& hb = b.Add<TBTHexInput>();
  auto& nb = b.Add<TBTNumEingabe>();
  auto& h = b.Link<THexInput>(hb);
  auto& n = b.Link<TNumEingabe>(nb);
  h.SetStand(12);
  RecordingCanvas element;
  h.Paint(element);  // the selector draws "C"
  n.SetEditText(" 3.14159");
  RecordingCanvas off;
  // Without live state the symbols show the fixed sample texts "F" and "1.234" instead of the
  // elements' values.
  hb.Paint(off);
  nb.Paint(off);
  EXPECT_NE(off.FindText("F"), nullptr);
  EXPECT_NE(off.FindText("1.234"), nullptr);
  // Turned on before PaintLiveState is called, so that the digit for 12, "C", and the start of the
  // typed number are drawn over the symbols.
  hb.ShowStateMarkers = nb.ShowStateMarkers = 1;
  RecordingCanvas live;
  hb.PaintLiveState(live);
  nb.PaintLiveState(live);
  const RecordingCanvas::Call* c = live.FindText("C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->font.Color, RGB(0, 255, 0));
  EXPECT_NE(live.FindText(" 3.14"), nullptr);
  // Unchanged: nothing painted again.
  RecordingCanvas again;
  // A fresh canvas holds no earlier calls, so finding no "C" proves that the unchanged digit was
  // skipped.
  hb.PaintLiveState(again);
  EXPECT_EQ(again.FindText("C"), nullptr);
}

}  // namespace
