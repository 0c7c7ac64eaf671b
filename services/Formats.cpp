/*
 * Turns numbers into display text and user text back into numbers. FormatValue lets
 * FloatToFormatText pick one notation function by the option bits, then applies the plus rule and
 * adds prefix and suffix. Fixed and float texts reserve their first position for the sign; a value
 * that does not fit becomes a row of ">" of the same width, so columns keep their size.
 * TextToFloat goes the other way and tolerates surrounding text. Saving and loading use one fixed
 * field order, which both sides must share.
 */
#include "services/Formats.h"

#include "platform/Cp1252.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Locale.h"
#include "services/DecimalText.h"
#include "services/Translate.h"

namespace {

// Digit counts come from records and dialogs; beyond this nothing sensible is shown.
constexpr int kMaxDigits = 64;

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

std::string Overflow(bool negative, int count) {
  return std::string(1, negative ? '-' : ' ') + std::string(size_t(std::max(count, 0)), '>');
}

// A "-" or "+" after the first position moves to the first position, leaving a blank.
void MoveSignToFront(std::string& s) {
  // The character at position 0 is overwritten, so callers pass texts that are padded there when
  // the sign stands further right.
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] == '-' || s[i] == '+') {
      s[0] = s[i];
      s[i] = ' ';
    }
}

std::string FixedNotation(TFormatOptions o, int digits, int decimals, double v) {
  digits = Clamp(digits, 0, kMaxDigits);
  decimals = Clamp(decimals, 0, kMaxDigits);
  // The width counts the sign position, the digits and, if there are decimals, the point and the
  // decimals: 4 and 2 give 8.
  int w = decimals == 0 ? digits + 1 : digits + decimals + 2;
  if (std::isnan(v)) return Overflow(false, w - 1);
  if (std::isinf(v)) return Overflow(v < 0, w - 1);
  std::string s = FixedText(v, decimals);
  if ((int)s.size() < w) s.insert(0, size_t(w) - s.size(), ' ');
  if (v < 0 && (int)s.size() > w) return Overflow(true, w - 1);
  // A positive number must leave the sign position blank. With 2 digits and no decimals, 100 fits
  // the width of 3 but fills that position, so it becomes " >>".
  if (v > 0 && ((int)s.size() > w || s[0] != ' ')) return Overflow(false, w - 1);
  MoveSignToFront(s);
  // With 4 digits and 2 decimals, -3.14 is now "-   3.14" and the zeros make it "-0003.14".
  if (!o.Has(TFormatOption::NoZero)) {
    for (size_t i = 1; i < s.size(); ++i)
      if (s[i] == ' ') s[i] = '0';
  } else {
    // The sign travels back to the first digit.
    for (size_t i = 1; i < s.size(); ++i)
      if (s[i] == ' ') {
        // Each pass swaps the sign one place to the right, until "-   3.14" reads "   -3.14". For
        // a positive number this only moves blanks.
        s[i] = s[i - 1];
        s[i - 1] = ' ';
      }
  }
  std::replace(s.begin(), s.end(), '.', ',');
  return LocalizeDecimalSeparator(s);
}

std::string FloatNotation(int digits, double v) {
  digits = Clamp(digits, 1, kMaxDigits);
  if (!std::isfinite(v)) return Overflow(v < 0, digits + 1);
  bool neg = v < 0;
  std::string t = FixedText(v, digits);
  // Digits is the total number of places here. For 4 digits and 12.3456, n is 2 and d is 2, so the
  // text becomes " 12,34": surplus decimals are cut, not rounded again.
  int n = (int)t.size() - digits - 1 - (neg ? 1 : 0);  // digits before the point
  int d = digits - n;                                  // decimals to keep
  if (d < 0 || v > 1.0E12 || v < -1.0E12) return Overflow(neg, digits + 1);
  std::string s = neg ? t.substr(0, size_t(n) + 1) : " " + t.substr(0, size_t(n));
  if (d > 0) s += "." + t.substr(t.find('.') + 1, size_t(d));
  std::replace(s.begin(), s.end(), '.', ',');
  // Without a separator a blank fills its place, so the width stays at digits + 2.
  if (s.find(',') == std::string::npos) s += ' ';
  MoveSignToFront(s);
  return LocalizeDecimalSeparator(s);
}

