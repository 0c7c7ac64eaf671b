/*
 * Stores samples for two traces, paints them over a grid of ten by ten divisions beside a tool
 * panel, and draws the same traces on a printed page. SetSample writes a value and with its draw
 * flag widens DirtyStrip and asks for a repaint; Paint later draws from Samples. Screen and page
 * share PaintTrace, RowOf and ClampY, which apply the current range at paint time, so a range
 * change also rescales samples already stored. The layout depends on ToolPanelWidth, which
 * SetToolsVisible sets before it calls ArrangeTools.
 */
#include "panel/instruments/Oszillograph.h"

#include <algorithm>
#include <cmath>

#include "core/Geometry.h"
#include "panel/instruments/FP_Oszillograph.h"
#include "services/Props.h"
#include "services/Translate.h"

namespace {

// Colours hold blue in the high byte and red in the low one, so 0x0000FF is red and 0x00FFFF
// yellow.
constexpr TColor kGridGrey = 0x808080;
constexpr TColor kGridSilver = 0xC0C0C0;
constexpr TColor kIndicatorRed = 0x0000FF;

const char* const kTimebases[] = {"1 ms",   "2 ms",   "5 ms", "10 ms", "20 ms", "50 ms", "100 ms",
                                  "200 ms", "500 ms", "1 s",  "2 s",   "5 s",   "10 s"};
// Runs parallel to kTimebases: the list index picks the entry in both, so they must keep the same
// order and length. Index 5 is "50 ms" and 50.
constexpr int kTimebaseMs[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000};

// Builds the 1-2-5 ladder in the order RangeFromIndex computes it, so an entry's index alone gives
// its value. The size limit of 34 ends the list at "100 kV", index 33, before the last two kV
// steps.
std::vector<std::string> RangeEntries() {
  const char* const units[] = {"\xB5V", "mV", "V", "kV"};
  const char* const steps[] = {"1", "2", "5", "10", "20", "50", "100", "200", "500"};
  std::vector<std::string> out;
  for (int u = 0; u < 4; ++u)
    for (int s = 0; s < 9 && out.size() < 34; ++s)
      out.push_back(std::string(steps[s]) + " " + units[u]);
  return out;
}

// An index the list does not hold selects nothing.
void SelectIndex(TFormList& list, int i) { list.ItemIndex = i >= 0 && i <= list.Last() ? i : -1; }

}  // namespace

TOscillograph::TOscillograph() {
  TriggerGroup.Caption = "Trigger";
  TimebaseGroup.Caption = "Time/Div";
  RangeGroup.Caption = "V/Div";
  PrintBtn.Hint = "Print";
  SB_Start.Hint = "Trigger";
  SchwelleBtn.Hint = "Trigger Volt";
  TriggerBtn.Hint = "Trigger pos./neg.";
  // The order matters: SetTriggerIndex compares with index 1, "MAN", to show the start button.
  TriggerCombo.Items = {"OFF", "MAN", "A", "B", "TRG"};
  TriggerCombo.Hint = "Trigger";
  CB_TimeBase.Items.assign(std::begin(kTimebases), std::end(kTimebases));
  CB_TimeBase.Hint = "Timebase";
  RangeACombo.Items = RangeEntries();
  RangeACombo.Hint = "Channel A";
  RangeBCombo.Items = RangeACombo.Items;
  RangeBCombo.Hint = "Channel B";
  DoubleBuffered = true;
  // FormCreate
  RangeA = RangeB = 10.0;
  TranslateCaption();
  // Lays the tools out for this size a first time; SetToolsVisible below sets the panel width and
  // repeats the layout.
  SetBounds(Left(), Top(), 470, 310);
  CB_TimeBase.ItemIndex = 0;
  SetTriggerIndex(0);
  PrintZoom = 1.0;
  SetTriggerPositiv(true);
  SetToolsVisible(true);
}

TOscillograph::~TOscillograph() {
  // The parent's pointer is cleared only if it still names this form, so a form docked there since
  // then stays attached.
  if (auto* scope = dynamic_cast<TFP_Scope*>(Parent()))
    if (scope->ScopeForm == this) scope->ScopeForm = nullptr;
}

// ---- colours ----

TColor TOscillograph::ScreenColor(TFarbStil s) {
  switch (s) {
    case fsGreen: return 0x646400;
    case fsYellow: return 0x006262;
    default: return 0x800000;
  }
}

