#pragma once
// The screen and operating panel of the eight-channel logic analyser: eight channel traces of
// 100 samples, one below the other with a name left of each, the trigger list, the clock choice
// (system steps, the 50 ms tick, the block's clock input), a progress bar, a time cursor and the
// printed page. The analyser block owns it and feeds it; its element holds it docked.
//
// The channel displays and labels are child controls of the form, so their views paint and
// repaint each on its own; samples stored during a capture repaint nothing but the progress bar.
// A capture at the step's pace stores far more samples than a screen shows: the form and the
// displays tell their views of the first change since they were last painted, and the paint
// shows the samples of its time.
#include <array>
#include <cstdint>
#include <string>

#include "panel/instruments/InstrumentForm.h"

// The paint box of one channel: its 100 samples (0 or 1) and trace colour.
class TKanalDisplay : public TPanelControl {
public:
  TKanalDisplay();
  std::string_view ClassName() const override { return "TKanalDisplay"; }
  bool Fill = false;
  uint8_t Samples[100] = {};
  TColor TraceColor = 0x00FF00;
  // The owner's handlers of the mouse, in the display's coordinates.
  std::function<void(TMouseButton, int x)> OnMouseDown;
  std::function<void(int x)> OnMouseMove;
  std::function<void(TMouseButton, int x)> OnMouseUp;
  std::function<void()> OnDblClick;

  void Paint(TCanvas& canvas) override;
  // The samples changed: the views hear of it once until the trace is painted again.
  void TraceChanged();
  bool FaceStale() const { return faceStale_; }
  // The trace as printed: a frame, then the trace without fill.
  void PrintTrace(TCanvas& canvas, bool blackWhite);
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DblClick() override;

private:
  void Trace(TCanvas& canvas, bool fill);
  bool faceStale_ = false;
};

// A channel name.
class TLabel_D : public TPanelControl {
public:
  TLabel_D();
  std::string_view ClassName() const override { return "TLabel_D"; }
  bool FontChange = true;
  std::string Caption;
  TFont Font;
  std::function<void()> OnDblClick;
  void Paint(TCanvas& canvas) override;
  void DblClick() override;
};

class TMyAnalyser : public TInstrumentForm {
public:
  // FormCreate: eight displays and labels, clocks "Max" and "0.05 s", manual trigger, rising
  // slope, tools shown, 470 x 310.
  TMyAnalyser();
  ~TMyAnalyser() override;
  std::string_view ClassName() const override { return "TMyAnalyser"; }

  // ---- controls ----
  TFormGroup TriggerGroup, TimebaseGroup;
  TFormButton ToolBtn, PrintBtn, SB_Start, TriggerBtn;
  TFormList TriggerCombo, CB_Systemtakt, CB_TimeBase;
  TFormCheck RB_System, RB_Time, RB_Ext, cb_Fill;
  TColor P_Color = clSilver;
  TRect P_Fortschritt;        // the progress bar's box
  int ProgressPosition = -1;  // the sample the bar shows last (-1: cleared)
  // The screen's colour (the element's background).
  TColor DisplayColor = clBlack;

  // ---- fields, in declared order ----
  int RowHeight = 20;
  int DisplayWidth = 200;
  bool CursorShown = false;
  int CursorX = 0;
  bool Aufnahme = false;
  std::array<TLabel_D*, 8> ChannelLabels{};
  std::array<TKanalDisplay*, 8> ChannelDisplays{};
  bool ManualTrigger = false;
  bool TriggerPositiv = true;
  bool ToolsVisible = true;

  // ---- interface ----
  // Bit i of `bits` becomes sample `position` of channel i; the progress bar follows (its area
  // is asked for once until the form is painted again).
  void StoreSample(int position, int bits);
  // The traces show the stored samples at their next paint.
  void RepaintChannels();
  int SysClockSkip() const;
  int TimeClockTicks() const;
  void FillTriggerCombo();
  void ArrangeChannels();
  void SetAufnahme(bool v);
  void SetTriggerPositiv(bool v);
  void SetToolsVisible(bool v);
  int GetTriggerIndex() const { return TriggerCombo.ItemIndex; }
  void SetTriggerIndex(int i);
  void TranslateCaption();

  // ---- handlers ----
  void SB_StartClick() { ManualTrigger = true; }
  void ToolBtnClick() { SetToolsVisible(!ToolsVisible); }
  void TriggerBtnClick() { SetTriggerPositiv(!TriggerPositiv); }
  void TriggerComboChange() { SetTriggerIndex(TriggerCombo.ItemIndex); }
  void RB_SystemClick();
  void RB_TimeClick();
  void RB_ExtClick();
  void cb_FillClick();
  // The clock radio buttons without their click handlers (a stored choice applied).
  void SelectClock(int mode);
  // 0 Sys, 1 Time, 2 Ext (the radio button selected).
  int ClockMode() const { return RB_Time.Checked ? 1 : RB_Ext.Checked ? 2 : 0; }
  // The user cannot close the form.
  bool FormCloseQuery() const { return false; }

  // ---- time cursor (an overlay line the view draws over the screen) ----
  void ShowCursorAt(int x);
  void PB_DisplayMouseDown(TMouseButton button, int x);
  void PB_DisplayMouseMove(int x);
  void PB_DisplayMouseUp(TMouseButton button, int x);

  // ---- printing ----
  void PaintPage(TCanvas& canvas, bool blackWhite, bool background) override;
  std::string PrintTitle() const override { return "Plot"; }

  // ---- the panel control ----
  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void ArrangeTools();
  // A change from the step waits for the next paint: the progress bar's area, or the whole form.
  bool ProgressStale() const { return progressStale_; }
  bool FaceStale() const { return faceStale_; }

protected:
  void PaintButtonGlyph(TCanvas& canvas, const TFormButton& b) override;

private:
  void PaintProgress(TCanvas& canvas);
  // The whole form changed (the recording indicator): told once until the next paint.
  void FaceChanged();
  bool progressStale_ = false;
  bool faceStale_ = false;
};
