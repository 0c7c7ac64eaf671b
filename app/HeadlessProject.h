#pragma once
// The front-panel window's part of a project over its model, and a whole project without any
// widget: the main board, the front-panel model and the file operations of the main window.
// Tools and benchmarks open, save and run projects through it exactly as the program does.
#include <string>
#include <vector>

#include "app/MainProject.h"
#include "app/ProjectSession.h"
#include "core/Schaltung.h"
#include "panel/framework/FrontplModel.h"

class FrontPanelRecord : public PanelWindowRecord {
public:
  explicit FrontPanelRecord(TFrontplatteModel& model) : model_(model) {}
  void WriteToProject(TStream& stream, TWriter& writer) override;
  void ReadFromProject(TStream& stream, TReader& reader, uint8_t fileVersion) override;
  // The front panel of a new project: no elements, the default title and one page, the
  // options a new window has with the automatic settings file on, edit mode, no web link.
  void ResetForNewProject() override;

private:
  TFrontplatteModel& model_;
};

// After a project's front-panel section is read: a negative left or top becomes 0, and a
// window reaching beyond the screen moves left or up by the overhang.
void KeepFrontPanelOnScreen(TFrontplatteModel& panel);

class HeadlessProject : private AppPrompt {
public:
  // Registers every class; one instance at a time (the front-panel model is the program's one).
  HeadlessProject();
  ~HeadlessProject() override;

  // Members in the order they must come and go: the panel outlives the blocks.
  TFrontplatteModel Panel;
  TPlatine Board;
  FrontPanelRecord Record{Panel};
  MainProject Project{Board, *Panel.RootDesign};
  ProjectSession Session{Project, *this};

  // False with `Error` set when the file could not be read (the project is then empty) or
  // written (the file is unchanged).
  bool Open(const std::string& fileName);
  bool Save(const std::string& fileName);
  std::string Error;

private:
  TPromptAnswer AskYesNoCancel(const std::string&, const std::string&) override;
  void ShowError(const std::string& text) override;
  void ShowWarning(const std::string& text) override;
  bool ChooseOpenFile(const std::string&, const std::string&, const std::string&,
                      std::string&) override;
  bool ChooseSaveFile(const std::string&, const std::string&, const std::string&,
                      std::string&) override;
};
