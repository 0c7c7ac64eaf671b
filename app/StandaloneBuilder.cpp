#include "app/StandaloneBuilder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/ProjectFile.h"
#include "app/ProjectSession.h"
#include "app/RecentFiles.h"
#include "core/BT_Makro.h"
#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "hardware/BT_Hardware.h"
#include "hardware/DeviceClass.h"
#include "hardware/Io_ports.h"
#include "panel/framework/Design.h"
#include "panel/framework/FP_Element.h"
#include "panel/framework/FrontplModel.h"
#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// A native path of the program folder's file `relative` (stored form, "\" separators), read
// where the program's own settings are read from.
std::string ProgramFile(const std::string& relative) { return FindProgramSettingsFile(relative); }

}  // namespace

StandaloneBuilder::StandaloneBuilder(ProjectSession& session, TPlatine& mainBoard,
                                     TFrontplatteModel& panel)
    : session_(session), board_(mainBoard), panel_(panel) {}

std::string StandaloneBuilder::DefaultFolderName(const std::string& projectFile) {
  return "Compilation_" + ProjectBaseName(projectFile);
}

std::string StandaloneBuilder::ProposedFolder(const std::string& projectDir,
                                              const std::string& projectFile) {
  std::string dir = projectDir.empty() ? ProgramSettings().ProgramDir : projectDir;
  // Only the part the builder adds goes to lower case: the folders on the way keep their
  // spelling (a file system that tells cases apart would otherwise get a second tree).
  return WithSlash(paths::ToNative(dir)) + LowerCase1252(DefaultFolderName(projectFile)) + "/";
}

std::string StandaloneBuilder::ProposedExecutableName(const std::string& projectFile) {
  std::string name = LowerCase1252(ProjectBaseName(projectFile));
  return name.empty() ? "compilation" : name;
}

void StandaloneBuilder::AddLine(const std::string& line) {
  StatusLines.push_back(line);
  if (OnStatusChanged) OnStatusChanged();
}

bool StandaloneBuilder::CheckTargetDirectory(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return AskOverwrite && AskOverwrite();
  if (!folder.empty() && fs::create_directories(folder, ec) && !ec) return true;
  if (!ec && fs::is_directory(folder, ec)) return true;
  if (ShowError)
    ShowError(ByLanguage("Zielverzeichnis konnte nicht angelegt werden.",
                         "Error in creation of destination directory.",
                         "Erreur dans la cr\xE9"
                         "ation du dossier de destination."));
  return false;
}

std::string StandaloneBuilder::CompileProject(const std::string& folder,
                                              const std::string& exeName) {
  StatusLines.clear();
  if (OnStatusChanged) OnStatusChanged();
  if (!CheckTargetDirectory(folder)) {
    AddLine(folder + ByLanguage(" ... *** NICHT ERSTELLT ***", " ... *** NOT CREATED ***",
                                " ... *** NON CREE ***"));
    return "";
  }
  AddLine(folder + " ... OK");
  std::string d = WithSlash(folder);
  std::error_code ec;
  fs::create_directories(d + "Settings", ec);
  fs::create_directories(d + "Data", ec);
  std::string exe = d + exeName;
  BuildStandalone(exe);
  return exe;
}

bool StandaloneBuilder::CopyFileLogged(const std::string& source, const std::string& target) {
  AddLine(cp1252::FromUtf8(fs::path(target).filename().string()) + " ... ");
  std::error_code ec;
  bool ok = !source.empty() && fs::is_regular_file(source, ec);
  if (ok) {
    // Through a temporary file beside the target, so a failed copy leaves the old file whole
    // (and a running copy of the program can be replaced).
    fs::path tmp = fs::path(target).concat(".part");
    ok = fs::copy_file(source, tmp, fs::copy_options::overwrite_existing, ec) && !ec;
    if (ok) fs::rename(tmp, target, ec);
    if (ec) {
      fs::remove(tmp, ec);
      ok = false;
    } else if (ok) {
      fs::last_write_time(target, fs::file_time_type::clock::now(), ec);
    }
  }
  StatusLines.back() += ok ? "OK" : ByLanguage("*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***");
  if (OnStatusChanged) OnStatusChanged();
  return ok;
}

void StandaloneBuilder::CopyStoredFile(const std::string& stored, const std::string& folder) {
  // An empty name or one that names no file fails like any other copy.
  std::string source = stored.empty() ? std::string() : paths::ToNative(stored);
  std::string name =
      stored.empty() ? std::string("?") : paths::ToNative(paths::ExtractFileName(stored));
  CopyFileLogged(source, WithSlash(folder) + name);
}

