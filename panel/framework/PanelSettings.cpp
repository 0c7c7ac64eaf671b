/*
 * Moves the panel's settings to and from INI files: the window's options in one fixed section, the
 * elements' values in sections that the root design writes and reads under a common prefix. The
 * automatic file derived from the project path and the files named by the user share the same
 * writers and readers. A snapshot of the element sections, kept in the model as the baseline, ties
 * the automatic operations together: comparing the present elements with it yields the sections
 * edited since, which a load lays over the file's values and a project save can store alone.
 * Failed writes leave their reason in `SettingsError`.
 */
#include "panel/framework/PanelSettings.h"

#include "platform/Cp1252.h"

#include "panel/framework/FrontplModel.h"
#include "platform/Paths.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "services/Translate.h"

namespace {

const char* const Q = kSettingsSection;

// A language number above 2 counts as 0, so `ByLang` answers with the German text.
int Lang() {
  return ProgramSettings().CurrentLanguage <= 2 ? ProgramSettings().CurrentLanguage : 0;
}

const char* ByLang(const char* de, const char* en, const char* fr) {
  switch (Lang()) {
    case 1: return en;
    case 2: return fr;
    default: return de;
  }
}

std::string SettingsFileFor(const std::string& projectPath, bool forWrite) {
  return DefaultSettingsFileFor(projectPath, forWrite);
}

}  // namespace

std::string PanelProjectBaseName(const std::string& projectPath) {
  std::string name = paths::ExtractFileName(projectPath);
  // Only the last dot and what follows it go: "Pump.v2.prj" gives "PUMP.V2", and a name without a
  // dot stays whole.
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return cp1252::Upper(name);
}

std::string DefaultSettingsFile(const std::string& projectPath) {
  if (projectPath.empty())
    return paths::BesideProgramForWrite(ProgramSettings().ProgramDir, "UNSAVED_Default.set");
  // No separator is inserted, so the folder part has to end with one. Only the base name is
  // upper-cased, the folder keeps its spelling.
  return paths::ToNative(paths::ExtractFilePath(projectPath) + PanelProjectBaseName(projectPath) +
                         "_Default.set");
}

// Reading and writing may resolve to different paths for the same project, so callers must pass
// the direction they really need.
std::string DefaultSettingsFileFor(const std::string& projectPath, bool forWrite) {
  if (projectPath.empty())
    return forWrite
               ? paths::BesideProgramForWrite(ProgramSettings().ProgramDir, "UNSAVED_Default.set")
               : paths::BesideProgramForRead(ProgramSettings().ProgramDir, "UNSAVED_Default.set");
  // An example in the program's read-only folder keeps its file in the user's folder.
  std::string beside = DefaultSettingsFile(projectPath);
  return forWrite ? paths::BesideProjectForWrite(ProgramSettings().ProgramDir, beside)
                  : paths::BesideProjectForRead(ProgramSettings().ProgramDir, beside);
}

// ---------------------------------------------------------------------------------------------

void TFrontplatteModel::WriteWindowSettings(TIniFile& ini) {
  // The key names are the file format and must stay the same as in `ReadWindowSettings`; some
  // differ from their fields, such as "ToolTitel" for `SmallTitle` and "Skalierbar" for
  // `Sizeable`.
  ini.WriteBool(Q, "InternalBtn", InternalBtnOption);
  ini.WriteBool(Q, "OpenBtn", OpenBtnOption);
  ini.WriteBool(Q, "SaveBtn", SaveBtnOption);
  ini.WriteBool(Q, "HelpBtn", HelpBtnOption);
  ini.WriteBool(Q, "ToolTitel", SmallTitle);
  ini.WriteInteger(Q, "ToolbarMode", ToolbarMode);
  ini.WriteBool(Q, "Skalierbar", Sizeable);
  ini.WriteBool(Q, "AutoSave", AutoSave);
  ini.WriteString(Q, "HelpFile", HelpFile);
  ini.WriteBool(Q, "ShowHint", ShowHint);
  ini.WriteBool(Q, "HintBtn", HintBtnOption);
  ini.WriteBool(Q, "PrintBtn", PrintBtnOption);
  ini.WriteBool(Q, "CopyBtn", CopyBtnOption);
  ini.WriteString(Q, "IconFile", IconFile);
  ini.WriteBool(Q, "HWBtn", HWBtnOption);
  ini.WriteInteger(Q, "Color", ProgramSettings().PanelColor);
  ini.WriteBool(Q, "FullScreen", FullScreen);
  ini.WriteInteger(Q, "Window state", WindowState);
  // Bounds are written in the normal state only. In any other state the four keys are left alone,
  // so values already in `ini` remain, and a file without them reads as 10, 10, 600, 400.
  if (WindowState == wsNormal) {
    ini.WriteInteger(Q, "Left", WindowBounds.Left);
    ini.WriteInteger(Q, "Top", WindowBounds.Top);
    ini.WriteInteger(Q, "Width", WindowBounds.Width);
    ini.WriteInteger(Q, "Height", WindowBounds.Height);
  }
}

