// Every shipped example gives the same outputs, byte for byte and step for step, with its emitted
// code, with the interpreted list and with every block stepped through its Calculate.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "AppFixtures.h"
#include "app/HeadlessProject.h"
#include "core/Iobt.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "support/StateScope.h"

namespace {

enum class Path { Native, Interpreted, Calculate };

// Outputs of every block of the tree after each of `steps` steps, time moving 1 ms a step.
std::vector<uint8_t> RunExample(const std::string& file, Path path, int steps, bool& emitted) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  HeadlessProject p;
  EXPECT_TRUE(p.Open(file)) << file << ": " << p.Error;
  p.Board.CompileEvaluation = path != Path::Calculate;
  p.Board.EmitNativeCode = path == Path::Native;
  p.Board.PrepareSimulation();
  emitted = !p.Board.NativeCode().Empty();
  std::vector<TIOBauteil*> blocks;
  p.Board.CollectBlocks(blocks);
  std::vector<uint8_t> bytes;
  for (int s = 0; s < steps; ++s) {
    clock.AdvanceMs(1);
    p.Board.SimStep();
    for (TIOBauteil* b : blocks)
      for (auto& o : b->Outputs) {
        const Extended v = o.Value.Get();
        bytes.insert(bytes.end(), (const uint8_t*)&v, (const uint8_t*)&v + 10);
      }
  }
  p.Board.StopSimulation();
  return bytes;
}

}  // namespace

TEST(Examples, EveryExampleStepsAlikeOnEveryPath) {
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  std::string shipped = std::string(QD_SOURCE_DIR) + "/data/examples";
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(shipped))
    if (e.path().extension() == ".prj") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 8u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    // Examples whose gates stand in runs get emitted code for them; the others run the same list
    // both ways, and must still agree.
    bool emitted = false, unused = false;
    std::vector<uint8_t> native = RunExample(file, Path::Native, 300, emitted);
    EXPECT_EQ(native, RunExample(file, Path::Interpreted, 300, unused));
    EXPECT_EQ(native, RunExample(file, Path::Calculate, 300, unused));
  }
}
