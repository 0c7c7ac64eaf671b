#pragma once
// A generated fake vendor library (tests/fakes) as a test in the same process sees it: its file,
// its script and the log of the calls it received. The test opens the very file the driver
// loads through the library map, so both share one copy of the fake's state.
//
//   FakeLibrary cb("cbw32.dll");
//   cb.Script("cbAIn(0,3) = 0 *2048\ncbDIn = 0 *255 | 0 *0");
//   ... run the device ...
//   EXPECT_EQ(cb.Count("cbDOut(0,11,8)"), 1);
//   EXPECT_EQ(cb.Calls("cbAIn"), (std::vector<std::string>{"cbAIn(0,0,1,*)", ...}));
//
// Link the test with qd_fake_libraries.
#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FakeLibraryPaths.h"

class FakeLibrary {
public:
  // The fake of that vendor file ("cbw32.dll", any case), or a variant by its target name
  // ("fake_ftlib_alternatives"). Starts with no script and an empty log.
  explicit FakeLibrary(std::string_view fileOrTarget) {
    for (const QdFakeLibraryRow& r : kQdFakeLibraries)
      if (Same(r.Target, fileOrTarget) || Same(r.File, fileOrTarget)) {
        path_ = r.Path;
        break;
      }
    if (path_.empty()) throw std::runtime_error("no fake library " + std::string(fileOrTarget));
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(dlerror());
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "QdFake_Reset"));
    script_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "QdFake_Script"));
    log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "QdFake_Log"));
    clear_ = reinterpret_cast<void (*)()>(dlsym(handle_, "QdFake_ClearLog"));
    Reset();
  }
  ~FakeLibrary() {
    if (handle_) dlclose(handle_);
  }
  FakeLibrary(const FakeLibrary&) = delete;
  FakeLibrary& operator=(const FakeLibrary&) = delete;

  // The file to name in the library map.
  const std::string& Path() const { return path_; }
  // No script, empty log.
  void Reset() { reset_(); }
  // Adds script lines (see tests/fakes/README.md); a line that cannot be read throws.
  void Script(const std::string& text) {
    if (int bad = script_(text.c_str()))
      throw std::runtime_error("fake script line " + std::to_string(bad) + " cannot be read");
  }
  void ClearLog() { clear_(); }
  std::string LogText() const { return log_(); }
  // Every call since the last reset or ClearLog, one line each: NAME(ARG,...).
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    std::string text = log_();
    size_t start = 0;
    for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
      out.push_back(text.substr(start, nl - start));
      start = nl + 1;
    }
    return out;
  }
  // The calls of one entry point, in order.
  std::vector<std::string> Calls(std::string_view name) const {
    std::vector<std::string> out;
    for (std::string& l : Log())
      if (l.size() > name.size() && l.compare(0, name.size(), name) == 0 && l[name.size()] == '(')
        out.push_back(std::move(l));
    return out;
  }
  // How often exactly this call line was logged; a bare name counts every call of it.
  int Count(std::string_view call) const {
    if (call.find('(') == std::string_view::npos) return int(Calls(call).size());
    int n = 0;
    for (const std::string& l : Log()) n += l == call;
    return n;
  }

private:
  static bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
      if (x != y) return false;
    }
    return true;
  }
  std::string path_;
  void* handle_ = nullptr;
  void (*reset_)() = nullptr;
  int (*script_)(const char*) = nullptr;
  const char* (*log_)() = nullptr;
  void (*clear_)() = nullptr;
};
