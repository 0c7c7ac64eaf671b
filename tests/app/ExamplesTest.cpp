// Every shipped example project loads, runs and writes back unchanged; a shipped example that
// stops loading, or goes missing, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "AppFixtures.h"
#include "app/HeadlessProject.h"
#include "core/BT_Makro.h"
#include "core/Iobt.h"
#include "services/Globals.h"

namespace {
std::vector<std::string> Projects(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().extension() == ".prj") out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

TEST(Examples, EveryShippedExampleLoadsRunsAndResavesUnchanged) {
  TempDir dir;
  struct Restore {
    std::string saved = ProgramDir;
    ~Restore() { ProgramDir = saved; }
  } restore;
  ProgramDir = dir.Path() + "/";
  std::string shipped = std::string(QD_SOURCE_DIR) + "/data/examples";
  std::vector<std::string> names = Projects(shipped);
  ASSERT_EQ(names.size(), 8u);
  int macros = 0;
  for (const std::string& name : names) {
    HeadlessProject p;
    std::string file = shipped + "/" + name;
    ASSERT_TRUE(p.Open(file)) << name << ": " << p.Error;
    int blocks = 0;
    for (TBauteil* i : p.Board.Items) {
      blocks += dynamic_cast<TIOBauteil*>(i) != nullptr;
      macros += dynamic_cast<TMakro*>(i) != nullptr;
    }
    EXPECT_GE(blocks, 2) << name;
    p.Board.PrepareSimulation();
    p.Board.StartBlocks();
    for (int s = 0; s < 50; ++s) p.Board.SimStep();
    p.Board.StopSimulation();
    std::string again = dir.File(name);
    ASSERT_TRUE(p.Save(again)) << p.Error;
    std::vector<uint8_t> a, b;
    std::string err;
    ASSERT_TRUE(ReadFileBytes(file, a, err));
    ASSERT_TRUE(ReadFileBytes(again, b, err));
    EXPECT_EQ(a, b) << name;
  }
  EXPECT_EQ(macros, 2);  // one macro used twice
  // The build puts them where the Examples command looks, in every language.
  for (const char* folder : {"Beispiele", "Examples", "Exemples"})
    EXPECT_EQ(Projects(std::string(QD_BUILD_DIR) + "/app/" + folder), names) << folder;
}