namespace {
// A window bound as the project record holds it (16 bits, no negative size); a value beyond is
// a damaged file and reads as the default, so the next project save stores no wrapped number.
int WindowBound(TIniFile& ini, const char* key, int def, int lo) {
  // With `lo` 0 a width of -5 or 40000 becomes the default 600, while a left edge of -5 passes
  // because its `lo` is -32768.
  int v = ini.ReadInteger(Q, key, def);
  return v >= lo && v <= 32767 ? v : def;
}
}  // namespace

void TFrontplatteModel::ReadWindowSettings(TIniFile& ini) {
  // The fallbacks are not the field initialisers: `OpenBtnOption` starts as true, but a file
  // without "OpenBtn" turns it off.
  InternalBtnOption = ini.ReadBool(Q, "InternalBtn", false);
  OpenBtnOption = ini.ReadBool(Q, "OpenBtn", false);
  SaveBtnOption = ini.ReadBool(Q, "SaveBtn", false);
  HelpBtnOption = ini.ReadBool(Q, "HelpBtn", false);
  SmallTitle = ini.ReadBool(Q, "ToolTitel", false);
  int toolbar = ini.ReadInteger(Q, "ToolbarMode", 1);
  // A mode outside 0..2, say 7, becomes 1 (auto), the same as a missing key.
  ToolbarMode = toolbar >= 0 && toolbar <= 2 ? toolbar : 1;
  Sizeable = ini.ReadBool(Q, "Skalierbar", false);
  AutoSave = ini.ReadBool(Q, "AutoSave", false);
  HelpFile = ini.ReadString(Q, "HelpFile", "");
  ShowHint = ini.ReadBool(Q, "ShowHint", false);
  HintBtnDown = ShowHint;
  HintBtnOption = ini.ReadBool(Q, "HintBtn", false);
  PrintBtnOption = ini.ReadBool(Q, "PrintBtn", false);
  CopyBtnOption = ini.ReadBool(Q, "CopyBtn", false);
  SetIcon(ini.ReadString(Q, "IconFile", ""));
  HWBtnOption = ini.ReadBool(Q, "HWBtn", false);
  ProgramSettings().PanelColor = ini.ReadInteger(Q, "Color", kDefaultPanelColor);
  // Raised once `ShowHint`, `HintBtnDown` and `PanelColor` hold their new values, because these
  // are what the handler passes on.
  if (OnOptionsChanged) OnOptionsChanged();
  // While `SettingListLoading` is set, the options above still change, but the window keeps its
  // place, its state and its full-screen flag.
  if (!RunState().SettingListLoading) {
    FullScreen = ini.ReadBool(Q, "FullScreen", false);
    TWindowBounds b{WindowBound(ini, "Left", 10, -32768), WindowBound(ini, "Top", 10, -32768),
                    WindowBound(ini, "Width", 600, 0), WindowBound(ini, "Height", 400, 0)};
    // With full screen on, `NormalBounds` keeps its earlier value; `WindowBounds` takes the file's
    // bounds either way.
    if (!FullScreen) NormalBounds = b;
    WindowState = wsNormal;
    WindowBounds = b;
    int state = ini.ReadInteger(Q, "Window state", 0);
    WindowState = state >= 0 && state <= 2 ? state : wsNormal;
    if (OnGeometryChanged) OnGeometryChanged();
  }
  // The mode is passed unchanged. The call stands last so that it runs with every option already
  // in its field.
  SetRunMode(RunMode);
}

bool TFrontplatteModel::SaveDefaultSettings(const std::string& projectPath) {
  TIniFile ini(SettingsFileFor(projectPath, true));
  WriteWindowSettings(ini);
  RootDesign->SaveSettings(ini, kSettingsPrefix);
  // The folder is created first, since the file can't be written without it; if that fails,
  // `UpdateFile` is not tried. Either failure leaves the baseline as it was, so edits still count
  // as edits.
  if (!paths::CreateParentFolders(ini.FileName()) || !ini.UpdateFile()) {
    SettingsError = ini.LastError();
    return false;
  }
  SettingsError.clear();
  NoteSettingsBaseline();
  return true;
}

