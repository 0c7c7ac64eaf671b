#include "app/HeadlessProject.h"

#include "app/ClassRegistration.h"
#include "services/Translate.h"

void FrontPanelRecord::WriteToProject(TStream& stream, TWriter& writer) {
  if (!WithoutPosition) return model_.WriteToProject(stream, writer);
  TWindowBounds keep = model_.WindowBounds;
  model_.WindowBounds.Left = 0;
  model_.WindowBounds.Top = 0;
  try {
    model_.WriteToProject(stream, writer);
  } catch (...) {
    model_.WindowBounds = keep;
    throw;
  }
  model_.WindowBounds = keep;
}

void FrontPanelRecord::ReadFromProject(TStream& stream, TReader& reader, uint8_t fileVersion) {
  model_.ReadFromProject(stream, reader, fileVersion);
}

void FrontPanelRecord::ResetForNewProject() {
  TDesign& root = *model_.RootDesign;
  model_.ClearElements();
  switch (ProgramSettings().CurrentLanguage) {
    case 1: model_.SetTitle("Front panel"); break;
    case 2: model_.SetTitle("Panneau de contr\xF4le"); break;
    default: model_.SetTitle("Frontplatte"); break;
  }
  model_.ShowDesign(root);
  model_.Tabs.Clear();
  model_.Tabs.Add(root.DefaultPanelName());
  model_.Tabs.SetTabIndex(0);
  model_.Tabs.Change();
  model_.SaveBtnOption = true;
  model_.OpenBtnOption = true;
  model_.HelpBtnOption = false;
  model_.DlgBtnOption = true;
  model_.SmallTitle = false;
  model_.Sizeable = false;
  model_.AutoSave = true;
  model_.HintBtnOption = false;
  model_.PrintBtnOption = true;
  model_.CopyBtnOption = true;
  model_.HWBtnOption = false;
  model_.InternalBtnOption = false;
  model_.HelpFile.clear();
  model_.IconFile.clear();
  model_.FullScreen = false;
  model_.ToolbarMode = 0;
  model_.SetRunMode(false);
  // After the mode: edit mode takes the mouse from the designs, showing the root design gives it
  // back to the one shown (the elements on it can be selected and dragged).
  model_.ShowDesign(root);
  model_.LastSettingsFile.clear();
  model_.SetWebPublishMode(0);
  if (model_.OnOptionsChanged) model_.OnOptionsChanged();
}

void KeepFrontPanelOnScreen(TFrontplatteModel& panel) {
  TWindowBounds b = panel.WindowBounds;
  if (b.Left < 0) b.Left = 0;
  if (b.Top < 0) b.Top = 0;
  if (b.Left + b.Width > panel.ScreenSize.cx) b.Left -= b.Left + b.Width - panel.ScreenSize.cx;
  if (b.Top + b.Height > panel.ScreenSize.cy) b.Top -= b.Top + b.Height - panel.ScreenSize.cy;
  if (b == panel.WindowBounds) return;
  panel.WindowBounds = b;
  if (panel.OnGeometryChanged) panel.OnGeometryChanged();
}

HeadlessProject::HeadlessProject() {
  RegisterAllClasses();
  Project.Window = &Record;
  Session.OnCaptionChanged = [this](const std::string&) {
    Panel.ProjectFile = Session.ProjectFile;
  };
}

HeadlessProject::~HeadlessProject() = default;

bool HeadlessProject::Open(const std::string& fileName) {
  Error.clear();
  return Session.OpenProjectFile(fileName);
}

bool HeadlessProject::Save(const std::string& fileName) {
  Error.clear();
  return Session.SaveProjectFile(fileName);
}

// Nothing is asked: a project is replaced without a question.
TPromptAnswer HeadlessProject::AskYesNoCancel(const std::string&, const std::string&) {
  return TPromptAnswer::No;
}
void HeadlessProject::ShowError(const std::string& text) { Error = text; }
void HeadlessProject::ShowWarning(const std::string& text) { Error = text; }
bool HeadlessProject::ChooseOpenFile(const std::string&, const std::string&, const std::string&,
                                     std::string&) {
  return false;
}
bool HeadlessProject::ChooseSaveFile(const std::string&, const std::string&, const std::string&,
                                     std::string&) {
  return false;
}
