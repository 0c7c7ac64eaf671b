/*
 * Checks the property sheet, the dialog around it and the links in its edit rows without a real
 * window. Rows are bound to the caller's variables when they are added; a script queued on
 * TScriptedPropDialog then plays the user's part during ShowModal and ends with Ok or Cancel. Most
 * rows write back on Ok, while rows that open a dialog of their own write at once. Closing frees
 * the rows, so a second showing needs them added again, and row references must not be used after
 * ShowModal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Shell.h"
#include "services/Formats.h"
#include "services/Helpers.h"
#include "services/Hotkey.h"
#include "services/Props.h"
#include "support/ScriptedPropDialog.h"
#include "services/PropsLink.h"
#include "support/TempDir.h"
#include "support/StateScope.h"
#include "support/SeamScope.h"

namespace {

// The variables of a dialog with one row of every kind that writes back on OK.
struct Locals {
  TColor color = 0x0000FF;
  std::string fontName = "Arial";
  int fontSize = 10;
  uint8_t fontStyle = fsBold;
  THotkey hotkey;
  int combo = 1;
  int imageCombo = 0;
  std::string editCombo = "9600";
  std::string edit = "AND1";
  std::vector<std::string> memo{"<b>", "</b>"};
  bool check = false;
  std::string file = "a.wav";
  std::string saveFile = "out.txt";
  int spin = 5;
  std::string lower = "0", upper = "10";
  double dayTime = 0.5;

  // A new field has to be added here too, otherwise the tests for Cancel and for an unchanged Ok
  // would not notice when it is altered.
  bool operator==(const Locals& o) const {
    return color == o.color && fontName == o.fontName && fontSize == o.fontSize &&
           fontStyle == o.fontStyle && hotkey.Key == o.hotkey.Key &&
           hotkey.Shift == o.hotkey.Shift && hotkey.Action == o.hotkey.Action && combo == o.combo &&
           imageCombo == o.imageCombo && editCombo == o.editCombo && edit == o.edit &&
           memo == o.memo && check == o.check && file == o.file && saveFile == o.saveFile &&
           spin == o.spin && lower == o.lower && upper == o.upper && dayTime == o.dayTime;
  }
};

// Handed to the hotkey row by address, so it is kept outside the tests, where it outlives their
// sheets.
const std::vector<std::string> kActions{" ---", "= RST"};

// The rows take references to the fields of v, so v must live until the dialog has closed. The
// captions double as the names by which the script finds the rows.
void AddAllRows(TPropSheet& s, Locals& v) {
  s.AddCaptionProp("Farbe");
  s.AddColorProp("Text", v.color);
  s.AddFontNameProp("Schriftart", v.fontName, v.fontSize);
  s.AddFontStyleProp("Stil", v.fontStyle);
  s.AddHotkeyProp("Hotkey 1", v.hotkey, &kActions);
  s.AddComboProp("Eing\xE4nge", v.combo, {"2", "3", "4"}, 64);
  s.AddImageComboProp("Typ", v.imageCombo, {"a", "b"}, 50, TPropImageList{"MeterBitmaps", 25, 25});
  s.AddEditComboProp("Baud", v.editCombo, {"9600", "19200"}, 90);
  s.AddEditProp("Name", v.edit, 0, 120);
  s.AddMemoProp("HTML", v.memo, 250, 150);
  s.AddCheckProp("Drucken", v.check);
  s.AddFileProp("Datei", v.file, 255, 200, "Wave|*.wav", "wav");
  s.AddSaveFileProp("Ziel", v.saveFile, 255, 200, "Text|*.txt", "txt");
  s.AddSpinProp("Tr\xE4gheit", v.spin, 0, 10, 64);
  s.AddRangeProp("Bereich", v.lower, v.upper);
  s.AddDayTimeProp("Zeit", v.dayTime);
}

// Queues one change for each bound row; nothing runs before ShowModal. Each new value differs from
// the initial one in Locals, so a row that fails to write back is noticed. For the hotkey, 11 is
// the list index of 'A', and the middle one of the three flags is Alt.
void ScriptAllChanges(TScriptedPropDialog& d) {
  d.PickColor("Text", 0x00FF00)
      .SetFont("Schriftart", "Courier New", 14)
      .SetFontStyle("Stil", fsItalic | fsUnderline)
      .SetHotkey("Hotkey 1", 11, true, false, true, 1)
      .SetIndex("Eing\xE4nge", 2)
      .SetIndex("Typ", 1)
      .SetText("Baud", "115200")
      .SetText("Name", "Z\xE4hler")
      .SetLines("HTML", {"x"})
      .SetChecked("Drucken", true)
      .SetText("Datei", "b.wav")
      .SetText("Ziel", "res.txt")
      .SetSpin("Tr\xE4gheit", 7)
      .SetRange("Bereich", "-5", "5")
      .SetDayTime("Zeit", 6, 30, 15);
}

TEST(PropSheet, CancelWritesNothingAndOkWritesEveryRow) {
  TScriptedPropDialog dlg;
  Locals v;
  const Locals before = v;

  AddAllRows(dlg.Sheet(), v);
  ScriptAllChanges(dlg);
  dlg.Cancel();
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  EXPECT_TRUE(v == before);
  EXPECT_EQ(dlg.Sheet().Count(), 0u) << "closing frees the rows";

  // The first showing freed its rows, and its script is used up, so both are set up again.
  AddAllRows(dlg.Sheet(), v);
  ScriptAllChanges(dlg);
  dlg.Ok();
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_EQ(v.color, 0x00FF00);
  EXPECT_EQ(v.fontName, "Courier New");
  EXPECT_EQ(v.fontSize, 14);
  EXPECT_EQ(v.fontStyle, fsItalic | fsUnderline);
  EXPECT_EQ(v.hotkey.Key, 'A');
  EXPECT_EQ(v.hotkey.Shift, ssCtrl | ssShift);
  EXPECT_EQ(v.hotkey.Action, 1);
  EXPECT_EQ(v.combo, 2);
  EXPECT_EQ(v.imageCombo, 1);
  EXPECT_EQ(v.editCombo, "115200");
  EXPECT_EQ(v.edit, "Z\xE4hler");
  EXPECT_EQ(v.memo, std::vector<std::string>{"x"});
  EXPECT_TRUE(v.check);
  EXPECT_EQ(v.file, "b.wav");
  EXPECT_EQ(v.saveFile, "res.txt");
  EXPECT_EQ(v.spin, 7);
  EXPECT_EQ(v.lower, "-5");
  EXPECT_EQ(v.upper, "5");
  // The time is a fraction of a day: 06:30:15 is second 23415 of 86400.
  EXPECT_DOUBLE_EQ(v.dayTime, (6 * 3600 + 30 * 60 + 15) / 86400.0);
}

TEST(PropSheet, OkWithoutChangesKeepsEveryValue) {
  TScriptedPropDialog dlg;
  Locals v;
  v.hotkey.Key = '7';
  v.hotkey.Shift = ssAlt;
  v.hotkey.Action = 1;
  // 06:00 is exactly a quarter of a day, so it survives the way through hours, minutes and seconds
  // without rounding and can be compared with ==.
  v.dayTime = 0.25;
  const Locals before = v;
  AddAllRows(dlg.Sheet(), v);
  dlg.Ok();
  EXPECT_EQ(dlg.ShowModal(), mrOk);
  EXPECT_TRUE(v == before);
}

// These rows open a dialog of their own, whose result goes straight into the caller's variable.
// Cancelling the sheet afterwards does not undo it.
TEST(PropSheet, DialogRowsWriteAtOnceEvenWhenTheSheetIsCancelled) {
  TScriptedPropDialog dlg;
  TFormat fmt;
  std::string sync = "13", prefix = "\"A\"", suffix = "$0D";
  auto& formatRow = dlg.Sheet().AddFormatProp("Format", fmt);
  EXPECT_EQ(formatRow.Label(), FormatOptionName(fmt.Options));
  dlg.Sheet().AddSyncProp("Trennzeichen", sync);
  auto& frameRow = dlg.Sheet().AddFrameProp("Rahmen", prefix, suffix);
  EXPECT_EQ(frameRow.Label(), "\"A\" // $0D");

  TFormat hex;
  hex.Options = TFormatOptions{TFormatOption::Hexadecimal};
  hex.Digits = 4;
  dlg.EditFormat("Format", hex)
      .EditSync("Trennzeichen", "$0A")
      .EditFrame("Rahmen", "STX", "ETX")
      .Do([](TScriptedPropDialog& d) {
        // Runs while the dialog is still open: the labels must follow the new values at once, not
        // at closing.
        EXPECT_EQ(d.Row<TFormatProp>("Format").Label(),
                  FormatOptionName(TFormatOptions{TFormatOption::Hexadecimal}));
        EXPECT_EQ(d.Row<TFrameProp>("Rahmen").Label(), "STX // ETX");
      })
      .Cancel();
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  EXPECT_EQ(fmt, hex);
  EXPECT_EQ(sync, "$0A");

  // The format dialog hands back only what it shows for the chosen notation.
  TFormat unformatted;
  unformatted.Options = TFormatOptions{TFormatOption::Unformatted};
  unformatted.Digits = 9;
  unformatted.Decimals = 7;
  dlg.Sheet().AddFormatProp("Format", fmt);
  dlg.EditFormat("Format", unformatted).Ok();
  dlg.ShowModal();
  EXPECT_EQ(fmt.Options, unformatted.Options);
  // Digits keeps the 4 from the hexadecimal format and Decimals its earlier 2. The 9 and 7 are
  // dropped because the unformatted notation shows neither field.
  EXPECT_EQ(fmt.Digits, 4);
  EXPECT_EQ(fmt.Decimals, 2);
  EXPECT_EQ(prefix, "STX");
  EXPECT_EQ(suffix, "ETX");
}

// Stands in for a form of the caller: it records the caption and the number of showings and
// returns a preset result without waiting for a user.
struct FakeForm : TPropForm {
  std::string caption;
  int result = mrOk;
  int shown = 0;
  void SetCaption(const std::string& c) override { caption = c; }
  int ShowModal() override {
    ++shown;
    return result;
  }
};

TEST(PropSheet, DialogRowRunsTheCallersFormWithTheRowCaption) {
  TScriptedPropDialog dlg;
  FakeForm form;
  int result = 0;
  dlg.Sheet().AddDialogProp("Abfolgen", result, form);
  dlg.RunDialog("Abfolgen").Cancel();
  dlg.ShowModal();
  EXPECT_EQ(form.shown, 1);
  EXPECT_EQ(form.caption, "Abfolgen");
  EXPECT_EQ(result, mrOk) << "the row takes the form's result at once";
}

// Number and spin rows write back only when their input was changed. What they show can be rounded
// or limited, so writing it back unasked would damage a value the user never touched.
TEST(PropSheet, UntouchedNumbersKeepTheirExactValue) {
  TScriptedPropDialog dlg;
  // One third has no finite decimal form, so reading it back from the displayed text could change
  // it.
  long double third = 1.0L / 3.0L;
  long double edited = 2.5L;
  // The row shows 32, the upper end of 1 to 32, but Ok leaves the 99 in place.
  int spin = 99;  // outside the row's range
  dlg.Sheet().AddNumberProp("Faktor", third, 64);
  dlg.Sheet().AddNumberProp("Offset", edited, 64);
  dlg.Sheet().AddSpinProp("Kan\xE4le", spin, 1, 32, 50);
  EXPECT_EQ(dlg.Sheet().Row(0).Kind(), TPropKind::Edit);
  // The decimal comma is accepted. -7.25 is exact in binary, so the result can be compared without
  // tolerance.
  dlg.SetText("Offset", "-7,25").Do([](TScriptedPropDialog& d) {
    EXPECT_EQ(d.Row<TSpinProp>("Kan\xE4le").Value(), 32) << "the spin shows the limited value";
  });
  dlg.Ok();
  dlg.ShowModal();
  EXPECT_EQ(third, 1.0L / 3.0L);
  EXPECT_EQ(edited, -7.25L);
  EXPECT_EQ(spin, 99);

  // A text typed back to what was shown counts as untouched.
  long double x = 0.1L;
  dlg.Sheet().AddNumberProp("X", x, 64);
  std::string shown = ValueToText(x);
  // The row compares the final text with the one first shown; merely noting that something was
  // typed would write the rounded value.
  dlg.SetText("X", "1").SetText("X", shown).Ok();
  dlg.ShowModal();
  EXPECT_EQ(x, 0.1L);
}

TEST(PropSheet, SpinLimitsInputToItsRangeUnlessMinEqualsMax) {
  TScriptedPropDialog dlg;
  int a = 5, b = 5;
  dlg.Sheet().AddSpinProp("A", a, 1, 10, 50);
  // Equal limits switch the check off, so -1000 passes through, while row A cuts 50 down to 10.
  dlg.Sheet().AddSpinProp("B", b, 0, 0, 50);
  dlg.SetSpin("A", 50).SetSpin("B", -1000).Ok();
  dlg.ShowModal();
  EXPECT_EQ(a, 10);
  EXPECT_EQ(b, -1000);
}

TEST(PropSheet, DayTimeRowKeepsTheTimeOfDayOnly) {
  struct Case {
    double in;
    int h, m, s;
    double out;
  };
  // Unlike a spin, this row writes on Ok even when untouched, so 1.75 comes back as 0.75 with the
  // day removed. For -1.25 the fraction counts without its sign: 0.25 is 06:00, whereas rounding
  // down to the previous day would give 0.75 and 18:00. The 0.6 seconds are dropped, not rounded
  // up to second 2, and NaN becomes midnight.
  const Case cases[] = {
      {1.75, 18, 0, 0, 0.75},                                                  // one day and 18:00
      {0.5 + 1.0 / 86400 + 0.6 / 86400, 12, 0, 1, (12 * 3600 + 1) / 86400.0},  // ms dropped
      {-1.25, 6, 0, 0, 0.25},  // before the epoch: time of day
      {std::nan(""), 0, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    TScriptedPropDialog dlg;
    double t = c.in;
    auto& row = dlg.Sheet().AddDayTimeProp("Zeit", t);
    EXPECT_EQ(row.Hour(), c.h) << c.in;
    EXPECT_EQ(row.Minute(), c.m) << c.in;
    EXPECT_EQ(row.Second(), c.s) << c.in;
    dlg.Ok();
    dlg.ShowModal();
    EXPECT_DOUBLE_EQ(t, c.out) << c.in;
  }
}

TEST(PropSheet, HotkeyRowWithoutActionNamesWritesNoAction) {
  TScriptedPropDialog dlg;
  THotkey hk;
  hk.Key = ' ';
  hk.Shift = ssCtrl | ssLeft;  // a stray mouse bit is kept as it is
  hk.Action = 3;
  // Without a list of names the row has no action to show. On Ok it writes -1, and the stored 3 is
  // lost.
  auto& row = dlg.Sheet().AddHotkeyProp("Hotkey", hk, nullptr);
  EXPECT_EQ(row.KeyIndex(), 37);
  EXPECT_TRUE(row.Ctrl());
  EXPECT_FALSE(row.HasActions());
  dlg.SetHotkey("Hotkey", 1, false, true, false, -1).Ok();
  dlg.ShowModal();
  EXPECT_EQ(hk.Action, -1);
  EXPECT_EQ(hk.Key, '0');
  // Only the bits for Shift, Ctrl and Alt are replaced: Ctrl goes, Alt comes, and the mouse bit
  // stays.
  EXPECT_EQ(hk.Shift, ssAlt | ssLeft);
}

TEST(PropSheet, ComboWithAnIndexOutsideItsItemsShowsAndWritesNoSelection) {
  TScriptedPropDialog dlg;
  int index = 7;
  auto& row = dlg.Sheet().AddComboProp("Modus", index, {"a", "b"}, 80);
  EXPECT_EQ(row.ItemIndex(), -1);
  dlg.Ok();
  dlg.ShowModal();
  // Written back even without any input: an index the list does not have turns into "nothing
  // selected" and does not survive as the 99 of the spin row does.
  EXPECT_EQ(index, -1);
}

TEST(PropSheet, FontStyleRowSetsOnlyTheFourStyleBits) {
  TScriptedPropDialog dlg;
  // 0x80 lies outside the four styles the row shows. It must survive while bold is replaced by
  // strikeout.
  uint8_t style = 0x80 | fsBold;
  dlg.Sheet().AddFontStyleProp("Stil", style);
  dlg.SetFontStyle("Stil", fsStrikeOut).Ok();
  dlg.ShowModal();
  EXPECT_EQ(style, 0x80 | fsStrikeOut);
}

TEST(PropSheet, EditInputIsLimitedToMaxLengthButALongerStoredTextSurvives) {
  TScriptedPropDialog dlg;
  std::string typed = "", stored = "ABCDEFGH";
  // The limit of 4 applies to input, so "0378FF" is cut to "0378". The stored text has 8
  // characters and is kept because nobody edited it.
  dlg.Sheet().AddEditProp("Adresse", typed, 4, 50);
  dlg.Sheet().AddEditProp("Alt", stored, 4, 50);
  dlg.SetText("Adresse", "0378FF").Ok();
  dlg.ShowModal();
  EXPECT_EQ(typed, "0378");
  EXPECT_EQ(stored, "ABCDEFGH");
}

// ---- sections ----

TEST(PropSheet, SectionsFoldTheirRowsAndKeepRowsHiddenByTheirCaller) {
  // The sheet does its layout without a dialog, so folding can be checked on its own.
  TPropSheet s;
  bool b = false;
  int i = 0;
  std::string t;
  std::vector<std::string> lines;
  auto& first = s.AddCaptionProp("Anzeige");
  s.AddCheckProp("A", b);
  auto& hidden = s.AddSpinProp("B", i, 0, 9, 50);
  s.AddCaptionProp("Optionen");
  s.AddEditProp("Name", t, 0, 120);
  s.AddMemoProp("HTML", lines, 250, 150);
  // A caption takes 16 pixels, a simple row 25, and a memo its own height plus 5, here 155.
  EXPECT_EQ(s.RunningHeight(), 16 + 25 + 25 + 16 + 25 + 155);

  hidden.SetVisible(false);
  // The height is worked out anew here, after the row was hidden: one row of 25 less.
  s.ArrangeRows();
  EXPECT_EQ(s.RunningHeight(), 16 + 25 + 16 + 25 + 155);

  int changed = 0, scrolled = 0;
  s.OnSheetChanged = [&] { ++changed; };
  s.OnScrollToTop = [&] { ++scrolled; };

  s.ToggleSection(first);
  EXPECT_TRUE(first.Collapsed());
  // The dots that mark a folded section appear in the title; the caption itself stays the same.
  EXPECT_EQ(first.Title(), "Anzeige...");
  EXPECT_EQ(first.Caption(), "Anzeige");
  EXPECT_FALSE(s.Row(1).Visible());
  // Both captions stay visible. Only the remaining check row goes, as the spin row was already
  // hidden.
  EXPECT_EQ(s.RunningHeight(), 16 + 16 + 25 + 155);
  // The second caption moves up directly below the first.
  EXPECT_EQ(s.Row(3).Top(), 16);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(scrolled, 0) << "only folding the last section scrolls to the top";

  s.ToggleSection(first);
  EXPECT_EQ(first.Title(), "Anzeige");
  EXPECT_TRUE(s.Row(1).Visible());
  // Folding and the caller's SetVisible must be remembered separately; with a single flag,
  // unfolding would bring this row back.
  EXPECT_FALSE(hidden.Visible()) << "unfolding does not show a row its caller hid";
  EXPECT_EQ(s.RunningHeight(), 16 + 25 + 16 + 25 + 155);

  // The cast is valid because row 3 is the second caption added above.
  auto& last = static_cast<TCaptionProp&>(s.Row(3));
  s.ToggleSection(last);
  EXPECT_EQ(scrolled, 1);
  EXPECT_EQ(s.RunningHeight(), 16 + 25 + 16);
  // One notification for each of the three toggles. The earlier ArrangeRows ran before the handler
  // was set.
  EXPECT_EQ(changed, 3);
}

TEST(PropSheet, LayoutWidthRules) {
  // Name column: the widest caption + 10 from 90 pixels on, else 100.
  EXPECT_EQ(FitNameColumnWidth({}), 100);
  EXPECT_EQ(FitNameColumnWidth({40, 89}), 100);
  EXPECT_EQ(FitNameColumnWidth({90}), 100);
  EXPECT_EQ(FitNameColumnWidth({30, 120}), 130);
  // Content: the editors' extent + 4, at least 100; rows at least 180 wide.
  struct Case {
    int name, extent, wantName, wantContent, wantRow;
  };
  // In the third case the editors need 24 and get the minimum of 100. With a name column of 40
  // that makes 140, so the 40 missing to 180 go to the name column, which becomes 80.
  const Case cases[] = {
      {100, 60, 100, 100, 200},
      {100, 124, 100, 128, 228},
      {40, 20, 80, 100, 180},  // a narrow name column grows to the minimum row width
      {130, 300, 130, 304, 434},
  };
  for (const Case& c : cases) {
    TSheetWidths w = FitSheetWidths(c.name, c.extent);
    EXPECT_EQ(w.NameWidth, c.wantName) << c.name << "/" << c.extent;
    EXPECT_EQ(w.ContentWidth, c.wantContent) << c.name << "/" << c.extent;
    EXPECT_EQ(w.RowWidth, c.wantRow) << c.name << "/" << c.extent;
  }
}

// ---- the dialog and its script ----

TEST(PropDialog, ShowsTheCaptionWithItsFirstLineBreakAsABlank) {
  EXPECT_EQ(PropDialogTitle("Z\xE4hler\r4 Bit"), "Z\xE4hler 4 Bit");
  // Just the first line break is replaced; a second one stays in the title.
  EXPECT_EQ(PropDialogTitle("a\rb\rc"), "a b\rc");
  EXPECT_EQ(PropDialogTitle("AND"), "AND");
}

TEST(PropDialog, RecordsWhatWasShownAndClosesClean) {
  TScriptedPropDialog dlg;
  bool flag = true;
  int idx = 1;
  dlg.SetCaption("UND\r");
  dlg.SetHelpContext(18000);
  dlg.SetPinButtonVisible(true);
  dlg.Sheet().AddCaptionProp("Optionen");
  dlg.Sheet().AddCheckProp("Drucken", flag);
  dlg.Sheet().AddComboProp("Eing\xE4nge", idx, {"2", "3"}, 64);
  dlg.Cancel();
  dlg.ShowModal();
  const auto& shown = dlg.LastShown();
  // A line break at the end becomes a blank too and is not trimmed.
  EXPECT_EQ(shown.Caption, "UND ");
  EXPECT_EQ(shown.HelpContext, 18000);
  EXPECT_TRUE(shown.PinButton);
  EXPECT_EQ(shown.Result, mrCancel);
  // The record is a copy taken while the rows existed, so it can still be read after closing has
  // emptied the sheet.
  ASSERT_EQ(shown.Rows.size(), 3u);
  EXPECT_EQ(shown.Rows[0].Kind, TPropKind::Caption);
  EXPECT_TRUE(shown.Row("Drucken").Checked);
  EXPECT_EQ(shown.Row("Eing\xE4nge").Index, 1);
  EXPECT_EQ(shown.Row("Eing\xE4nge").Width, 64);
  EXPECT_EQ(shown.Row("Eing\xE4nge").Items, (std::vector<std::string>{"2", "3"}));
  EXPECT_FALSE(dlg.PinButtonVisible()) << "closing hides the pin button";
  EXPECT_EQ(dlg.Sheet().Count(), 0u);
  // Both count and height start again from zero, so rows added for the next showing begin at the
  // top.
  EXPECT_EQ(dlg.Sheet().RunningHeight(), 0);
}

// The button needs two things at once: a help context and StandaloneMode switched off. The steps
// below take away one of them at a time.
TEST(PropDialog, HelpButtonNeedsAHelpContextOutsideStandaloneMode) {
  TScriptedPropDialog dlg;
  StateScope state;
  ProgramSettings().StandaloneMode = false;
  EXPECT_FALSE(dlg.HelpButtonShown());
  dlg.SetHelpContext(18030);
  EXPECT_TRUE(dlg.HelpButtonShown());
  ProgramSettings().StandaloneMode = true;
  EXPECT_FALSE(dlg.HelpButtonShown());
}

TEST(PropDialog, ScriptMistakesAreReportedWithTheRowsThatWereThere) {
  struct Case {
    const char* what;
    std::function<void(TScriptedPropDialog&)> script;
    const char* message;
  };
  const Case cases[] = {
      {"missing row", [](TScriptedPropDialog& d) { d.SetText("Nix", "x").Ok(); },
       "no property row \"Nix\"; rows: \"Name\" (edit), \"Aus\" (check)"},
      {"wrong kind", [](TScriptedPropDialog& d) { d.SetChecked("Name", true).Ok(); },
       "property row \"Name\" is a edit row"},
      {"disabled row", [](TScriptedPropDialog& d) { d.SetChecked("Aus", true).Ok(); },
       "property row \"Aus\" is disabled"},
      {"no script", [](TScriptedPropDialog&) {}, "shown without a script"},
      {"hidden pin button", [](TScriptedPropDialog& d) { d.PressPinButton().Ok(); },
       "the pin button is not shown"},
  };
  for (const Case& c : cases) {
    TScriptedPropDialog dlg;
    std::string name = "x";
    bool off = false;
    dlg.Sheet().AddEditProp("Name", name, 0, 100);
    dlg.Sheet().AddCheckProp("Aus", off).SetEnabled(false);
    c.script(dlg);
    try {
      dlg.ShowModal();
      ADD_FAILURE() << c.what << ": no error";
    } catch (const std::logic_error& e) {
      // Searches for a part of the text, so the message may carry more detail around it.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
    // The script broke off before its Ok, so nothing may have been written back.
    EXPECT_EQ(name, "x") << c.what;
    EXPECT_EQ(dlg.Sheet().Count(), 0u) << c.what << ": a failed showing still frees the rows";
    // The dialog must also leave its open state when an error passes through, or the next
    // ShowModal would be refused as a second opening.
    EXPECT_FALSE(dlg.Showing());
  }
}

TEST(PropDialog, ChangeHandlersRunWhileOpenAndCanReshapeTheDialog) {
  // As a device dialog does: the direction combo shows the mode row only for outputs.
  TScriptedPropDialog dlg;
  int dir = 0, mode = 0;
  std::vector<int> seen;
  auto& dirRow = dlg.Sheet().AddComboProp("Richtung", dir, {"Eingang", "Ausgang"}, 130);
  auto& modeRow = dlg.Sheet().AddComboProp("Modus", mode, {"Sink", "Source"}, 130);
  // The handler captures both the dialog and the mode row by reference. It may run only until the
  // dialog closes, because closing frees the row.
  dirRow.OnChange = [&](TProp& r) {
    int i = static_cast<TComboProp&>(r).ItemIndex();
    seen.push_back(i);
    modeRow.SetVisible(i == 1);
    modeRow.SetCaptionColor(i == 1 ? -1 : 0x808080);
    // Hiding a row does not by itself close the gap; this call brings the layout into line, from
    // 50 pixels to 25 or back.
    dlg.FitToSheet();
  };
  // Direction 0 is an input, so the mode row is hidden before the dialog opens and one row of 25
  // remains.
  dirRow.OnChange(dirRow);  // the device runs its handler once after adding the rows
  EXPECT_EQ(dlg.Sheet().RunningHeight(), 25);
  // Choose selects by item text and triggers the handler, which makes the mode row visible before
  // the next step sets it.
  dlg.Choose("Richtung", "Ausgang").SetIndex("Modus", 1).Do([](TScriptedPropDialog& d) {
    EXPECT_EQ(d.Sheet().RunningHeight(), 50);
  });
  dlg.Ok();
  dlg.ShowModal();
  // The 0 comes from the direct call and the 1 from Choose. Changing the mode row does not run the
  // handler of the direction row.
  EXPECT_EQ(seen, (std::vector<int>{0, 1}));
  EXPECT_EQ(dir, 1);
  EXPECT_EQ(mode, 1);
}

TEST(PropDialog, ReopeningWhileOpenIsRefused) {
  TScriptedPropDialog dlg;
  // The refusal must not disturb the dialog that is open: its script goes on to Ok and it returns
  // mrOk.
  dlg.Do([](TScriptedPropDialog& d) { EXPECT_THROW(d.ShowModal(), std::logic_error); }).Ok();
  EXPECT_EQ(dlg.ShowModal(), mrOk);
}

TEST(PropDialog, SharedAndFreshDialogsComeFromTheInstalledOnes) {
  EXPECT_THROW(Default_Dlg(), std::logic_error);
  TScriptedPropDialog dlg;
  {
    // For the length of this block both the shared dialog and new ones are served by dlg. Before
    // and after it there is no dialog to hand out, so Default_Dlg throws.
    TDefaultDlgScope use(dlg);
    EXPECT_EQ(&Default_Dlg(), &dlg);
    bool pinPressed = false;
    // Both dialogs draw on the one queue of dlg. Scripts are used in the order of the showings,
    // not by dialog, so swapping these two lines would give the Cancel to the fresh one.
    dlg.PressPinButton().Ok();  // for the fresh dialog, in queue order
    dlg.Cancel();               // for the shared one afterwards
    {
      auto fresh = NewPropDialog();
      ASSERT_NE(fresh.get(), &dlg);
      int range = 0;
      fresh->SetCaption("AIN1");
      fresh->SetPinButtonVisible(true);
      // The handler receives the dialog whose button was pressed; the caption proves that this is
      // the fresh one and not dlg.
      fresh->OnPinButton = [&](TPropDialog& d) { pinPressed = d.Caption() == "AIN1"; };
      fresh->Sheet().AddComboProp("Bereich", range, {"2,5 V", "10 V"}, 120);
      EXPECT_EQ(fresh->ShowModal(), mrOk);
    }
    EXPECT_TRUE(pinPressed);
    EXPECT_EQ(Default_Dlg().ShowModal(), mrCancel);
    // The showing of the fresh dialog is recorded in dlg as well, and stays there after the fresh
    // one is gone.
    ASSERT_EQ(dlg.ShowCount(), 2u);
    EXPECT_EQ(dlg.Shown()[0].Caption, "AIN1");
    EXPECT_EQ(dlg.PendingScripts(), 0u);
  }
  EXPECT_THROW(Default_Dlg(), std::logic_error);
}

// ---- links in edit rows ----

class PropLinks : public ::testing::Test {
protected:
  std::string Make(const std::string& name, bool executable = false) {
    auto p = dir / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its permissions change.
    std::ofstream(p) << "x";
    if (executable)
      std::filesystem::permissions(p, std::filesystem::perms::owner_exec,
                                   std::filesystem::perm_options::add);
    return p.string();
  }
  TempDir tmp;
  // Built from tmp, which therefore has to be declared first: members are initialised in the order
  // of their declaration.
  std::filesystem::path dir{tmp.Path()};
};

TEST_F(PropLinks, LinkButtonShowsForAddressesMailAndExistingFiles) {
  std::string doc = Make("manual.pdf");
  struct Case {
    std::string text;
    bool visible;
  };
  const Case cases[] = {
      {"see www.example.com", true},
      {"http://x.de", true},
      {"HTTPS://x.de", true},
      {"ab@host.de", true},
      {"a@b.c", true},
      {"@host.de", false},
      {"ab@.de", false},
      {"ab@hostde", false},
      {"plain text", false},
      {"", false},
      {doc, true},
      {doc + ".missing", false},
      {dir.string(), false},  // a folder is not a file
  };
  for (const Case& c : cases) EXPECT_EQ(LinkButtonVisible(c.text), c.visible) << c.text;
  EXPECT_TRUE(LooksLikeMailAddress("a@bc.d"));
  EXPECT_FALSE(LooksLikeMailAddress("a@.bc"));
}

TEST_F(PropLinks, LinksOpenWebMailAndDocumentsAndAskForEverythingElse) {
  std::string doc = Make("manual.pdf");
  std::string script = Make("run.sh");
  std::string program = Make("tool", true);
  struct Case {
    std::string text, target;
    bool ask;
  };
  const Case cases[] = {
      {"http://example.com/a?b", "http://example.com/a?b", false},
      {" https://x.de ", "https://x.de", false},
      {"www.example.com", "http://www.example.com", false},
      {"info@example.com", "mailto:info@example.com", false},
      {"mailto:info@example.com", "mailto:info@example.com", false},
      {"M\xFCller@example.com", "mailto:M\xC3\xBCller@example.com", false},
      {doc, doc, false},
      {script, script, true},
      {program, program, true},
      {"file:///etc/passwd", "file:///etc/passwd", true},
      {"javascript:alert(1)", "javascript:alert(1)", true},
      {"Info: http://x.de", "Info: http://x.de", true},
  };
  for (const Case& c : cases) {
    TLinkTarget t = LinkTarget(c.text);
    EXPECT_EQ(t.Target, c.target) << c.text;
    EXPECT_EQ(t.Ask, c.ask) << c.text;
  }

  shell::TRecordingShell rec;
  // OpenLink hands its targets to the recorder from here on, so the test can compare what would
  // have been opened.
  ShellScope useShell(rec);
  std::vector<std::string> asked;
  bool agree = false;
  // Notes each question and answers with the current value of agree, which the test switches
  // between the calls.
  auto confirm = [&](const std::string& t) {
    asked.push_back(t);
    return agree;
  };
  EXPECT_TRUE(OpenLink("a.b@example.org", confirm));
  EXPECT_FALSE(OpenLink(script, confirm));
  agree = true;
  EXPECT_TRUE(OpenLink(script, confirm));
  // Empty text opens nothing and asks nothing, even though the answer would now be yes.
  EXPECT_FALSE(OpenLink("", confirm));
  EXPECT_FALSE(OpenLink(program, nullptr)) << "without a way to ask, nothing risky opens";
  EXPECT_EQ(rec.Opened, (std::vector<std::string>{"mailto:a.b@example.org", script}));
  // The script appears twice because an answer is not remembered, and the mail address is absent
  // because it needed no question.
  EXPECT_EQ(asked, (std::vector<std::string>{script, script}));
}

TEST_F(PropLinks, EditRowShowsItsLinkButtonFromItsCurrentText) {
  TPropSheet s;
  std::string text = "plain";
  auto& row = s.AddEditProp("Link", text, 0, 190);
  EXPECT_FALSE(row.LinkVisible());
  // The button is worked out from the new text at once, without a dialog being shown or closed.
  row.SetText("www.quandrel.example");
  EXPECT_TRUE(row.LinkVisible());
  row.SetText(Make("a.txt"));
  EXPECT_TRUE(row.LinkVisible());
}

}  // namespace
