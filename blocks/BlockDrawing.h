#pragma once
// Drawing helpers both block libraries use for their symbols.
#include <string>

#include "core/Canvas.h"
#include "core/Geometry.h"

namespace blockdraw {

// Text in "ARIAL" at the given height with a clear brush; the brush is solid again afterwards.
inline void Text(TCanvas& canvas, TColor color, int height, int x, int y, const std::string& text) {
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  canvas.Font.Color = color;
  canvas.Brush.Style = TBrushStyle::bsClear;
  canvas.TextOut(x, y, text);
  canvas.Brush.Style = TBrushStyle::bsSolid;
}

inline int CentreX(const TRect& r) { return r.Left + r.Width() / 2; }
inline int CentreY(const TRect& r) { return r.Top + r.Height() / 2; }

}  // namespace blockdraw
