#pragma once
// Turns the open project into a standalone program folder: a copy of the running executable
// under the chosen name, the project as "comp.mod", the settings files, every file the blocks,
// front-panel elements and devices need, and the devices' settings in "Settings/HARDWARE.INI".
// Started, the copy finds that its name is not the development program's and runs the project
// at once with only its front panels. Headless: the dialog shows `StatusLines` and answers
// `AskOverwrite`.
#include <functional>
#include <string>
#include <vector>

class ProjectSession;
class TPlatine;
class TDesign;
class TFrontplatteModel;

class StandaloneBuilder {
public:
  StandaloneBuilder(ProjectSession& session, TPlatine& mainBoard, TFrontplatteModel& panel);

  std::string ExecutablePath;  // the running program (native path)
  // One line per step; `OnStatusChanged` after every change (the dialog repaints its list).
  std::vector<std::string> StatusLines;
  std::function<void()> OnStatusChanged;
  // The target folder exists: may the files in it be overwritten? (No: nothing is written.)
  std::function<bool()> AskOverwrite;
  // The target folder could not be created.
  std::function<void(const std::string& text)> ShowError;

  // "Compilation_" + the project's base name in upper case.
  static std::string DefaultFolderName(const std::string& projectFile);
  // The folder the dialog proposes: the project folder (or the program folder) + the default
  // folder name in lower case + "/".
  static std::string ProposedFolder(const std::string& projectDir, const std::string& projectFile);
  // The project's base name in lower case, or "compilation" for a project never saved.
  static std::string ProposedExecutableName(const std::string& projectFile);

  // An existing folder needs the user's yes; a missing one is created with its parents.
  bool CheckTargetDirectory(const std::string& folder);
  // The compile command: checks the folder, creates "Settings" and "Data" in it and builds the
  // program `exeName` (no extension). Returns the executable's path, empty when the folder was
  // refused or could not be created (then nothing is written).
  std::string CompileProject(const std::string& folder, const std::string& exeName);
  // Everything of the folder of `exeFile`; a file that cannot be copied is reported on its
  // status line and the build goes on.
  void BuildStandalone(const std::string& exeFile);
  // Copies and logs "name ... OK" or "name ... *** ERROR ***"; the copy's time becomes now.
  bool CopyFileLogged(const std::string& source, const std::string& target);
  // The files of every block on `board` and, through macros, on every inner board.
  void CopyBlockFiles(TPlatine& board, const std::string& folder);
  // The files of every element of `design` and of the designs nested in it.
  void CopyPanelFiles(TDesign& design, const std::string& folder);

private:
  void AddLine(const std::string& line);
  void CopyStoredFile(const std::string& stored, const std::string& folder);
  ProjectSession& session_;
  TPlatine& board_;
  TFrontplatteModel& panel_;
};
