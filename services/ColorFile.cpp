/*
 * Keeps the colour file as a list of text lines and reads or replaces the sixteen colour entries
 * within it. Load fills the list, Colors and SetColors work on it in memory, and only Save writes
 * it out. To keep unrelated lines, load before setting and saving.
 */
#include "services/ColorFile.h"

#include <cstdio>

#include "platform/Paths.h"
#include "services/Helpers.h"

namespace {

constexpr const char* kColorsFile = "Settings\\Colors.dat";

std::string Name(int i) { return std::string("Color") + char('A' + i); }

// The name must reach exactly to the "=", with ASCII case ignored: "colora=FF" matches ColorA,
// "ColorA =FF" does not.
bool SameName(const std::string& line, const std::string& name) {
  size_t eq = line.find('=');
  if (eq == std::string::npos || eq != name.size()) return false;
  for (size_t i = 0; i < eq; ++i) {
    char a = line[i], b = name[i];
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (b >= 'a' && b <= 'z') b = char(b - 32);
    if (a != b) return false;
  }
  return true;
}

// A 32-bit value of hexadecimal digits; false for anything else.
bool ParseHex(const std::string& s, TColor& out) {
  if (s.empty()) return false;
  uint64_t v = 0;
  int significant = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Leading zeros are not counted, so padded values pass, while a ninth significant digit is
    // refused before it could overflow 32 bits.
    if (v || d) ++significant;
    if (significant > 8) return false;
    v = (v << 4) | unsigned(d);
  }
  out = TColor(uint32_t(v));
  return true;
}

}  // namespace

bool TCustomColorFile::Load(const std::string& nativePath) {
  Lines.clear();
  std::string bytes;
  if (!paths::ReadFile(nativePath, bytes)) return false;
  size_t i = 0;
  while (i < bytes.size()) {
    size_t j = bytes.find('\n', i);
    // A last line without a line end is still taken, and a final line end adds no empty line.
    if (j == std::string::npos) j = bytes.size();
    std::string line = bytes.substr(i, j - i);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Lines.push_back(line);
    i = j + 1;
  }
  return true;
}

bool TCustomColorFile::Save(const std::string& nativePath) const {
  std::string bytes;
  for (const auto& l : Lines) bytes += l + "\r\n";
  return paths::WriteFileAtomic(nativePath, bytes);
}

TCustomColors TCustomColorFile::Colors() const {
  TCustomColors c;
  for (int i = 0; i < 16; ++i) {
    c[size_t(i)] = -1;
    for (const auto& l : Lines)
      if (SameName(l, Name(i))) {
        TColor v;
        if (ParseHex(l.substr(l.find('=') + 1), v)) c[size_t(i)] = v;
        // The first matching line decides even if its value is unusable; SetColors replaces that
        // same line, so a later duplicate has no effect.
        break;
      }
  }
  return c;
}

void TCustomColorFile::SetColors(const TCustomColors& colours) {
  for (int i = 0; i < 16; ++i) {
    char buf[16];
    // At least six digits: 255 gives "0000FF", while -1 gives the full "FFFFFFFF".
    std::snprintf(buf, sizeof buf, "%.6X", unsigned(uint32_t(colours[size_t(i)])));
    std::string line = Name(i) + "=" + buf;
    bool found = false;
    for (auto& l : Lines)
      if (SameName(l, Name(i))) {
        l = line;
        found = true;
        break;
      }
    if (!found) Lines.push_back(line);
  }
}

std::string TCustomColorFile::ReadPath() { return FindProgramSettingsFile(kColorsFile); }
std::string TCustomColorFile::WritePath() { return ProgramSettingsFile(kColorsFile); }
