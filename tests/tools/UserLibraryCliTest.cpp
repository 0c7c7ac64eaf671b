// A project with user-library blocks run from outside: the library built against the interface
// header computes the outputs of a headless run, the project resaves byte for byte, and a
// library that is missing on this machine is named on the error output while the block stays
// idle and the project still resaves unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/HeadlessProject.h"
#include "blocks/system/BT_DLL.h"
#include "support/BoardRig.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& path) {
  std::string s = ReadText(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

class UserLibraryCli : public ::testing::Test {
protected:
  std::string Path(const std::string& name) const { return tmp_.Path() + "/" + name; }
  CliRun Cli(const std::vector<std::string>& args) {
    return RunProgram(QD_CLI_PATH, args, tmp_.Path());
  }

  // A project of one user-library block on `library`, stored with `storedPath` as its file.
  void WriteProject(const std::string& file, const std::string& library,
                    const std::string& storedPath) {
    HeadlessProject p;
    auto* block = new TBTDLL;
    PlaceBlock(p.Board, block, 400, 200);
    block->LoadDll(library);
    StoreExtended(block->UserValues[0], 3.0L);  // the gain
    block->DllFileName = storedPath;
    ASSERT_TRUE(p.Save(Path(file))) << p.Error;
  }

  TempDir tmp_;
};

}  // namespace

TEST_F(UserLibraryCli, TheLibraryComputesAHeadlessRunAndTheProjectResavesUnchanged) {
  WriteProject("user.prj", QD_USERLIB_PLAIN, QD_USERLIB_PLAIN);
  CliRun r = Cli({"sim", Path("user.prj"), "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Outputs bottom-up: CalculateEx's 3, open input 0 times the saved gain 3, the sum of the
  // open inputs.
  EXPECT_EQ(r.out, "MAIN.DLL1 3 15 10\n") << r.err;
  EXPECT_EQ(r.err, "");
  r = Cli({"resave", Path("user.prj"), Path("again.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Bytes(Path("again.prj")), Bytes(Path("user.prj")));
  r = Cli({"dump", Path("user.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("DllFileName"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("UserValues[100]"), std::string::npos) << r.out;
}

TEST_F(UserLibraryCli, AMissingLibraryIsNamedAndTheBlockStaysIdle) {
  const std::string gone = "C:\\Plugins\\Regelung.dll";
  WriteProject("moved.prj", QD_USERLIB_PLAIN, gone);
  CliRun r = Cli({"sim", Path("moved.prj"), "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "MAIN.DLL1 0 0 0\n");
  EXPECT_NE(r.err.find("Regelung.dll"), std::string::npos) << r.err;
  r = Cli({"resave", Path("moved.prj"), Path("again.prj")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Bytes(Path("again.prj")), Bytes(Path("moved.prj")));
}
