/*
 * Converts memory contents between bytes and their hexadecimal text form. Both readers clear the
 * target and feed characters to the same Scanner until the input ends or the target is full; the
 * writer builds the whole text first and replaces the file in one step.
 */
#include "blocks/logic/MemoryFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/Paths.h"
#include "services/Helpers.h"
#include "services/Translate.h"

namespace {
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
// Valid only for characters that IsHexDigit accepts: 'B' gives 66 - 65 + 10 = 11.
uint8_t DigitValue(char c) { return uint8_t(c <= '9' ? c - '0' : c - 'A' + 10); }

// The scanner of the text form, fed character by character, so a file of any length (or one
// without line ends) needs no more memory than its bytes.
struct Scanner {
  uint8_t* data;
  int size;
  int count = 0;
  char pending = 0;  // a digit waiting for its partner in the same line
  // Feed does not check the room itself, so callers must ask Full() before each character.
  bool Full() const { return count >= size; }
  void Feed(char c) {
    // A line end drops a lone digit, so the last digit of one line never pairs with the first of
    // the next.
    if (c == '\n' || c == '\r') {
      pending = 0;
      return;
    }
    if (!IsHexDigit(c)) {
      pending = 0;
      return;
    }
    // Zero can mean "no digit" because even the character '0' has the code 48. For "A5", 'A' waits
    // here and '5' completes 10 * 16 + 5 = 165.
    if (!pending) {
      pending = c;
      return;
    }
    data[count++] = uint8_t(DigitValue(pending) * 16 + DigitValue(c));
    pending = 0;
  }
};
}  // namespace

int ParseMemoryText(const std::string& text, uint8_t* data, int size) {
  if (size <= 0) return 0;
  std::memset(data, 0, (size_t)size);
  Scanner s{data, size};
  for (char c : text) {
    if (s.Full()) break;
    s.Feed(c);
  }
  return s.count;
}

TMemoryFileResult ReadMemoryFile(const std::string& storedName, uint8_t* data, int size) {
  TMemoryFileResult r;
  if (size > 0) std::memset(data, 0, (size_t)size);
  const std::string native = paths::ToNative(FindDataFile(storedName));
  // An empty name is refused even if the lookup returned something that exists.
  if (storedName.empty() || !paths::FileExists(paths::FromNative(native))) {
    r.Error = ByLanguage("Datei nicht gefunden: ", "File not found: ", "Fichier introuvable : ") +
              storedName;
    return r;
  }
  std::ifstream in(native, std::ios::binary);
  if (!in) {
    // The literal is split because a hexadecimal escape takes in every hex digit after it, here
    // the "ff".
    r.Error = ByLanguage(
                  "Datei kann nicht ge\xF6"
                  "ffnet werden: ",
                  "Cannot open file: ", "Impossible d'ouvrir le fichier : ") +
              storedName + " (" + std::strerror(errno) + ")";
    return r;
  }
  Scanner s{data, size};
  char buf[4096];
  // The last block is usually short: read() then sets the fail state, but gcount() still gives the
  // bytes that arrived, and they are fed before the loop ends.
  while (!s.Full() && in) {
    in.read(buf, sizeof buf);
    const std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n && !s.Full(); ++i) s.Feed(buf[i]);
  }
  r.Count = s.count;
  // Reaching the end of the file does not set bad(); only a real read error does. Count keeps what
  // was stored until then.
  if (in.bad()) {
    r.Error = ByLanguage("Lesefehler nach ", "Read error after ", "Erreur de lecture apr\xE8s ") +
              std::to_string(s.count) + " Bytes: " + storedName;
    return r;
  }
  r.Ok = true;
  return r;
}

bool WriteMemoryFile(const std::string& storedName, const uint8_t* data, int size,
                     std::string& error) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // Four characters per byte: 0xA5 becomes "A5" plus CR and LF.
  text.reserve((size_t)(size > 0 ? size : 0) * 4);
  for (int i = 0; i < size; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
    text += "\r\n";
  }
  const std::string native = paths::ToNative(storedName);
  int rc = paths::ReplaceFileAtomic(native, text.data(), text.size());
  if (rc != 0) {
    error = ByLanguage("Datei kann nicht geschrieben werden: ", "Cannot write file: ",
                       "Impossible d'\xE9"
                       "crire le fichier : ") +
            storedName + " (" + std::strerror(rc) + ")";
    return false;
  }
  return true;
}