void StandaloneBuilder::CopyBlockFiles(TPlatine& board, const std::string& folder) {
  for (TBauteil* item : board.Items) {
    if (auto* macro = dynamic_cast<TMakro*>(item)) {
      if (TPlatine* inner = macro->InnerBoard()) CopyBlockFiles(*inner, folder);
      continue;
    }
    auto* block = dynamic_cast<TIOBauteil*>(item);
    if (!block) continue;
    for (const std::string& file : block->DataFiles()) CopyStoredFile(file, folder);
    // A device's driver libraries come from the program folder.
    if (auto* hw = dynamic_cast<TBTHardware*>(block); hw && hw->Device)
      for (const char* library : hw->Device->Class().DriverFiles)
        CopyFileLogged(paths::FindInFolder(paths::ToNative(ProgramSettings().ProgramDir), library),
                       WithSlash(folder) + library);
  }
}

void StandaloneBuilder::CopyPanelFiles(TDesign& design, const std::string& folder) {
  for (TFP_Element* element : design.Elements()) {
    if (auto* inner = dynamic_cast<TDesign*>(element)) {
      CopyPanelFiles(*inner, folder);
      continue;
    }
    for (const std::string& file : element->DataFiles()) CopyStoredFile(file, folder);
  }
}

void StandaloneBuilder::BuildStandalone(const std::string& exeFile) {
  std::string d = WithSlash(fs::path(exeFile).parent_path().string());
  // The program itself, without an extension, made executable.
  if (CopyFileLogged(ExecutablePath, exeFile)) {
    std::error_code ec;
    fs::permissions(exeFile,
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec |
                        fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::add, ec);
  }
  // The language file and the settings that belong to the program, each when it exists.
  for (const char* relative : {"Sprache.ini", "Settings\\Colors.dat", "Settings\\Speed.ini"}) {
    std::string source = ProgramFile(relative);
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) continue;
    std::string target = d + paths::ToNative(relative);
    CopyFileLogged(source, target);
  }
  // The project, with the random prefix; the window goes on naming the real project.
  AddLine("comp.mod ... ");
  std::string error;
  bool keepPrefix = session_.RandomPrefix;
  session_.RandomPrefix = true;
  bool saved = session_.WriteProjectCopy(paths::FromNative(d + "comp.mod"), error);
  session_.RandomPrefix = keepPrefix;
  StatusLines.back() +=
      saved ? "OK" : ByLanguage("*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***");
  if (OnStatusChanged) OnStatusChanged();

  CopyBlockFiles(board_, d);
  CopyPanelFiles(*panel_.RootDesign, d);
  // The port driver's file exists only where the platform has one.
  std::string portDriver =
      paths::FindInFolder(paths::ToNative(ProgramSettings().ProgramDir), "gwiopm.sys");
  std::error_code ec;
  if (fs::is_regular_file(portDriver, ec)) CopyFileLogged(portDriver, d + "gwiopm.sys");
  for (const std::string& stored : {panel_.HelpFile, panel_.IconFile}) {
    if (stored.empty() || !paths::FileExists(stored)) continue;
    CopyStoredFile(stored, d);
  }
  // The devices' settings, written anew.
  std::string hardwareIni = d + "Settings/HARDWARE.INI";
  fs::remove(hardwareIni, ec);
  {
    TIniFile ini(hardwareIni);
    int counter = 1;
    WriteHardwareIni(board_, ini, counter);
    // Written even without devices: the program finds its file in every case.
    bool written = ini.Modified() ? ini.UpdateFile() : bool(std::ofstream(hardwareIni));
    if (!written) {
      AddLine("hardware.ini ... " +
              std::string(ByLanguage("*** FEHLER ***", "*** ERROR ***", "*** ERREUR ***")));
    }
  }
  // The front panel's settings as they stand in run mode, under the copy's name.
  if (panel_.AutoSave) {
    bool wasRunning = panel_.RunMode;
    if (!wasRunning) panel_.SetRunMode(true);
    bool ok = panel_.SaveDefaultSettings(paths::FromNative(d + "comp.mod"));
    if (!wasRunning) panel_.SetRunMode(false);
    if (!ok) AddLine(panel_.SettingsError);
  }
  AddLine("");
  AddLine(ByLanguage("Fertig.", "Completed.", "Termin\xE9."));
}
