#pragma once
// The media player, the slide projector and the web browser element: elements that show what
// a back end of the widget library delivers (a media file's video, a picture file, a web page).
// In edit mode a dotted frame marks their area, since they may be empty.
#include <memory>
#include <string>
#include <vector>

#include "panel/controls/MediaControl.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"

// The dotted frame over (f, f) - (W - f, H - f): black in edit mode, else the panel colour;
// filled with `fill` when given.
void PaintMediaFrame(TFP_Element& e, TCanvas& canvas, const TColor* fill);

class TMediPlayer : public TFP_Element {
public:
  static const TElementClass Row;
  // 128 x 96, ten hotkeys (" ---", "= RUN", "= STP", "= RST"), no tab stop.
  TMediPlayer();

  TMediaPlayerControl Player;
  // Fired by the "= RST" hotkey; the block sets it at simulation start.
  std::function<void()> OnReset;

  // Opens the player's file, shows the video in the inner area and seeks to the middle of the
  // medium; every failure is ignored.
  void OpenMedia();

  void SetBounds(int left, int top, int width, int height) override;
  void Paint(TCanvas& canvas) override;
  void ResetContents() override;
  bool IsPublished() const override { return false; }
  int EditProperties() override;
  std::vector<std::string> DataFiles() const override;
  const TElementFields* ClassFields() const override;
  static const TFieldTable<TMediPlayer>& Fields();

private:
  void HotkeyPressed(THotkey* hotkey);
};
