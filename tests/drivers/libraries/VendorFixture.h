#pragma once
// A library map in a temporary folder, naming the generated fake libraries (support/FakeLibrary.h)
// as a user would name the libraries they installed. Every loader is unloaded afterwards, so each
// test starts with nothing loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "drivers/libraries/VendorLibraries.h"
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
  static void UnloadAll() {
    for (int i = 0; i < int(TVendorLib::Count); ++i) VendorLibrary(TVendorLib(i)).Unload();
  }
  TempDir tmp_;
  std::filesystem::path dir_{tmp_.Path()};
};