TColor TOscillograph::TraceColor(TFarbStil s) {
  switch (s) {
    case fsGreen: return 0x00FF00;
    case fsYellow: return 0x00FFFF;
    default: return 0xFFFF00;
  }
}

// Darker trace colours for bare paper; PaintPageTraces uses them when no screen background is
// printed.
TColor TOscillograph::PrintColor(TFarbStil s) {
  switch (s) {
    case fsGreen: return 0x008000;
    case fsYellow: return 0x008080;
    default: return 0xFF0000;
  }
}

// ---- ladders ----

int TOscillograph::TimebaseMsOf(int index) {
  // An unselected list gives index -1, which must not reach the table; it counts as 1 ms.
  return index >= 0 && index <= 12 ? kTimebaseMs[index] : 1;
}

int TOscillograph::TimebaseMs() const { return TimebaseMsOf(CB_TimeBase.ItemIndex); }

// The remainder picks 1, 2 or 5 and the quotient the decade, starting at a millionth of a volt.
// Index 22 gives 2 * 10^(7 - 6) = 20 V, the "20 V" entry of RangeEntries.
double TOscillograph::RangeFromIndex(int index) {
  if (index < 0) return 5.0;
  static const int m[] = {1, 2, 5};
  return m[index % 3] * std::pow(10.0, index / 3 - 6);
}

// ---- setters ----

void TOscillograph::SetAufnahme(bool v) {
  P_Color = v ? kIndicatorRed : kGridSilver;
  Aufnahme = v;
  Invalidate();
}

void TOscillograph::SetTriggerPositiv(bool v) {
  TriggerPositiv = v;
  TriggerBtn.Glyph = v ? 0 : 1;
  Invalidate();
}

void TOscillograph::SetToolsVisible(bool v) {
  ToolsVisible = v;
  TimebaseGroup.Visible = TriggerGroup.Visible = RangeGroup.Visible = v;
  // The width must change before ArrangeTools, which measures the panel's left edge from it.
  ToolPanelWidth = v ? 112 : 27;
  ToolBtn.Glyph = v ? 1 : 0;
  ArrangeTools();
  Invalidate();
}

// An index outside the list becomes -1, which also hides the start button. ArrangeTools moves that
// button but leaves its visibility alone, so it stays usable with the tools folded away.
void TOscillograph::SetTriggerIndex(int i) {
  SelectIndex(TriggerCombo, i);
  SB_Start.Visible = TriggerCombo.ItemIndex == 1;
  Invalidate();
}

void TOscillograph::SetRangeA(double v) {
  RangeA = v;
  Invalidate();
}

void TOscillograph::SetRangeB(double v) {
  RangeB = v;
  Invalidate();
}

void TOscillograph::SetFarbStil(TFarbStil s) {
  // A value beyond the last style falls back to blue.
  FarbStil = s <= fsYellow ? s : fsBlue;
  Invalidate();
}

void TOscillograph::CB_TimeBaseChange() {
  SetAufnahme(false);
  Invalidate();
}

void TOscillograph::TranslateCaption() {
  Caption = ByLanguage("Oszillogramm", "Oscillograph", "Oscillogramme");
}

void TOscillograph::SchwelleBtnClick() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption("Trigger");
  d.SetHelpContext(18075);
  // The dialog works on a local value, so TriggerLevel changes only when it closes with OK. No
  // repaint follows because the level is not drawn.
  long double level = TriggerLevel;
  d.Sheet().AddNumberProp(Translate("Schwelle"), level, 64);
  if (d.ShowModal() == mrOk) TriggerLevel = (double)level;
}

// ---- screen ----

int TOscillograph::ClampY(double row) const {
  int h = DisplayRect().Height();
  // NaN has to be caught before the conversion to int, which is undefined for it. The two limits
  // also keep huge or infinite rows from overflowing, and place them one pixel outside the
  // display.
  if (std::isnan(row) || row < 0) return -1;
  if (row > h) return h + 1;
  return (int)RoundHalfEven(row);
}

// One division is a tenth of the height and rows grow downwards, so the value is subtracted from
// the middle. With h = 200 and 10 V/div a volt is 2 pixels, and 20 V lands on row 100 - 40 = 60.
int TOscillograph::RowOf(float value, int h, double range) const {
  double ppv = (h / 10.0) / range;
  return ClampY((double)(h / 2) - (double)value * ppv);
}

