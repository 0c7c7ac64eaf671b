#pragma once
// Program-wide globals that the services need before the main window exists. The main window
// sets them at start; the defaults let headless code and tests run without it.
#include <cstdint>
#include <string>

// Colours are 24-bit values $00BBGGRR; negative values name system colours.
using TColor = int32_t;

// Folder of the running executable, with a trailing separator.
extern std::string ProgramDir;
// Folder of the current project, without a trailing separator.
extern std::string ProjectDir;
// True when the program runs as a standalone program built from a project.
extern bool StandaloneMode;
