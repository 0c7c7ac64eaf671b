/*
 * Holds an INI file in memory line by line, so comments, blank lines and odd text come back out
 * when it is saved. The constructor loads and parses it, and the typed readers and writers go
 * through ReadString and WriteString. Writing changes memory only and sets modified_; nothing
 * reaches the disk until UpdateFile. sections_[0] is a nameless section for the lines before the
 * first header, which lookups skip and Serialize writes without a header.
 */
#include "services/IniFile.h"

#include "platform/Paths.h"

#include "platform/Cp1252.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) { return cp1252::SameText(a, b); }

bool HasLineBreak(std::string_view s) {
  return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos;
}

std::string SystemError(const std::string& path, const char* what, int err) {
  return cp1252::FromUtf8(path) + ": " + what + " (" + paths::FileErrorText(err) + ")";
}

}  // namespace

TIniFile::TIniFile(std::string nativePath) : path_(std::move(nativePath)) {
  sections_.push_back(Section{});  // lines before the first header
  std::string text;
  // A missing file is no error: the object just starts empty. The first section is already in
  // place by then, as Parse appends to the last section and the loops elsewhere start behind the
  // first.
  if (int err = paths::ReadRegularFile(path_, text)) {
    if (err != ENOENT)
      error_ = SystemError(path_,
                           err == EISDIR || err == EACCES || err == paths::kNotRegularFile
                               ? "cannot be opened"
                               : "cannot be read",
                           err);
    return;
  }
  // A file saved by a modern editor with a UTF-8 signature is UTF-8: bring it to Windows-1252.
  if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text = cp1252::FromUtf8(std::string_view(text).substr(3));
  Parse(text);
}

void TIniFile::Parse(const std::string& text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string_view raw(text.data() + pos, eol - pos);
    pos = eol + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

    std::string_view t = Trim(raw);
    if (!t.empty() && t.front() == '[') {
      std::string_view name = t.substr(1);
      // Without a "]" the rest of the line is the name; text behind a "]" is not part of it but
      // survives in the header.
      size_t close = name.find(']');
      if (close != std::string_view::npos) name = name.substr(0, close);
      Section s;
      s.name = std::string(Trim(name));
      s.header = std::string(raw);
      sections_.push_back(std::move(s));
      continue;
    }
    Line line;
    line.text = std::string(raw);
    // Only the first "=" divides, so "a = b=c" is key "a" with value "b=c". Comments, lines
    // without "=" and lines without a key are kept as text alone.
    size_t eq = t.find('=');
    if (!t.empty() && t.front() != ';' && eq != std::string_view::npos) {
      std::string_view key = Trim(t.substr(0, eq));
      if (!key.empty()) {
        line.isKey = true;
        line.key = std::string(key);
        line.value = std::string(Trim(t.substr(eq + 1)));
      }
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  name = Trim(name);
  // Starts behind the nameless section, so keys above the first header cannot be read. Of several
  // sections with one name the first is found.
  for (size_t i = 1; i < sections_.size(); ++i)
    if (SameName(sections_[i].name, name)) return &sections_[i];
  return nullptr;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  return const_cast<TIniFile*>(this)->FindSection(name);
}

const TIniFile::Line* TIniFile::FindKey(const Section& s, std::string_view key) {
  key = Trim(key);
  for (const Line& l : s.lines)
    if (l.isKey && SameName(l.key, key)) return &l;
  return nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
  const Section* s = FindSection(section);
  const Line* l = s ? FindKey(*s, key) : nullptr;
  // A key that exists with an empty value gives "", not the default.
  return l ? l->value : std::string(def);
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  if (section.empty() || section.find(']') != std::string_view::npos || HasLineBreak(section))
    return false;
  // Refuses keys that Parse would read back differently: "=" would cut the key short, a leading
  // ";" makes a comment and a leading "[" a header.
  if (key.empty() || key.find('=') != std::string_view::npos || key.front() == ';' ||
      key.front() == '[' || HasLineBreak(key))
    return false;
  std::string v(Trim(value));
  std::replace(v.begin(), v.end(), '\r', ' ');
  std::replace(v.begin(), v.end(), '\n', ' ');
  // Trimmed again, since a line break at either end has just become a blank; Parse would drop it
  // and the value would differ after loading.
  v = std::string(Trim(v));

  Section* s = FindSection(section);
  if (!s) {
    Section ns;
    ns.name = std::string(section);
    ns.header = "[" + ns.name + "]";
    sections_.push_back(std::move(ns));
    s = &sections_.back();
  }
  for (Line& l : s->lines) {
    if (l.isKey && SameName(l.key, key)) {
      // An unchanged value leaves the line's own spacing and modified_ alone.
      if (l.value != v) {
        l.value = v;
        l.text = l.key + "=" + v;
        modified_ = true;
      }
      return true;
    }
  }
  // A new key goes behind the section's last key, so comments and blank lines that lead into the
  // next section stay where they are.
  size_t at = 0;
  for (size_t i = 0; i < s->lines.size(); ++i)
    if (s->lines[i].isKey) at = i + 1;
  Line nl;
  nl.isKey = true;
  nl.key = std::string(key);
  nl.value = v;
  nl.text = nl.key + "=" + v;
  s->lines.insert(s->lines.begin() + (std::ptrdiff_t)at, std::move(nl));
  modified_ = true;
  return true;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key, int32_t def) const {
  std::string text = ReadString(section, key, "");
  std::string_view t = text;
  bool neg = false;
  // The sign comes before the base mark, so "-$10" is -16. The unsigned parse below refuses a
  // second sign, and "--5" gives the default.
  if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (!t.empty() && t.front() == '$') {
    base = 16;
    t.remove_prefix(1);
  } else if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return def;
  uint64_t mag = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), mag, base);
  if (ec != std::errc() || end != t.data() + t.size()) return def;
  if (base == 16) {
    // Hexadecimal covers the 32 bits, as "$FFFFFFFF" for -1.
    if (mag > 0xFFFFFFFFull) return def;
    int32_t v = (int32_t)(uint32_t)mag;
    // Negated as unsigned, because negating the int32_t of "$80000000" would overflow.
    return neg ? (int32_t)(0u - (uint32_t)v) : v;
  }
  // The negative range reaches one further, so 2147483648 is accepted only behind a minus; the
  // 64-bit step keeps the negation from overflowing.
  if (neg) return mag > 2147483648ull ? def : (int32_t)(-(int64_t)mag);
  return mag > 2147483647ull ? def : (int32_t)mag;
}