void TOscillograph::PaintGridStrip(TCanvas& canvas, int x1, int x2, int w, int h, int dx, int dy) {
  canvas.Pen.Style = TPenStyle::psSolid;
  canvas.Pen.Width = 1;
  canvas.Pen.Mode = TPenMode::pmCopy;
  for (int i = 1; i <= 9; ++i) {
    canvas.Pen.Color = i == 5 ? kGridSilver : kGridGrey;
    int row = (int)RoundHalfEven((long double)i * h / 10);
    canvas.Line(dx + x1 - 1, dy + row, dx + x2 + 1, dy + row);
    int d = (int)RoundHalfEven((long double)i * w / 10);
    // The left bound is exclusive and the right one inclusive, so strips that adjoin draw a shared
    // column once.
    if (x1 < d && d <= x2) canvas.Line(dx + d, dy + 0, dx + d, dy + h);
  }
}

void TOscillograph::PaintTrace(TCanvas& canvas, int channel, int left, int top, int w, int h,
                               int last) {
  double range = channel == 0 ? RangeA : RangeB;
  float fx = (float)w / 100.0f;
  canvas.MoveTo(left, top + RowOf(Samples[channel][0], h, range));
  for (int j = 1; j <= last; ++j) {
    int x = left + (int)RoundHalfEven((long double)((float)j * fx));
    int y = top + RowOf(Samples[channel][j], h, range);
    // Breaks the line after the newest sample, so the current sweep is not joined to the older one
    // on its right. With WritePos 40 the line ends at sample 40 and restarts at 41; with 100 there
    // is no break.
    if (j == WritePos + 1) canvas.MoveTo(x, y);
    else canvas.LineTo(x, y);
  }
}

void TOscillograph::PaintScreen(TCanvas& canvas, const TRect& r, bool withGrid) {
  TCanvasExtras* clip = CanvasExtras(canvas);
  // Clipping cuts off the rows that ClampY puts just outside and the grid's overhang. It is lifted
  // again at the end, since Paint draws the tool panel on the same canvas.
  if (clip) clip->SetClipRect(r);
  TColor screen = ScreenColor(FarbStil);
  canvas.Pen = TPen{screen};
  canvas.Brush = TBrush{screen};
  canvas.FillRect(r);
  if (withGrid) PaintGridStrip(canvas, 0, r.Width(), r.Width(), r.Height());
  canvas.Pen = TPen{TraceColor(FarbStil), 1};
  if (ChannelAOn) PaintTrace(canvas, 0, r.Left, r.Top, r.Width(), r.Height(), 100);
  if (ChannelBOn) PaintTrace(canvas, 1, r.Left, r.Top, r.Width(), r.Height(), 100);
  if (clip) clip->ResetClip();
}

void TOscillograph::SetSample(int index, int channel, bool draw, long double value) {
  // Index 100 is valid, as a channel has 101 samples; anything outside is dropped without moving
  // WritePos.
  if (index < 0 || index > 100 || channel < 0 || channel > 1) return;
  Samples[channel][index] = (float)value;
  WritePos = index;
  if (!draw) return;
  TRect d = DisplayRect();
  float fx = (float)d.Width() / 100.0f;
  int x1 = (int)RoundHalfEven((long double)((float)index * fx));
  int x2 = (int)RoundHalfEven((long double)((float)(index + 1) * fx));
  // Columns count from the display's left edge. On a display 200 wide, sample 10 gives x1 = 20 and
  // x2 = 22, so the strip runs from 19 to 24.
  TRect strip{x1 - 1, 0, x2 + 2, d.Height()};
  // Strips merge into one span until ClearDirtyStrip, so several samples before a repaint lose
  // none. Samples at both ends of the screen make it span nearly the full width.
  if (DirtyStrip.Width() <= 0) DirtyStrip = strip;
  else
    DirtyStrip = TRect{std::min(DirtyStrip.Left, strip.Left), 0,
                       std::max(DirtyStrip.Right, strip.Right), d.Height()};
  Invalidate();
}

// ---- the panel control ----

void TOscillograph::SetBounds(int left, int top, int width, int height) {
  // The new size must be in place first, because ArrangeTools reads Width().
  TPanelControl::SetBounds(left, top, width, height);
  // The views heard of the new bounds before the tools were laid out for them: the lists they
  // lay over the tool panel follow with the repaint.
  ArrangeTools();
  Invalidate();
}

