/*
 * Converts between Windows-1252 bytes and Unicode text, and folds letter case on the bytes
 * themselves. The string functions are loops over single-character steps: ToUnicode on the way
 * out, FromUnicode on the way in. A character that cannot be converted costs a '?' and never stops
 * the rest. The case functions change bytes in place of a copy, so the length of a text stays the
 * same.
 */
#include "platform/Cp1252.h"

namespace cp1252 {
namespace {
// 0x80..0x9F differ from Latin-1; bytes without a character keep their own value.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Splits the code point into groups of six bits behind a lead byte: 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

char32_t ToUnicode(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
  return c;
}

unsigned char FromUnicode(char32_t cp) {
  // 0x80..0x9F must go through the table: 0x81 is found there and maps to itself, but 0x80 is not
  // and gives '?'.
  if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return (unsigned char)cp;
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return (unsigned char)(0x80 + i);
  return '?';
}

std::string ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) AppendUtf8(out, ToUnicode(c));
  return out;
}

std::string FromUtf8(std::string_view u) {
  std::string out;
  out.reserve(u.size());
  size_t i = 0;
  while (i < u.size()) {
    unsigned char c = (unsigned char)u[i];
    // The top bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A
    // continuation byte in this place gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > u.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = (unsigned char)u[i + k];
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back('?');
      // Skips the lead byte alone, so the bytes after it get their own chance: E2 41 42 becomes
      // "?AB".
      ++i;
      continue;
    }
    out.push_back((char)FromUnicode(cp));
    i += len;
  }
  return out;
}

std::string FromUtf16(const char16_t* units, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDFFF) {
      // A character outside the BMP has no Windows-1252 form either way.
      if (u < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) ++i;
      // A valid pair has already moved i past its second unit, so it leaves one '?', not two.
      out.push_back('?');
      continue;
    }
    out.push_back((char)FromUnicode(u));
  }
  return out;
}

}  // namespace cp1252

namespace cp1252 {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = (char)UpperChar((unsigned char)c);
  return u;
}

std::string Lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = (char)LowerChar((unsigned char)c);
  return l;
}

bool SameText(std::string_view a, std::string_view b) {
  // Besides being the quick answer, this keeps b[i] in range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperChar((unsigned char)a[i]) != UpperChar((unsigned char)b[i])) return false;
  return true;
}

}  // namespace cp1252
