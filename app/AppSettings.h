#pragma once
// The program's own settings files "Settings\QUANDREL.INI" and "Settings\SPEED.INI": every key
// with its default, and where the files live (beside the program when that folder is writable,
// else in the user's configuration folder).
#include <memory>
#include <string>
#include <string_view>

#include "services/IniFile.h"

inline constexpr const char* kMainSettingsFile = "Settings\\QUANDREL.INI";
inline constexpr const char* kSpeedSettingsFile = "Settings\\SPEED.INI";
inline constexpr const char* kHardwareLinksFile = "Settings\\HardwareLinks.ini";
// QUANDREL.INI section INTERNET: the publisher's pages and the update folder (HTTPS only), with
// a CA file to trust for a self-hosted update server (empty: the system's).
inline constexpr const char* kInternetSection = "INTERNET";
inline constexpr const char* kDefaultHomePage = "https://quandrel.example.org/";
inline constexpr const char* kDefaultSupportPage = "https://quandrel.example.org/forum/";
inline constexpr const char* kDefaultUpdateFolder = "https://quandrel.example.org/UPDATE/";
inline constexpr const char* kUpdateFileName = "Quandrel40(Update).exe";

// Opens a settings file named relative to the program folder. The object writes to the place a
// write goes to; when that file does not exist yet but a copy beside the program does (program
// folder read-only), its keys are taken over so that nothing is lost on the first write.
std::unique_ptr<TIniFile> OpenProgramSettings(std::string_view relative);
// Writes the file back, creating its folder; false (with `error` set) when that failed.
bool SaveProgramSettings(TIniFile& ini, std::string& error);

struct TWindowRect {
  int X = 0, Y = 0, W = 0, H = 0;
};

// Section OPTIONS, HAUPTFENSTER and DIRECTORIES of QUANDREL.INI.
struct TMainSettings {
  // OPTIONS
  bool Raster = false;
  bool FPGridVisible = false;
  int FPGridColor = 0xC0C0C0;
  int FPGrid = 16;
  bool UpdateInfo = false;
  bool TextOnly = false;
  bool ComponentHint = true;
  bool Hint = true;
  // Written only: the front-panel window at close.
  bool FPMax = false;
  TWindowRect FP;
  // HAUPTFENSTER
  bool MainMax = true;
  TWindowRect Main;  // the window's own geometry unless the file holds it
  // DIRECTORIES (stored paths)
  std::string Macros;
  std::string Projects;

  // Reads every key; `current` is the main window's present geometry and `projectDir` the
  // present project folder (the defaults of the keys that are missing).
  void Read(const TIniFile& ini, const std::string& programDir, const TWindowRect& current,
            const std::string& projectDir);
  // Writes the keys in the order the file has always had them.
  void Write(TIniFile& ini) const;
};

// DIRECTORIES MACROS when it is missing: the TTL macro folder when it exists, else the program
// folder.
std::string DefaultMacroFolder(const std::string& programDir);

// QUANDREL.INI section SERIAL: keys "COM1" .. "COM31" name the device a COM number opens
// (for example COM1=/dev/ttyUSB0), in place of the devices found on the machine.
inline constexpr const char* kSerialSection = "SERIAL";
// Section [LPT]: the printer device of an LPT number (LPT1=/dev/usb/lp0) for the devices that
// write bytes to the printer port, in place of /dev/lp0..lp2.
inline constexpr const char* kPrinterSection = "LPT";
// Section [USB]: the USB devices behind the kernel drivers' names of the devices that talk USB
// themselves (ezusb=0547:2131, CompuLABusb_0=sim:compulab; platform/Usb.h).
inline constexpr const char* kUsbSection = "USB";
// Applies the keys of the three sections; a missing or empty key leaves that number as it is.
void ApplyComPortSettings(const TIniFile& ini);

// SPEED.INI: Speed / Fast, default true.
bool ReadFastMode(const TIniFile& ini);
void WriteFastMode(TIniFile& ini, bool fast);
