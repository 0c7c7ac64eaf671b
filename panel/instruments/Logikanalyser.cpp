/*
 * Shows eight digital channels as step lines over 100 sample positions, with the clock and trigger
 * controls for recording them. StoreSample spreads the bits of one reading over the channel
 * displays and moves the progress bar; RepaintChannels then has the displays redraw themselves.
 * The form owns its displays and labels and receives the displays' mouse events in its own
 * coordinates. Tool panel and channel rows are laid out from the form size and ToolPanelWidth, and
 * the stale flags hold back repeated repaint requests until Paint has run. PaintPage draws the
 * same channels for preview and printer.
 */
#include "panel/instruments/Logikanalyser.h"

#include <algorithm>

#include "core/Geometry.h"
#include "panel/instruments/FP_Analyser.h"
#include "services/Translate.h"

namespace {
constexpr TColor kRed = 0x0000FF;
constexpr TColor kSilver = 0xC0C0C0;
// Indexed by the CB_Systemtakt entry and one less than its divisor: 1/10 gives 9, Max gives 0.
constexpr int kSysSkip[] = {0, 1, 3, 9, 19, 39, 99, 199, 399, 999};
// Indexed by the CB_TimeBase entry and counted in steps of 0.05 s: 0.5 s is 10 ticks, 5 s is 100.
constexpr int kTimeTicks[] = {1, 2, 4, 10, 20, 40, 100};

// Dividing by 101 leaves a little room on the right: in a display 202 wide, sample 99 lies at 198.
int XOf(int i, int w) { return (int)RoundHalfEven((long double)i * w / 101); }
}  // namespace

// ============================================================================================
// TKanalDisplay

TKanalDisplay::TKanalDisplay() { SetBounds(0, 0, 200, 20); }

// Draws the samples as a step line, high at y = 0 and low at the bottom row. At an edge it runs on
// to x at the old level and then goes straight to the new one. An edge is any difference between
// neighbouring values, so samples must be 0 or 1, as StoreSample writes them.
void TKanalDisplay::Trace(TCanvas& canvas, bool fill) {
  int w = Width(), h = Height();
  auto level = [h](uint8_t s) { return s ? 0 : h - 1; };
  canvas.MoveTo(0, level(Samples[0]));
  TPoint fillTopLeft{1, 1};
  for (int i = 1; i <= 99; ++i) {
    int x = XOf(i, w);
    if (Samples[i] != Samples[i - 1]) {
      if (fill) {
        if (Samples[i]) {
          fillTopLeft = TPoint{x + 1, 1};
        } else {
          TColor pen = canvas.Pen.Color;
          canvas.Brush = TBrush{clWhite};
          // A falling edge closes the high run. At width 202, samples 10 to 19 high fill x from 21
          // to 40; starting at y = 1 keeps the line on top visible.
          canvas.FillRect(TRect{fillTopLeft.X, fillTopLeft.Y, x, h});
          canvas.Pen.Color = pen;
        }
      }
      canvas.LineTo(x, level(Samples[i - 1]));
      canvas.LineTo(x, level(Samples[i]));
    } else {
      canvas.LineTo(x, level(Samples[i]));
    }
  }
  // A run still high at the last sample has no falling edge to close it.
  if (fill && Samples[99]) {
    canvas.Brush = TBrush{clWhite};
    canvas.FillRect(TRect{fillTopLeft.X, fillTopLeft.Y, XOf(99, w), h});
  }
}

void TKanalDisplay::TraceChanged() {
  if (faceStale_) return;
  faceStale_ = true;
  Invalidate();
}

void TKanalDisplay::Paint(TCanvas& canvas) {
  faceStale_ = false;
  // The display is a paint box: the screen panel behind it shows through.
  TColor back = Parent() ? Parent()->Color() : clBlack;
  // The form's own Color is that of its tool panel, so the screen colour has to come from
  // DisplayColor.
  if (auto* form = dynamic_cast<TMyAnalyser*>(Parent())) back = form->DisplayColor;
  canvas.Pen = TPen{back};
  canvas.Brush = TBrush{back};
  canvas.FillRect(ClientRect());
  canvas.Brush = TBrush{clWhite};
  canvas.Pen = TPen{TraceColor, 1};
  Trace(canvas, Fill);
}

