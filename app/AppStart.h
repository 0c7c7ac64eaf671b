#pragma once
// Decisions taken once at program start from the executable's name and the command line.
#include <string>
#include <vector>

inline constexpr const char* kProgramTitle = "Quandrel 4.0";
inline constexpr const char* kDevelopmentExecutable = "quandrel40";

// A standalone program is the same executable under another name: its base name, in lower
// case and without a trailing ".exe", differs from "quandrel40".
bool IsStandaloneExecutable(const std::string& executablePath);

struct TCommandLine {
  std::string Project;     // project to open; empty for none
  bool AutoStart = false;  // " /RUN" was given
};

// The parameters (without the program name) joined with one blank, stopping at the first empty
// one; the first " /RUN" in any letter case is taken out and asks for an automatic start.
TCommandLine ParseCommandLine(const std::vector<std::string>& params);
