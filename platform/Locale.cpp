/*
 * Keeps one process-wide set of number and time conventions and renders dates and times from
 * strftime-style patterns. The set is read from the environment on first access and then replaced
 * as a whole by SetLocaleInfo, so a reference from LocaleInfo shows later replacements too. The
 * formatter does not consult this set: its caller passes the pattern in.
 */
#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include "platform/Cp1252.h"

namespace {

TLocaleInfo& Current() {
  static TLocaleInfo info = SystemLocaleInfo();
  return info;
}

std::string TwoDigits(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

const TLocaleInfo& LocaleInfo() { return Current(); }

void SetLocaleInfo(const TLocaleInfo& info) { Current() = info; }

TLocaleInfo SystemLocaleInfo() {
  TLocaleInfo info;
  // newlocale with "" reads the environment's locale without touching the process locale.
  locale_t loc = newlocale(LC_NUMERIC_MASK | LC_TIME_MASK, "", (locale_t)0);
  // Without a usable locale the struct's own defaults are the answer.
  if (!loc) return info;
  if (const char* radix = nl_langinfo_l(RADIXCHAR, loc); radix && *radix) {
    std::string s = cp1252::FromUtf8(radix);
    // The separator is a single char, so a radix that does not convert to exactly one byte leaves
    // the default '.' in place.
    if (s.size() == 1 && s[0] != '?') info.DecimalSeparator = s[0];
  }
  if (const char* t = nl_langinfo_l(T_FMT, loc); t && *t) info.LongTimeFormat = t;
  if (const char* d = nl_langinfo_l(D_FMT, loc); d && *d) info.ShortDateFormat = d;
  // The strings from nl_langinfo_l belong to `loc`; they are copied into `info` before this.
  freelocale(loc);
  return info;
}

std::string FormatDateTimePattern(const std::string& pattern, int year, int month, int day,
                                  int hour, int minute, int second) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    // A lone '%' at the very end has no conversion letter and is copied like ordinary text.
    if (c != '%' || i + 1 >= pattern.size()) {
      out += c;
      continue;
    }
    size_t j = i + 1;
    // Alternative-representation modifiers change nothing for numeric fields.
    if ((pattern[j] == 'E' || pattern[j] == 'O') && j + 1 < pattern.size()) ++j;
    // Hours 0 and 12 both show as 12; 13 shows as 1.
    int h12 = hour % 12 == 0 ? 12 : hour % 12;
    switch (pattern[j]) {
      case 'H': out += TwoDigits(hour); break;
      case 'I': out += TwoDigits(h12); break;
      case 'M': out += TwoDigits(minute); break;
      case 'S': out += TwoDigits(second); break;
      case 'p': out += hour < 12 ? "AM" : "PM"; break;
      case 'd': out += TwoDigits(day); break;
      case 'e': out += (day < 10 ? " " : "") + std::to_string(day); break;
      case 'm': out += TwoDigits(month); break;
      // The second modulo keeps negative years in 0..99: -1 gives 99, 2024 gives 24.
      case 'y': out += TwoDigits(((year % 100) + 100) % 100); break;
      case 'Y': out += std::to_string(year); break;
      case 'T': out += TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second); break;
      case 'R': out += TwoDigits(hour) + ":" + TwoDigits(minute); break;
      case 'r':
        out += TwoDigits(h12) + ":" + TwoDigits(minute) + ":" + TwoDigits(second) + " " +
               (hour < 12 ? "AM" : "PM");
        break;
      case 'D':
        out +=
            TwoDigits(month) + "/" + TwoDigits(day) + "/" + TwoDigits(((year % 100) + 100) % 100);
        break;
      case 'F': {
        std::string y = std::to_string(year);
        out += y + "-" + TwoDigits(month) + "-" + TwoDigits(day);
        break;
      }
      case '%': out += '%'; break;
      // The span covers '%', a modifier if present, and the letter: "%Ob" at i = 0 has j = 2, so
      // three characters are kept.
      default: out.append(pattern, i, j - i + 1); break;  // not a numeric field: keep it
    }
    i = j;
  }
  return out;
}