// Anchors everything to the right edge. At width 470 with tools shown, x0 is 358 and the lists
// span 368 to 460. Controls hidden in the folded state keep their old bounds.
void TOscillograph::ArrangeTools() {
  int x0 = Width() - ToolPanelWidth;
  if (ToolsVisible) {
    int right = Width() - 4;
    ToolBtn.Bounds = TRect{right - 22, 3, right, 25};
    PrintBtn.Bounds = TRect{right - 46, 3, right - 24, 25};
    SB_Start.Bounds = TRect{right - 70, 3, right - 48, 25};
    int gw = ToolPanelWidth - 8;
    TriggerGroup.Bounds = TRect{x0 + 4, 28, x0 + 4 + gw, 92};
    TimebaseGroup.Bounds = TRect{x0 + 4, 96, x0 + 4 + gw, 140};
    RangeGroup.Bounds = TRect{x0 + 4, 144, x0 + 4 + gw, 214};
    int gx = x0 + 10, lw = gw - 12;
    SchwelleBtn.Bounds = TRect{gx + 20, 44, gx + 38, 62};
    TriggerBtn.Bounds = TRect{gx + 42, 44, gx + 60, 62};
    TriggerCombo.Bounds = TRect{gx, 66, gx + lw, 86};
    CB_TimeBase.Bounds = TRect{gx, 114, gx + lw, 134};
    RangeACombo.Bounds = TRect{gx, 162, gx + lw, 182};
    RangeBCombo.Bounds = TRect{gx, 186, gx + lw, 206};
  } else {
    ToolBtn.Bounds = TRect{x0 + 2, 3, x0 + 24, 25};
    PrintBtn.Bounds = TRect{x0 + 2, 27, x0 + 24, 49};
    SB_Start.Bounds = TRect{x0 + 2, 51, x0 + 24, 73};
  }
  bool lists = ToolsVisible;
  TriggerCombo.Visible = CB_TimeBase.Visible = RangeACombo.Visible = RangeBCombo.Visible = lists;
  SchwelleBtn.Visible = TriggerBtn.Visible = lists;
}

void TOscillograph::Paint(TCanvas& canvas) {
  TRect d = DisplayRect();
  PaintScreen(canvas, d, true);
  PaintToolPanel(canvas, {&TriggerGroup, &TimebaseGroup, &RangeGroup},
                 {&ToolBtn, &PrintBtn, &SB_Start, &SchwelleBtn, &TriggerBtn},
                 {&TriggerCombo, &CB_TimeBase, &RangeACombo, &RangeBCombo}, {});
  if (TriggerGroup.Visible) {
    // Sits inside the trigger group, left of the threshold button, and is painted after the panel
    // so that the group does not cover it.
    TRect ind{TriggerGroup.Bounds.Left + 6, 46, TriggerGroup.Bounds.Left + 20, 60};
    canvas.Pen = TPen{clGray};
    canvas.Brush = TBrush{P_Color};
    canvas.Rectangle(ind);
  }
}

// Buttons are told apart by address, so b must refer to the form's own member, not to a copy.
void TOscillograph::PaintButtonGlyph(TCanvas& canvas, const TFormButton& b) {
  const TRect& r = b.Bounds;
  int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  canvas.Pen = TPen{clBlack};
  canvas.Brush = TBrush{clBlack};
  if (&b == &TriggerBtn) {
    // A step up (rising) or down (falling).
    int y1 = b.Glyph == 0 ? cy + 4 : cy - 4, y2 = b.Glyph == 0 ? cy - 4 : cy + 4;
    canvas.MoveTo(cx - 6, y1);
    canvas.LineTo(cx, y1);
    canvas.LineTo(cx, y2);
    canvas.LineTo(cx + 6, y2);
  } else if (&b == &SchwelleBtn) {
    canvas.Font = TFont{};
    canvas.Font.Height = -10;
    canvas.Font.Style = 1;
    canvas.Brush.Style = TBrushStyle::bsClear;
    TSize s = canvas.TextExtent("V");
    canvas.TextOut(cx - s.cx / 2, cy - s.cy / 2, "V");
  } else if (&b == &ToolBtn) {
    // Arrow right (tools shown: hide them) or left (show them).
    if (b.Glyph == 1) {
      TPoint q[3] = {TPoint{cx - 3, cy - 5}, TPoint{cx + 3, cy}, TPoint{cx - 3, cy + 5}};
      canvas.Polygon(q, 3);
    } else {
      TPoint q[3] = {TPoint{cx + 3, cy - 5}, TPoint{cx - 3, cy}, TPoint{cx + 3, cy + 5}};
      canvas.Polygon(q, 3);
    }
  } else if (&b == &PrintBtn) {
    canvas.Brush = TBrush{clWhite};
    canvas.Rectangle(TRect{cx - 6, cy - 2, cx + 7, cy + 5});
    canvas.Rectangle(TRect{cx - 3, cy - 7, cx + 4, cy - 2});
  } else if (&b == &SB_Start) {
    canvas.Brush = TBrush{0x00C000};
    canvas.Ellipse(TRect{cx - 5, cy - 5, cx + 6, cy + 6});
  }
}

