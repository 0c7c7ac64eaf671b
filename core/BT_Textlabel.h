#pragma once
// A free text label on the board.
#include <functional>

#include "core/Bauteil.h"
#include "core/BlockClass.h"

class TText : public TBauteil {
public:
  static const TBlockClass Row;
  TText();
  std::string_view ClassName() const override { return "TText"; }

  static constexpr size_t MaxTextLength = 50;
  static constexpr size_t MaxFontNameLength = 31;

  std::string Text = "Text";      // at most 50 characters
  TFont Font;                     // name, height, style, colour
  int Width = 200, Height = 200;  // drawn extent in board units, recomputed at every paint
  std::function<void(TText& sender)> OnNeuZeichnen;  // the label must be repainted

  void Paint(TCanvas& canvas) override;
  bool HitTest(TPoint p, TCanvas& canvas) override;
  std::optional<TPoint> HitPinTip(TPoint p) override;
  void MoveBy(int dx, int dy) override;
  TRect GetBounds() override;
  void RecordFields(TRecordFields& f) override;
  int EditProperties() override;
  std::string GetHint() override;
};
