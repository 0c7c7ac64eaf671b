/*
 * Holds the pixel work behind TBitmap: reading and writing BMP data, turning pictures, and drawing
 * shapes into them. Loading goes through ParseHeader, which checks the header and works out the
 * row size before pixels are touched. Filled shapes all end in FillPolygon, which takes coverage
 * from PolygonMask and blends it in with BlendPixel. Drawing and filling finish with Touch, which
 * drops the kept file bytes and gives the picture a new version; code that writes pixels directly
 * has to call it too.
 */
#include "panel/framework/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// BMP numbers are stored low byte first. The top byte is made unsigned before the shift, since a
// value of 128 or more would otherwise reach the sign bit of an int.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}
uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((uint8_t)(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back((uint8_t)x);
  v.push_back((uint8_t)(x >> 8));
}

constexpr int kMaxSide = 16384;

// H keeps its sign, which tells the row order; RowSize includes the padding at the end of a row.
struct BmpInfo {
  uint32_t Offset = 0, FileSize = 0, HeaderSize = 0;
  int32_t W = 0, H = 0;
  uint16_t Bits = 0;
  uint32_t Compression = 0, ColorsUsed = 0;
  size_t RowSize = 0;
};

bool ParseHeader(const uint8_t* d, size_t n, BmpInfo& info) {
  // 26 bytes are the 14-byte file header plus the 12-byte core header, the shortest form read
  // here.
  if (n < 26 || d[0] != 'B' || d[1] != 'M') return false;
  info.FileSize = U32(d + 2);
  info.Offset = U32(d + 10);
  info.HeaderSize = U32(d + 14);
  if (info.HeaderSize == 12) {  // the old core header
    info.W = U16(d + 18);
    info.H = (int16_t)U16(d + 20);
    info.Bits = U16(d + 24);
  } else {
    // The longer form needs 14 + 40 = 54 bytes before its fields can be read.
    if (info.HeaderSize < 40 || n < 54) return false;
    info.W = (int32_t)U32(d + 18);
    info.H = (int32_t)U32(d + 22);
    info.Bits = U16(d + 28);
    info.Compression = U32(d + 30);
    info.ColorsUsed = U32(d + 46);
  }
  if (info.W <= 0 || info.W > kMaxSide || info.H == 0 || std::abs(info.H) > kMaxSide) return false;
  if (info.Bits != 1 && info.Bits != 4 && info.Bits != 8 && info.Bits != 24 && info.Bits != 32)
    return false;
  // Uncompressed, or 32-bit bit fields (the masks are the plain ones in every writer we meet).
  if (info.Compression != 0 && !(info.Compression == 3 && info.Bits == 32)) return false;
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, so 16 bytes.
  info.RowSize = (((size_t)info.W * info.Bits + 31) / 32) * 4;
  return true;
}

}  // namespace

// Counting starts at 1, which leaves 0 for a bitmap that was never sized, loaded or touched.
uint64_t TBitmap::NextVersion() {
  static uint64_t counter = 0;
  return ++counter;
}

void TBitmap::SetSize(int w, int h, TColor fill) {
  w_ = std::max(0, w);
  h_ = std::max(0, h);
  px_.assign((size_t)w_ * (size_t)h_, PixelOf(fill));
  Touch();
}

size_t TBitmap::BmpFileSize(const uint8_t* data, size_t available) {
  BmpInfo info;
  if (!ParseHeader(data, available, info)) return 0;
  // Computed from the header alone. A 2 x 2 picture of 24 bits with offset 54 needs 54 + 2 * 8 =
  // 70 bytes, and a smaller claimed file size is raised to that.
  size_t needed = (size_t)info.Offset + info.RowSize * (size_t)std::abs(info.H);
  if (info.Offset < 14 + info.HeaderSize) return 0;
  return info.FileSize >= needed ? info.FileSize : needed;
}

