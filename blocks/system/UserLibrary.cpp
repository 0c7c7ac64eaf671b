/*
 * Loads a user's shared library and turns its exported functions into typed pointers, null where
 * an export is missing. Load starts with Free, opens the file and ends with Resolve, so the
 * pointers belong to the library in handle_ or are all null. Count and Name call such a pointer
 * and cut what comes back to the interface's sizes.
 */
#include "blocks/system/UserLibrary.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Paths.h"

namespace {
// The slot is written even when both lookups fail, so a missing export leaves null and not an
// older address.
template <class F>
void Find(dynlib::Handle h, const char* name, F& slot) {
  void* p = dynlib::Symbol(h, name);
  if (!p) p = dynlib::Symbol(h, (std::string("_") + name).c_str());
  slot = reinterpret_cast<F>(p);
}
}  // namespace

bool TUserLibrary::Load(const std::string& storedPath, std::string* error) {
  Free();
  if (storedPath.empty()) {
    if (error) error->clear();
    return false;
  }
  std::string why;
  std::string native = paths::ToNative(storedPath);
  // A bare name would go through the linker's search path: name the file itself.
  if (native.find('/') == std::string::npos) native = "./" + native;
  // The reported reason comes from this attempt; the fallback by bare file name does not replace
  // it.
  handle_ = dynlib::Open(native, &why);
  if (!handle_) {
    const std::string file = paths::ExtractFileName(storedPath);
    if (!file.empty()) handle_ = dynlib::OpenMapped(file);
  }
  if (!handle_) {
    if (error) *error = why;
    return false;
  }
  Resolve();
  return true;
}

void TUserLibrary::Resolve() {
  Find(handle_, "SimStart", SimStart);
  Find(handle_, "SimStop", SimStop);
  Find(handle_, "CSimStart", CSimStart);
  Find(handle_, "CSimStop", CSimStop);
  Find(handle_, "NumInputs", NumInputs);
  Find(handle_, "NumOutputs", NumOutputs);
  Find(handle_, "Calculate", Calculate);
  Find(handle_, "CCalculate", CCalculate);
  Find(handle_, "CalculateEx", CalculateEx);
  Find(handle_, "CCalculateEx", CCalculateEx);
  Find(handle_, "InputName", InputName);
  Find(handle_, "GetInputName", GetInputName);
  Find(handle_, "OutputName", OutputName);
  Find(handle_, "GetOutputName", GetOutputName);
  Find(handle_, "Configure", Configure);
  Find(handle_, "CConfigure", CConfigure);
  Find(handle_, "InitValues", InitValues);
  Find(handle_, "CInitValues", CInitValues);
}

void TUserLibrary::Free() {
  // Handle and pointers are reset together, because an address inside a closed library must not be
  // called.
  dynlib::Close(std::exchange(handle_, nullptr));
  SimStart = SimStop = Calculate = nullptr;
  CSimStart = CSimStop = CCalculate = nullptr;
  NumInputs = NumOutputs = nullptr;
  CalculateEx = nullptr;
  CCalculateEx = nullptr;
  InputName = OutputName = nullptr;
  GetInputName = GetOutputName = nullptr;
  Configure = nullptr;
  CConfigure = nullptr;
  InitValues = nullptr;
  CInitValues = nullptr;
}

bool TUserLibrary::ExportsAny() const {
  return SimStart || SimStop || CSimStart || CSimStop || NumInputs || NumOutputs || Calculate ||
         CCalculate || CalculateEx || CCalculateEx || InputName || GetInputName || OutputName ||
         GetOutputName || Configure || CConfigure || InitValues || CInitValues;
}

// A library answering 200 is taken as 101, the entry count of the arrays.
int TUserLibrary::Count(TCount f) { return f ? std::min<int>(f(), kValues) : 0; }

std::string TUserLibrary::Name(TName f, int index) {
  if (!f) return std::string();
  unsigned char buffer[kNameSize] = {};
  f(index, buffer);
  // The length byte is at most 255, so text and length byte together just fill the 256-byte
  // buffer. An untouched buffer is all zero and gives an empty name.
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

std::string TUserLibrary::Name(TCName f, int index) {
  if (!f) return std::string();
  char buffer[kNameSize] = {};
  f(index, buffer);
  return std::string(buffer, strnlen(buffer, kNameSize - 1));
}
