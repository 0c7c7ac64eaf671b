#pragma once
// What the analog and control blocks share: the 6-byte real of their records, the list of sample
// periods, the value limits, the power rule, number checks of dialog texts and the glyph drawing.
#include <array>
#include <cstdint>
#include <vector>
#include <string>

#include "blocks/BlockDrawing.h"
#include "core/GrundBT.h"
#include "services/Helpers.h"
#include "services/ValueStream.h"

namespace analog {

// ---- limits ----
inline constexpr Extended kLimit12 = 1e12L;
inline constexpr Extended kLimit20 = 1e20L;
inline constexpr Extended kLimit99 = 1e99L;

inline Extended Clamp(Extended v, Extended limit) {
  return v > limit ? limit : (v < -limit ? -limit : v);
}

// ---- 6-byte reals ----
using TReal48 = std::array<uint8_t, 6>;
// Exact for every pattern (the 39-bit fraction fits an extended's mantissa).
Extended Real48ToExtended(const TReal48& r);
// Rounded half to even to 39 fraction bits; magnitudes below the smallest pattern give 0, above
// the largest the largest (keeping the sign). NaN gives 0.
TReal48 ExtendedToReal48(Extended x);
void WriteReal48(TWriter& w, const TReal48& r);
TReal48 ReadReal48(TReader& r);

// ---- sample periods ----
struct TSamplePeriod {
  const char* Text;  // the combo text, the same in every language
  TReal48 Stored;    // the record's bytes
};
inline constexpr int kSamplePeriodCount = 21;
const std::array<TSamplePeriod, kSamplePeriodCount>& SamplePeriodTable();
// The period of entry `index` in seconds (-1 for "Max"); entry 0 outside the list.
Extended SamplePeriodSeconds(int index);
// The combo texts, in list order.
std::vector<std::string> SamplePeriodTexts(int first = 0, int last = kSamplePeriodCount - 1);

// ---- arithmetic ----
// Base to a power as the blocks compute it: whole exponents by repeated squaring, others through
// the logarithm. False for a failed computation (0 to a negative whole power, a negative base
// with a non-whole exponent, an overflow).
bool Power(Extended base, Extended e, Extended& result);

// ---- dialogs ----
using ::IsNumberText;  // services/Helpers.h
// Reports a dialog value that cannot be taken (through the user prompt) and returns false.
bool RejectValue(const std::string& caption, const std::string& text);
// ---- drawing ----
// Glyph colour: red while selected.
inline TColor GlyphColor(const TIOBauteil& b) { return b.Selected ? clRed : clBlack; }
// Text in "ARIAL" with a clear brush (solid again afterwards).
void GlyphText(TCanvas& canvas, TColor color, int height, int x, int y, const std::string& text);
// The same, centred on (cx, cy).
void CentredText(TCanvas& canvas, TColor color, int height, int cx, int cy,
                 const std::string& text);
using blockdraw::CentreX;
using blockdraw::CentreY;
// "1.23", "-4.5E6": general format with `digits` significant digits.
std::string ShortNumber(Extended v, int digits);

}  // namespace analog