// Everything is decoded into local buffers and the members are assigned at the end, so a failed
// load leaves the bitmap as it was.
bool TBitmap::LoadFromBmp(const std::vector<uint8_t>& bytes) {
  const uint8_t* d = bytes.data();
  size_t n = bytes.size();
  BmpInfo info;
  if (!ParseHeader(d, n, info)) return false;
  size_t rows = (size_t)std::abs(info.H);
  // The offset is compared with `n` first, so that `n - info.Offset` cannot wrap below zero.
  if (info.Offset < 14 + info.HeaderSize || info.Offset > n ||
      info.RowSize * rows > n - info.Offset)
    return false;
  std::vector<uint32_t> palette;
  if (info.Bits <= 8) {
    // A colour count of 0 stands for the full palette, 16 entries at 4 bits. Core headers have
    // 3-byte entries, the others 4-byte ones.
    size_t count = info.ColorsUsed ? info.ColorsUsed : (size_t)1 << info.Bits;
    size_t entry = info.HeaderSize == 12 ? 3 : 4;
    size_t start = 14 + info.HeaderSize;
    // The palette has to end before the pixel data begins, which also keeps the reads below inside
    // the buffer.
    if (count > 256 || start + count * entry > info.Offset) return false;
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* e = d + start + i * entry;
      palette.push_back(0xFF000000u | (e[2] << 16) | (e[1] << 8) | e[0]);
    }
  }
  std::vector<uint32_t> px((size_t)info.W * rows);
  for (size_t r = 0; r < rows; ++r) {
    // Bottom-up unless the height is negative.
    size_t y = info.H > 0 ? rows - 1 - r : r;
    const uint8_t* row = d + info.Offset + r * info.RowSize;
    for (int x = 0; x < info.W; ++x) {
      uint32_t p = 0xFF000000u;
      switch (info.Bits) {
        case 32:
        case 24: {
          // The file stores blue, green, red. A fourth byte is skipped, so 32-bit pictures become
          // opaque.
          const uint8_t* q = row + (size_t)x * (info.Bits / 8);
          p = 0xFF000000u | (q[2] << 16) | (q[1] << 8) | q[0];
          break;
        }
        default: {
          // The leftmost pixel sits in the highest bits. With 4 bits, x = 2 reads byte 1 with
          // shift 4 and x = 3 the same byte with shift 0. An index beyond the palette gives black.
          int perByte = 8 / info.Bits;
          uint8_t byte = row[x / perByte];
          int shift = 8 - info.Bits * (x % perByte + 1);
          size_t idx = (byte >> shift) & ((1 << info.Bits) - 1);
          p = idx < palette.size() ? palette[idx] : 0xFF000000u;
        }
      }
      px[y * (size_t)info.W + (size_t)x] = p;
    }
  }
  w_ = info.W;
  h_ = (int)rows;
  px_ = std::move(px);
  version_ = NextVersion();
  size_t size = BmpFileSize(d, n);
  // Bytes after the claimed end of the file are not kept.
  file_.assign(bytes.begin(), bytes.begin() + (ptrdiff_t)std::min(size, n));
  return true;
}

std::vector<uint8_t> TBitmap::SaveToBmp() const {
  // SetPixel and Bits() leave `file_` alone, so without a Touch after such changes the old file
  // would be written.
  if (!file_.empty()) return file_;
  // Three pixels take 9 bytes, padded to 12.
  size_t row = (((size_t)w_ * 24 + 31) / 32) * 4;
  size_t image = row * (size_t)h_;
  std::vector<uint8_t> v;
  v.reserve(54 + image);
  v.push_back('B');
  v.push_back('M');
  Put32(v, (uint32_t)(54 + image));
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, (uint32_t)w_);
  Put32(v, (uint32_t)h_);
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, 0);
  Put32(v, (uint32_t)image);
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, 0);
  Put32(v, 0);
  // The positive height in the header means bottom-up, so the last row is written first.
  for (int y = h_ - 1; y >= 0; --y) {
    size_t start = v.size();
    for (int x = 0; x < w_; ++x) {
      uint32_t p = Pixel(x, y);
      v.push_back((uint8_t)p);
      v.push_back((uint8_t)(p >> 8));
      v.push_back((uint8_t)(p >> 16));
    }
    while (v.size() - start < row) v.push_back(0);
  }
  return v;
}

