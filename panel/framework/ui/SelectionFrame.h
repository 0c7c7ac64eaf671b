#pragma once
// The widget of a selection frame (`TSizer`): it shows the frame's panel with the grid and the
// eight handles and gives the mouse to the frame, which moves and resizes the selection. The
// frame's resize outline may reach beyond the frame; the design's view draws it over the
// elements (`DrawDottedOutline`).
#include <QWidget>

#include "core/Geometry.h"
#include "panel/framework/Sizer.h"
#include "panel/framework/ui/FP_ElementView.h"

class QPainter;

class TSelectionFrame : public TControlView {
  Q_OBJECT
public:
  TSelectionFrame(TSizer& model, QWidget* parent);
  // Null once the model is gone.
  TSizer* Sizer() const;
};

// The dotted 1-pixel outline of rubber bands and resize outlines, through the pixels of `r`
// (left/top inclusive, right/bottom exclusive), drawn so that it shows on light and dark faces.
void DrawDottedOutline(QPainter& painter, const TRect& r);
