#pragma once
// The alarm clock: shows today's weekday and time over one alarm time with an optional weekday.
// Its block compares the alarm with the clock once per second; the element holds the data, draws
// and passes its reset hotkey on to the block.
#include <functional>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

// The face the clock elements share: the inherited frame, a gradient over the inner area unless
// the element is transparent or its background follows the panel, then a clip to the inner area
// (undone by the caller through `CanvasExtras`) and a clear text brush.
void PaintClockFace(TFP_Element& e, TCanvas& canvas);

class TSchaltUhr : public TFP_Element {
public:
  static const TElementClass Row;
  // 128 x 48, lowered bevel of 2, grey, editable at run time, five hotkeys.
  TSchaltUhr();

  TColor TimeColor = 0;
  TColor AlarmColor = 0x000080;
  // "Täglich", "Sonntag" .. "Samstag" in the current language; index = AlarmWeekday.
  std::vector<std::string> WeekdayNames;
  // Fired by the "= RST" hotkey; the block resets its output.
  std::function<void()> OnReset;
  double AlarmTime = 0;  // time of day, in days
  int AlarmWeekday = 0;  // 0 every day, 1..7 Sunday..Saturday

  // Asks for a repaint of the current-time line only.
  void InvalidateTimeLine();

  void Paint(TCanvas& canvas) override;
  void RecordFields(TRecordFields& f) override;
  static const TFieldTable<TSchaltUhr>& Fields();
  int EditProperties() override;
  void SaveSettings(TIniFile& ini, const std::string& prefix) override;
  bool LoadSettings(TIniFile& ini, const std::string& prefix, bool checkOnly) override;
  // The detail page: four select lists for hour, minute, second and weekday (when editable at
  // run time), else the ordinary picture.
  void WriteHtmlPage(THtmlLines& lines) override;
  // One submitted list value: "H7", "M30", "S0" or "D3". A value that is no valid part of a
  // time leaves the alarm as it is; the result says whether it was taken.
  bool TakeWebSubmit(const std::string& text);
  void ApplyWebSubmit(const std::string& text) override { TakeWebSubmit(text); }
};
