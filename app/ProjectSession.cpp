#include "app/ProjectSession.h"

#include <cstring>
#include <filesystem>

#include "app/AppSettings.h"
#include "app/AppStart.h"
#include "core/Iobt.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {

// Language-indexed texts fall back to German outside 0..2.

bool IsMacroFileName(const std::string& name) {
  return name.size() >= 4 && UpperCase1252(name.substr(name.size() - 4)) == ".MAK";
}

std::string WithoutTrailingSeparator(std::string dir) {
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

}  // namespace

ProjectSession::ProjectSession(ProjectContent& content, AppPrompt& prompt)
    : content_(content), prompt_(prompt) {}

std::string ProjectSession::Caption() const {
  std::string caption = kProgramTitle;
  if (!ProjectFile.empty()) caption += " - [" + ProjectFile + "]";
  return caption;
}

void ProjectSession::SetProjectName(const std::string& name) {
  ProjectFile = name;
  if (OnCaptionChanged) OnCaptionChanged(Caption());
}

std::string ProjectSession::SaveQuestionText() {
  return ByLanguage(
      "M\xF6"
      "chten Sie die aktuelle Schaltung speichern?",
      "Save changes?", "Sauvegarder modifications ?");
}

namespace {
// FNV-1a over 8-byte words, the last few bytes one by one: a big project has ten million bytes,
// and a fingerprint only ever meets another one of the same session. Each step is one-to-one in
// the value so far, so bytes that differ in a single word never meet the same fingerprint.
uint64_t Fingerprint(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037ull;
  const size_t n = bytes.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, sizeof w);
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}
}  // namespace

void ProjectSession::NoteClean(bool macro) {
  // Taken right after the file was read or written, so these bytes stand for the file.
  try {
    std::vector<uint8_t> bytes = ProjectComparisonBytes(content_, macro);
    cleanHash_ = Fingerprint(bytes);
    cleanSize_ = bytes.size();
    cleanMacro_ = macro;
  } catch (const std::exception&) {
    cleanHash_.reset();
  }
}

bool ProjectSession::Unchanged() const {
  if (!cleanHash_ || RandomPrefix) return false;
  try {
    std::vector<uint8_t> now = ProjectComparisonBytes(content_, cleanMacro_);
    return now.size() == cleanSize_ && Fingerprint(now) == *cleanHash_;
  } catch (const std::exception&) {
    return false;
  }
}

bool ProjectSession::QuerySaveChanges() {
  if (ProgramSettings().StandaloneMode || content_.IsEmpty() || Unchanged()) return true;
  switch (prompt_.AskYesNoCancel("Quandrel", SaveQuestionText())) {
    case TPromptAnswer::Yes: return Save();
    case TPromptAnswer::No: return true;
    case TPromptAnswer::Cancel: break;
  }
  return false;
}

void ProjectSession::NewProject() {
  content_.Clear();
  cleanHash_.reset();
  SetProjectName("");
  if (OnNewProject) OnNewProject();
}

bool ProjectSession::NewCommand() {
  if (!QuerySaveChanges()) return false;
  NewProject();
  return true;
}

bool ProjectSession::SaveProjectFile(const std::string& fileName) {
  bool macro = IsMacroFileName(fileName);
  std::string error;
  std::vector<uint8_t> bytes;
  try {
    bytes = ProjectToBytes(content_, macro, RandomPrefix);
  } catch (const std::exception& e) {
    prompt_.ShowError(e.what());
    return false;
  }
  std::string native = paths::ToNative(fileName);
  if (!WriteBytesAtomic(native, bytes, error)) {
    prompt_.ShowError(paths::FromNative(error));
    return false;
  }
  if (macro) {
    // A macro file is not the project: name, caption and recent list stay.
    MacroFolder = paths::ExtractFilePath(fileName);
    return true;
  }
  SetProjectName(fileName);
  AddRecentFile(fileName);
  if (!RandomPrefix) NoteClean(false);
  if (OnSaved) OnSaved(fileName);
  return true;
}