bool TIniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  return WriteString(section, key, std::to_string(value));
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  std::string t = ReadString(section, key, "");
  // Files written on systems with a decimal comma hold "3,5".
  if (t.find('.') == std::string::npos) std::replace(t.begin(), t.end(), ',', '.');
  std::string_view v = t;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return def;
  double x = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
  // from_chars also accepts "inf" and "nan", which isfinite turns away. A text with both marks,
  // such as "1.234,5", stops at the comma and gives the default.
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(x)) return def;
  return x;
}

bool TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  char buf[64];
  // Writes the shortest digits that read back as the same double, with "." in every locale.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return WriteString(section, key,
                     std::string_view(buf, ec == std::errc() ? size_t(end - buf) : 0));
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any number but 0 is true; words such as "true" are no integers and give the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  return s && FindKey(*s, key);
}

std::vector<std::string> TIniFile::Sections() const {
  std::vector<std::string> out;
  for (size_t i = 1; i < sections_.size(); ++i) {
    const std::string& n = sections_[i].name;
    if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return SameName(o, n); }))
      out.push_back(n);
  }
  return out;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> out;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (l.isKey) out.push_back(l.key);
  return out;
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (l.isKey) out.emplace_back(l.key, l.value);
  return out;
}

void TIniFile::EraseSection(std::string_view section) {
  section = Trim(section);
  // Removes every section of that name, comments included, where lookups see only the first.
  // Running backwards keeps the indexes still to visit valid, and stopping at 1 spares the
  // nameless section.
  for (size_t i = sections_.size(); i-- > 1;) {
    if (SameName(sections_[i].name, section)) {
      sections_.erase(sections_.begin() + (std::ptrdiff_t)i);
      modified_ = true;
    }
  }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  key = Trim(key);
  auto& lines = s->lines;
  // Removes repeated keys too; otherwise the next one would become the value that FindKey returns.
  auto it = std::remove_if(lines.begin(), lines.end(),
                           [&](const Line& l) { return l.isKey && SameName(l.key, key); });
  if (it != lines.end()) {
    lines.erase(it, lines.end());
    modified_ = true;
  }
}

// Writes the text of each line, not its key and value, so a change has to update both, as
// WriteString does. Line ends become CR LF whatever the file had, and a file loaded as UTF-8 is
// saved as Windows-1252.
std::string TIniFile::Serialize() const {
  std::string out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) out += sections_[i].header + "\r\n";
    for (const Line& l : sections_[i].lines) out += l.text + "\r\n";
  }
  return out;
}

bool TIniFile::UpdateFile() {
  const std::string data = Serialize();
  if (int err = paths::ReplaceFileAtomic(path_, data.data(), data.size())) {
    error_ = SystemError(path_, "cannot be written", err);
    return false;
  }
  // Cleared only after success, so a failed save still counts as pending and can be tried again.
  // An earlier load error is forgotten too.
  modified_ = false;
  error_.clear();
  return true;
}
