#include "app/DriverLibraries.h"

#include <map>

namespace {

struct Registry {
  std::map<std::string, std::function<void()>> unloads;
  std::function<bool()> loadSetupApi, loadHid;
  std::function<void()> unloadHid;
};

Registry& Libraries() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterLibraryUnload(const std::string& name, std::function<void()> unload) {
  Libraries().unloads[name] = std::move(unload);
}

void UnloadVendorLibraries() {
  for (const char* name : kVendorUnloadOrder) {
    auto it = Libraries().unloads.find(name);
    if (it != Libraries().unloads.end() && it->second) it->second();
  }
}

void RegisterHidEntryPoints(std::function<bool()> loadSetupApi, std::function<bool()> loadHid,
                            std::function<void()> unload) {
  Libraries().loadSetupApi = std::move(loadSetupApi);
  Libraries().loadHid = std::move(loadHid);
  Libraries().unloadHid = std::move(unload);
}

bool LoadHidEntryPoints() {
  Registry& r = Libraries();
  if (!r.loadSetupApi || !r.loadSetupApi()) return false;
  return r.loadHid && r.loadHid();
}

void UnloadHidEntryPoints() {
  if (Libraries().unloadHid) Libraries().unloadHid();
}
