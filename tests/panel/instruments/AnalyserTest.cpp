// The logic-analyser form and element: channel traces with and without fill, layout, progress,
// time cursor, trigger list, clock ladders, hotkeys, record, settings, web page and the printed
// page; printing through the preview and printer seams.
#include <gtest/gtest.h>

#include "core/RecordingCanvas.h"
#include "panel/framework/PreviewDlg.h"
#include "panel/instruments/FP_Analyser.h"
#include "panel/instruments/Logikanalyser.h"
#include "panel/instruments/Oszillograph.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"
#include "support/RecordingPrinter.h"

namespace {

using Op = RecordingCanvas::Op;

// The element is declared before the form, so the form is destroyed first. The destructor
// therefore detaches the form while both still exist, and the element is never left pointing at a
// form that is gone.
struct Docked {
  TFP_Analyser element;
  TMyAnalyser form;
  Docked() { element.SetAnalyserForm(&form); }
  ~Docked() { element.SetAnalyserForm(nullptr); }
};

// The system clock ladder gives the number of clocks passed over between two samples, one less
// than the divisor: index 3 is shown as "1/10" and skips 9. With no selection (-1) it acts as
// index 0, and a time base index past the end falls back to 1 tick.
TEST(Analyser, ClockLaddersAndDefaults) {
  TMyAnalyser f;
  int skips[] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
  for (int i = 0; i < 10; ++i) {
    f.CB_Systemtakt.ItemIndex = i;
    EXPECT_EQ(f.SysClockSkip(), skips[i]);
  }
  f.CB_Systemtakt.ItemIndex = -1;
  EXPECT_EQ(f.SysClockSkip(), 0);
  int ticks[] = {1, 2, 4, 10, 20, 40, 100};
  for (int i = 0; i < 7; ++i) {
    f.CB_TimeBase.ItemIndex = i;
    EXPECT_EQ(f.TimeClockTicks(), ticks[i]);
  }
  f.CB_TimeBase.ItemIndex = 9;
  EXPECT_EQ(f.TimeClockTicks(), 1);
  EXPECT_EQ(f.Width(), 470);
  EXPECT_EQ(f.GetTriggerIndex(), 0);
  EXPECT_TRUE(f.SB_Start.Visible);
  EXPECT_EQ(f.PrintZoomPos, 120);
  // The form refuses a close request.
  EXPECT_FALSE(f.FormCloseQuery());
}

// With 312 pixels of height, 12 are taken off and the rest is split into 12 parts, giving rows of
// 25. Displays start 38 pixels apart, so channel 2 begins at 12 + 76 = 88 and its label at 88 + 12
// - 4 = 96.
TEST(Analyser, LayoutFollowsTheScreen) {
  TMyAnalyser f;
  f.SetBounds(0, 0, 470, 312);  // screen 348 x 312
  EXPECT_EQ(f.RowHeight, (312 - 12) / 12);
  EXPECT_EQ(f.DisplayWidth, 348 - 60);
  EXPECT_EQ(f.ChannelDisplays[2]->Top(), 12 + 2 * 38);  // round(15 x 25 / 10) = 38 (half to even)
  EXPECT_EQ(f.ChannelDisplays[2]->Left(), 60);
  EXPECT_EQ(f.ChannelLabels[2]->Top(), f.ChannelDisplays[2]->Top() + 25 / 2 - 4);
  f.SetToolsVisible(false);
  // Hiding the tools still leaves a strip of 27 pixels at the side, so the traces get 470 - 27 -
  // 60 = 383 pixels.
  EXPECT_EQ(f.DisplayWidth, 470 - 27 - 60);
}

// A width of 202 puts sample i at x = 2i, which keeps the expected coordinates whole. In a display
// 20 high, a low level runs along row 19 and a high level along row 0.
TEST(Analyser, TraceLowHighAndFill) {
  TKanalDisplay d;
  d.SetBounds(0, 0, 202, 20);
  {
    RecordingCanvas c;
    d.Paint(c);
    auto lines = c.Of(Op::Line);
    ASSERT_FALSE(lines.empty());
    for (const auto* l : lines) EXPECT_EQ(l->pts[1].Y, 19);
    EXPECT_EQ(lines.back()->pts[1].X, 198);  // x_99 = round(99 x 202 / 101)
    // Filling applies to high levels alone, so an all-low trace gains no rectangle from it.
    d.Fill = true;
    RecordingCanvas f;
    d.Paint(f);
    EXPECT_EQ(f.Of(Op::FillRect).size(), 1u);  // only the background
  }
  // Samples 0 to 49 are high and sample 50 is the first low one, so the filled block must end at
  // x_50, where the trace falls.
  for (int i = 0; i < 50; ++i) d.Samples[i] = 1;
  d.Fill = true;
  RecordingCanvas c;
  d.Paint(c);
  auto fills = c.Of(Op::FillRect);
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1]->brush.Color, clWhite);
  EXPECT_EQ(fills[1]->pts[0], (TPoint{1, 1}));
  EXPECT_EQ(fills[1]->pts[1], (TPoint{100, 20}));  // x_50 = 100, down to H
  // The drop at x_50 from row 0 to row H - 1.
  bool drop = false;
  for (const auto* l : c.Of(Op::Line))
    drop |= l->pts[0] == TPoint{100, 0} && l->pts[1] == TPoint{100, 19};
  EXPECT_TRUE(drop);
}

