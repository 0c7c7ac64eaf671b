#pragma once
// Settings files in the INI text format with the semantics settings files have always had:
// section and key names compare without regard to letter case, the file keeps its order, sections
// and lines this program does not know stay as they are, and comments and blank lines survive a
// rewrite. Text is Windows-1252 bytes, lines end in CR LF when written.
//
// Reads and writes work on the copy in memory; `UpdateFile` writes it back atomically (a temporary
// file in the same folder, then a rename), so a failed write leaves the old file untouched.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TIniFile {
public:
  // `nativePath` is the file's path as the operating system spells it. A missing file is an empty
  // INI; an unreadable one is empty too and `LastError` says why.
  explicit TIniFile(std::string nativePath);

  const std::string& FileName() const { return path_; }

  // Values are trimmed of surrounding blanks; a missing section or key gives `def`.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const;
  // Line breaks in the value become blanks (the format cannot hold them). Returns false, and changes
  // nothing, for a name the format cannot hold (empty key, "=" in a key, "]" in a section, a line
  // break in either).
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Decimal, or hexadecimal with "$" or "0x"; anything else, or a value outside 32 bits, gives `def`.
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
  bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
  // Written with "."; read with "." or "," as the decimal separator.
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  bool WriteFloat(std::string_view section, std::string_view key, double value);
  // Any integer other than 0 is true; written as "1" or "0".
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  bool WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order, each once.
  std::vector<std::string> Sections() const;
  // Key names of a section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Keys and values of a section in file order.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(
      std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  // Writes the whole file; false when it could not be written (the old file is kept and
  // `LastError` tells why).
  bool UpdateFile();
  // Whether anything changed since reading or the last successful `UpdateFile`.
  bool Modified() const { return modified_; }
  // Text of the last failure (reading or writing), empty when none.
  const std::string& LastError() const { return error_; }

private:
  struct Line {
    std::string text;  // the line as read or written, without the line end
    bool isKey = false;
    std::string key;    // trimmed key (isKey)
    std::string value;  // trimmed value (isKey)
  };
  struct Section {
    std::string name;    // empty for the lines before the first section header
    std::string header;  // the header line as read
    std::vector<Line> lines;
  };

  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  static const Line* FindKey(const Section& s, std::string_view key);
  void Parse(const std::string& text);
  std::string Serialize() const;

  std::string path_;
  std::vector<Section> sections_;  // sections_[0] holds the lines before the first header
  bool modified_ = false;
  std::string error_;
};
