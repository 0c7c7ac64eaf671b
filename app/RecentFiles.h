#pragma once
// The four most recent projects (History D1..D4 of QUANDREL.INI), newest first.
#include <array>
#include <string>

class TIniFile;

// Windows-1252 letter case folding (Latin letters and the accented ones).
std::string LowerCase1252(std::string s);
std::string UpperCase1252(std::string s);
bool SameText1252(const std::string& a, const std::string& b);

class TRecentFiles {
public:
  std::array<std::string, 4> Files;  // D1..D4

  // A project file (".prj") not yet in the list becomes D1 and the others move down; one already
  // listed keeps its place. True when the list changed.
  bool Add(const std::string& fileName);
  void Read(const TIniFile& ini);
  void Write(TIniFile& ini) const;
  // Menu caption of entry i (0..3): "&1 " + the file name in lower case.
  std::string Caption(int i) const;
  // The entry is shown when it is longer than one character.
  bool Shown(int i) const { return Files[(size_t)i].size() > 1; }
};
