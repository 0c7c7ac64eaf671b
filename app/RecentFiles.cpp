/*
 * Keeps four project names in memory and copies them to and from an INI file; Add changes only the
 * memory, so the list lasts only once Write is called.
 */
#include "app/RecentFiles.h"

#include "platform/Cp1252.h"
#include "services/IniFile.h"

namespace {

const char* const kKeys[4] = {"D1", "D2", "D3", "D4"};

}  // namespace

std::string LowerCase1252(std::string s) { return cp1252::Lower(s); }

std::string UpperCase1252(std::string s) { return cp1252::Upper(s); }

bool SameText1252(const std::string& a, const std::string& b) { return cp1252::SameText(a, b); }

bool TRecentFiles::Add(const std::string& fileName) {
  // The length test comes first: size() - 4 is unsigned and would wrap for a shorter name.
  if (fileName.size() < 4 || LowerCase1252(fileName.substr(fileName.size() - 4)) != ".prj")
    return false;
  for (const std::string& f : Files)
    if (SameText1252(f, fileName)) return false;
  // Moves from the end so no entry is overwritten before it is copied: A, B, C, D plus E becomes
  // E, A, B, C.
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
  return "&" + std::to_string(i + 1) + " " + Files[(size_t)i];
}
