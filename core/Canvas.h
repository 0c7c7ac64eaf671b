#pragma once
// The drawing interface every board item, block symbol and panel decoration paints through.
// It follows the model of a GDI device context: a current pen, brush and font, and calls that
// draw with them in logical units. The window-to-device mapping belongs to the canvas (the board
// sets it up for its zoom), so items draw in board units and hit tests ask the canvas for pixels.
// ui/QtCanvas draws with QPainter; RecordingCanvas records the calls for tests.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Geometry.h"

// Colours are 24-bit $00BBGGRR values (red in the low byte); negative values name system
// colours. Same alias as services/Globals.h.
using TColor = int32_t;

constexpr TColor RGB(int r, int g, int b) {
  return (TColor)((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return (int)(c & 0xFF); }
constexpr int GetGValue(TColor c) { return (int)((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return (int)((c >> 16) & 0xFF); }

constexpr TColor clBlack = RGB(0, 0, 0);
constexpr TColor clMaroon = RGB(128, 0, 0);
constexpr TColor clGreen = RGB(0, 128, 0);
constexpr TColor clNavy = RGB(0, 0, 128);
constexpr TColor clGray = RGB(128, 128, 128);
constexpr TColor clSilver = RGB(192, 192, 192);
constexpr TColor clRed = RGB(255, 0, 0);
constexpr TColor clLime = RGB(0, 255, 0);
constexpr TColor clYellow = RGB(255, 255, 0);
constexpr TColor clBlue = RGB(0, 0, 255);
constexpr TColor clWhite = RGB(255, 255, 255);

// The board's logical palette (4 entries): 1 board background, 2 grid and body brush, 3 body
// brush of blocks that own a front-panel element.
constexpr TColor BoardPalette[4] = {RGB(230, 240, 248), RGB(255, 255, 246), RGB(230, 230, 230),
                                    RGB(220, 220, 250)};

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
// pmXor and pmNotXor draw figures that a second identical call removes again.
enum class TPenMode : uint8_t { pmCopy, pmXor, pmNotXor, pmNot };
enum class TBrushStyle : uint8_t { bsSolid, bsClear };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  TPenMode Mode = TPenMode::pmCopy;
  friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// Height in logical units: negative = character height, positive = cell height (the GDI rule).
// Escapement turns the text counter-clockwise in tenths of a degree.
struct TFont {
  std::string Name = "Arial";
  int Height = -11;
  uint8_t Style = 0;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out (TFontStyleBit)
  TColor Color = clBlack;
  int Escapement = 0;
  friend bool operator==(const TFont&, const TFont&) = default;
};

class TCanvas {
public:
  virtual ~TCanvas() = default;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // Lines use the pen; a line ends one unit before its end point, as in GDI.
  void MoveTo(int x, int y) { PenPos = TPoint{x, y}; }
  void LineTo(int x, int y) {
    Line(PenPos.X, PenPos.Y, x, y);
    PenPos = TPoint{x, y};
  }
  TPoint PenPos;

  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  virtual void Polyline(const TPoint* pts, int n) = 0;
  // Outline with the pen, filled with the brush (nothing filled with a clear brush).
  virtual void Polygon(const TPoint* pts, int n) = 0;
  virtual void Rectangle(const TRect& r) = 0;
  virtual void Ellipse(const TRect& r) = 0;
  // Fills with the brush colour, no outline.
  virtual void FillRect(const TRect& r) = 0;
  // Two-colour linear fill from c1 at the top-left to c2 at the bottom-right, left to right when
  // horizontal, top to bottom otherwise.
  virtual void GradientFill(const TRect& r, TColor c1, TColor c2, bool horizontal) = 0;

  // Text is Windows-1252. (x, y) is the top-left of the text cell before turning by the
  // font's escapement; a solid brush paints the cell background.
  virtual void TextOut(int x, int y, std::string_view text) = 0;
  // Extent of the text in the current font, unturned, in logical units.
  virtual TSize TextExtent(std::string_view text) = 0;
  // Whether TextOut in the current font and brush puts anything on the device; a caller may
  // leave out measuring a text that is not drawn.
  virtual bool DrawsText() const { return true; }
  int TextWidth(std::string_view text) { return TextExtent(text).cx; }
  int TextHeight(std::string_view text) { return TextExtent(text).cy; }

  // Logical units to device pixels with the current mapping, and the area that needs painting
  // in logical units.
  virtual TPoint LogicalToDevice(TPoint p) const = 0;
  virtual TRect ClipRect() const = 0;

  TRect LogicalToDevice(const TRect& r) const {
    TPoint a = LogicalToDevice(TPoint{r.Left, r.Top});
    TPoint b = LogicalToDevice(TPoint{r.Right, r.Bottom});
    return TRect{a.X, a.Y, b.X, b.Y};
  }
};
