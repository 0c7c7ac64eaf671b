#pragma once
// Takes out of a class registry, when the scope ends, every class registered while it lasted:
// a test's own classes do not stay behind for the tests that sweep every registered class.
#include <set>
#include <string>

template <class Registry>
class RegistryScope {
public:
  explicit RegistryScope(Registry& registry) : registry_(registry) {
    for (const std::string& n : registry.Names()) before_.insert(n);
  }
  ~RegistryScope() {
    for (const std::string& n : registry_.Names())
      if (!before_.count(n)) registry_.Unregister(n);
  }
  RegistryScope(const RegistryScope&) = delete;
  RegistryScope& operator=(const RegistryScope&) = delete;

private:
  Registry& registry_;
  std::set<std::string> before_;
};
