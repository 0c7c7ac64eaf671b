#pragma once
// The thumbwheel: an endless knurled wheel. Every step the user turns is queued; the thumbwheel
// block turns the queue into clock pulses with a direction.
#include <deque>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"
#include "services/Desktop.h"  // TScreenPoint

struct TWheelEvent {
  bool Up = true;
};

class TFPRaendel : public TFP_Element {
public:
  static const TElementClass Row;
  // 16 x 32, vertical, grey wheel with a black frame, ten hotkeys.
  TFPRaendel();

  // The knurling: spacing of its lines, their offset and colour.
  int LineSpacing = 4;
  int Phase = 0;
  TColor KnurlColor = RGB(128, 128, 128);
  bool Dragging = false;
  bool Captured = false;
  bool SkipNextMouseDown = false;
  bool Horizontal = false;
  int LastMouseX = 0, LastMouseY = 0;
  // The steps not yet read by the block, oldest first.
  std::deque<TWheelEvent> WheelEvents;

  void StepUp();
  void StepDown();
  void HandleWebAction(int code) override;
  // The web page's pieces: the detail page, the block on a panel page and the picture's map.
  void WriteHtmlPage(THtmlLines& lines) override;
  void WriteHtmlBody(THtmlLines& lines) override { WriteHtmlExtra(lines); }
  void WriteHtmlExtra(THtmlLines& lines) override;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseWheel(TShiftState shift, int delta, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void Paint(TCanvas& canvas) override;
  int EditProperties() override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TFPRaendel>& Fields();

private:
  void PhaseUp();
  void PhaseDown();
  TScreenPoint pressPoint_{};
};
