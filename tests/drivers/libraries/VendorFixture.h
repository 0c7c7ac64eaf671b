#pragma once
// A library map in a temporary folder, naming the generated fake libraries (support/FakeLibrary.h)
// as a user would name the libraries they installed. Every loader is unloaded afterwards, so each
// test starts with nothing loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drivers/libraries/VendorLibraries.h"
#include "hardware/Io_ports.h"
#include "services/ValueStream.h"
#include "platform/DynLib.h"
#include "support/FakeLibrary.h"
#include "support/TempDir.h"

class VendorLibraryMap : public ::testing::Test {
protected:
  void SetUp() override {
    dynlib::SetLibraryMapFile((dir_ / "Libraries.ini").string());
    UnloadAll();
  }
  void TearDown() override {
    UnloadAll();
    dynlib::SetLibraryMapFile({});
  }
  // Writes the map: one "Windows name=file" line each.
  void Map(std::initializer_list<std::pair<const char*, std::string>> rows) {
    std::ofstream out(dir_ / "Libraries.ini");
    out << "; user's library map\n[Libraries]\n";
    for (auto& [name, file] : rows) out << name << " = " << file << "\n";
  }
  // A device written to a stream and read back into a new one.
  template <class T>
  static std::unique_ptr<T> Roundtrip(T& d) {
    TMemoryStream s;
    {
      TWriter w(s);
      d.writeToStream(s, w);
    }
    s.Seek(0);
    auto back = std::make_unique<T>();
    TReader r(s);
    back->readFromStream(s, r);
    return back;
  }
  static void UnloadAll() {
    for (int i = 0; i < int(TVendorLib::Count); ++i) VendorLibrary(TVendorLib(i)).Unload();
  }
  TempDir tmp_;
  std::filesystem::path dir_{tmp_.Path()};
};

// Block input (a device output) and device input of a pin, by its short name.
inline int BlockIn(TIOInterface& d, const std::string& name) {
  for (int i = 0; i < d.OutputCount; ++i)
    if (d.Pins[size_t(i)]->ShortName == name) return i;
  ADD_FAILURE() << "no device output " << name;
  return 0;
}
inline int DevIn(TIOInterface& d, const std::string& name) {
  for (size_t i = size_t(d.OutputCount); i < d.Pins.size(); ++i)
    if (d.Pins[i]->ShortName == name) return int(i) - d.OutputCount;
  ADD_FAILURE() << "no device input " << name;
  return 0;
}
// The lines of a fake library's log that begin with a prefix.
inline std::vector<std::string> Starting(const std::vector<std::string>& log,
                                         const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : log)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}
