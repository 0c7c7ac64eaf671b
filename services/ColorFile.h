#pragma once
// The 16 custom colours of the colour chooser, kept as "ColorA=..." .. "ColorP=..." lines in
// "Settings\Colors.dat" beside the program. Lines keep the order in which they were first
// written; other lines of the file stay as they are.
#include <array>
#include <string>
#include <vector>

#include "services/Globals.h"

using TCustomColors = std::array<TColor, 16>;

class TCustomColorFile {
public:
  // Reads the lines of a file (CR LF or LF); false when it does not exist or cannot be read,
  // leaving the list empty.
  bool Load(const std::string& nativePath);
  // Writes the lines, each ended by CR LF, atomically; false when that failed.
  bool Save(const std::string& nativePath) const;

  // Colour A..P: the hexadecimal value of its line, or -1 when the line is missing, empty or
  // not a number.
  TCustomColors Colors() const;
  // Sets each "ColorX" line to the colour as six or more upper-case hexadecimal digits; a line
  // that does not exist yet is added at the end.
  void SetColors(const TCustomColors& colours);

  std::vector<std::string> Lines;  // Windows-1252

  // Where the colour chooser reads and writes the file (native paths).
  static std::string ReadPath();
  static std::string WritePath();
};
