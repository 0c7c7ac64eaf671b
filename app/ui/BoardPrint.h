#pragma once
// Printing the board: the print preview filled from the board's print settings, the scale from
// the preview's size bar, the circuit placed by the stored offsets (or centred), and the
// printout. The mapping maps the board's pixels at its present zoom onto the page.
#include "core/Canvas.h"

class TPlatine;
class TPreviewDlgModel;

// The print scale of a size-bar position 0..200: 10 at 0, 1 at 100, 0.1 at 200.
double BoardPrintScale(int position);

struct TBoardPrintPlacement {
  double Scale = 1;     // device pixels per board pixel
  TPoint Offset{0, 0};  // board pixels
};

// `boardPixels`: the board's size in pixels at its zoom; `bounds`: all items in board pixels.
// The printer: the stored offsets. The preview: the dialog's offsets, or centred on the box
// (then the dialog's offsets are set from it).
TBoardPrintPlacement PrinterPlacement(TSize page, int boardPixels, double printScale,
                                      TPoint stored);
TBoardPrintPlacement PreviewPlacement(TSize box, int boardPixels, double printScale, bool centre,
                                      const TRect& bounds, TPoint& dialogOffset);

// Paints every item of `board` with the placement (pixelsPer254: the board's zoom), in black
// on white when `mono`.
void PaintBoardPrint(TCanvas& canvas, TPlatine& board, int pixelsPer254,
                     const TBoardPrintPlacement& place, bool mono);