// Visibility is tested first because hidden buttons keep stale bounds. Returning after the first
// hit matters too: ToolBtnClick moves the buttons, and the same click must not be tested against
// their new places.
void TOscillograph::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft) return;
  TPoint p{x, y};
  if (ToolBtn.Visible && ToolBtn.Bounds.Contains(p)) return ToolBtnClick();
  if (PrintBtn.Visible && PrintBtn.Bounds.Contains(p)) return PrintBtnClick();
  if (SB_Start.Visible && SB_Start.Bounds.Contains(p)) return SB_StartClick();
  if (TriggerBtn.Visible && TriggerBtn.Bounds.Contains(p)) return TriggerBtnClick();
  if (SchwelleBtn.Visible && SchwelleBtn.Bounds.Contains(p)) return SchwelleBtnClick();
}

// ---- printing ----

std::string TOscillograph::SettingsLine() const {
  return "T: " + CB_TimeBase.Text() + "/div    " + "A: " + RangeACombo.Text() + "/div    " +
         "B: " + RangeBCombo.Text() + "/div    ";
}

void TOscillograph::PaintPage(TCanvas& canvas, bool blackWhite, bool background) {
  TRect d = DisplayRect();
  int dw = d.Width(), dh = d.Height(), dleft = d.Left;
  canvas.Pen = TPen{clBlack, 1};
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 1;
  canvas.Font.Height = -12;
  canvas.Brush.Style = TBrushStyle::bsClear;
  int tw = canvas.TextWidth(PrintHeadline);
  // The headline lies above the frame, at row -18, so the canvas origin needs room over it. The
  // settings line and comments go below, the first comment at dh + 30 and the next ones 10 lower
  // each.
  canvas.TextOut(dleft + (dw - tw) / 2, -(int)RoundHalfEven(1.5L * 12), PrintHeadline);
  canvas.Font.Style = 0;
  canvas.Font.Height = -10;
  canvas.TextOut(dleft, 10 + dh, SettingsLine());
  for (size_t k = 0; k < PrintComment.size(); ++k)
    canvas.TextOut(dleft, 10 * ((int)k + 3) + dh, PrintComment[k]);
  // This brush is also an input: PaintPageTraces takes the background colour from it.
  canvas.Brush = TBrush{blackWhite ? kGridSilver : ScreenColor(FarbStil)};
  PaintPageTraces(canvas, blackWhite, background);
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush.Style = TBrushStyle::bsClear;
  // The frame comes last so the traces do not overdraw it, and the clear brush keeps it from
  // filling over them.
  canvas.Rectangle(TRect{0, 0, dw, dh});
}

void TOscillograph::PaintPageTraces(TCanvas& canvas, bool blackWhite, bool background) {
  TRect d = DisplayRect();
  int dw = d.Width(), dh = d.Height();
  if (background) {
    TBrush b = canvas.Brush;
    canvas.Pen = TPen{b.Color};
    canvas.FillRect(TRect{0, 0, dw, dh});
  }
  // The grid of the page: black in black and white, else the middle line grey and the others
  // silver.
  canvas.Pen = TPen{clBlack, 1};
  for (int i = 1; i <= 9; ++i) {
    canvas.Pen.Color = blackWhite ? clBlack : (i == 5 ? kGridGrey : kGridSilver);
    int row = (int)RoundHalfEven((long double)i * dh / 10);
    canvas.Line(1 - 1, row, dw - 1 + 1, row);
    int col = (int)RoundHalfEven((long double)i * dw / 10);
    if (1 < col && col <= dw - 1) canvas.Line(col, 0, col, dh);
  }
  // The bright screen colours are used only over the printed background; bare paper takes the
  // darker set.
  TColor pen = blackWhite ? clBlack : (background ? TraceColor(FarbStil) : PrintColor(FarbStil));
  canvas.Pen = TPen{pen, 1};
  // The page stops at sample 99, so the trace ends at 99 hundredths of the width, short of the
  // right frame line.
  if (ChannelAOn) PaintTrace(canvas, 0, 0, 0, dw, dh, 99);
  if (ChannelBOn) PaintTrace(canvas, 1, 0, 0, dw, dh, 99);
}