// Works in the display's own coordinates, which PaintPage shifts to the channel's place. The clear
// brush keeps the page background, and the trace is drawn without its white fill.
void TKanalDisplay::PrintTrace(TCanvas& canvas, bool blackWhite) {
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Pen = TPen{blackWhite ? clBlack : kSilver, 1};
  canvas.Rectangle(TRect{-1, -2, Width() - 2, Height() + 1});
  canvas.Pen = TPen{blackWhite ? clBlack : TraceColor, 1};
  Trace(canvas, false);
}

void TKanalDisplay::MouseDown(TMouseButton button, TShiftState, int x, int) {
  if (OnMouseDown) OnMouseDown(button, x);
}
void TKanalDisplay::MouseMove(TShiftState, int x, int) {
  if (OnMouseMove) OnMouseMove(x);
}
void TKanalDisplay::MouseUp(TMouseButton button, TShiftState, int x, int) {
  if (OnMouseUp) OnMouseUp(button, x);
}
void TKanalDisplay::DblClick() {
  if (OnDblClick) OnDblClick();
}

// ============================================================================================
// TLabel_D

TLabel_D::TLabel_D() {
  Font.Name = "Arial";
  Font.Height = -12;  // size 9
  Font.Color = 0x00FF00;
}

void TLabel_D::Paint(TCanvas& canvas) {
  TColor back = clBlack;
  if (auto* form = dynamic_cast<TMyAnalyser*>(Parent())) back = form->DisplayColor;
  canvas.Pen = TPen{back};
  canvas.Brush = TBrush{back};
  canvas.FillRect(ClientRect());
  canvas.Font = Font;
  canvas.Brush.Style = TBrushStyle::bsClear;
  TSize s = canvas.TextExtent(Caption);
  canvas.TextOut(Width() - s.cx, 0, Caption);  // right-aligned
}

void TLabel_D::DblClick() {
  if (OnDblClick) OnDblClick();
}

// ============================================================================================
// TMyAnalyser

TMyAnalyser::TMyAnalyser() {
  ToolPanelWidth = 122;
  TriggerGroup.Caption = "Trigger";
  TimebaseGroup.Caption = "Timebase";
  TriggerBtn.Hint = "Trigger pos./neg.";
  PrintBtn.Hint = "Print";
  SB_Start.Hint = "Trigger";
  TriggerCombo.Hint = "Trigger";
  RB_System.Caption = "Sys";
  RB_System.Checked = true;
  CB_Systemtakt.Items = {"Max",  "1/2 ",  "1/4",   "1/10",  "1/20",
                         "1/40", "1/100", "1/200", "1/400", "1/1000"};
  CB_Systemtakt.Hint = "System clock";
  RB_Time.Caption = "Time";
  CB_TimeBase.Items = {"0.05 s", "0.1 s", "0.2 s", "0.5 s", "1 s", "2 s", "5 s"};
  CB_TimeBase.Hint = "Timer clock";
  CB_TimeBase.Enabled = false;
  RB_Ext.Caption = "Ext";
  // The literal is split because a hex escape takes in all hex digits that follow: unsplit, the c
  // of the next part would join E4.
  cb_Fill.Caption =
      "Fl\xE4"
      "chen &f\xFCllen";
  cb_Fill.Visible = false;
  DoubleBuffered = true;
  // FormCreate
  TranslateCaption();
  for (int i = 0; i < 8; ++i) {
    auto* d = new TKanalDisplay();
    d->SetParent(this);
    d->SetBounds(60, 12 + 36 * i, 200, 20);
    // A display reports x from its own left edge, while the form's handlers count from the form's.
    // All displays have the same Left, so the first one serves for each.
    d->OnMouseDown = [this, d](TMouseButton b, int x) {
      PB_DisplayMouseDown(b, x + ChannelDisplays[0]->Left());
    };
    d->OnMouseMove = [this](int x) { PB_DisplayMouseMove(x + ChannelDisplays[0]->Left()); };
    d->OnMouseUp = [this](TMouseButton b, int x) {
      PB_DisplayMouseUp(b, x + ChannelDisplays[0]->Left());
    };
    (void)d;
    ChannelDisplays[(size_t)i] = d;
    auto* l = new TLabel_D();
    l->SetParent(this);
    l->FontChange = false;
    l->SetBounds(2, 12 + 36 * i, 50, 20);
    l->Caption = "Data " + std::to_string(i);
    ChannelLabels[(size_t)i] = l;
  }
  SetBounds(Left(), Top(), 470, 310);
  CursorShown = false;
  CB_TimeBase.ItemIndex = 0;
  CB_Systemtakt.ItemIndex = 0;
  FillTriggerCombo();
  SetTriggerIndex(0);
  PrintZoom = 0.5;
  PrintZoomPos = 120;
  PrintCentre = true;
  PrinterIndex = -1;
  SetTriggerPositiv(true);
  SetToolsVisible(true);
}