// In a 3 x 2 picture the top right pixel (2, 0) moves to (0, 0) of the 2 x 3 result.
void RotateBitmap(TBitmap& bmp) {
  if (bmp.Empty()) return;
  int w = bmp.Width(), h = bmp.Height();
  TBitmap out(h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.SetPixel(y, w - 1 - x, bmp.Pixel(x, y));
  // The new bitmap starts with default transparency, so both settings are carried over. It has no
  // file bytes, so a turned picture is saved as 24 bits.
  out.Transparent = bmp.Transparent;
  out.TransparentColor = bmp.TransparentColor;
  bmp = std::move(out);
}

void RotateBitmap180(TBitmap& bmp) {
  if (bmp.Empty()) return;
  int w = bmp.Width(), h = bmp.Height();
  TBitmap out(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.SetPixel(w - 1 - x, h - 1 - y, bmp.Pixel(x, y));
  out.Transparent = bmp.Transparent;
  out.TransparentColor = bmp.TransparentColor;
  bmp = std::move(out);
}

// Three quarter turns to the left make one to the right: in a 3 x 2 picture (0, 0) goes to (0, 2)
// and then to (1, 0), the top right corner.
void RotateBitmapClockwise(TBitmap& bmp) {
  RotateBitmap(bmp);
  RotateBitmap180(bmp);
}

void WriteBmpToStream(TWriter& writer, const TBitmap& bmp) {
  std::vector<uint8_t> bytes = bmp.SaveToBmp();
  writer.Write(bytes.data(), bytes.size());
}

// The stream holds no separate length, so the header is read first and its size tells how many
// bytes follow.
void ReadBmpFromStream(TReader& reader, TBitmap& bmp) {
  uint8_t head[54];
  if (reader.BytesLeft() < 26) throw EReadError("Bitmap image is not valid");
  size_t headLen = (size_t)std::min<int64_t>(54, reader.BytesLeft());
  reader.Read(head, headLen);
  size_t size = TBitmap::BmpFileSize(head, headLen);
  // The first test also catches size 0, meaning no BMP header, and must come first so that the
  // subtraction cannot wrap.
  if (size < headLen || (int64_t)(size - headLen) > reader.BytesLeft())
    throw EReadError("Bitmap image is not valid");
  std::vector<uint8_t> bytes(head, head + headLen);
  bytes.resize(size);
  reader.Read(bytes.data() + headLen, size - headLen);
  if (!bmp.LoadFromBmp(bytes)) throw EReadError("Bitmap image is not valid");
}

// ---- rasterising ----

std::vector<uint8_t> PolygonMask(int w, int h, const std::vector<TPointF>& pts, int samples) {
  // Each pixel row is cut by `samples` scan lines; the sample points between pairs of edge
  // crossings are counted per pixel and scaled to 0..255. Fewer than three points give an all-zero
  // mask.
  std::vector<uint8_t> mask((size_t)std::max(0, w) * (size_t)std::max(0, h), 0);
  if (pts.size() < 3 || w <= 0 || h <= 0) return mask;
  samples = std::max(1, samples);
  // A count reaches samples * samples, so 16 bits suffice for `samples` up to 255.
  std::vector<uint16_t> cover((size_t)w * (size_t)h, 0);
  std::vector<double> xs;
  size_t n = pts.size();
  for (int sy = 0; sy < h * samples; ++sy) {
    double y = (sy + 0.5) / samples;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const TPointF& a = pts[i];
      const TPointF& b = pts[(i + 1) % n];
      // The half-open test counts a corner shared by a rising pair of edges once and skips level
      // edges, so the division below never meets a zero height.
      if ((a.Y <= y && b.Y > y) || (b.Y <= y && a.Y > y))
        xs.push_back(a.X + (y - a.Y) / (b.Y - a.Y) * (b.X - a.X));
    }
    std::sort(xs.begin(), xs.end());
    int py = sy / samples;
    // With one sample per pixel, crossings at 0.5 and 2.5 give s0 = 0 and s1 = 2, so pixels 0 and
    // 1 are filled and neighbouring shapes do not overlap.
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Sample columns whose centre lies in [xs[k], xs[k+1]).
      int s0 = (int)std::ceil(xs[k] * samples - 0.5);
      int s1 = (int)std::ceil(xs[k + 1] * samples - 0.5);
      // The polygon may reach beyond the bitmap; the span is cut to its width.
      s0 = std::max(s0, 0);
      s1 = std::min(s1, w * samples);
      for (int sx = s0; sx < s1; ++sx) ++cover[(size_t)py * (size_t)w + (size_t)(sx / samples)];
    }
  }
  // With 4 samples a pixel has 16 points; 8 of them covered give 8 * 255 / 16 = 127.
  int full = samples * samples;
  for (size_t i = 0; i < cover.size(); ++i) mask[i] = (uint8_t)std::min(255, cover[i] * 255 / full);
  return mask;
}

void BlendPixel(TBitmap& bmp, int x, int y, TColor color, int alpha) {
  // ColorAt has no bounds check of its own, so the position must be tested here. The version is
  // left to the caller's Touch.
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height() || alpha <= 0) return;
  if (alpha >= 255) {
    bmp.SetPixel(x, y, PixelOf(color));
    return;
  }
  TColor old = bmp.ColorAt(x, y);
  bmp.SetPixel(x, y, PixelOf(MixColor(old, color, alpha / 255.0)));
}

