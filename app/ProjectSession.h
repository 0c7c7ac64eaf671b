#pragma once
// The file side of the main window: the open project's name, new / open / save / save as, the
// save question, recent files and the caption. It works on a ProjectContent (the boards and the
// front panels) and asks through an AppPrompt, so it runs without widgets.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/AppPrompt.h"
#include "app/ProjectFile.h"
#include "app/RecentFiles.h"

class TIniFile;

class ProjectSession {
public:
  ProjectSession(ProjectContent& content, AppPrompt& prompt);

  // QUANDREL.INI, for the recent files (may be null: nothing is stored).
  TIniFile* Settings = nullptr;

  std::string ProjectFile;  // stored form; empty for an unsaved project
  TRecentFiles Recent;
  uint8_t FileVersion = kProjectFileVersion;
  bool RandomPrefix = false;  // "comp.mod": the header carries the random prefix
  bool Loading = false;
  std::string MacroFolder;  // folder of the last macro file saved

  // The window caption changed (project name set).
  std::function<void(const std::string& caption)> OnCaptionChanged;
  // The recent-file list changed.
  std::function<void()> OnRecentChanged;
  // Save as wrote a new project file: panel settings and retained state are written under the
  // new name too.
  std::function<void(const std::string& projectFile)> OnSavedAs;
  // A project file (not a macro) was written under its name.
  std::function<void(const std::string& projectFile)> OnSaved;
  // The project was cleared to a new, empty one.
  std::function<void()> OnNewProject;
  // Before an open reads (the front panel closes) and after it ended (shown again); the
  // argument says whether the project was read.
  std::function<void()> OnBeforeOpen;
  std::function<void(bool ok)> OnAfterOpen;
  // The tidying of a project just read, before OnAfterOpen; returns whether it merged or split a
  // wire.
  std::function<bool()> OnTidy;

  // "Quandrel 4.0", with " - [name in lower case]" when a project is named.
  std::string Caption() const;
  void SetProjectName(const std::string& name);

  // True when nothing stands in the way of discarding the project: a standalone program, an
  // empty main board, a project that would be written exactly as it was last opened or saved,
  // the answer No, or Yes followed by a successful save. False for Cancel and for a save that
  // was cancelled or failed.
  bool QuerySaveChanges();
  void NewProject();
  // New command: asks first.
  bool NewCommand();
  // Writes the project (or, for a ".mak" name, the macro layout) atomically. A failure is
  // reported and changes neither the file nor the project name. A macro file leaves the
  // project's name, caption and recent list as they were and only moves the macro folder.
  bool SaveProjectFile(const std::string& fileName);
  // Writes the project atomically under another name (the start's backup, a standalone
  // program's "comp.mod"): the project keeps its name and the recent list stays as it was.
  // False with `error` set when it could not be written.
  bool WriteProjectCopy(const std::string& fileName, std::string& error);
  // Asks, clears, reads. A file that cannot be read is reported and leaves a new, empty
  // project without a name.
  bool OpenProjectFile(const std::string& fileName);
  // Save: to the project's file, or Save as when it has none.
  bool Save();
  bool SaveAs();
  // Open command: asks for a file in ProjectDir (Examples: in the examples folder).
  bool OpenCommand();
  bool ExamplesCommand();
  // Recent file 0..3.
  bool OpenRecent(int index);

  void AddRecentFile(const std::string& fileName);
  void ReadRecentFiles();
  void WriteRecentFiles();

  // The save question in the current language.
  static std::string SaveQuestionText();

private:
  bool OpenWithDialog(const std::string& folder);
  // Whether the project would be written as the bytes last read from or written to its file.
  bool Unchanged() const;
  void NoteClean(bool macro);
  // The fingerprint of the bytes of the project's file as last read or written; none when the
  // project has no such file.
  std::optional<uint64_t> cleanHash_;
  size_t cleanSize_ = 0;
  bool cleanMacro_ = false;
  ProjectContent& content_;
  AppPrompt& prompt_;
};