TMyAnalyser::~TMyAnalyser() {
  // The element must not keep a pointer to a form being destroyed; an element that already holds
  // another form is left alone.
  if (auto* element = dynamic_cast<TFP_Analyser*>(Parent()))
    if (element->AnalyserForm == this) element->AnalyserForm = nullptr;
  for (TKanalDisplay* d : ChannelDisplays) delete d;
  for (TLabel_D* l : ChannelLabels) delete l;
}

void TMyAnalyser::TranslateCaption() {
  Caption = ByLanguage("Logikanalyser", "Logic analyser", "Analyseur logique");
}

int TMyAnalyser::SysClockSkip() const {
  int i = CB_Systemtakt.ItemIndex;
  return i >= 0 && i <= 9 ? kSysSkip[i] : 0;
}

int TMyAnalyser::TimeClockTicks() const {
  int i = CB_TimeBase.ItemIndex;
  return i >= 0 && i <= 6 ? kTimeTicks[i] : 1;
}

// Bit i goes to channel i, so bits = 5 sets channels 0 and 2 high. Positions outside 0 to 99 are
// dropped. Only the progress bar is marked for repaint here; the traces wait for RepaintChannels.
void TMyAnalyser::StoreSample(int position, int bits) {
  if (position < 0 || position > 99) return;
  for (int i = 0; i < 8; ++i)
    ChannelDisplays[(size_t)i]->Samples[position] = (uint8_t)((bits >> i) & 1);
  ProgressPosition = position;
  if (progressStale_) return;
  progressStale_ = true;
  InvalidateRect(P_Fortschritt);
}

void TMyAnalyser::RepaintChannels() {
  for (TKanalDisplay* d : ChannelDisplays) d->TraceChanged();
}

void TMyAnalyser::FaceChanged() {
  if (faceStale_) return;
  faceStale_ = true;
  Invalidate();
}

void TMyAnalyser::FillTriggerCombo() {
  // The choice is kept by index, so it survives a change of language. Entries 0 to 2 are the fixed
  // modes and 3 to 10 the channels, in the same order for each language; SetTriggerIndex relies on
  // the manual trigger being 0.
  int keep = TriggerCombo.ItemIndex;
  TriggerCombo.Items.clear();
  switch (ProgramSettings().CurrentLanguage) {
    case 1: TriggerCombo.Items = {"Manual", "Loop", "External"}; break;
    case 2: TriggerCombo.Items = {"Manuel", "Boucle", "Externe"}; break;
    default: TriggerCombo.Items = {"Manuell", "Schleife", "Extern"};
  }
  for (TLabel_D* l : ChannelLabels) TriggerCombo.Items.push_back(l->Caption);
  TriggerCombo.ItemIndex = keep >= 0 && keep <= TriggerCombo.Last() ? keep : -1;
  Invalidate();
}

void TMyAnalyser::ArrangeChannels() {
  TRect pb = DisplayRect();
  // Eight rows at one and a half row heights each make 12. For a height of 310 the row height is
  // 298 / 12 = 24 and the step 36, which puts the last row at 264 to 288.
  RowHeight = (pb.Height() - 12) / 12;
  DisplayWidth = pb.Width() - 60;
  for (int i = 0; i < 8; ++i) {
    int top = 12 + i * (int)RoundHalfEven(15.0L * RowHeight / 10);
    ChannelDisplays[(size_t)i]->SetBounds(60, top, DisplayWidth, RowHeight);
    ChannelLabels[(size_t)i]->SetBounds(2, top + RowHeight / 2 - 4, 50, 20);
  }
}

