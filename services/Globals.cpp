/*
 * Creates the settings object on first use, with ProgramDir already filled in.
 */
#include "services/Globals.h"

#include "platform/Paths.h"

TProgramSettings& ProgramSettings() {
  static TProgramSettings settings = [] {
    TProgramSettings s;
    s.ProgramDir = paths::FromNative(paths::ExecutableDir());
    return s;
  }();
  return settings;
}
