#include "app/AppStart.h"

#include <algorithm>
#include <cctype>

#include "app/AppSettings.h"
#include "platform/Paths.h"
#include "services/IniFile.h"
#include <cstdlib>

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return (char)std::tolower(c); });
  return s;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return (char)std::toupper(c); });
  return s;
}

}  // namespace

bool IsStandaloneExecutable(const std::string& executablePath) {
  std::string name = Lower(paths::ExtractFileName(executablePath));
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.erase(name.size() - 4);
  return name != kDevelopmentExecutable;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& params) {
  TCommandLine result;
  std::string joined;
  for (size_t i = 0; i < params.size(); ++i) {
    if (params[i].empty()) break;
    if (i > 0) joined += ' ';
    joined += params[i];
  }
  size_t pos = Upper(joined).find(" /RUN");
  if (pos != std::string::npos) {
    result.AutoStart = true;
    joined.erase(pos, 5);
  }
  result.Project = joined;
  return result;
}

int LanguageOfLocale(const std::string& localeName) {
  std::string l = Lower(localeName.substr(0, 2));
  if (l == "de") return 0;
  if (l == "fr") return 2;
  return 1;
}

std::string DesktopLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "C";
}

int StartLanguage(const std::string& localeName) {
  std::unique_ptr<TIniFile> ini = OpenProgramSettings("SPRACHE.INI");
  if (ini->SectionExists("Sprache") && ini->ValueExists("Sprache", "Sprache"))
    return ini->ReadInteger("Sprache", "Sprache", 0);
  if (localeName.empty()) return 0;
  int language = LanguageOfLocale(localeName);
  ini->WriteInteger("Sprache", "Sprache", language);
  // A folder that takes no file costs only the choice being made again next time.
  std::string error;
  SaveProgramSettings(*ini, error);
  return language;
}
