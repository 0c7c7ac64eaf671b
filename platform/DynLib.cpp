/*
 * Finds and loads the Linux shared library that answers to a Windows file name. OpenMapped walks
 * the list from Candidates and hands each file to Open until one loads. The resulting handle then
 * serves Symbol and finally Close, which the caller has to call. The only state kept here is the
 * override for the map file's path; the map itself is not cached.
 */
#include "platform/DynLib.h"

#include <dlfcn.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/Cp1252.h"
#include "platform/Paths.h"

namespace dynlib {
namespace {

struct MapRow {
  const char* windowsName;
  // In the order to try; unused places are nullptr and are skipped.
  const char* linuxFiles[3];
};
// Names under which the Linux builds of these libraries are known to be installed.
const MapRow kKnown[] = {
    {"K8055D.dll", {"libk8055d.so", "libk8055.so.0", "libk8055.so"}},
    {"K8061.dll", {"libk8061.so", "libk8061.so.0", nullptr}},
    {"FTD2XX.dll", {"libftd2xx.so", "libftd2xx.so.1", nullptr}},
    {"iowkit.dll", {"libiowkit.so", "libiowkit.so.1", nullptr}},
    {"phidget20.dll", {"libphidget21.so", "libphidget21.so.0", nullptr}},
    {"LabJackUD.dll", {"liblabjackusb.so", nullptr, nullptr}},
    {"CH341DLL.dll", {"libch341.so", nullptr, nullptr}},
};

std::string& MapFileOverride() {
  static std::string path;
  return path;
}

std::string Trim(std::string s) {
  auto notSpace = [](unsigned char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
  // base() of the reverse iterator is the place just after the last character to keep. A text of
  // blanks is already empty here.
  s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
  return s;
}

// The user's entries for one library, read fresh each time: a library installed or mapped
// while the program runs is found at the next attempt.
std::vector<std::string> MappedFiles(std::string_view windowsName) {
  std::vector<std::string> out;
  std::ifstream in(LibraryMapFile());
  // No map file simply means no entries of the user's.
  if (!in) return out;
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // Any other header ends the section, and a later [Libraries] opens it again.
      inSection = cp1252::SameText(line, "[Libraries]");
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!cp1252::SameText(Trim(line.substr(0, eq)), windowsName)) continue;
    std::string value = Trim(line.substr(eq + 1));
    // Several lines for one library add up in file order. Dropping empty values also keeps
    // n.front() valid in Candidates.
    if (!value.empty()) out.push_back(value);
  }
  return out;
}

std::string BaseNameOf(std::string_view windowsName) {
  std::string base(windowsName);
  size_t dot = base.rfind('.');
  // Cuts only the last extension: "K8055D.dll" ends up as "k8055d", but "a.b.dll" as "a.b".
  if (dot != std::string::npos) base.resize(dot);
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return base;
}

}  // namespace

Handle Open(const std::string& file, std::string* error) {
  // Clears an older error, so that the text fetched below belongs to this dlopen.
  dlerror();
  // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be tried, and
  // not at a later call. RTLD_LOCAL keeps the library's symbols from being used to resolve those
  // of libraries loaded later.
  Handle h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h && error) {
    const char* why = dlerror();
    *error = why ? why : "cannot be loaded";
  }
  return h;
}

void* Symbol(Handle library, const char* name) {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

void Close(Handle library) {
  if (library) dlclose(library);
}

std::vector<std::string> Candidates(std::string_view windowsName, const std::string& folder) {
  std::vector<std::string> names = MappedFiles(windowsName);
  for (const MapRow& row : kKnown) {
    if (!cp1252::SameText(row.windowsName, windowsName)) continue;
    for (const char* f : row.linuxFiles)
      if (f) names.emplace_back(f);
  }
  // For a library in the table this may repeat a name: "K8055D.dll" gives libk8055d.so again,
  // which the loop below drops.
  names.push_back("lib" + BaseNameOf(windowsName) + ".so");
  std::vector<std::string> out;
  for (std::string& n : names) {
    if (!folder.empty() && n.front() != '/') n = paths::IncludeTrailingSeparator(folder) + n;
    // Compared after the folder is added, so the first place of a repeated file decides its order.
    if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  }
  return out;
}

Handle OpenMapped(std::string_view windowsName, const std::string& folder,
                  std::vector<std::string>* tried) {
  for (const std::string& file : Candidates(windowsName, folder)) {
    // Noted before the attempt, so the file that loads is in the list too. Earlier contents of the
    // list stay.
    if (tried) tried->push_back(file);
    if (Handle h = Open(file)) return h;
  }
  return nullptr;
}

void SetLibraryMapFile(std::string nativePath) { MapFileOverride() = std::move(nativePath); }

std::string LibraryMapFile() {
  if (!MapFileOverride().empty()) return MapFileOverride();
  return paths::BesideProgramForRead(paths::ExecutableDir(), "Settings\\Libraries.ini");
}

}  // namespace dynlib
