// The numeric and text inputs, the keyboard field and the ASCII display: typing, accepting,
// hotkeys, settings (a check changes and fires nothing), records and dialogs.
#include <gtest/gtest.h>

#include "panel/controls/FP_Memo.h"
#include "panel/controls/FP_NumEingabe.h"
#include "panel/controls/FP_String_Eingabe.h"
#include "PromptCaptureTest.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/framework/Design.h"
#include "support/ScriptedDesktop.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"

namespace {

// Drives the elements directly, without a view, by handing them keys, hotkeys, focus changes and
// web submits. Both inputs keep typing apart from the accepted value: keys change EditText, and
// CurrentValue or CurrentText follows when Return, the button or a loss of focus accepts the
// entry, which also fires OnSetWert. Settings are written to and read from the same TIniFile
// object, and records go from one element into a fresh one, so a lost field shows up as a default.
constexpr uint16_t kReturn = 13;

class TextInputsTest : public PromptCaptureTest {
protected:
  // Keys as the view delivers them: key down, then the character.
  static void Type(TFP_Element& e, const std::string& text) {
    for (char c : text) {
      uint16_t key = (uint16_t)(unsigned char)c;
      // A letter's key code is that of its capital, so 'a' (97) goes down as 65 while KeyPress
      // still gets the small letter.
      if (c >= 'a' && c <= 'z') key = (uint16_t)(c - 32);
      // The comma key has its own virtual key code, which differs from the character's 44.
      if (c == ',') key = 188;
      if (c == '\b') key = 8;
      e.KeyDown(key, 0);
      char k = c;
      e.KeyPress(k);
    }
  }
  // Sends both halves of the key, as Type does, so the tests do not depend on which of the two
  // accepts.
  static void Return(TFP_Element& e) {
    uint16_t key = kReturn;
    e.KeyDown(key, 0);
    char k = '\r';
    e.KeyPress(k);
  }
};

TEST_F(TextInputsTest, NumericInputAcceptsByReturnButtonAndFocusLoss) {
  TNumEingabe n;
  EXPECT_EQ(n.Width(), 96);
  EXPECT_EQ(n.Height(), 21);
  int fired = 0;
  n.OnSetWert = [&](TFP_Element* sender) {
    EXPECT_EQ(sender, &n);
    ++fired;
  };
  // Accepting rewrites the edit from the value, with a leading blank and a decimal point, which is
  // why "3,5" later reads " 3.5".
  n.AcceptInput();
  EXPECT_EQ(n.EditText(), " 0");
  fired = 0;
  // The first key after an accept starts a new number; the entry is pending until accepted.
  Type(n, "3,5");
  EXPECT_EQ(n.EditText(), "3,5");
  // The inverted text colour marks an entry that is still pending; accepting brings the normal
  // background back.
  EXPECT_EQ(n.EditColor(), n.TextColor ^ 0xFFFFFF);
  EXPECT_EQ(n.CurrentValue, 0);
  EXPECT_EQ(fired, 0);
  Return(n);
  EXPECT_EQ(n.CurrentValue, 3.5);
  EXPECT_EQ(n.EditText(), " 3.5");
  EXPECT_EQ(n.EditColor(), n.HintergrundFarbe);
  EXPECT_EQ(fired, 1);
  Type(n, "7");
  EXPECT_EQ(n.EditText(), "7");
  // Typing goes on in the pending "7": "72", then two backspaces empty it, then "-4" is entered.
  Type(n, "2\b\b-4");
  EXPECT_EQ(n.EditText(), "-4");
  n.FocusChanged(true);
  n.FocusChanged(false);
  EXPECT_EQ(n.CurrentValue, -4);
  EXPECT_EQ(fired, 2);
  // The button accepts too; text that is no number gives 0.
  Type(n, "abc");
  TRect b = n.ButtonRect();
  // Two pixels inside the corner is a hit on the button, which accepts the pending "abc".
  n.MouseDown(mbLeft, 0, b.Left + 2, b.Top + 2);
  EXPECT_EQ(n.CurrentValue, 0);
  EXPECT_EQ(n.EditText(), " 0");
}

TEST_F(TextInputsTest, NumericInputHotkeysPresetAndWebDiscardPendingTyping) {
  TNumEingabe n;
  n.PresetValue = 2.25;
  std::vector<double> seen;
  n.OnSetWert = [&](TFP_Element*) { seen.push_back(n.CurrentValue); };
  // Action 2 takes PresetValue, 1 sets the value to 0, and 0 leaves the value as it is.
  n.Hotkeys[0]->Key = 'R';
  n.Hotkeys[0]->Action = 2;
  n.Hotkeys[1]->Key = 'N';
  n.Hotkeys[1]->Action = 1;
  n.Hotkeys[2]->Key = 'X';
  n.Hotkeys[2]->Action = 0;
  n.HotkeyDown('R', 0);
  EXPECT_EQ(n.CurrentValue, 2.25);
  Type(n, "9");
  n.HotkeyDown('X', 0);  // no action: the typing is gone
  EXPECT_EQ(n.CurrentValue, 2.25);
  EXPECT_EQ(n.EditText(), " 2.25");
  n.HotkeyDown('N', 0);
  EXPECT_EQ(n.CurrentValue, 0);
  // The web text is parsed as a number with an exponent, so 1e3 gives 1000.
  n.ApplyWebSubmit("1e3");
  EXPECT_EQ(n.CurrentValue, 1000);
  n.ApplyPreset();
  EXPECT_EQ(n.CurrentValue, 2.25);
  // The handler reads CurrentValue when it runs, so 2.25 can get into the list only if the value
  // is stored before the event fires.
  EXPECT_EQ(seen.back(), 2.25);
}

TEST_F(TextInputsTest, SettingsChecksChangeAndFireNothing) {
  TIniFile ini("/nonexistent/never.ini");
  TNumEingabe n;
  n.ElementName = "NE1";
  TFP_Str_Edit s;
  s.ElementName = "TE1";
  int fired = 0;
  n.OnSetWert = s.OnSetWert = [&](TFP_Element*) { ++fired; };
  // With true as the last argument LoadSettings just reports whether there is something to load:
  // false here, as nothing has been saved yet, and true after SaveSettings.
  EXPECT_FALSE(n.LoadSettings(ini, "Main", true));
  EXPECT_FALSE(s.LoadSettings(ini, "Main", true));
  Type(n, "5");
  Type(s, "pending");
  EXPECT_EQ(fired, 0);
  n.AcceptInput();
  s.AcceptInput();
  n.SaveSettings(ini, "Main");
  s.SaveSettings(ini, "Main");
  // The file drops the leading blank; loading puts it back.
  EXPECT_EQ(ini.ReadString("Main.NE1", "Value", ""), "5");
  EXPECT_EQ(ini.ReadString("Main.TE1", "Value", ""), "pending");
  Type(n, "8");
  Type(s, "x");
  fired = 0;
  EXPECT_TRUE(n.LoadSettings(ini, "Main", true));
  EXPECT_TRUE(s.LoadSettings(ini, "Main", true));
  EXPECT_EQ(fired, 0);
  // The check must not disturb an entry in progress: the "8" is still pending over the accepted 5.
  EXPECT_EQ(n.EditText(), "8");
  EXPECT_EQ(n.CurrentValue, 5);
  EXPECT_EQ(s.CurrentText, "pending");
  ini.WriteString("Main.NE1", "Value", "7,25");
  ini.WriteString("Main.TE1", "Value", "loaded");
  // A real load replaces the pending typing, takes a decimal comma and fires once for each
  // element, hence two events.
  EXPECT_TRUE(n.LoadSettings(ini, "Main", false));
  EXPECT_TRUE(s.LoadSettings(ini, "Main", false));
  EXPECT_EQ(n.CurrentValue, 7.25);
  EXPECT_EQ(n.EditText(), " 7.25");
  EXPECT_EQ(s.CurrentText, "loaded");
  EXPECT_EQ(s.EditText(), "loaded");
  EXPECT_EQ(fired, 2);
}

TEST_F(TextInputsTest, TextInputKeepsItsTextAndAcceptsLikeTheNumericInput) {
  TFP_Str_Edit s;
  EXPECT_EQ(s.Width(), 160);
  std::vector<std::string> seen;
  s.OnSetWert = [&](TFP_Element*) { seen.push_back(s.CurrentText); };
  Type(s, "abc");
  EXPECT_EQ(s.CurrentText, "");
  EXPECT_EQ(s.EditColor(), s.TextColor ^ 0xFFFFFF);
  Return(s);
  EXPECT_EQ(seen, std::vector<std::string>{"abc"});
  // Typing goes on where it was: the edit is not cleared by the first key.
  Type(s, " d");
  // The edit still holds the accepted "abc", so " d" makes it "abc d", and the focus loss accepts
  // the whole text.
  s.FocusChanged(false);
  EXPECT_EQ(s.CurrentText, "abc d");
  s.PresetText = "pre";
  s.Hotkeys[0]->Key = 'C';
  s.Hotkeys[0]->Action = 1;
  s.Hotkeys[1]->Key = 'R';
  s.Hotkeys[1]->Action = 2;
  s.HotkeyDown('C', 0);
  EXPECT_EQ(s.CurrentText, "");
  s.HotkeyDown('R', 0);
  EXPECT_EQ(s.CurrentText, "pre");
  EXPECT_EQ(s.EditText(), "pre");
  s.ApplyWebSubmit("from the web");
  EXPECT_EQ(s.CurrentText, "from the web");
}

TEST_F(TextInputsTest, RecordsKeepPresetsColoursAndLowerTheBevelOfOlderFiles) {
  TNumEingabe n;
  n.PresetValue = -1.5;
  n.TextColor = 0x123456;
  n.SetBounds(0, 0, 120, 30);
  auto bytes = ElementRecord(n);
  TNumEingabe back;
  ReadElement(back, bytes);
  EXPECT_EQ(back.PresetValue, -1.5);
  EXPECT_EQ(back.TextColor, 0x123456);
  EXPECT_EQ(back.Width(), 120);
  EXPECT_EQ(back.EditText(), " -1.5");
  EXPECT_EQ(back.BevelWidth(), 1);
  // Writing the element that was read must give the same bytes, so no stored field is dropped or
  // altered on the way.
  EXPECT_EQ(ElementRecord(back), bytes);
  // Versions 40 to 42 stored the bevel one wider.
  TFP_Str_Edit s;
  s.PresetText = "hello";
  auto old = RecordOf(s, 41);
  TFP_Str_Edit sb;
  ReadElement(sb, old, 41);
  EXPECT_EQ(sb.BevelWidth(), 1);
  EXPECT_EQ(sb.EditText(), "hello");
  // Reading a record puts the preset into the edit but does not make it the accepted text.
  EXPECT_EQ(sb.CurrentText, "");
  EXPECT_EQ(RecordOf(sb, 41), old);
}

TEST_F(TextInputsTest, NumericDialogRefusesAPresetThatIsNoNumberAndChangesNothing) {
  TNumEingabe n;
  n.userEdit = true;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetText("Vorgabe", "4,5").Ok();
  EXPECT_EQ(n.EditProperties(), mrOk);
  EXPECT_EQ(n.PresetValue, 4.5);
  EXPECT_EQ(dlg.LastShown().Caption, n.Hint());
  // The dialog is all or nothing: one bad preset turns Ok into mrCancel, and the colour and the
  // check box set along with it are dropped too. This is stricter than typing into the element,
  // where text that is no number gives 0.
  dlg.SetText("Vorgabe", "4.5x")
      .PickColor("Farbe", clRed)
      .SetChecked("Zur Laufzeit einstellbar", true)
      .Ok();
  EXPECT_EQ(n.EditProperties(), mrCancel);
  EXPECT_EQ(n.PresetValue, 4.5);
  EXPECT_NE(n.TextColor, clRed);
  EXPECT_FALSE(n.RuntimeEditable);
  // The single message quotes the refused text, and the earlier valid "4,5" raised none.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("4.5x"), std::string::npos);
}

TEST_F(TextInputsTest, KeyboardFieldRemembersTheLastCharacterAndTheHeldKey) {
  TTastatur k;
  EXPECT_EQ(k.Width(), 128);
  EXPECT_EQ(k.Height(), 32);
  EXPECT_EQ(k.HintergrundFarbe, clWhite);
  char c = 'A';
  k.KeyPress(c);
  EXPECT_EQ(k.LastChar, 65);
  // KeyPress alone marks the key as held; KeyUp releases it.
  EXPECT_TRUE(k.KeyIsDown);
  uint16_t key = 'A';
  k.KeyUp(key, 0);
  EXPECT_FALSE(k.KeyIsDown);
  c = 'a';
  k.KeyPress(c);
  EXPECT_EQ(k.LastChar, 97);
  EXPECT_EQ(k.Lines, std::vector<std::string>{"Aa"});
  TIniFile ini("/nonexistent/never.ini");
  k.ElementName = "KB1";
  k.SaveSettings(ini, "Main");
  EXPECT_EQ(ini.ReadInteger("Main.KB1", "Value", 0), 97);
  // 300 does not fit a character code: the check leaves 97 alone, and the real load limits it to
  // 255.
  ini.WriteInteger("Main.KB1", "Value", 300);
  EXPECT_TRUE(k.LoadSettings(ini, "Main", true));
  EXPECT_EQ(k.LastChar, 97);
  k.LoadSettings(ini, "Main", false);
  EXPECT_EQ(k.LastChar, 255);
  k.Hotkeys[0]->Key = 'C';
  k.Hotkeys[0]->Action = 1;
  k.HotkeyDown('C', 0);
  EXPECT_TRUE(k.Lines.empty());
}

TEST_F(TextInputsTest, AsciiDisplayFollowsItsControlCodesAndKeepsAtMost500Lines) {
  TASCII_Display d;
  EXPECT_EQ(d.Width(), 160);
  EXPECT_EQ(d.MemoColor, 0x09EAB7);
  EXPECT_EQ(d.MemoFont.Color, 0x808000);
  int beeps = 0;
  {
    TScriptedDesktop desk;
    desk.OnBeep = [&] { ++beeps; };
    // 72 and 105 are "Hi", 7 beeps once and 13 ends the line; the 8 at the end leaves "Hi"
    // untouched.
    for (uint8_t c : {72, 105, 10, 7, 13, 8}) d.AddChar(c);
  }
  EXPECT_EQ(d.Lines, (std::vector<std::string>{"Hi", ""}));
  EXPECT_EQ(beeps, 1);
  for (int i = 0; i < 600; ++i) {
    d.AddChar('0' + i % 10);
    d.AddChar(13);
  }
  // There were 602 lines in all: "Hi", 600 digits and the open empty one. Of the 500 kept, 499 are
  // digits, from i = 101 to 599, so the first is 101 % 10 = 1.
  EXPECT_EQ(d.Lines.size(), TASCII_Display::kMaxLines);
  EXPECT_EQ(d.Lines.back(), "");
  EXPECT_EQ(d.Lines.front(), "1");  // lines 0..100 went
  // Code 18 empties the display completely, without leaving an open line.
  d.AddChar(18);
  EXPECT_TRUE(d.Lines.empty());
}

TEST_F(TextInputsTest, MemoRecordsIgnoreStoredSystemColours) {
  TASCII_Display d;
  d.MemoFont.Name = "Courier New";
  d.MemoFont.Height = -13;
  d.MemoFont.Style = fsBold | fsItalic;
  d.MemoColor = (TColor)0x80000005;  // a system colour
  d.MemoFont.Color = 0x00FF00;
  auto bytes = ElementRecord(d);
  TASCII_Display back;
  ReadElement(back, bytes);
  EXPECT_EQ(back.MemoFont.Name, "Courier New");
  EXPECT_EQ(back.MemoFont.Height, -13);
  EXPECT_EQ(back.MemoFont.Style, fsBold | fsItalic);
  EXPECT_EQ(back.MemoFont.Color, 0x00FF00);
  // The stored system colour is passed over and the element keeps its default memo colour, while
  // the plain font colour above is taken from the record.
  EXPECT_EQ(back.MemoColor, 0x09EAB7);
  TTastatur k;
  k.SetHintergrundFarbe(0x332211);
  TTastatur kb;
  ReadElement(kb, ElementRecord(k));
  EXPECT_EQ(kb.HintergrundFarbe, 0x332211);
  // In the keyboard field the memo takes on the background colour that was read.
  EXPECT_EQ(kb.MemoColor, 0x332211);
}

}  // namespace
