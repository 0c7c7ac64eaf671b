#pragma once
// Text inside the model is 8-bit Windows-1252; this is the one place that converts it.
#include <string>
#include <string_view>

namespace cp1252 {

// Unicode code point of one Windows-1252 byte (undefined bytes map to themselves).
char32_t ToUnicode(unsigned char c);
// Windows-1252 byte of a code point, or '?' when the code page has none.
unsigned char FromUnicode(char32_t cp);

// Windows-1252 text to UTF-8.
std::string ToUtf8(std::string_view s);
// UTF-8 to Windows-1252; malformed sequences and unmappable characters become '?'.
std::string FromUtf8(std::string_view u);
// UTF-16 code units to Windows-1252 (surrogate pairs and lone surrogates become '?').
std::string FromUtf16(const char16_t* units, size_t n);

}  // namespace cp1252

namespace cp1252 {

// Upper case of one Windows-1252 character: ASCII, the Latin-1 letters and the code page's extra
// pairs (š, œ, ž, ÿ). Names compare by it as they do in the files' home system.
constexpr unsigned char UpperChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return (unsigned char)(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (unsigned char)(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}
// Lower case of one Windows-1252 character (the inverse of UpperChar).
constexpr unsigned char LowerChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 32);
  switch (c) {
    case 0x8A: return 0x9A;
    case 0x8C: return 0x9C;
    case 0x8E: return 0x9E;
    case 0x9F: return 0xFF;
    default: return c;
  }
}
// Upper and lower case of Windows-1252 text.
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// Equal without regard to letter case.
bool SameText(std::string_view a, std::string_view b);

}  // namespace cp1252
