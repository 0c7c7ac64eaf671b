#pragma once
// Pictures that element models compose and keep without any widget: a 32-bit pixel buffer, its
// BMP file form (the form element records store), the three quarter-turn rotations, and a small
// rasteriser for the pictures the program draws itself.
//
// Pixels are 0xFFRRGGBB words, row by row from the top (the layout views hand to QImage as
// RGB32); colours at the interface are TColor ($BBGGRR).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Canvas.h"
#include "services/ValueStream.h"

inline uint32_t PixelOf(TColor c) {
  return 0xFF000000u | ((uint32_t)GetRValue(c) << 16) | ((uint32_t)GetGValue(c) << 8) |
         (uint32_t)GetBValue(c);
}
inline TColor ColorOfPixel(uint32_t p) {
  return RGB((int)((p >> 16) & 0xFF), (int)((p >> 8) & 0xFF), (int)(p & 0xFF));
}

class TBitmap {
public:
  TBitmap() = default;
  TBitmap(int w, int h, TColor fill = clBlack) { SetSize(w, h, fill); }

  int Width() const { return w_; }
  int Height() const { return h_; }
  bool Empty() const { return w_ <= 0 || h_ <= 0; }
  // New size; every pixel `fill`. Drops the stored file form.
  void SetSize(int w, int h, TColor fill = clBlack);
  void Clear() { *this = TBitmap(); }

  uint32_t Pixel(int x, int y) const { return px_[(size_t)y * (size_t)w_ + (size_t)x]; }
  TColor ColorAt(int x, int y) const { return ColorOfPixel(Pixel(x, y)); }
  void SetPixel(int x, int y, uint32_t p) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_)
      px_[(size_t)y * (size_t)w_ + (size_t)x] = p | 0xFF000000u;
  }
  const uint32_t* Bits() const { return px_.data(); }
  uint32_t* Bits() { return px_.data(); }
  // The pixels changed: the stored file form no longer matches.
  void Touch() {
    file_.clear();
    version_ = NextVersion();
  }
  // Unique per content change (over all bitmaps), so views can tell a picture to decode again.
  uint64_t Version() const { return version_; }

  // Drawn with the pixels of `TransparentColor` left out.
  bool Transparent = false;
  TColor TransparentColor = clBlack;

  // ---- the BMP file form ----
  // Reads a BMP file (1, 4, 8, 24 or 32 bits per pixel, uncompressed, either row order). The
  // bytes are kept, so writing the picture again gives the same file. False when they are not a
  // BMP file of that kind; the bitmap is then unchanged.
  bool LoadFromBmp(const std::vector<uint8_t>& bytes);
  // The file read, or a 24-bit BMP file of the pixels.
  std::vector<uint8_t> SaveToBmp() const;
  // The size a BMP file stored at the start of `data` claims for itself (its header's file size,
  // else offset + rows); 0 when the bytes do not start a BMP file.
  static size_t BmpFileSize(const uint8_t* data, size_t available);

private:
  static uint64_t NextVersion();
  int w_ = 0, h_ = 0;
  std::vector<uint32_t> px_;
  std::vector<uint8_t> file_;
  uint64_t version_ = 0;
};

// 90 degrees counter-clockwise: the pixel at column x of row y lands at column y of row w-1-x.
void RotateBitmap(TBitmap& bmp);
// The picture turned half round (both axes reversed).
void RotateBitmap180(TBitmap& bmp);
// 90 degrees clockwise: RotateBitmap, then RotateBitmap180.
void RotateBitmapClockwise(TBitmap& bmp);

// A BMP file written straight into the stream (after the writer's buffered values) and read
// back by its own header. Reading throws EReadError for bytes that are no BMP file or that run
// past the end of the stream.
void WriteBmpToStream(TWriter& writer, const TBitmap& bmp);
void ReadBmpFromStream(TReader& reader, TBitmap& bmp);

// ---- rasterising ----
struct TPointF {
  double X = 0, Y = 0;
};

// Fills the polygon (even-odd rule). With `samples` 1 a pixel is filled when its centre lies
// inside; with more, each pixel is covered by samples x samples points and blended by coverage.
void FillPolygon(TBitmap& bmp, const std::vector<TPointF>& pts, TColor color, int samples = 1,
                 double opacity = 1.0);
void FillEllipse(TBitmap& bmp, double cx, double cy, double rx, double ry, TColor color,
                 int samples = 4, double opacity = 1.0);
void FillRectF(TBitmap& bmp, double l, double t, double r, double b, TColor color, int samples = 4,
               double opacity = 1.0);
// Rounded rectangle with corner radius `radius`.
void FillRoundRect(TBitmap& bmp, double l, double t, double r, double b, double radius,
                   TColor color, int samples = 4, double opacity = 1.0);
// A one-pixel line from (x0, y0) to (x1, y1), both ends included.
void DrawLine(TBitmap& bmp, int x0, int y0, int x1, int y1, TColor color);
// Polygon outline and fill as a device context draws it: filled with `fill` (pixel centres
// inside), then the closed outline in `pen`.
void DrawPolygon(TBitmap& bmp, const std::vector<TPoint>& pts, TColor pen, TColor fill);
// Coverage mask of a polygon: one byte per pixel, 0..255 (even-odd rule, samples x samples).
std::vector<uint8_t> PolygonMask(int w, int h, const std::vector<TPointF>& pts, int samples);
// Blends `color` into the pixel by `alpha` 0..255.
void BlendPixel(TBitmap& bmp, int x, int y, TColor color, int alpha);
// Channels scaled by `f` (0..) and held within 0..255.
TColor ShadeColor(TColor c, double f);
// Linear mix of a and b, t = 0 gives a.
TColor MixColor(TColor a, TColor b, double t);