bool ProjectSession::WriteProjectCopy(const std::string& fileName, std::string& error) {
  std::vector<uint8_t> bytes;
  try {
    bytes = ProjectToBytes(content_, false, RandomPrefix);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (!WriteBytesAtomic(paths::ToNative(fileName), bytes, error)) {
    error = paths::FromNative(error);
    return false;
  }
  return true;
}

bool ProjectSession::OpenProjectFile(const std::string& fileName) {
  if (!QuerySaveChanges()) return false;
  if (OnBeforeOpen) OnBeforeOpen();

  // A name relative to the current folder (a command line's) is made whole, so the caption, the
  // recent list and ProjectDir name the file wherever the program's folder is later.
  std::string name = fileName;
  if (std::string native = paths::ToNative(name); !native.empty() && native[0] != '/') {
    std::error_code ec;
    name =
        paths::FromNative((std::filesystem::current_path(ec) / native).lexically_normal().string());
  }
  std::string folder = WithoutTrailingSeparator(paths::ExtractFilePath(name));
  // The process's current folder stays: blocks find their files through ProjectDir.

  NewProject();
  Loading = true;
  if (!RunState().LoadingLibrary) ProgramSettings().ProjectDir = folder;

  std::string error;
  std::vector<uint8_t> bytes;
  bool ok = ReadFileBytes(paths::ToNative(name), bytes, error);
  if (!ok) {
    error = paths::FromNative(error);
  } else {
    SetProjectName(name);
    try {
      FileVersion = ProjectFromBytes(content_, bytes, RandomPrefix);
    } catch (const std::exception& e) {
      ok = false;
      error = name + ": " + e.what();
    }
  }
  Loading = false;
  if (!ok) {
    // Nothing half-read stays bound to the file's name.
    NewProject();
    if (OnAfterOpen) OnAfterOpen(false);
    prompt_.ShowError(error);
    return false;
  }
  AddRecentFile(name);
  // The project stands for its file after the tidying unless that merged or split a wire: then it
  // differs from the file (dots and connection marks only follow from the wires). One look at
  // the bytes, after the tidying.
  const bool reshaped = OnTidy && OnTidy();
  if (!RandomPrefix && !reshaped) NoteClean(IsMacroFileName(name));
  if (OnAfterOpen) OnAfterOpen(true);
  return true;
}

bool ProjectSession::Save() {
  if (!ProjectFile.empty()) return SaveProjectFile(ProjectFile);
  return SaveAs();
}

bool ProjectSession::SaveAs() {
  std::string name = "*.prj";
  if (!prompt_.ChooseSaveFile(ByLanguage("Projekt speichern", "Save project", "Sauvegarder projet"),
                              ByLanguage("Projektdatei|*.prj", "Project|*.prj", "Projet|*.prj"),
                              ProgramSettings().ProjectDir, name))
    return false;
  if (!SaveProjectFile(name)) return false;
  ProgramSettings().ProjectDir = WithoutTrailingSeparator(paths::ExtractFilePath(name));
  if (OnSavedAs) OnSavedAs(name);
  return true;
}

bool ProjectSession::OpenWithDialog(const std::string& folder) {
  std::string name = "*.prj";
  if (!prompt_.ChooseOpenFile("",
                              ByLanguage("Projektdatei|*.prj|Makro|*.mak",
                                         "Project|*.prj|Macro|*.mak", "Projet|*.prj|Macro|*.mak"),
                              folder, name))
    return false;
  return OpenProjectFile(name);
}

bool ProjectSession::OpenCommand() { return OpenWithDialog(ProgramSettings().ProjectDir); }

bool ProjectSession::ExamplesCommand() {
  return OpenWithDialog(paths::IncludeTrailingSeparator(ProgramSettings().ProgramDir) +
                        ByLanguage("Beispiele", "Examples", "Exemples"));
}

bool ProjectSession::OpenRecent(int index) {
  if (index < 0 || index >= (int)Recent.Files.size() || !Recent.Shown(index)) return false;
  return OpenProjectFile(Recent.Files[(size_t)index]);
}

void ProjectSession::AddRecentFile(const std::string& fileName) {
  if (ProgramSettings().StandaloneMode) return;
  if (Recent.Add(fileName)) WriteRecentFiles();
}

void ProjectSession::ReadRecentFiles() {
  if (Settings) Recent.Read(*Settings);
  WriteRecentFiles();
}

void ProjectSession::WriteRecentFiles() {
  if (!ProgramSettings().StandaloneMode && Settings) {
    Recent.Write(*Settings);
    // Stored at once so that the list survives a crash; a failure is reported at close, when
    // the settings are written again.
    std::string error;
    if (Settings->Modified()) SaveProgramSettings(*Settings, error);
  }
  if (OnRecentChanged) OnRecentChanged();
}