std::string ExpoNotation(int digits, double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : " INF";
  // The blank stands where a negative number has its minus.
  std::string s = (v >= 0 ? " " : "") + ScientificText(v, Clamp(digits, 1, kMaxDigits));
  return LocalizeDecimalSeparator(s);
}

std::string HexNotation(int digits, double v) {
  digits = Clamp(digits, 0, kMaxDigits);
  std::string over(size_t(digits), '>');
  // Written as a negation so that NaN is rejected along with negative values.
  if (!(v >= 0) || v > 4294967295.0) return over;
  uint32_t n = (uint32_t)std::trunc(v);
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  // The body runs at least once, so zero yields "0" before padding. With 4 digits, 255.9 is
  // truncated and gives "00FF".
  do {
    s.insert(s.begin(), hex[n & 15]);
    n >>= 4;
  } while (n);
  if ((int)s.size() > digits) return over;
  return std::string(size_t(digits) - s.size(), '0') + s;
}

std::string BinaryNotation(int digits, double v) {
  digits = Clamp(digits, 0, kMaxDigits);
  std::string over(size_t(digits), '>');
  if (!(v >= 0)) return over;
  double t = std::trunc(v);
  // This must come before the cast, since converting a double of 2^64 or more to uint64_t is
  // undefined.
  if (t >= 18446744073709551616.0) return over;
  uint64_t n = (uint64_t)t;
  // A shift by 64 would be undefined, hence the test on digits first. With 4 digits the limit is
  // 15: 5 gives "0101" and 16 gives ">>>>".
  if (digits < 64 && n > (uint64_t(1) << digits) - 1) return over;
  std::string s;
  for (int bit = digits - 1; bit >= 0; --bit) s += (bit < 64 && ((n >> bit) & 1)) ? '1' : '0';
  return s;
}

// The plus sign rule of FormatValue.
void ApplyPlus(std::string& s, TFormatOptions o) {
  if (s.empty()) return;
  if (!o.Has(TFormatOption::NoZero)) {
    if (s[0] == ' ') s[0] = '+';
    return;
  }
  // With leading zeros suppressed the plus goes directly before the first visible character: "
  // 3,14" becomes "   +3,14". A text without a leading blank stays as it is.
  size_t i = 0;
  while (i + 1 < s.size() && s[i] == ' ') ++i;
  if (i > 0 && s[i] != '-') s[i - 1] = '+';
}

locale_t CLocale() {
  // Created once and kept for the life of the process, so parsing reads "." as the decimal point
  // whatever locale is active.
  static locale_t c = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return c;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// StrToInt of a "$" text: hexadecimal, 32-bit, wrapping like an Integer. False when not a number.
bool HexInteger(std::string_view text, int32_t& out) {
  std::string_view h = text.substr(1);
  if (h.empty()) return false;
  uint64_t v = 0;
  int significant = 0;
  for (char c : h) {
    int d;
    if (IsDigit(c)) d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Leading zeros do not count towards the limit of eight digits. "$00000000FF" gives 255 and
    // "$FFFFFFFF" gives -1.
    if (v != 0 || d != 0) ++significant;
    if (significant > 8) return false;
    v = (v << 4) | unsigned(d);
  }
  out = (int32_t)(uint32_t)v;
  return true;
}

}  // namespace

std::string FloatToFormatText(TFormatOptions options, int32_t digits, int32_t decimals,
                              double value) {
  // The order of these tests decides when several notation bits are set. TFormatDlgModel::Notation
  // uses the same order, so change both together.
  if (options.Has(TFormatOption::Unformatted))
    return LocalizeDecimalSeparator(GeneralText(value, 15, 0));
  if (options.Has(TFormatOption::Expo)) return ExpoNotation(digits, value);
  if (options.Has(TFormatOption::Fixed)) return FixedNotation(options, digits, decimals, value);
  if (options.Has(TFormatOption::Float)) return FloatNotation(digits, value);
  if (options.Has(TFormatOption::Hexadecimal)) return HexNotation(digits, value);
  if (options.Has(TFormatOption::Binary)) return BinaryNotation(digits, value);
  return {};
}

