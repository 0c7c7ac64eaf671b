/*
 * Formats a long double as fixed, scientific or general decimal text with a point, independent of
 * the locale. All three functions obtain their digits from Rounded, which fetches them through
 * RawDigits and drops trailing zeros; the callers then place the point and pad with zeros again.
 * FixedText and ScientificText need a finite value, as only GeneralText deals with NaN and
 * infinity itself.
 */
#include "services/DecimalText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// value = 0.Dig x 10^Exp; Dig is empty for zero.
struct TDec {
  bool Neg = false;
  std::string Dig;
  int Exp = 0;
};

// Enough digits for the exact expansion of every long double.
constexpr int kExactDigits = 12000;

// `prec` significant digits of |v|, correctly rounded (v finite, not zero).
TDec RawDigits(long double v, int prec) {
  TDec d;
  d.Neg = v < 0;
  std::string buf(size_t(prec) + 32, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                         std::chars_format::scientific, prec - 1);
  std::string_view s(buf.data(), size_t(r.ptr - buf.data()));
  size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.Dig += s[i];
  int ex = 0;
  // from_chars accepts a minus but no plus, so a plus is skipped along with the "e".
  std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), ex);
  // The printed form has one digit before the point, this one has none: 1.25e+01 becomes 0.125 x
  // 10^2.
  d.Exp = ex + 1;
  return d;
}

// Keeps `keep` digits (fixed places: keep = Exp + decimals) and rounds half away from zero.
TDec Rounded(long double v, bool fixedPlaces, int n) {
  TDec out;
  out.Neg = v < 0;
  if (v == 0) return out;
  int prec = 40;
  for (;;) {
    TDec d = RawDigits(v, prec);
    // For 1234.5 with two decimals, Exp 4 gives six digits to keep.
    int keep = fixedPlaces ? d.Exp + n : n;
    if (keep + 2 > prec && prec < kExactDigits) {
      prec = std::min(keep + 30, kExactDigits);
      continue;
    }
    if (keep < 0) return out;  // far below half a unit of the last place
    // Rounding to 40 digits can turn a value just below the half into "5000...", which would then
    // be rounded up wrongly. The longer expansion tells the two apart.
    if (size_t(keep) < d.Dig.size() && d.Dig[keep] == '5' && prec < kExactDigits &&
        d.Dig.find_first_not_of('0', keep + 1) == std::string::npos) {
      prec = kExactDigits;  // looks like a tie: decide on the exact value
      continue;
    }
    bool up = size_t(keep) < d.Dig.size() && d.Dig[keep] >= '5';
    d.Dig.resize(std::min<size_t>(keep, d.Dig.size()));
    if (up) {
      int i = int(d.Dig.size()) - 1;
      while (i >= 0 && d.Dig[i] == '9') d.Dig[i--] = '0';
      if (i >= 0) ++d.Dig[i];
      else {
        // All kept digits were nines, or none were kept. 9.96 to one decimal goes from "99" to
        // "10" with Exp 2, giving 10.0; 0.06 to one decimal keeps no digit and becomes "1" with
        // Exp 0, giving 0.1.
        d.Dig.insert(d.Dig.begin(), '1');
        d.Dig.pop_back();
        if (d.Dig.empty()) d.Dig = "1";
        ++d.Exp;
      }
    }
    size_t last = d.Dig.find_last_not_of('0');
    d.Dig.resize(last == std::string::npos ? 0 : last + 1);
    if (d.Dig.empty()) d.Exp = 0;
    d.Neg = v < 0;
    return d;
  }
}

std::string Exponent(int e, int minDigits, bool plus) {
  std::string s = std::to_string(e < 0 ? -e : e);
  if ((int)s.size() < minDigits) s.insert(0, size_t(minDigits) - s.size(), '0');
  return (e < 0 ? "-" : (plus ? "+" : "")) + s;
}

}  // namespace

std::string FixedText(long double v, int decimals) {
  if (decimals < 0) decimals = 0;
  // The sign survives rounding to zero: -0.001 with one decimal gives "-0.0".
  TDec d = Rounded(v, true, decimals);
  std::string s = d.Neg ? "-" : "";
  if (d.Dig.empty() || d.Exp <= 0) s += '0';
  else
    for (int i = 0; i < d.Exp; ++i) s += i < (int)d.Dig.size() ? d.Dig[i] : '0';
  if (decimals > 0) {
    s += '.';
    for (int p = 0; p < decimals; ++p) {
      // Negative while still in the zeros after the point: for 0.05, Exp -1 gives index -1, a
      // zero, then index 0, the 5.
      int idx = d.Exp + p;  // digit index of the (p+1)-th place after the point
      s += (!d.Dig.empty() && idx >= 0 && idx < (int)d.Dig.size()) ? d.Dig[idx] : '0';
    }
  }
  return s;
}

std::string ScientificText(long double v, int digits) {
  if (digits < 1) digits = 1;
  TDec d = Rounded(v, false, digits);
  std::string dig = d.Dig;
  // Restores the zeros Rounded removed, so 5 with three digits gives "5.00E+00".
  dig.resize(size_t(digits), '0');
  int e = d.Dig.empty() ? 0 : d.Exp - 1;
  std::string s = d.Neg ? "-" : "";
  s += dig[0];
  if (digits > 1) s += "." + dig.substr(1);
  return s + "E" + Exponent(e, 2, true);
}

std::string GeneralText(long double v, int precision, int minExpDigits) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  if (precision < 1) precision = 1;
  TDec d = Rounded(v, false, precision);
  if (d.Dig.empty()) return "0";
  std::string s = d.Neg ? "-" : "";
  // With precision 7, 12345678 gives "1.234568E7" if minExpDigits is 1. On the small side
  // 0.0001234 has Exp -3 and stays plain, while 0.00001234 switches to the exponent form.
  if (d.Exp > precision || d.Exp < -3) {
    s += d.Dig[0];
    if (d.Dig.size() > 1) s += "." + d.Dig.substr(1);
    return s + "E" + Exponent(d.Exp - 1, minExpDigits, false);
  }
  if (d.Exp <= 0) {
    s += "0." + std::string(size_t(-d.Exp), '0') + d.Dig;
  } else {
    for (int i = 0; i < d.Exp; ++i) s += i < (int)d.Dig.size() ? d.Dig[i] : '0';
    if ((int)d.Dig.size() > d.Exp) s += "." + d.Dig.substr(size_t(d.Exp));
  }
  return s;
}