// StoreSample spreads the bits of one byte over the eight channels and moves the progress position
// to the index just stored. Ending the capture sets the position back to -1.
TEST(Analyser, ProgressBarAndCompleteCapture) {
  TMyAnalyser f;
  f.SetAufnahme(true);
  // Colours hold red in the lowest byte, so 0x0000FF is red, the sign of a running capture.
  EXPECT_EQ(f.P_Color, 0x0000FF);
  for (int i = 0; i < 100; ++i) {
    // Odd samples carry 0x81, that is bits 0 and 7. Sample 1 must therefore read 1 in channels 0
    // and 7 and 0 in channel 3.
    f.StoreSample(i, i & 1 ? 0x81 : 0);
    ASSERT_EQ(f.ProgressPosition, i);
  }
  EXPECT_TRUE(f.ProgressStale());
  EXPECT_EQ(f.ChannelDisplays[0]->Samples[1], 1);
  EXPECT_EQ(f.ChannelDisplays[7]->Samples[1], 1);
  EXPECT_EQ(f.ChannelDisplays[3]->Samples[1], 0);
  RecordingCanvas c;
  f.Paint(c);
  bool full = false;
  // Position 99 is the last one, so the red bar has to reach the right end of its frame, one pixel
  // short of the full width.
  for (const auto* r : c.Of(Op::FillRect))
    full |= r->brush.Color == 0x0000FF &&
            r->pts[1].X == f.P_Fortschritt.Left + f.P_Fortschritt.Width() - 1;
  EXPECT_TRUE(full);
  f.SetAufnahme(false);
  EXPECT_EQ(f.ProgressPosition, -1);
  EXPECT_EQ(f.P_Color, 0xC0C0C0);
}

TEST(Analyser, CursorFollowsRightButtonOnly) {
  TMyAnalyser f;
  // The left button must not bring up the cursor, so this press comes before any right-button
  // press has shown it.
  f.PB_DisplayMouseDown(mbLeft, 100);
  EXPECT_FALSE(f.CursorShown);
  f.PB_DisplayMouseDown(mbRight, 30);
  EXPECT_TRUE(f.CursorShown);
  EXPECT_EQ(f.CursorX, 60);  // raised to the displays' left edge
  // A channel display passes its events converted to the screen.
  f.ChannelDisplays[4]->MouseMove(0, 40, 3);
  // The display's own x of 40 plus its left edge at 60 gives 100 on the screen.
  EXPECT_EQ(f.CursorX, 100);
  f.PB_DisplayMouseUp(mbRight, 100);
  EXPECT_FALSE(f.CursorShown);
}