// Upper-casing both sides makes "MainModul.A" and "MAINMODUL.A" one key, so a lookup in the
// baseline succeeds whatever the spelling.
bool TFrontplatteModel::SectionLess::operator()(const std::string& a, const std::string& b) const {
  return cp1252::Upper(a) < cp1252::Upper(b);
}

// The INI object is only a buffer in memory: the design writes into it as into a file, but
// `UpdateFile` is not called. Window options are not part of the snapshot, because only the design
// writes here.
TFrontplatteModel::SettingsSnapshot TFrontplatteModel::SnapshotSettings() {
  TIniFile ini("");
  RootDesign->SaveSettings(ini, kSettingsPrefix);
  SettingsSnapshot s;
  for (const std::string& section : ini.Sections())
    if (!section.empty()) s[section] = ini.ReadSectionValues(section);
  return s;
}

TFrontplatteModel::SettingsSnapshot TFrontplatteModel::EditedSettings() {
  SettingsSnapshot edited;
  // Without a baseline nothing can be told apart, so no section counts as edited and a load takes
  // the file's values throughout.
  if (!settingsBaseline_) return edited;
  for (auto& [section, values] : SnapshotSettings()) {
    auto it = settingsBaseline_->find(section);
    // A section is edited when the baseline lacks it or when any of its pairs differs. It is then
    // taken whole: if x went from 1 to 2 and y stayed 5, both x=2 and y=5 are returned.
    if (it == settingsBaseline_->end() || it->second != values) edited[section] = std::move(values);
  }
  return edited;
}

void TFrontplatteModel::NoteSettingsBaseline() { settingsBaseline_ = SnapshotSettings(); }

// An empty baseline is not the same as none: here `EditedSettings` finds no section in it and
// returns them all, whereas after `ForgetSettingsBaseline` it returns nothing.
void TFrontplatteModel::NoteEmptySettingsBaseline() { settingsBaseline_ = SettingsSnapshot{}; }

void TFrontplatteModel::ForgetSettingsBaseline() { settingsBaseline_.reset(); }

namespace {
// Each section is erased before it is filled, so keys that the element no longer writes disappear:
// a=1, b=2 replaced by a=3 leaves only a=3. It is a template because the snapshot type is private
// to the model and can't be named here.
template <class Sections>
void ReplaceSections(TIniFile& ini, const Sections& sections) {
  for (const auto& [section, values] : sections) {
    ini.EraseSection(section);
    for (const auto& [key, value] : values) ini.WriteString(section, key, value);
  }
}
}  // namespace

bool TFrontplatteModel::SaveEditedSettings(const std::string& projectPath) {
  SettingsSnapshot edited = EditedSettings();
  // Nothing edited counts as success and leaves the file untouched. This also covers a missing
  // baseline, so `settingsBaseline_` is certain to hold a value further down.
  if (edited.empty()) return true;
  TIniFile ini(SettingsFileFor(projectPath, true));
  ReplaceSections(ini, edited);
  if (!paths::CreateParentFolders(ini.FileName()) || !ini.UpdateFile()) {
    SettingsError = ini.LastError();
    return false;
  }
  SettingsError.clear();
  // Only the stored sections enter the baseline, and only after the write succeeded; after a
  // failure the next call finds the same edits again. The values may be moved because `ini` has
  // already received them.
  for (auto& [section, values] : edited) (*settingsBaseline_)[section] = std::move(values);
  return true;
}

// The baseline stays as it is, since it holds element sections and none are written here.
bool TFrontplatteModel::SaveDefaultWindowSettings(const std::string& projectPath) {
  TIniFile ini(SettingsFileFor(projectPath, true));
  WriteWindowSettings(ini);
  if (!paths::CreateParentFolders(ini.FileName()) || !ini.UpdateFile()) {
    SettingsError = ini.LastError();
    return false;
  }
  SettingsError.clear();
  return true;
}

void TFrontplatteModel::LoadDefaultSettings(const std::string& projectPath) {
  const std::string file = SettingsFileFor(projectPath, false);
  TIniFile ini(file);
  // Without the file nothing was remembered yet: the window keeps the options of its project
  // record instead of taking the defaults of every key (which would switch automatic saving off
  // and hide the tool buttons). Keys missing from an existing file still take their defaults.
  if (paths::FileExists(file)) ReadWindowSettings(ini);
  // What the user changed while editing wins over what the last run left (the copy in memory
  // only; the file keeps its values until the next stop writes them).
  ReplaceSections(ini, EditedSettings());
  RootDesign->LoadSettings(ini, kSettingsPrefix, false);
  // Taken after loading, so that the values just read do not count as the user's edits.
  NoteSettingsBaseline();
}