std::string TFormat::FormatValue(double value) const {
  std::string s = FloatToFormatText(Options, Digits, Decimals, value);
  if (ShowPlus && Options.Signed()) ApplyPlus(s, Options);
  return Prefix + s + Suffix;
}

std::string TFormat::FormatText(const std::string& text) const {
  std::string s = text;
  if (ShowPlus && Options.Signed() && !s.empty() && s[0] == ' ') s[0] = '+';
  return Prefix + s + Suffix;
}

void TFormat::SaveToStream(TWriter& w) const {
  w.WriteInteger(int32_t(1));
  w.WriteInteger(Digits);
  w.WriteInteger(Decimals);
  // The options are stored as one boolean per bit, in enum order, so renumbering TFormatOption
  // would change the meaning of saved records.
  for (int bit = 0; bit <= 6; ++bit) w.WriteBoolean(Options.Has(TFormatOption(bit)));
  w.WriteBoolean(ShowPlus);
  w.WriteString(Prefix);
  w.WriteString(Suffix);
}

void TFormat::LoadFromStream(TReader& r) {
  TFormat f;
  (void)r.ReadInteger();  // record version: nothing depends on it yet
  f.Digits = r.ReadInteger();
  f.Decimals = r.ReadInteger();
  f.Options = TFormatOptions{};
  for (int bit = 0; bit <= 6; ++bit) f.Options.Set(TFormatOption(bit), r.ReadBoolean());
  f.ShowPlus = r.ReadBoolean();
  f.Prefix = r.ReadString();
  f.Suffix = r.ReadString();
  *this = std::move(f);  // all or nothing: a broken record leaves the format as it was
}

std::string FormatOptionName(TFormatOptions o) {
  std::string name;
  // Later matches overwrite earlier ones; without a notation bit the name stays empty.
  if (o.Has(TFormatOption::Float)) name = Translate("Fliesskomma");
  if (o.Has(TFormatOption::Fixed)) name = Translate("Fest");
  if (o.Has(TFormatOption::Hexadecimal)) name = Translate("Hexadezimal");
  if (o.Has(TFormatOption::Binary)) name = Translate("Bin\xE4r");
  if (o.Has(TFormatOption::Expo)) name = Translate("Exponentiell");
  if (o.Has(TFormatOption::Unformatted)) name = Translate("Unformatiert") + "/$String";
  return name;
}

Extended TextToFloat(std::string_view text) {
  if (!text.empty() && text[0] == '$') {
    int32_t v;
    // A "$" text that is not valid hexadecimal falls through to the decimal search: "$12G" gives
    // 12.
    if (HexInteger(text, v)) return v;
  }
  std::string up = cp1252::Upper(text);
  // The word may stand anywhere in the text and in any case.
  if (up.find("TRUE") != std::string::npos) return 5.0;
  if (up.find("FALSE") != std::string::npos) return 0;
  std::string s;
  for (char c : text) {
    // Dropping blanks joins grouped digits, so "1 000,5" reads as 1000.5.
    if (c == ' ') continue;
    s += c == ',' ? '.' : c;
  }
  size_t first = 0;
  while (first < s.size() && !IsDigit(s[first])) ++first;
  if (first == s.size()) return 0;
  size_t end = first;
  while (end < s.size() && (IsDigit(s[end]) || s[end] == '+' || s[end] == '-' || s[end] == '.' ||
                            s[end] == 'E' || s[end] == 'e'))
    ++end;
  // The longest well-formed number at the start of the run counts ("1.2.3" reads 1.2).
  std::string run = s.substr(first, end - first);
  Extended v = strtold_l(run.c_str(), nullptr, CLocale());
  // The run starts at a digit, so a minus just before it is applied here: "Temp: -4,5 C" gives
  // -4.5.
  if (first > 0 && s[first - 1] == '-') v = -v;
  return v;
}

std::string LocalizeDecimalSeparator(std::string text) {
  char sep = LocaleInfo().DecimalSeparator;
  std::replace(text.begin(), text.end(), '.', sep);
  std::replace(text.begin(), text.end(), ',', sep);
  return text;
}
