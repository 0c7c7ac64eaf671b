#pragma once
// What the computer, its user and its locale are, as the system-information block reports it:
// the answers of Linux to the questions a desktop system answers (host and user names, memory,
// keyboard lock states, the locale's conventions). The facts only the window system knows
// (screen size and resolution, colour depth, keyboard repeat) are kept here once the
// application has read them, so the block runs headless with plain defaults.
#include <cstdint>
#include <string>

namespace systeminfo {

struct TScreenFacts {
  int Width = 1024, Height = 768, PixelsPerInch = 96, ColorDepth = 24;
  int KeyboardDelay = 1, KeyboardSpeed = 31;  // the repeat delay step 0..3 and speed 0..31
  bool FontSmoothing = true, WindowAnimation = true;
  bool ScreenSaverActive = false;
  int ScreenSaverDelay = 0;  // seconds
};
const TScreenFacts& ScreenFacts();
void SetScreenFacts(const TScreenFacts& facts);

// Memory amounts in bytes.
struct TMemory {
  uint64_t PhysTotal = 0, PhysFree = 0, PageTotal = 0, PageFree = 0, VirtTotal = 0, VirtFree = 0;
  int LoadPercent = 0;
};
TMemory Memory();

std::string ComputerName();
std::string CurrentUser();
std::string UserFullName();
// The language and territory of the environment's locale ("de_DE"), "C" when none is set.
std::string DefaultLanguage();
// "Linux", the kernel release and its numeric code (major * 65536 + minor * 256 + patch).
std::string Platform();
std::string KernelRelease();
int KernelCode();
std::string ProcessorType();
int ProcessorNumber();
std::string TempPath();
std::string TimeZoneName();
// Minutes to add to local time to get UTC.
int TimeZoneBias();
// A keyboard LED's state (capslock, numlock, scrolllock), false when the system shows none.
bool KeyboardLed(const std::string& name);

// One setting of the user's locale by its name ("LocaleDecimalSeparator", "LocaleTime"...).
std::string LocaleSetting(const std::string& name);

}  // namespace systeminfo