// Three fixed entries come before the eight channels, so channel n is entry 3 + n: channel 0 is
// entry 3 and channel 3 is entry 6. A changed caption reaches the list when it is filled again,
// and the refill must not lose the chosen index.
TEST(Analyser, TriggerListShowsChannelNamesAndKeepsTheSelection) {
  TMyAnalyser f;
  EXPECT_EQ(f.TriggerCombo.Items.size(), 11u);
  EXPECT_EQ(f.TriggerCombo.Items[3], "Data 0");
  f.SetTriggerIndex(6);
  f.ChannelLabels[3]->Caption = "CLK";
  f.FillTriggerCombo();
  EXPECT_EQ(f.TriggerCombo.Items[6], "CLK");
  EXPECT_EQ(f.GetTriggerIndex(), 6);
  EXPECT_FALSE(f.SB_Start.Visible);
  StateScope state;
  ProgramSettings().CurrentLanguage = 1;
  // The entries are translated while the list is being filled, so a change of language needs a
  // refill to show.
  f.FillTriggerCombo();
  EXPECT_EQ(f.TriggerCombo.Items[1], "Loop");
}

// Choosing a clock source stops a running capture and enables the one list that belongs to that
// source. The external clock has no list, so both are disabled.
TEST(Analyser, ClockChoiceEndsTheCapture) {
  TMyAnalyser f;
  f.SetAufnahme(true);
  f.RB_TimeClick();
  EXPECT_FALSE(f.Aufnahme);
  EXPECT_EQ(f.ClockMode(), 1);
  EXPECT_TRUE(f.CB_TimeBase.Enabled);
  EXPECT_FALSE(f.CB_Systemtakt.Enabled);
  f.RB_ExtClick();
  EXPECT_FALSE(f.CB_TimeBase.Enabled);
  EXPECT_FALSE(f.CB_Systemtakt.Enabled);
  f.cb_Fill.Checked = true;
  // The tick alone changes no display; the click handler passes it on to all the channels.
  f.cb_FillClick();
  for (TKanalDisplay* d : f.ChannelDisplays) EXPECT_TRUE(d->Fill);
}

// Actions 1 and 2 step whichever list belongs to the chosen clock, and the other list keeps its
// index. That is why both indexes are checked after the step in "Ext".
TEST(AnalyserElement, HotkeysActOnTheSelectedClock) {
  Docked d;
  TMyAnalyser& f = d.form;
  d.element.RunAction(2);  // T- at "Max" changes nothing
  EXPECT_EQ(f.CB_Systemtakt.ItemIndex, 0);
  d.element.RunAction(1);
  EXPECT_EQ(f.CB_Systemtakt.ItemIndex, 1);
  d.element.RunAction(5);  // EXT
  EXPECT_TRUE(f.RB_Ext.Checked);
  d.element.RunAction(1);  // T+ in "Ext": nothing
  EXPECT_EQ(f.CB_Systemtakt.ItemIndex, 1);
  EXPECT_EQ(f.CB_TimeBase.ItemIndex, 0);
  d.element.RunAction(4);
  d.element.RunAction(1);
  EXPECT_EQ(f.CB_TimeBase.ItemIndex, 1);
  // Entry 10 is the last of the eleven, so the next step wraps round to 0.
  f.SetTriggerIndex(10);
  d.element.RunAction(7);
  EXPECT_EQ(f.GetTriggerIndex(), 0);
  d.element.RunAction(6);
  EXPECT_FALSE(f.TriggerPositiv);
  d.element.RunAction(8);
  EXPECT_TRUE(f.ManualTrigger);
}

// Writer and reader must be given the same version, since the record's content depends on it. A
// version 44 record restores 333 x 222, while a version 2 record yields 400 x 300.
TEST(AnalyserElement, RecordSizeFromVersion3) {
  TFP_Analyser e;
  e.SetBounds(0, 0, 333, 222);
  TMemoryStream ms;
  {
    // The block ends the writer's life before ms.Bytes() is read, so the copy is taken from a
    // finished record.
    TWriter w(ms);
    WriteRecord(e, w, 44);
  }
  TFP_Analyser back;
  {
    TMemoryStream in(ms.Bytes());
    TReader r(in);
    back.ReadElementData(in, r, 44);
  }
  EXPECT_EQ(back.Width(), 333);
  EXPECT_EQ(back.Height(), 222);
  TMemoryStream old;
  {
    TWriter w(old);
    WriteRecord(e, w, 2);
  }
  TFP_Analyser v2;
  TMemoryStream in(old.Bytes());
  TReader r(in);
  v2.ReadElementData(in, r, 2);
  EXPECT_EQ(v2.Width(), 400);
  EXPECT_EQ(v2.Height(), 300);
}