std::string TFrontplatteModel::ProposedSettingsFileName() const {
  // The file last chosen in the open dialog comes first, then the project's name: "Pump.prj" gives
  // "PUMP.EST".
  if (!LastSettingsFile.empty()) return LastSettingsFile;
  std::string base = ProjectFile.empty()
                         ? std::string(ByLang("Neues_Projekt", "New_project", "Nouveau_projet"))
                         : PanelProjectBaseName(ProjectFile);
  return base + ".EST";
}

bool TFrontplatteModel::SaveSettingsFile(const std::string& nativePath) {
  TIniFile ini(nativePath);
  // Sections left in an existing file could name elements that this project does not have, and
  // `LoadSettingsFile` would then report a mismatch.
  for (const std::string& s : ini.Sections()) ini.EraseSection(s);
  // This key marks the file as a settings file: `LoadSettingsFile` refuses one without it, but
  // does not compare the name with the open project.
  ini.WriteString(Q, "Project", PanelProjectBaseName(ProjectFile));
  WriteWindowSettings(ini);
  RootDesign->SaveSettings(ini, kSettingsPrefix);
  if (!ini.UpdateFile()) {
    SettingsError = ini.LastError();
    PanelMessageBox(Caption, SettingsError, TPromptIcon::Warning, TPromptButtons::Ok);
    return false;
  }
  SettingsError.clear();
  return true;
}

bool TFrontplatteModel::LoadSettingsFile(const std::string& nativePath) {
  TIniFile ini(nativePath);
  if (ini.ReadString(Q, "Project", "ERROR") == "ERROR") {
    PanelMessageBox(Caption,
                    ByLang("Diese Datei enth\xE4lt keine g\xFCltigen Einstellungen!",
                           "No valid setting found in this file!",
                           "Aucun r\xE9glage valide trouv\xE9 dans ce fichier !"),
                    TPromptIcon::Warning, TPromptButtons::Ok);
    return false;
  }
  // The match is tested in two steps: every section except the window's must be accepted by the
  // design as a name, and then `LoadSettings`, called with true as its last argument, must
  // succeed. The second step is skipped when a name has already failed.
  bool match = true;
  for (const std::string& s : ini.Sections()) {
    if (cp1252::SameText(s, Q)) continue;
    if (!RootDesign->SetQualifiedName(kSettingsPrefix, s)) match = false;
  }
  if (match && !RootDesign->LoadSettings(ini, kSettingsPrefix, true)) match = false;
  if (!match) {
    int answer = PanelMessageBox(
        ByLang("Warnung", "Warning", "Warning"),
        ByLang("Die Einstellungsdatei stimmt nicht mit dem Projekt \xFC"
               "berein.\r"
               "Das Laden kann zu unerwarteten Einstellungen f\xFChren.\r\r"
               "M\xF6"
               "chten Sie die Einstellung trotzdem laden?",
               "The setting in this file does not match the project.\r"
               "Unexpected settings can occur.\r\rLoad setting file anyway?",
               "Les r\xE9glages de ce fichier ne correspondent pas \xE0 ce fichier.\r"
               "Des r\xE9glages inappropri\xE9s peuvent survenir.\r\r"
               "Charger tout de m\xEAme les r\xE9glages ?"),
        TPromptIcon::Warning, TPromptButtons::YesNo);
    // Any answer but Yes ends here, before the window options are read and before the load with
    // false as its last argument.
    if (answer != mrYes) return false;
  }
  ReadWindowSettings(ini);
  RootDesign->LoadSettings(ini, kSettingsPrefix, false);
  // The reminder to check and save again appears only when the user loaded the file in spite of a
  // mismatch.
  if (!match) {
    PanelMessageBox(ByLang("Hinweis", "Information", "Information"),
                    ByLang("Bitte \xFC"
                           "berpr\xFC"
                           "fen Sie die Einstellungen und\r"
                           "speichern Sie die Einstellungsdatei neu ab.",
                           "Please verify all settings and \rsave the setting file again.",
                           "V\xE9rifiez s\xB4il vous plait tous les r\xE9glages et \r"
                           "sauvegardez \xE0 nouveau le fichier des r\xE9glages."),
                    TPromptIcon::None, TPromptButtons::Ok);
  }
  return true;
}