void TMyAnalyser::SetAufnahme(bool v) {
  if (v) {
    P_Color = kRed;
  } else {
    P_Color = kSilver;
    ProgressPosition = -1;
  }
  Aufnahme = v;
  FaceChanged();
}

void TMyAnalyser::SetTriggerPositiv(bool v) {
  TriggerPositiv = v;
  TriggerBtn.Glyph = v ? 0 : 1;
  Invalidate();
}

void TMyAnalyser::SetToolsVisible(bool v) {
  ToolsVisible = v;
  TimebaseGroup.Visible = TriggerGroup.Visible = v;
  // The width has to change before both arrange calls, because they place everything by it. 27
  // leaves room for one column of 22-pixel buttons.
  ToolPanelWidth = v ? 122 : 27;
  ToolBtn.Glyph = v ? 1 : 0;
  ArrangeTools();
  ArrangeChannels();
  Invalidate();
}

void TMyAnalyser::SetTriggerIndex(int i) {
  TriggerCombo.ItemIndex = i >= 0 && i <= TriggerCombo.Last() ? i : -1;
  SB_Start.Visible = TriggerCombo.ItemIndex == 0;
  Invalidate();
}

// Keeps the three choices exclusive: 0 system, 1 time, 2 external. Only the list of the chosen
// clock is enabled, so external disables both.
void TMyAnalyser::SelectClock(int mode) {
  RB_System.Checked = mode == 0;
  RB_Time.Checked = mode == 1;
  RB_Ext.Checked = mode == 2;
  CB_Systemtakt.Enabled = mode == 0;
  CB_TimeBase.Enabled = mode == 1;
  Invalidate();
}

void TMyAnalyser::RB_SystemClick() {
  SelectClock(0);
  SetAufnahme(false);
}

void TMyAnalyser::RB_TimeClick() {
  SelectClock(1);
  SetAufnahme(false);
}

void TMyAnalyser::RB_ExtClick() {
  SelectClock(2);
  SetAufnahme(false);
}

void TMyAnalyser::cb_FillClick() {
  for (TKanalDisplay* d : ChannelDisplays) {
    d->Fill = cb_Fill.Checked;
    d->Invalidate();
  }
}

// ---- time cursor ----

void TMyAnalyser::ShowCursorAt(int x) {
  CursorX = std::max(x, ChannelDisplays[0]->Left());
  Invalidate();
}

// Works with the buttons other than the left one: a press sets CursorShown, moves then update
// CursorX, and the release clears the flag.
void TMyAnalyser::PB_DisplayMouseDown(TMouseButton button, int x) {
  if (button == mbLeft) return;
  CursorShown = true;
  ShowCursorAt(x);
}

void TMyAnalyser::PB_DisplayMouseMove(int x) {
  if (CursorShown) ShowCursorAt(x);
}

void TMyAnalyser::PB_DisplayMouseUp(TMouseButton button, int x) {
  if (button == mbLeft || !CursorShown) return;
  CursorShown = false;
  Invalidate();
}

// ---- the panel control ----

void TMyAnalyser::SetBounds(int left, int top, int width, int height) {
  TPanelControl::SetBounds(left, top, width, height);
  // As the oscilloscope's: the views' lists follow the new layout with the repaint.
  ArrangeTools();
  if (ChannelDisplays[0]) ArrangeChannels();
  Invalidate();
}

