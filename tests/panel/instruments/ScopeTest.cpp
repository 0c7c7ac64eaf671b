// The oscilloscope form and element: ladders, rows of the screen, the trace break after the
// newest sample, live strips, tool panel, hotkeys, record, settings, web page and printed page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/RecordingCanvas.h"
#include "panel/framework/FrontplModel.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "panel/instruments/Oszillograph.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"

namespace {

using Op = RecordingCanvas::Op;

// Detaching in the destructor body comes before either member is destroyed, so the element lets go
// of the form while the form is still alive.
struct Docked {
  TFP_Scope element;
  TOscillograph form;
  Docked() { element.SetScopeForm(&form); }
  ~Docked() { element.SetScopeForm(nullptr); }
};

// Both ladders go in steps of 1, 2, 5. A range index gives three steps to the decade from 1e-6 V:
// 18 is six decades up, or 1 V, and 20 is two steps further, or 5 V. Indexes outside a ladder fall
// back to 1 ms and to 5 V.
TEST(Scope, LaddersOfTimebaseAndRange) {
  int expected[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(TOscillograph::TimebaseMsOf(i), expected[i]);
  EXPECT_EQ(TOscillograph::TimebaseMsOf(-1), 1);
  EXPECT_EQ(TOscillograph::TimebaseMsOf(13), 1);
  EXPECT_EQ(TOscillograph::RangeFromIndex(18), 1.0);
  EXPECT_EQ(TOscillograph::RangeFromIndex(33), 100000.0);
  EXPECT_DOUBLE_EQ(TOscillograph::RangeFromIndex(0), 1e-6);
  EXPECT_DOUBLE_EQ(TOscillograph::RangeFromIndex(20), 5.0);
  EXPECT_EQ(TOscillograph::RangeFromIndex(-1), 5.0);
  TOscillograph f;
  ASSERT_EQ(f.RangeACombo.Items.size(), 34u);
  // The micro sign is the single byte 0xB5. The escape ends before "V" because that is no hex
  // digit; a letter from A to F there would be read as part of it.
  EXPECT_EQ(f.RangeACombo.Items[0], "1 \xB5V");
  EXPECT_EQ(f.RangeACombo.Items[18], "1 V");
  EXPECT_EQ(f.RangeACombo.Items[33], "100 kV");
  EXPECT_EQ(f.CB_TimeBase.Items[12], "10 s");
  // The zoom ladder of the print preview.
  EXPECT_NEAR(TInstrumentForm::ZoomFromPosition(120), std::pow(10.0, 0.8) / 10, 1e-12);
  // Zoom falls as the position rises: 0 gives 10, 100 gives 1 and 120 about 0.63.
  EXPECT_DOUBLE_EQ(TInstrumentForm::ZoomFromPosition(0), 10);
  EXPECT_DOUBLE_EQ(TInstrumentForm::ZoomFromPosition(100), 1);
}

// A new scope has a range of 10 although its range list has no selection, so the list index cannot
// be used to tell the range until one has been chosen.
TEST(Scope, CreatedAsTheFormSays) {
  TOscillograph f;
  EXPECT_EQ(f.Width(), 470);
  EXPECT_EQ(f.Height(), 310);
  EXPECT_EQ(f.RangeA, 10.0);
  EXPECT_EQ(f.CB_TimeBase.ItemIndex, 0);
  EXPECT_EQ(f.GetTriggerIndex(), 0);
  EXPECT_EQ(f.RangeACombo.ItemIndex, -1);
  EXPECT_TRUE(f.TriggerPositiv);
  EXPECT_TRUE(f.ToolsVisible);
  EXPECT_FALSE(f.SB_Start.Visible);
  f.SetTriggerIndex(1);
  EXPECT_TRUE(f.SB_Start.Visible);
  // An index outside the trigger list is not clamped to the last entry but leaves no selection.
  f.SetTriggerIndex(7);
  EXPECT_EQ(f.GetTriggerIndex(), -1);
  f.SetToolsVisible(false);
  // The display gains the tool panel's room except for a strip of 27 pixels.
  EXPECT_EQ(f.DisplayRect().Width(), 470 - 27);
  EXPECT_FALSE(f.RangeGroup.Visible);
  f.SetAufnahme(true);
  EXPECT_EQ(f.P_Color, 0x0000FF);
  f.SetAufnahme(false);
  EXPECT_EQ(f.P_Color, 0xC0C0C0);
}

// Zero volts lies in the middle row and each of the ten divisions is a tenth of the height. At 200
// rows and 1 V per division that is 20 rows per volt, so 1 V lands on 100 - 20 = 80.
TEST(Scope, RowsClampAndNotANumberGoesToTheTop) {
  TOscillograph f;
  f.SetBounds(0, 0, 212, 200);  // display 100 x 200
  int h = f.DisplayRect().Height();
  EXPECT_EQ(f.RowOf(0, h, 1.0), 100);
  EXPECT_EQ(f.RowOf(1, h, 1.0), 80);  // 20 px per volt
  EXPECT_EQ(f.RowOf(-2, h, 1.0), 140);
  // Unclamped this would be row 100 - 20000 = -19900. Values off the screen stop one row outside
  // it, at -1 above and h + 1 below, so that they don't look like a reading on the edge.
  EXPECT_EQ(f.RowOf(1000, h, 1.0), -1);
  EXPECT_EQ(f.RowOf(-1000, h, 1.0), h + 1);
  // A NaN compares false with everything, so it needs a defined row of its own; it goes where an
  // overflow at the top goes.
  EXPECT_EQ(f.RowOf(std::numeric_limits<float>::quiet_NaN(), h, 1.0), -1);
}

// WritePos marks the newest sample. The point after it still belongs to an older sweep, so joining
// the two would draw a line between samples that were not taken one after the other.
TEST(Scope, ScreenBreaksTheTraceAfterTheNewestSample) {
  TOscillograph f;
  f.SetBounds(0, 0, 212, 200);
  f.ChannelAOn = true;
  // The display is 100 pixels wide, so sample i falls on x = i, and 101 samples make 100 segments.
  // The newest is then the last one, and no segment is left out.
  for (int i = 0; i <= 100; ++i) f.SetSample(i, 0, false, 0);
  ASSERT_EQ(f.WritePos, 100);
  RecordingCanvas c;
  f.PaintScreen(c, f.DisplayRect(), false);
  auto lines = c.Of(Op::Line);
  ASSERT_EQ(lines.size(), 100u);  // a flat zero line across the whole width
  EXPECT_EQ(lines.front()->pts[0], (TPoint{0, 100}));
  EXPECT_EQ(lines.back()->pts[1], (TPoint{100, 100}));
  EXPECT_EQ(lines.front()->pen.Color, TOscillograph::TraceColor(fsBlue));

  // After a complete capture (newest sample 99) the segment 99 -> 100 is missing.
  f.SetSample(99, 0, false, 1);
  RecordingCanvas c2;
  f.PaintScreen(c2, f.DisplayRect(), true);
  int traceLines = 0;
  // Grid and trace are both drawn as lines, so the trace is told apart by its pen colour.
  for (const auto* l : c2.Of(Op::Line))
    if (l->pen.Color == TOscillograph::TraceColor(fsBlue)) {
      ++traceLines;
      EXPECT_NE(l->pts[1].X, 100);
    }
  EXPECT_EQ(traceLines, 99);
  // The grid: nine rows and nine columns, the middle row silver.
  auto fills = c2.Of(Op::FillRect);
  ASSERT_FALSE(fills.empty());
  // Blue is the highest of the three colour bytes, which makes 0x800000 navy.
  EXPECT_EQ(fills[0]->brush.Color, 0x800000);
  int silver = 0;
  for (const auto* l : c2.Of(Op::Line)) silver += l->pen.Color == 0xC0C0C0;
  EXPECT_EQ(silver, 2);  // the middle row and the middle column
}

// A sample is stored either way, but a strip to repaint is marked just when the third argument
// says it is live.
TEST(Scope, LiveSamplesMarkTheirStripOnly) {
  TOscillograph f;
  f.SetBounds(0, 0, 212, 200);
  // Sizing the form may mark areas of its own, so the strip is emptied before measuring what
  // SetSample adds.
  f.ClearDirtyStrip();
  f.SetSample(10, 0, false, 1);
  EXPECT_EQ(f.DirtyStrip.Width(), 0);
  f.SetSample(10, 0, true, 1);
  // From 9 to 13 the strip takes in the segment arriving at x = 10 and the one leaving it, which
  // has to vanish as the new break in the trace.
  EXPECT_EQ(f.DirtyStrip.Left, 9);
  EXPECT_EQ(f.DirtyStrip.Right, 13);
  EXPECT_EQ(f.WritePos, 10);
  EXPECT_EQ(f.Samples[0][10], 1.0f);
}

TEST(Scope, StylesAndTimebaseChangeEndsTheCapture) {
  TOscillograph f;
  f.SetFarbStil(fsGreen);
  RecordingCanvas c;
  f.PaintScreen(c, TRect{0, 0, 50, 50}, false);
  EXPECT_EQ(c.Of(Op::FillRect)[0]->brush.Color, 0x646400);
  EXPECT_EQ(TOscillograph::PrintColor(fsYellow), 0x008080);
  f.SetAufnahme(true);
  f.CB_TimeBase.ItemIndex = 3;
  // Setting the index does not run the handler, so the test calls it as a user's choice would. It
  // is the handler that ends the capture.
  f.CB_TimeBaseChange();
  EXPECT_FALSE(f.Aufnahme);
}

// The level may be typed with a decimal comma: "1,5" is read as 1.5. The 9 entered before Cancel
// must leave that value alone.
TEST(Scope, TriggerLevelDialogKeepsTheValueOnCancel) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TOscillograph f;
  f.TriggerLevel = 0.25;
  dlg.SetText(Translate("Schwelle"), "1,5").Ok();
  f.SchwelleBtnClick();
  EXPECT_EQ(dlg.LastShown().Caption, "Trigger");
  EXPECT_EQ(dlg.LastShown().HelpContext, 18075);
  EXPECT_EQ(f.TriggerLevel, 1.5);
  dlg.SetText(Translate("Schwelle"), "9").Cancel();
  f.SchwelleBtnClick();
  EXPECT_EQ(f.TriggerLevel, 1.5);
}

// "+" means a finer range and thus a lower index, so A+ moves up the list and action 2 moves down
// it.
TEST(ScopeElement, HotkeyActions) {
  Docked d;
  TOscillograph& f = d.form;
  f.RangeACombo.ItemIndex = 0;
  // A value that no ladder step has shows that the action sets the range from the index even when
  // the index cannot move.
  f.RangeA = 99;
  d.element.RunAction(1);  // A+ at index 0: stays, the range is set again
  EXPECT_EQ(f.RangeACombo.ItemIndex, 0);
  EXPECT_DOUBLE_EQ(f.RangeA, 1e-6);
  d.element.RunAction(2);
  EXPECT_EQ(f.RangeACombo.ItemIndex, 1);
  f.SetTriggerIndex(4);
  d.element.RunAction(7);  // TGS wraps from TRG to OFF
  EXPECT_EQ(f.GetTriggerIndex(), 0);
  // With no selection the step also ends at 0, since -1 + 1 is the first entry.
  f.SetTriggerIndex(-1);
  d.element.RunAction(7);
  EXPECT_EQ(f.GetTriggerIndex(), 0);
  f.SetAufnahme(true);
  d.element.RunAction(6);  // T- ends the capture
  EXPECT_EQ(f.CB_TimeBase.ItemIndex, 1);
  EXPECT_FALSE(f.Aufnahme);
  d.element.RunAction(8);
  EXPECT_FALSE(f.TriggerPositiv);
  d.element.RunAction(9);
  EXPECT_TRUE(f.ManualTrigger);

  // Through a hotkey: key-down acts, "= PRT" acts on release only.
  THotkey& hk = *d.element.Hotkeys[0];
  hk.Key = 'A';
  hk.Action = 3;
  // Action 3 is the same step for channel B, so index 5 goes to 4.
  f.RangeBCombo.ItemIndex = 5;
  d.element.HotkeyDown('A', 0);
  EXPECT_EQ(f.RangeBCombo.ItemIndex, 4);
  d.element.HotkeyUp('A', 0);
}

// The position is not taken from the record: the left edge of 7 set before reading survives,
// although the element was written with 40.
TEST(ScopeElement, RecordKeepsTheSize) {
  TFP_Scope e;
  e.SetBounds(40, 50, 320, 192);
  TMemoryStream ms;
  {
    TWriter w(ms);
    e.WriteElementData(ms, w);
  }
  TFP_Scope back;
  back.SetBounds(7, 8, 10, 10);
  TMemoryStream in(ms.Bytes());
  TReader r(in);
  back.ReadElementData(in, r, 44);
  EXPECT_EQ(back.Width(), 320);
  EXPECT_EQ(back.Height(), 192);
  EXPECT_EQ(back.Left(), 7);
  // The size is the last four raw bytes.
  auto b = ms.Bytes();
  ASSERT_GE(b.size(), 4u);
  // Each size is a 16-bit value, low byte first: 320 is 0x0140, stored as 0x40 and 0x01, and 64 +
  // 256 gives it back.
  EXPECT_EQ(b[b.size() - 4] | (b[b.size() - 3] << 8), 320);
  EXPECT_EQ(b[b.size() - 2] | (b[b.size() - 1] << 8), 192);
}

// Only list indexes are set for the ranges here, so the values checked in the second form, 1.0 for
// index 18 and 5.0 for index 20, must have been worked out from the ladder on loading.
TEST(ScopeElement, SettingsSevenKeys) {
  Docked d;
  d.element.ElementName = "SCP1";
  d.form.CB_TimeBase.ItemIndex = 4;
  d.form.SetTriggerIndex(2);
  d.form.RangeACombo.ItemIndex = 18;
  d.form.RangeBCombo.ItemIndex = 20;
  d.form.TriggerLevel = 0.75;
  TIniFile ini("/nonexistent/never.ini");
  d.element.SaveSettings(ini, "FP");
  EXPECT_TRUE(d.element.LoadSettings(ini, "FP", true));
  Docked other;
  other.element.ElementName = "SCP1";
  EXPECT_TRUE(other.element.LoadSettings(ini, "FP", false));
  EXPECT_EQ(other.form.CB_TimeBase.ItemIndex, 4);
  EXPECT_EQ(other.form.GetTriggerIndex(), 2);
  EXPECT_EQ(other.form.RangeA, 1.0);
  EXPECT_EQ(other.form.RangeB, 5.0);
  EXPECT_EQ(other.form.TriggerLevel, 0.75);
  // The last argument true makes the call report a missing key as false.
  ini.DeleteKey("FP.SCP1", "Triggervoltage");
  EXPECT_FALSE(other.element.LoadSettings(ini, "FP", true));
}

TEST(ScopeElement, WebFormValuesActionsAndMap) {
  Docked d;
  d.element.QualifiedName = "FP.SCP1";
  d.element.ApplyWebSubmit("T1");
  EXPECT_EQ(d.form.GetTriggerIndex(), 1);
  EXPECT_TRUE(d.form.SB_Start.Visible);
  d.element.ApplyWebSubmit("0,5");
  EXPECT_EQ(d.form.TriggerLevel, 0.5);
  d.element.ApplyWebSubmit("Axy");  // no number: index 0
  EXPECT_EQ(d.form.RangeACombo.ItemIndex, 0);
  d.element.ApplyWebSubmit("I7");
  EXPECT_EQ(d.form.CB_TimeBase.ItemIndex, 7);

  // The root name is cut from the front of the qualified name, so "FP.SCP1" appears in the links
  // as "SCP1". The client number goes into links and form names.
  ProgramSettings().RootDesignName = "FP";
  RunState().WebClientNo = 3;
  std::vector<std::string> map;
  d.element.WriteHtmlExtra(map);
  auto has = [&](const std::vector<std::string>& lines, const std::string& what) {
    for (const auto& l : lines)
      if (l.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(map, "&Action=6\""));  // manual trigger area
  EXPECT_TRUE(has(map, "&Action=4\""));  // slope area while tools are shown
  EXPECT_TRUE(has(map, "HREF=\"/Details?ClientNo=3&FPLNo=0&Control=SCP1&Action=16\""));
  EXPECT_EQ(
      map.front(),
      "<img src=\"\\TempFiles\\SCP1.jpg\" border=\"0\" alt=\"2-Kanal-Scope\" usemap=\"#SCP1\">");
  d.element.HandleWebAction(16);
  EXPECT_FALSE(d.form.ToolsVisible);
  // The list is emptied first so that the slope area from the earlier call cannot be found again.
  map.clear();
  d.element.WriteHtmlExtra(map);
  EXPECT_FALSE(has(map, "&Action=4\""));
  // Unlike action 16, which switched the tools off, action 1 leaves them as they are.
  d.element.HandleWebAction(1);
  EXPECT_FALSE(d.form.ToolsVisible);

  std::vector<std::string> page;
  d.element.WriteHtmlPage(page);  // not adjustable at run time: the element's block
  EXPECT_FALSE(has(page, "<form"));
  EXPECT_TRUE(has(page, "usemap=\"#SCP1\""));
  d.element.RuntimeEditable = true;
  // The hint must reach the page with its angle brackets escaped, or the browser would take it for
  // a tag.
  d.element.SetHint("<scope>");
  page.clear();
  d.element.WriteHtmlPage(page);
  EXPECT_TRUE(has(page, "name=\"Client3.FPL0.SCP1\""));
  EXPECT_TRUE(has(page, "<option VALUE=\"T1\"selected>MAN"));
  EXPECT_TRUE(has(page, "&lt;scope&gt;"));
  EXPECT_FALSE(has(page, "<scope>"));
  // These settings belong to the whole program, so they are put back for later tests. The checks
  // above are EXPECTs, which carry on after a failure, so these lines are still reached.
  ProgramSettings().RootDesignName.clear();
  RunState().WebClientNo = 0;
  EXPECT_EQ(page.back(), "</form>");
}

TEST(ScopeElement, PropertiesSetTheColourStyle) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  Docked d;
  // Position 2 in the list stands for the yellow style.
  dlg.SetIndex(Translate("Anzeige"), 2).Ok();
  EXPECT_EQ(d.element.EditProperties(), mrOk);
  EXPECT_TRUE(dlg.LastShown().Has(Translate("Hotkey") + " 10"));
  EXPECT_EQ(d.form.FarbStil, fsYellow);
}

TEST(Scope, PrintedPageHasHeadlineSettingsLineAndNoLastSegment) {
  TOscillograph f;
  f.SetBounds(0, 0, 212, 200);
  f.CB_TimeBase.ItemIndex = 5;
  f.RangeACombo.ItemIndex = 18;
  f.RangeBCombo.ItemIndex = 19;
  f.ChannelAOn = true;
  f.PrintHeadline = "Test";
  f.PrintComment = {"c1"};
  EXPECT_EQ(f.SettingsLine(), "T: 50 ms/div    A: 1 V/div    B: 2 V/div    ");
  // Sample 100 is the newest here, so the screen would draw all 100 segments. The printed page
  // leaves the last one out regardless, hence 99 below.
  for (int i = 0; i <= 100; ++i) f.SetSample(i, 0, false, 0);
  RecordingCanvas c;
  f.PaintPage(c, false, false);
  ASSERT_NE(c.FindText("Test"), nullptr);
  ASSERT_NE(c.FindText(f.SettingsLine()), nullptr);
  // The settings line starts 10 below the 200-high screen, and the first comment line follows 20
  // further down.
  EXPECT_EQ(c.FindText(f.SettingsLine())->pts[0], (TPoint{0, 10 + 200}));
  EXPECT_EQ(c.FindText("c1")->pts[0], (TPoint{0, 30 + 200}));
  int traces = 0;
  for (const auto* l : c.Of(Op::Line))
    if (l->pen.Color == TOscillograph::PrintColor(fsBlue)) ++traces;
  EXPECT_EQ(traces, 99);
  // On a preview twice the form's size the page is drawn at twice the scale.
  RecordingCanvas p;
  // The width decides the scale: 424 / 212 = 2, while the height of 10000 sets no limit. With a
  // zoom of 1 the headline's height of -12 becomes -24.
  f.PrintZoom = 1;
  f.PaintPreview(p, 424, 10000, false, true, false);
  EXPECT_EQ(p.FindText("Test")->font.Height, -24);
}

}  // namespace