// Keys are stored under the section made of the prefix and the element's name, "FP.AN1". The
// second element must therefore bear the same name to find them.
TEST(AnalyserElement, SettingsTwentyFourKeys) {
  Docked d;
  d.element.ElementName = "AN1";
  d.form.RB_TimeClick();
  d.form.CB_TimeBase.ItemIndex = 3;
  d.form.ChannelLabels[2]->Caption = "RX";
  d.form.ChannelDisplays[6]->TraceColor = 0x0000FF;
  d.form.SetTriggerPositiv(false);
  TIniFile ini("/nonexistent/never.ini");
  d.element.SaveSettings(ini, "FP");
  EXPECT_TRUE(d.element.LoadSettings(ini, "FP", true));
  Docked other;
  other.element.ElementName = "AN1";
  EXPECT_TRUE(other.element.LoadSettings(ini, "FP", false));
  EXPECT_TRUE(other.form.RB_Time.Checked);
  EXPECT_EQ(other.form.CB_TimeBase.ItemIndex, 3);
  EXPECT_EQ(other.form.ChannelLabels[2]->Caption, "RX");
  // Loading a channel name also refills the trigger list: channel 2 is entry 3 + 2 = 5.
  EXPECT_EQ(other.form.TriggerCombo.Items[5], "RX");
  EXPECT_EQ(other.form.ChannelDisplays[6]->TraceColor, 0x0000FF);
  EXPECT_FALSE(other.form.TriggerPositiv);
  // With true as the last argument, one missing key is enough for the result to be false.
  ini.DeleteKey("FP.AN1", "ChColour7");
  EXPECT_FALSE(other.element.LoadSettings(ini, "FP", true));
}

// The first letter of a submitted value picks the control (K clock source, S system clock, T
// trigger) and the number after it is the index.
TEST(AnalyserElement, WebSubmitAndPage) {
  Docked d;
  d.element.QualifiedName = "FP.AN1";
  d.element.ApplyWebSubmit("K1");
  EXPECT_TRUE(d.form.RB_Time.Checked);
  d.element.ApplyWebSubmit("S3");
  EXPECT_EQ(d.form.CB_Systemtakt.Text(), "1/10");
  d.element.ApplyWebSubmit("Kx");  // no number: "Sys"
  EXPECT_TRUE(d.form.RB_System.Checked);
  d.element.ApplyWebSubmit("T2");
  EXPECT_EQ(d.form.GetTriggerIndex(), 2);
  // The page offers its controls as a form when the element may be adjusted at run time, so this
  // is set before the page is written.
  d.element.RuntimeEditable = true;
  std::vector<std::string> page;
  d.element.WriteHtmlPage(page);
  bool sysSelected = false;
  for (const auto& l : page) sysSelected |= l == "<option VALUE=\"K0\"selected>Sys";
  EXPECT_TRUE(sysSelected);
  std::vector<std::string> map;
  d.element.WriteHtmlExtra(map);
  bool manual = false, whole = false;
  for (const auto& l : map) manual |= l.find("&Action=6\"") != std::string::npos;
  for (const auto& l : map) whole |= l.find("Control=FP.AN1&Action=1\"") != std::string::npos;
  EXPECT_TRUE(whole);
  EXPECT_FALSE(manual);  // trigger 2 is not manual
}

