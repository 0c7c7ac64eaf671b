#include "app/AppStart.h"

#include <algorithm>
#include <cctype>

#include "platform/Paths.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  return s;
}

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::toupper(c); });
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