// With a width of 470 and the 122-pixel panel, x0 is 348 and the three buttons run from the right
// edge inwards; collapsed, x0 is 443 and they stand below each other 24 pixels apart. Hidden
// controls keep their old bounds, so painting and hit tests must check Visible.
void TMyAnalyser::ArrangeTools() {
  int x0 = Width() - ToolPanelWidth;
  if (ToolsVisible) {
    int right = Width() - 4;
    ToolBtn.Bounds = TRect{right - 22, 3, right, 25};
    PrintBtn.Bounds = TRect{right - 46, 3, right - 24, 25};
    SB_Start.Bounds = TRect{right - 70, 3, right - 48, 25};
    int gw = ToolPanelWidth - 8, gx = x0 + 10, lw = gw - 12;
    TriggerGroup.Bounds = TRect{x0 + 4, 28, x0 + 4 + gw, 96};
    TriggerBtn.Bounds = TRect{gx + 20, 44, gx + 38, 62};
    P_Fortschritt = TRect{gx + 42, 48, gx + 42 + 52, 59};
    TriggerCombo.Bounds = TRect{gx, 68, gx + lw, 88};
    TimebaseGroup.Bounds = TRect{x0 + 4, 100, x0 + 4 + gw, 210};
    RB_System.Bounds = TRect{gx, 116, gx + lw, 132};
    CB_Systemtakt.Bounds = TRect{gx + 10, 134, gx + lw, 154};
    RB_Time.Bounds = TRect{gx, 156, gx + lw, 172};
    CB_TimeBase.Bounds = TRect{gx + 10, 174, gx + lw, 194};
    RB_Ext.Bounds = TRect{gx, 194, gx + lw, 208};
  } else {
    ToolBtn.Bounds = TRect{x0 + 2, 3, x0 + 24, 25};
    PrintBtn.Bounds = TRect{x0 + 2, 27, x0 + 24, 49};
    SB_Start.Bounds = TRect{x0 + 2, 51, x0 + 24, 73};
  }
  bool v = ToolsVisible;
  TriggerCombo.Visible = CB_Systemtakt.Visible = CB_TimeBase.Visible = v;
  TriggerBtn.Visible = RB_System.Visible = RB_Time.Visible = RB_Ext.Visible = v;
}

void TMyAnalyser::Paint(TCanvas& canvas) {
  // Cleared first, so that a change made from now on asks for a new repaint.
  progressStale_ = faceStale_ = false;
  TRect d = DisplayRect();
  canvas.Pen = TPen{DisplayColor};
  canvas.Brush = TBrush{DisplayColor};
  canvas.FillRect(d);
  PaintToolPanel(
      canvas, {&TriggerGroup, &TimebaseGroup}, {&ToolBtn, &PrintBtn, &SB_Start, &TriggerBtn},
      {&TriggerCombo, &CB_Systemtakt, &CB_TimeBase}, {&RB_System, &RB_Time, &RB_Ext, &cb_Fill});
  if (TriggerGroup.Visible) {
    canvas.Pen = TPen{clGray};
    canvas.Brush = TBrush{P_Color};
    canvas.Rectangle(TRect{TriggerGroup.Bounds.Left + 6, 46, TriggerGroup.Bounds.Left + 20, 60});
    PaintProgress(canvas);
  }
}

void TMyAnalyser::PaintProgress(TCanvas& canvas) {
  const TRect& box = P_Fortschritt;
  canvas.Pen = TPen{kSilver};
  canvas.Brush = TBrush{kSilver};
  canvas.FillRect(box);
  if (ProgressPosition < 0) return;
  // In a box 52 wide, position 49 gives 26 - 1 = 25 pixels and position 99 gives 51.
  int right = (int)RoundHalfEven((long double)box.Width() * (ProgressPosition + 1) / 100) - 1;
  canvas.Pen.Style = TPenStyle::psClear;
  canvas.Brush = TBrush{kRed};
  canvas.FillRect(TRect{box.Left, box.Top + 3, box.Left + right, box.Bottom - 1});
}

void TMyAnalyser::PaintButtonGlyph(TCanvas& canvas, const TFormButton& b) {
  const TRect& r = b.Bounds;
  int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  canvas.Pen = TPen{clBlack};
  canvas.Brush = TBrush{clBlack};
  // Buttons are told apart by address, so b must be the form's own member and not a copy. y grows
  // downwards: glyph 0 goes from cy + 4 to cy - 4, a rising edge.
  if (&b == &TriggerBtn) {
    int y1 = b.Glyph == 0 ? cy + 4 : cy - 4, y2 = b.Glyph == 0 ? cy - 4 : cy + 4;
    canvas.MoveTo(cx - 6, y1);
    canvas.LineTo(cx, y1);
    canvas.LineTo(cx, y2);
    canvas.LineTo(cx + 6, y2);
  } else if (&b == &ToolBtn) {
    int s = b.Glyph == 1 ? 1 : -1;
    TPoint q[3] = {TPoint{cx - 3 * s, cy - 5}, TPoint{cx + 3 * s, cy}, TPoint{cx - 3 * s, cy + 5}};
    canvas.Polygon(q, 3);
  } else if (&b == &PrintBtn) {
    canvas.Brush = TBrush{clWhite};
    canvas.Rectangle(TRect{cx - 6, cy - 2, cx + 7, cy + 5});
    canvas.Rectangle(TRect{cx - 3, cy - 7, cx + 4, cy - 2});
  } else if (&b == &SB_Start) {
    canvas.Brush = TBrush{0x00C000};
    canvas.Ellipse(TRect{cx - 5, cy - 5, cx + 6, cy + 6});
  }
}

