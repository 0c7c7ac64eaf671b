#pragma once
// Panel settings files: the ".EST" files the user saves and loads in run mode and the automatic
// "_Default.set" file of a project. Both are INI files with the section "Quandrel" for the
// window's options and one section per element ("MainModul." + root name + "." + element name).
// The operations themselves are those of `TFrontplatteModel` (SaveSettingsFile, LoadSettingsFile,
// SaveDefaultSettings, LoadDefaultSettings, WriteWindowSettings, ReadWindowSettings).
#include <string>

// Upper-case file name without folder and extension: "C:\x\Pump.prj" gives "PUMP".
std::string PanelProjectBaseName(const std::string& projectPath);
// The automatic settings file of a project as a native path: folder + base name + "_Default.set"
// ("UNSAVED_Default.set" beside the program for a project without a file).
std::string DefaultSettingsFile(const std::string& projectPath);
// The file that is written or read for it: beside a project in a folder the program may not
// write (a shipped example), the user's copy in the data folder.
std::string DefaultSettingsFileFor(const std::string& projectPath, bool forWrite);

inline constexpr const char* kSettingsSection = "Quandrel";
inline constexpr const char* kSettingsPrefix = "MainModul";
