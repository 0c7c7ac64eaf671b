#pragma once
// Points and rectangles in board units or device pixels (Y grows downwards).
#include <algorithm>
#include <cstdint>

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Left and top inclusive, right and bottom exclusive, as the drawing calls take it.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

inline TRect Rect(int l, int t, int r, int b) { return TRect{l, t, r, b}; }
inline TPoint Point(int x, int y) { return TPoint{x, y}; }

// Union of two rectangles; an empty one does not count.
inline TRect UnionRect(const TRect& a, const TRect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

inline bool IntersectsRect(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// Nearest integer with halves going to the even neighbour (the rounding every record and
// geometry rule of the program uses). A value beyond the 64-bit range holds at its end and NaN
// gives 0: a damaged value read from a file never rounds to an arbitrary number.
inline int64_t RoundHalfEven(long double x) {
  if (x != x) return 0;
  long double f = x < 0 ? -x : x;
  constexpr long double kMax = 9223372036854775807.0L;  // INT64_MAX, exact in 64 mantissa bits
  if (f >= kMax) return x < 0 ? (f > kMax ? INT64_MIN : -INT64_MAX) : INT64_MAX;
  int64_t i = (int64_t)f;
  long double frac = f - (long double)i;
  if (frac > 0.5L || (frac == 0.5L && (i & 1))) ++i;
  return x < 0 ? -i : i;
}

// RoundHalfEven(num / den) for whole numbers (den > 0), without floating point: the pin places
// of every block read are worked out with it.
constexpr int RoundHalfEvenRatio(int num, int den) {
  const long long a = num < 0 ? -(long long)num : num;
  long long q = a / den;
  const long long twice = 2 * (a % den);
  if (twice > den || (twice == den && (q & 1))) ++q;
  return (int)(num < 0 ? -q : q);
}
