#include "app/AppSettings.h"

#include <sys/stat.h>

#include "platform/Paths.h"
#include "platform/PrinterPort.h"
#include "platform/SerialPort.h"
#include "platform/Usb.h"
#include "services/Globals.h"
#include "services/Helpers.h"

namespace {

bool NativeFileExists(const std::string& native) {
  struct stat st {};
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::unique_ptr<TIniFile> OpenProgramSettings(std::string_view relative) {
  std::string writePath = ProgramSettingsFile(relative);
  std::string readPath = FindProgramSettingsFile(relative);
  auto ini = std::make_unique<TIniFile>(writePath);
  if (readPath != writePath && !NativeFileExists(writePath) && NativeFileExists(readPath)) {
    TIniFile shipped(readPath);
    for (const std::string& section : shipped.Sections())
      for (const auto& [key, value] : shipped.ReadSectionValues(section))
        ini->WriteString(section, key, value);
  }
  return ini;
}

bool SaveProgramSettings(TIniFile& ini, std::string& error) {
  if (!paths::CreateParentFolders(ini.FileName())) {
    error = "Cannot create the folder of " + ini.FileName();
    return false;
  }
  if (!ini.UpdateFile()) {
    error = ini.LastError();
    return false;
  }
  error.clear();
  return true;
}

std::string DefaultMacroFolder(const std::string& programDir) {
  std::string dir = paths::IncludeTrailingSeparator(programDir);
  if (paths::DirectoryExists(dir + "MAKROS\\TTL")) return dir + "Makros\\TTL\\";
  return dir;
}

void TMainSettings::Read(const TIniFile& ini, const std::string& programDir,
                         const TWindowRect& current, const std::string& projectDir) {
  Raster = ini.ReadBool("OPTIONS", "RASTER", false);
  FPGridVisible = ini.ReadBool("OPTIONS", "FPGridVisible", false);
  FPGridColor = ini.ReadInteger("OPTIONS", "FPGridColor", 0xC0C0C0);
  FPGrid = ini.ReadInteger("OPTIONS", "FPGrid", 16);
  UpdateInfo = ini.ReadBool("OPTIONS", "UpdateInfo", false);
  TextOnly = ini.ReadBool("OPTIONS", "TextOnly", false);
  ComponentHint = ini.ReadBool("OPTIONS", "COMPONENTHINT", true);
  Hint = ini.ReadBool("OPTIONS", "HINT", true);
  FPMax = ini.ReadBool("OPTIONS", "FPMAX", false);
  FP.X = ini.ReadInteger("OPTIONS", "FPX", 0);
  FP.Y = ini.ReadInteger("OPTIONS", "FPY", 0);
  FP.W = ini.ReadInteger("OPTIONS", "FPW", 0);
  FP.H = ini.ReadInteger("OPTIONS", "FPH", 0);
  MainMax = ini.ReadBool("HAUPTFENSTER", "MAX", true);
  Main.X = ini.ReadInteger("HAUPTFENSTER", "X", current.X);
  Main.Y = ini.ReadInteger("HAUPTFENSTER", "Y", current.Y);
  Main.W = ini.ReadInteger("HAUPTFENSTER", "W", current.W);
  Main.H = ini.ReadInteger("HAUPTFENSTER", "H", current.H);
  Macros = ini.ReadString("DIRECTORIES", "MACROS", DefaultMacroFolder(programDir));
  Projects = ini.ReadString("DIRECTORIES", "PROJECTS", projectDir);
}

void TMainSettings::Write(TIniFile& ini) const {
  ini.WriteInteger("OPTIONS", "FPGridColor", FPGridColor);
  ini.WriteBool("OPTIONS", "FPGridVisible", FPGridVisible);
  ini.WriteInteger("OPTIONS", "FPGrid", FPGrid);
  ini.WriteBool("OPTIONS", "UpdateInfo", UpdateInfo);
  ini.WriteBool("OPTIONS", "RASTER", Raster);
  ini.WriteBool("OPTIONS", "TextOnly", TextOnly);
  ini.WriteBool("OPTIONS", "HINT", Hint);
  ini.WriteBool("OPTIONS", "COMPONENTHINT", ComponentHint);
  ini.WriteBool("OPTIONS", "FPMAX", FPMax);
  ini.WriteInteger("OPTIONS", "FPX", FP.X);
  ini.WriteInteger("OPTIONS", "FPY", FP.Y);
  ini.WriteInteger("OPTIONS", "FPW", FP.W);
  ini.WriteInteger("OPTIONS", "FPH", FP.H);
  ini.WriteBool("HAUPTFENSTER", "MAX", MainMax);
  ini.WriteInteger("HAUPTFENSTER", "X", Main.X);
  ini.WriteInteger("HAUPTFENSTER", "Y", Main.Y);
  ini.WriteInteger("HAUPTFENSTER", "W", Main.W);
  ini.WriteInteger("HAUPTFENSTER", "H", Main.H);
  ini.WriteString("DIRECTORIES", "MACROS", Macros);
  ini.WriteString("DIRECTORIES", "PROJECTS", Projects);
}

void ApplyComPortSettings(const TIniFile& ini) {
  for (int n = 1; n <= 31; ++n) {
    std::string path = ini.ReadString(kSerialSection, "COM" + std::to_string(n), "");
    if (!path.empty()) serial::SetComPathOverride(n, path);
  }
  for (int n = 1; n <= printer::kMaxLpt; ++n) {
    std::string path = ini.ReadString(kPrinterSection, "LPT" + std::to_string(n), "");
    if (!path.empty()) printer::SetPathOverride(n, path);
  }
  for (const auto& [key, value] : ini.ReadSectionValues(kUsbSection))
    if (!value.empty()) usb::SetNameOverride(key, value);
}

bool ReadFastMode(const TIniFile& ini) { return ini.ReadBool("Speed", "Fast", true); }

void WriteFastMode(TIniFile& ini, bool fast) { ini.WriteBool("Speed", "Fast", fast); }
