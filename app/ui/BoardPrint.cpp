/*
 * Computes where and how large a board appears on a printed page or in the preview box, and paints
 * it there. Both placement functions fit the square board into the smaller side and multiply by
 * the user's scale; PaintBoardPrint turns the result into a canvas mapping. Offsets in a placement
 * are in board pixels, before scaling.
 */
#include "app/ui/BoardPrint.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "core/Bauteil.h"
#include "core/GrundBT.h"
#include "core/Schaltung.h"
#include "core/ui/QtCanvas.h"
#include "services/Globals.h"

// Logarithmic slider: position 0 gives 10, 100 gives 1 and 200 gives 0.1.
double BoardPrintScale(int position) {
  return std::exp(std::log(10.0) * (200 - position) / 100.0) / 10.0;
}

TBoardPrintPlacement PrinterPlacement(TSize page, int boardPixels, double printScale,
                                      TPoint stored) {
  TBoardPrintPlacement p;
  int b = std::max(1, boardPixels);
  p.Scale = std::min((double)page.cx / b, (double)page.cy / b) * printScale;
  p.Offset = stored;
  return p;
}

TBoardPrintPlacement PreviewPlacement(TSize box, int boardPixels, double printScale, bool centre,
                                      const TRect& r, TPoint& dialogOffset) {
  TBoardPrintPlacement p;
  int b = std::max(1, boardPixels);
  p.Scale = std::min((double)box.cy / b, (double)box.cx / b) * printScale;
  // Stands in for a zero scale in the divisions below.
  double s = p.Scale > 0 ? p.Scale : 1;
  p.Offset = {(int)std::lround(dialogOffset.X / s), (int)std::lround(dialogOffset.Y / s)};
  if (centre) {
    // Puts the middle of r on the middle of the box, then hands the offset back in device pixels,
    // replacing the dialog's own.
    p.Offset.X = (int)std::lround(box.cx / 2.0 / s - r.Left - (r.Right - r.Left) / 2.0);
    p.Offset.Y = (int)std::lround(box.cy / 2.0 / s - r.Top - (r.Bottom - r.Top) / 2.0);
    dialogOffset = {(int)std::lround(s * p.Offset.X), (int)std::lround(s * p.Offset.Y)};
  }
  return p;
}

void PaintBoardPrint(TCanvas& canvas, TPlatine& board, int pixelsPer254,
                     const TBoardPrintPlacement& place, bool mono) {
  // Board units -> board pixels (the zoom) -> device (scale and offset).
  auto* qt = dynamic_cast<QtCanvas*>(&canvas);
  if (qt) {
    double k = place.Scale * pixelsPer254;
    // Both extents carry a factor of 1000, so rounding to int keeps three decimals of the ratio.
    int vExt = (int)std::lround(k * 1000);
    qt->SetMapping({0, 0}, {254 * 1000, 254 * 1000},
                   {(int)std::lround(place.Offset.X * place.Scale),
                    (int)std::lround(place.Offset.Y * place.Scale)},
                   {vExt, vExt});
  }
  // This setting is shared with the rest of the program, so it is put back after painting.
  bool gradients = RunState().GradientEnabled;
  RunState().GradientEnabled = !mono;
  for (TBauteil* item : board.Items) {
    item->Monochrome = mono ? 1 : 0;
    item->Paint(canvas);
    item->Monochrome = 0;
  }
  RunState().GradientEnabled = gradients;
}
