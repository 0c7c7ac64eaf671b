/*
 * Converts six-byte reals to and from extended precision and supplies the number and text helpers
 * the analog blocks call. A sample period goes from its table entry through Real48ToExtended to a
 * value in seconds, and its position in the table is also its index. The power rule reports
 * failure through its return value and leaves the result untouched, so callers choose their own
 * fallback.
 */
#include "blocks/analog/AnalogCommon.h"

#include "services/FieldBinding.h"

#include <cmath>

#include "core/Schaltung.h"
#include "services/DecimalText.h"
#include "services/Formats.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Props.h"
#include "services/Translate.h"
#include "services/Desktop.h"

namespace analog {

// ---- 6-byte reals ----

Extended Real48ToExtended(const TReal48& r) {
  // A zero exponent byte means the value 0, whatever the other five bytes hold.
  if (r[0] == 0) return 0;
  uint64_t frac = 0;
  // Byte 5 is the most significant, so the loop runs downwards; its top bit is the sign and the 39
  // bits below it are the fraction.
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | r[(size_t)i];
  const bool negative = (frac >> 39) & 1;
  frac &= (1ull << 39) - 1;
  Extended m = 1.0L + (Extended)frac / (Extended)(1ull << 39);
  // The leading 1 is implied and the exponent bias is 129: exponent byte 131 with fraction 0.25
  // gives 1.25 * 2^2 = 5.
  Extended v = std::ldexp(m, (int)r[0] - 129);
  return negative ? -v : v;
}

TReal48 ExtendedToReal48(Extended x) {
  TReal48 out{};
  if (x == 0 || std::isnan(x)) return out;
  const bool negative = std::signbit(x);
  Extended a = std::fabs(x);
  int exponent;
  uint64_t frac;
  if (std::isinf(a)) {
    exponent = 255;
    frac = (1ull << 39) - 1;
  } else {
    int e;
    Extended m = std::frexp(a, &e);  // a = m * 2^e, m in [0.5, 1)
    // frexp yields m below 1 while the record wants 1.f, hence 128 and not 129: 5 = 0.625 * 2^3
    // gives exponent 131 and fraction 0.25.
    exponent = e + 128;
    Extended f = (2 * m - 1) * (Extended)(1ull << 39);
    frac = (uint64_t)RoundHalfEven(f);
    // Rounding reached the next power of two, so the fraction restarts at 0 and the exponent takes
    // the carry; this must precede the range checks below.
    if (frac == (1ull << 39)) {
      frac = 0;
      ++exponent;
    }
    if (exponent < 1) return out;
    if (exponent > 255) {
      exponent = 255;
      frac = (1ull << 39) - 1;
    }
  }
  if (negative) frac |= 1ull << 39;
  out[0] = (uint8_t)exponent;
  for (size_t i = 1; i <= 5; ++i) {
    out[i] = (uint8_t)(frac & 0xFF);
    frac >>= 8;
  }
  return out;
}

void WriteReal48(TWriter& w, const TReal48& r) { w.Write(r.data(), r.size()); }

TReal48 ReadReal48(TReader& r) {
  TReal48 out;
  r.Read(out.data(), out.size());
  return out;
}

// ---- sample periods ----

const std::array<TSamplePeriod, kSamplePeriodCount>& SamplePeriodTable() {
  static const std::array<TSamplePeriod, kSamplePeriodCount> table = {{
      {"Max", {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {"1 ms", {0x77, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
      {"2 ms", {0x78, 0x8D, 0x97, 0x6E, 0x12, 0x03}},
      {"5 ms", {0x79, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
      {"10 ms", {0x7A, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
      {"20 ms", {0x7B, 0x71, 0x3D, 0x0A, 0xD7, 0x23}},
      {"50 ms", {0x7C, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {"100 ms", {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {"200 ms", {0x7E, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
      {"500 ms", {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"1 s", {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"2 s", {0x82, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"5 s", {0x83, 0x00, 0x00, 0x00, 0x00, 0x20}},
      {"10 s", {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},
      {"30 s", {0x85, 0x00, 0x00, 0x00, 0x00, 0x70}},
      {"1 min", {0x86, 0x00, 0x00, 0x00, 0x00, 0x70}},
      {"2 min", {0x87, 0x00, 0x00, 0x00, 0x00, 0x70}},
      {"5 min", {0x89, 0x00, 0x00, 0x00, 0x00, 0x16}},
      {"10 min", {0x8A, 0x00, 0x00, 0x00, 0x00, 0x16}},
      {"20 min", {0x8B, 0x00, 0x00, 0x00, 0x00, 0x16}},
      {"30 min", {0x8B, 0x00, 0x00, 0x00, 0x00, 0x61}},
  }};
  return table;
}

Extended SamplePeriodSeconds(int index) {
  // A bad index falls back to entry 0, whose -1 is below any elapsed time.
  if (index < 0 || index >= kSamplePeriodCount) index = 0;
  return Real48ToExtended(SamplePeriodTable()[(size_t)index].Stored);
}

std::vector<std::string> SamplePeriodTexts(int first, int last) {
  std::vector<std::string> out;
  for (int i = std::max(first, 0); i <= last && i < kSamplePeriodCount; ++i)
    out.emplace_back(SamplePeriodTable()[(size_t)i].Text);
  return out;
}

// ---- arithmetic ----

bool Power(Extended base, Extended e, Extended& result) {
  if (std::isnan(base) || std::isnan(e)) return false;
  if (std::fabs(e) <= 2147483647.0L && e == std::trunc(e)) {
    // Each set bit of n multiplies in the current square: for n = 5 the factors are b and b^4.
    // With n = 0 the result stays 1, so 0 to the power 0 is 1.
    uint64_t n = (uint64_t)std::fabs(e);
    Extended r = 1, b = base;
    while (n) {
      if (n & 1) r *= b;
      n >>= 1;
      if (n) b *= b;
    }
    if (e < 0) {
      if (r == 0) return false;
      // If r has overflowed to infinity, its reciprocal is 0 and the call still succeeds.
      r = 1 / r;
    }
    if (!std::isfinite(r)) return false;
    result = r;
    return true;
  }
  if (base == 0) {
    result = 0;
    return true;
  }
  if (base < 0) return false;
  Extended r = std::exp(e * std::log(base));
  if (!std::isfinite(r)) return false;
  result = r;
  return true;
}

// ---- dialogs ----

bool RejectValue(const std::string& caption, const std::string& text) {
  return RejectNumberText(caption, text);
}

// ---- drawing ----

void GlyphText(TCanvas& canvas, TColor color, int height, int x, int y, const std::string& text) {
  blockdraw::Text(canvas, color, height, x, y, text);
}

void CentredText(TCanvas& canvas, TColor color, int height, int cx, int cy,
                 const std::string& text) {
  // The font must be set before measuring, or the extent would belong to another font and the text
  // would sit off centre.
  canvas.Font.Name = "ARIAL";
  canvas.Font.Height = height;
  canvas.Font.Style = 0;
  canvas.Font.Escapement = 0;
  TSize size = canvas.TextExtent(text);
  GlyphText(canvas, color, height, cx - size.cx / 2, cy - size.cy / 2, text);
}

std::string ShortNumber(Extended v, int digits) {
  return LocalizeDecimalSeparator(GeneralText(v, digits, 1));
}

}  // namespace analog
