#pragma once
// The screen and operating panel of the two-channel oscilloscope: 101 samples per channel over
// ten divisions, the timebase and range ladders, trigger source, slope and level, colour
// styles, the tool panel and the printed page. The oscilloscope block owns it, decides when a
// capture runs and hands it one sample per channel at a time; the element holds it docked.
//
// Samples drawn live mark the strip they changed (`DirtyStrip`) and ask for a repaint; the
// view repaints on its next turn, so a step never paints.
#include <cstdint>
#include <string>

#include "panel/instruments/InstrumentForm.h"

enum TFarbStil : uint8_t { fsBlue = 0, fsGreen = 1, fsYellow = 2 };

class TOscillograph : public TInstrumentForm {
public:
  // FormCreate: ranges 10 V, timebase 1 ms, trigger OFF, rising slope, tools shown, 470 x 310.
  TOscillograph();
  // Leaves the element it is docked in without a form.
  ~TOscillograph() override;
  std::string_view ClassName() const override { return "TOscillograph"; }

  // ---- controls ----
  TFormGroup TriggerGroup, TimebaseGroup, RangeGroup;
  TFormButton ToolBtn, PrintBtn, SB_Start, SchwelleBtn, TriggerBtn;
  TFormList TriggerCombo, CB_TimeBase, RangeACombo, RangeBCombo;
  TColor P_Color = clSilver;  // recording indicator

  // ---- fields, in declared order ----
  bool Aufnahme = false;
  float Samples[2][101] = {};
  int WritePos = 0;
  double RangeA = 10.0, RangeB = 10.0;
  TFarbStil FarbStil = fsBlue;
  bool ManualTrigger = false;
  bool TriggerPositiv = true;
  bool ToolsVisible = true;
  bool ChannelAOn = false, ChannelBOn = false;
  double TriggerLevel = 0;

  // ---- colours of the styles ----
  static TColor ScreenColor(TFarbStil s);
  static TColor TraceColor(TFarbStil s);
  static TColor PrintColor(TFarbStil s);

  // ---- ladders ----
  // Milliseconds per division of the selected timebase (1 for no or another selection).
  int TimebaseMs() const;
  static int TimebaseMsOf(int index);
  // Volts per division of a range-list index (5 for a negative index).
  static double RangeFromIndex(int index);

  // ---- published setters ----
  void SetAufnahme(bool v);
  void SetTriggerPositiv(bool v);
  void SetToolsVisible(bool v);
  int GetTriggerIndex() const { return TriggerCombo.ItemIndex; }
  void SetTriggerIndex(int i);
  void SetRangeA(double v);
  void SetRangeB(double v);
  void SetFarbStil(TFarbStil s);

  // ---- screen ----
  // Row of a value on a screen of height `h` (the zero line at h div 2) for `range` V/div,
  // clamped against the display's height.
  int RowOf(float value, int h, double range) const;
  // -1 above the top or not a number, display height + 1 below, else rounded.
  int ClampY(double row) const;
  // Stores one sample; with `draw` the strip of it is repainted on the next turn.
  void SetSample(int index, int channel, bool draw, long double value);
  // The whole screen into `r` of any canvas, with or without the grid.
  void PaintScreen(TCanvas& canvas, const TRect& r, bool withGrid);
  // The grid lines of columns x1 < d <= x2 and the rows from x1 - 1 to x2 + 1.
  void PaintGridStrip(TCanvas& canvas, int x1, int x2, int w, int h, int dx = 0, int dy = 0);
  // The columns changed by live samples since the last `ClearDirtyStrip` (empty: none).
  TRect DirtyStrip;
  void ClearDirtyStrip() { DirtyStrip = TRect{}; }

  // ---- handlers of the operating controls ----
  void SB_StartClick() { ManualTrigger = true; }
  void ToolBtnClick() { SetToolsVisible(!ToolsVisible); }
  void TriggerBtnClick() { SetTriggerPositiv(!TriggerPositiv); }
  void TriggerComboChange() { SetTriggerIndex(TriggerCombo.ItemIndex); }
  void CB_TimeBaseChange();
  void RangeAComboChange() { SetRangeA(RangeFromIndex(RangeACombo.ItemIndex)); }
  void RangeBComboChange() { SetRangeB(RangeFromIndex(RangeBCombo.ItemIndex)); }
  // The trigger-level dialog.
  void SchwelleBtnClick();
  // The caption in the current language.
  void TranslateCaption();

  // ---- printing ----
  // The settings line of the page: timebase and both ranges as the lists show them.
  std::string SettingsLine() const;
  void PaintPage(TCanvas& canvas, bool blackWhite, bool background) override;
  void PaintPageTraces(TCanvas& canvas, bool blackWhite, bool background);
  std::string PrintTitle() const override { return "OSC"; }

  // ---- the panel control ----
  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // Lays the tool panel out for the current size and tool state.
  void ArrangeTools();

protected:
  void PaintButtonGlyph(TCanvas& canvas, const TFormButton& b) override;

private:
  void PaintTrace(TCanvas& canvas, int channel, int left, int top, int w, int h, int last);
};