void TMyAnalyser::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TPoint p{x, y};
  if (DisplayRect().Contains(p)) return PB_DisplayMouseDown(button, x);
  if (button != mbLeft) return;
  if (ToolBtn.Visible && ToolBtn.Bounds.Contains(p)) return ToolBtnClick();
  if (PrintBtn.Visible && PrintBtn.Bounds.Contains(p)) return PrintBtnClick();
  if (SB_Start.Visible && SB_Start.Bounds.Contains(p)) return SB_StartClick();
  if (TriggerBtn.Visible && TriggerBtn.Bounds.Contains(p)) return TriggerBtnClick();
  if (RB_System.Visible && RB_System.Bounds.Contains(p)) return RB_SystemClick();
  if (RB_Time.Visible && RB_Time.Bounds.Contains(p)) return RB_TimeClick();
  if (RB_Ext.Visible && RB_Ext.Bounds.Contains(p)) return RB_ExtClick();
}

void TMyAnalyser::MouseMove(TShiftState, int x, int) { PB_DisplayMouseMove(x); }

void TMyAnalyser::MouseUp(TMouseButton button, TShiftState, int x, int) {
  PB_DisplayMouseUp(button, x);
}

// ---- printing ----

void TMyAnalyser::PaintPage(TCanvas& canvas, bool blackWhite, bool background) {
  // Page coordinates start at the screen's upper left corner: the headline goes above it at
  // negative y and the comment lines below dh.
  TRect d = DisplayRect();
  int dw = d.Width(), dh = d.Height();
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Style = 1;
  canvas.Font.Color = clBlack;
  int height = 12;
  canvas.Font.Height = -height;
  int tw = canvas.TextWidth(PrintHeadline);
  if (tw > dw && tw > 0) {
    // Shrinks a headline wider than the screen: 500 wide over 348 gives 12 * 348 / 500 = 8. It is
    // measured again because centring needs the new width.
    height = height * dw / tw;
    canvas.Font.Height = -height;
    tw = canvas.TextWidth(PrintHeadline);
  }
  canvas.TextOut(d.Left + (dw - tw) / 2, -(int)RoundHalfEven(1.5L * height), PrintHeadline);
  canvas.Font.Style = 0;
  height = 10;
  for (size_t k = 0; k < PrintComment.size(); ++k) {
    canvas.Font.Height = -height;
    int w = canvas.TextWidth(PrintComment[k]);
    if (w > dw && w > 0) {
      height = height * dw / w;
      canvas.Font.Height = -height;
    }
    canvas.TextOut(d.Left, height * ((int)k + 1) + dh, PrintComment[k]);
  }
  canvas.Pen = TPen{clBlack, 1};
  canvas.Brush = TBrush{!background ? clWhite : blackWhite ? kSilver : DisplayColor};
  canvas.Rectangle(TRect{0, 0, dw, dh});
  canvas.Font = TFont{};
  canvas.Font.Name = "Arial";
  canvas.Font.Height = -12;
  for (int i = 0; i < 8; ++i) {
    TKanalDisplay& disp = *ChannelDisplays[(size_t)i];
    TLabel_D& label = *ChannelLabels[(size_t)i];
    // Each channel in its own coordinates: the display's left and top added to the page origin.
    TPageMapping shift;
    shift.OriginX = disp.Left();
    shift.OriginY = disp.Top();
    TMappedCanvas channel(canvas, shift);
    channel.Font = canvas.Font;
    disp.PrintTrace(channel, blackWhite);
    // The label's own colour is for the coloured screen; on a white or silver background black is
    // used.
    channel.Font.Color = background && !blackWhite ? label.Font.Color : clBlack;
    channel.Brush.Style = TBrushStyle::bsClear;
    int w = channel.TextWidth(label.Caption);
    // Ends the label 10 pixels left of the display: 40 wide, it runs from -50 to -10.
    channel.TextOut(-w - 10, 0, label.Caption);
  }
}
