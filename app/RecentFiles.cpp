#include "app/RecentFiles.h"

#include "services/IniFile.h"

namespace {

unsigned char Lower1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return (unsigned char)(c + 0x10);  // Š Œ Ž
  if (c == 0x9F) return 0xFF;                                                  // Ÿ
  return c;
}

unsigned char Upper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return (unsigned char)(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (unsigned char)(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return (unsigned char)(c - 0x10);
  if (c == 0xFF) return 0x9F;
  return c;
}

const char* const kKeys[4] = {"D1", "D2", "D3", "D4"};

}  // namespace

std::string LowerCase1252(std::string s) {
  for (char& c : s) c = (char)Lower1252((unsigned char)c);
  return s;
}

std::string UpperCase1252(std::string s) {
  for (char& c : s) c = (char)Upper1252((unsigned char)c);
  return s;
}

bool SameText1252(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower1252((unsigned char)a[i]) != Lower1252((unsigned char)b[i])) return false;
  return true;
}

bool TRecentFiles::Add(const std::string& fileName) {
  if (fileName.size() < 4 || LowerCase1252(fileName.substr(fileName.size() - 4)) != ".prj")
    return false;
  for (const std::string& f : Files)
    if (SameText1252(f, fileName)) return false;
  for (size_t i = Files.size() - 1; i > 0; --i) Files[i] = Files[i - 1];
  Files[0] = fileName;
  return true;
}

void TRecentFiles::Read(const TIniFile& ini) {
  for (size_t i = 0; i < Files.size(); ++i) Files[i] = ini.ReadString("History", kKeys[i], "");
}

void TRecentFiles::Write(TIniFile& ini) const {
  for (size_t i = 0; i < Files.size(); ++i) ini.WriteString("History", kKeys[i], Files[i]);
}

std::string TRecentFiles::Caption(int i) const {
  return "&" + std::to_string(i + 1) + " " + LowerCase1252(Files[(size_t)i]);
}