// The answers are scripted before the dialog opens. Field names go through Translate so that they
// match the dialog's own labels, and the dialog numbers the channels from 0 like the arrays.
TEST(AnalyserElement, PropertiesRenameAndRecolourAndBackgroundReachesTheScreen) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  Docked d;
  dlg.SetText(Translate("Kanal") + " 3", "CLK").PickColor(Translate("Hintergrund"), 0x0000FF).Ok();
  EXPECT_EQ(d.element.EditProperties(), mrOk);
  EXPECT_EQ(d.form.ChannelLabels[3]->Caption, "CLK");
  EXPECT_EQ(d.form.ChannelLabels[3]->Font.Color, d.form.ChannelDisplays[3]->TraceColor);
  EXPECT_EQ(d.form.DisplayColor, 0x0000FF);
  RecordingCanvas c;
  d.form.Paint(c);
  // The background is the first rectangle painted; traces and tools come over it.
  EXPECT_EQ(c.Of(Op::FillRect)[0]->brush.Color, 0x0000FF);
}

TEST(Analyser, PrintedPageShrinksWideTexts) {
  TMyAnalyser f;
  RecordingCanvas probe;
  // The probe must use the headline's own font, or the width measured here would not be the width
  // that PaintPage has to fit.
  probe.Font.Name = "Arial";
  probe.Font.Style = 1;
  probe.Font.Height = -12;
  // A headline twice as wide as the screen is printed at half the height.
  std::string headline(10, 'W');
  int w = probe.TextWidth(headline);
  // A zero text width would keep the loop below from ever ending, so the test stops here in that
  // case.
  ASSERT_GT(w, 0);
  int screen = f.DisplayRect().Width();
  while (probe.TextWidth(headline) < 2 * screen) headline += "W";
  f.PrintHeadline = headline;
  RecordingCanvas c;
  f.PaintPage(c, false, true);
  const auto* h = c.FindText(headline);
  ASSERT_NE(h, nullptr);
  // Font heights are negative, so the sign is turned. Half of 12 is 6, and the tolerance covers
  // rounding and the headline's last "W", which may carry it past twice the width.
  EXPECT_NEAR(-h->font.Height, 6, 1);
  ASSERT_NE(c.FindText("Data 7"), nullptr);
  EXPECT_EQ(c.FindText("Data 7")->font.Color, f.ChannelLabels[7]->Font.Color);
}

using FakePrinter = RecordingPrinter<RecordingCanvas>;

// The scripted dialog plays the user and its return value is the button pressed. Choices made in
// the model reach the scope when the dialog returns with Print.
TEST(InstrumentPrint, PreviewStoresItsChoicesAndPrintsOnItsPrintButton) {
  // The printer is declared before the desktop, whose callback refers to it, so it outlives that
  // callback.
  FakePrinter printer;
  TOscillograph scope;
  scope.PrinterIndex = 5;  // no longer there: the default printer
  TScriptedDesktop desk;
  desk.OnPrinter = [&] { return &printer; };
  desk.SetDialog<TPreviewDlgModel>([](TPreviewDlgModel& m) {
    RecordingCanvas c;
    m.OnPaint(c, TSize{300, 400});
    m.Mono = true;
    // Position 100 on the zoom ladder means a factor of 1.0.
    m.ZoomPos = 100;
    m.InscriptionAccepted("Head", {"l1"});
    return kPreviewPrint;
  });
  scope.PrintBtnClick();
  EXPECT_EQ(printer.Pages, 1);
  EXPECT_EQ(printer.Title, "OSC");
  EXPECT_EQ(scope.PrinterIndex, -1);
  EXPECT_TRUE(scope.PrintBlackWhite);
  EXPECT_EQ(scope.PrintZoom, 1.0);
  EXPECT_EQ(scope.PrintHeadline, "Head");
  EXPECT_NE(printer.Canvas.FindText("Head"), nullptr);

  // Cancel keeps the settings.
  desk.SetDialog<TPreviewDlgModel>([](TPreviewDlgModel& m) {
    m.Mono = false;
    return kPreviewCancel;
  });
  scope.PrintBtnClick();
  EXPECT_TRUE(scope.PrintBlackWhite);
  EXPECT_EQ(printer.Pages, 1);

  TMyAnalyser an;
  // PrintNow takes the printer from the same desktop but needs no dialog answer. The job title now
  // differs from the scope's "OSC".
  an.PrintNow();
  EXPECT_EQ(printer.Title, "Plot");
}

}  // namespace