void FillPolygon(TBitmap& bmp, const std::vector<TPointF>& pts, TColor color, int samples,
                 double opacity) {
  std::vector<uint8_t> m = PolygonMask(bmp.Width(), bmp.Height(), pts, samples);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      int a = m[(size_t)y * (size_t)bmp.Width() + (size_t)x];
      // Coverage 127 at opacity 0.5 is 63.5, rounded to alpha 64.
      if (a) BlendPixel(bmp, x, y, color, (int)std::lround(a * opacity));
    }
  bmp.Touch();
}

void FillEllipse(TBitmap& bmp, double cx, double cy, double rx, double ry, TColor color,
                 int samples, double opacity) {
  std::vector<TPointF> pts;
  // About four corners per pixel of radius keep the edges near 1.6 pixels long: radius 10 gives 40
  // corners, and small ellipses still get 24.
  int n = std::max(24, (int)(std::max(rx, ry) * 4));
  for (int i = 0; i < n; ++i) {
    double a = 2 * M_PI * i / n;
    pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  FillPolygon(bmp, pts, color, samples, opacity);
}

void FillRectF(TBitmap& bmp, double l, double t, double r, double b, TColor color, int samples,
               double opacity) {
  FillPolygon(bmp, {{l, t}, {r, t}, {r, b}, {l, b}}, color, samples, opacity);
}

void FillRoundRect(TBitmap& bmp, double l, double t, double r, double b, double radius,
                   TColor color, int samples, double opacity) {
  // Held to half the shorter side, so that opposite arcs cannot cross: a 10 x 4 box with radius 5
  // uses 2.
  radius = std::max(0.0, std::min(radius, std::min(r - l, b - t) / 2));
  if (radius < 0.5) {
    FillRectF(bmp, l, t, r, b, color, samples, opacity);
    return;
  }
  std::vector<TPointF> pts;
  const int steps = 8;
  // Centre and start angle of each corner, clockwise from the top right. Y grows downwards, so -pi
  // / 2 points up. The order matters, as the points are joined in sequence.
  struct C {
    double x, y, a0;
  } corners[4] = {{r - radius, t + radius, -M_PI / 2},
                  {r - radius, b - radius, 0},
                  {l + radius, b - radius, M_PI / 2},
                  {l + radius, t + radius, M_PI}};
  for (const C& c : corners)
    for (int i = 0; i <= steps; ++i) {
      double a = c.a0 + (M_PI / 2) * i / steps;
      pts.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
  FillPolygon(bmp, pts, color, samples, opacity);
}

TColor ShadeColor(TColor c, double f) {
  // A channel of 200 with f = 1.5 would be 300 and is held at 255.
  auto ch = [f](int v) { return std::clamp((int)std::lround(v * f), 0, 255); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

TColor MixColor(TColor a, TColor b, double t) {
  // From 100 to 200 at t = 0.25 gives 125; t outside 0..1 runs past the ends and is clamped.
  auto ch = [t](int x, int y) { return std::clamp((int)std::lround(x + (y - x) * t), 0, 255); };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
             ch(GetBValue(a), GetBValue(b)));
}

// Bresenham's integer line: `err` tracks the distance from the true line, and `dy` is kept
// negative. From (0, 0) to (3, 1) it sets (0, 0), (1, 0), (2, 1) and (3, 1). Points outside the
// bitmap are dropped by SetPixel.
void DrawLine(TBitmap& bmp, int x0, int y0, int x1, int y1, TColor color) {
  uint32_t p = PixelOf(color);
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    bmp.SetPixel(x0, y0, p);
    if (x0 == x1 && y0 == y1) break;
    // Both tests use this one value, so that a diagonal step can change x and y together.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
  bmp.Touch();
}

void DrawPolygon(TBitmap& bmp, const std::vector<TPoint>& pts, TColor pen, TColor fill) {
  if (pts.empty()) return;
  std::vector<TPointF> f;
  // Whole coordinates name pixels, so the corners are moved to the pixel centres.
  for (const TPoint& p : pts) f.push_back({p.X + 0.5, p.Y + 0.5});
  // Filled before the outline, which then covers the edge pixels. A single point fills nothing but
  // still gets one pen pixel.
  FillPolygon(bmp, f, fill, 1);
  for (size_t i = 0; i < pts.size(); ++i) {
    const TPoint& a = pts[i];
    const TPoint& b = pts[(i + 1) % pts.size()];
    DrawLine(bmp, a.X, a.Y, b.X, b.Y, pen);
  }
}
