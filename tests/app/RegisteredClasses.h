#pragma once
// The classes the program registers (blocks, front-panel elements, hardware devices), for tests
// that sweep over every one of them.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "app/ClassRegistration.h"
#include "core/ClassRegistry.h"
#include "hardware/DeviceClass.h"
#include "panel/framework/ElementClasses.h"

struct RegisteredClass {
  std::string name;
  bool element = false;
  bool device = false;  // a device class, swept on a hardware block holding it
};

// Taken once, before any test adds classes of its own.
inline const std::vector<RegisteredClass>& RegisteredClasses() {
  static const std::vector<RegisteredClass> all = [] {
    RegisterAllClasses();
    std::vector<RegisteredClass> out;
    for (const TBlockClass* row : CircuitClasses().Rows()) out.push_back({row->Name, false});
    for (const TElementClass* row : ElementClasses().Rows()) out.push_back({row->Name, true});
    for (const TDeviceClass* row : DeviceClasses().Rows()) out.push_back({row->Name, false, true});
    return out;
  }();
  return all;
}

// A test name for the class: its name with every other character than letters and digits as "_".
inline std::string RegisteredClassName(const ::testing::TestParamInfo<RegisteredClass>& info) {
  std::string n = (info.param.device ? "Hardware_" : "") + info.param.name;
  for (char& c : n)
    if (!isalnum((unsigned char)c)) c = '_';
  return n;
}
