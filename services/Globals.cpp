#include "services/Globals.h"

#include "platform/Paths.h"

std::string ProgramDir = paths::FromNative(paths::ExecutableDir());
std::string ProjectDir;
bool StandaloneMode = false;
