#pragma once
// The stopwatch: shows an elapsed time of the high-resolution counter as "HH:MM:SS:mmm". Its
// block starts, stops and resets it; hotkeys and the pop-up menu pass those commands on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"

class TStopUhr : public TFP_Element {
public:
  static const TElementClass Row;
  // 128 x 32, lowered bevel of 2, grey, ten hotkeys.
  TStopUhr();

  TColor TextColor = 0;
  bool IsRunning = false;
  std::string TimeText = "00:00:00:000";
  std::string ShownText = "00:00:00:000";
  int64_t StartTicks = 0, CurrentTicks = 0;
  std::function<void()> OnStart, OnStop, OnReset;

  // The elapsed time as "HH:MM:SS:mmm"; while running the last two digits read "00". From 99
  // hours on it fires OnStop.
  std::string FormatStopwatchTime();
  // TimeText := the formatted time; repaints the digits that changed.
  void InvalidateChangedDigits();

  // The pop-up menu: captions and tags ("-" a separator, tag 0).
  struct TMenuItem {
    std::string Caption;
    int Tag;
  };
  std::vector<TMenuItem> PopupMenuItems() const;
  // 1 start, 2 stop, 3 reset.
  void MenuClick(int tag);

  void Paint(TCanvas& canvas) override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TStopUhr>& Fields();
  int EditProperties() override;

private:
  void Command(int action);
  // The fonts of the digits and of the milliseconds.
  TFont DigitFont() const;
  TFont SmallFont() const;
  int TextLeft() const { return FrameWidth() + Height() / 12 + 2; }
};
