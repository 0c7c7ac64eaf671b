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

} // namespace cp1252
