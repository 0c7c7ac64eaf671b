#include "platform/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Cp1252.h"
#include "support/TempDir.h"
#include "support/EnvScope.h"

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
protected:
  void SetUp() override { root_ = tmp_.Path(); }
  // Creates a file (or a folder when the name ends in "/") given in UTF-8.
  std::string Make(const std::string& rel) {
    fs::path p = fs::path(root_) / rel;
    if (rel.back() == '/') {
      fs::create_directories(p);
      std::string dir = p.string();
      dir.pop_back();
      return dir;
    } else {
      fs::create_directories(p.parent_path());
      std::ofstream(p) << "x";
    }
    return p.string();
  }
  TempDir tmp_;
  std::string root_;
};

TEST_F(PathsTest, StoredPathsResolveInAnyCase) {
  std::string file = Make("Data/Sounds/Tone.wav");
  EXPECT_EQ(paths::ToNative(root_ + "\\DATA\\sounds\\TONE.WAV"), file);
  EXPECT_EQ(paths::ToNative(root_ + "/data/Sounds/tone.wav"), file);
  EXPECT_TRUE(paths::FileExists(root_ + "\\data\\SOUNDS\\tone.WAV"));
  EXPECT_FALSE(paths::FileExists(root_ + "\\data\\SOUNDS"));
  EXPECT_TRUE(paths::DirectoryExists(root_ + "\\data\\SOUNDS\\"));
  EXPECT_FALSE(paths::DirectoryExists(""));
  EXPECT_FALSE(paths::FileExists(""));
}

TEST_F(PathsTest, DriveLettersAreDropped) {
  // "C:\..." names the root; our temporary folder stands in for a stored absolute path.
  std::string file = Make("x/Tone.wav");
  EXPECT_EQ(paths::ToNative("C:" + root_ + "\\X\\tone.wav"), file);
  EXPECT_EQ(paths::ToNative("c:\\"), "/");
}

TEST_F(PathsTest, MissingPartsAreKeptAsWritten) {
  Make("Settings/");
  EXPECT_EQ(paths::ToNative(root_ + "\\SETTINGS\\New\\Colors.dat"),
            root_ + "/Settings/New/Colors.dat");
  EXPECT_EQ(paths::ToNative(root_ + "\\settings\\"), root_ + "/Settings/");
  EXPECT_EQ(paths::ToNative(""), "");
  EXPECT_EQ(paths::ToNative("relative\\name.txt"), "relative/name.txt");
}

TEST_F(PathsTest, ExactNamesWinAndChoicesAreStable) {
  Make("data/");
  Make("Data/");
  Make("DATA/");
  EXPECT_EQ(paths::ToNative(root_ + "/data"), root_ + "/data");
  EXPECT_EQ(paths::ToNative(root_ + "/Data"), root_ + "/Data");
  EXPECT_EQ(paths::ToNative(root_ + "/dATA"), root_ + "/DATA");  // smallest of the candidates
}

TEST_F(PathsTest, OneNameInAKnownFolderInAnyCase) {
  // The folder itself is native and taken as it is, even in a folder name outside Windows-1252.
  std::string dir = Make("\xE4\xBD\xA0/");
  EXPECT_EQ(paths::FindInFolder(dir, "SPRACHE.INI"), dir + "/SPRACHE.INI");  // none: as written
  Make("\xE4\xBD\xA0/sprache.ini");
  EXPECT_EQ(paths::FindInFolder(dir, "SPRACHE.INI"), dir + "/sprache.ini");
  EXPECT_EQ(paths::FindInFolder(dir + "/", "Sprache.Ini"), dir + "/sprache.ini");
  Make("\xE4\xBD\xA0/SPRACHE.INI");
  EXPECT_EQ(paths::FindInFolder(dir, "SPRACHE.INI"), dir + "/SPRACHE.INI");  // the exact one wins
  EXPECT_EQ(paths::FindInFolder(dir, "Sprache.ini"), dir + "/SPRACHE.INI");  // smallest other one
}

TEST_F(PathsTest, WindowsNamesMapToUtf8Files) {
  std::string file = Make("Zähler/Überlauf.txt");
  EXPECT_EQ(paths::ToNative(root_ + "\\Z\xC4HLER\\\xFC"
                                    "berlauf.TXT"),
            file);
  EXPECT_EQ(paths::FromNative(file), root_ +
                                         "/Z\xE4hler/\xDC"
                                         "berlauf.txt");
}

TEST(PathNamesTest, FileNameAndFolderParts) {
  EXPECT_EQ(paths::ExtractFileName("C:\\x\\tone.wav"), "tone.wav");
  EXPECT_EQ(paths::ExtractFileName("/a/b/c.txt"), "c.txt");
  EXPECT_EQ(paths::ExtractFileName("C:tone.wav"), "tone.wav");
  EXPECT_EQ(paths::ExtractFileName("tone.wav"), "tone.wav");
  EXPECT_EQ(paths::ExtractFileName("C:\\x\\"), "");
  EXPECT_EQ(paths::ExtractFilePath("C:\\x\\tone.wav"), "C:\\x\\");
  EXPECT_EQ(paths::ExtractFilePath("tone.wav"), "");
  EXPECT_EQ(paths::IncludeTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(paths::IncludeTrailingSeparator("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(paths::IncludeTrailingSeparator(""), "/");
}

TEST(PathNamesTest, ExecutableFolder) {
  std::string dir = paths::ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST(PathNamesTest, UserFoldersFollowXdg) {
  {
    EnvScope c("XDG_CONFIG_HOME", "/cfg/home");
    EnvScope d("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(paths::UserFolderPath(paths::UserFolder::Config), "/cfg/home/quandrel/");
    EXPECT_EQ(paths::UserFolderPath(paths::UserFolder::Data), "/data/home/quandrel/");
  }
  {
    EnvScope c("XDG_CONFIG_HOME", "relative/ignored");
    EnvScope h("HOME", "/home/user");
    EXPECT_EQ(paths::UserFolderPath(paths::UserFolder::Config), "/home/user/.config/quandrel/");
  }
  {
    EnvScope d("XDG_DATA_DIRS", "/opt/share:/usr/share");
    EXPECT_EQ(paths::SharedDataFolder(), "/opt/share/");
  }
  {
    EnvScope d("XDG_DATA_DIRS", nullptr);
    EXPECT_EQ(paths::SharedDataFolder(), "/usr/local/share/");
  }
}

TEST_F(PathsTest, WritableProgramFolderHoldsTheSettings) {
  std::string prog = Make("prog/");
  EnvScope c("XDG_CONFIG_HOME", (root_ + "/cfg").c_str());
  EXPECT_EQ(paths::BesideProgramForWrite(prog, "Settings\\Colors.dat"),
            prog + "/Settings/Colors.dat");
  EXPECT_EQ(paths::BesideProgramForRead(prog + "/", "Settings\\Colors.dat"),
            prog + "/Settings/Colors.dat");
}

// Runs `check` as a user who may not write the program folder: as root that takes dropping to
// "nobody" in a child process, otherwise taking the write permission away is enough.
template <class F>
void AsReadOnlyUser(const std::string& prog, F check) {
  if (::geteuid() == 0) {
    EXPECT_EXIT(
        {
          if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(3);
          std::_Exit(check() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  } else {
    fs::permissions(prog, fs::perms(0555));
    EXPECT_TRUE(check());
    fs::permissions(prog, fs::perms(0755));
  }
}

TEST_F(PathsTest, ReadOnlyProgramFolderSendsSettingsToXdg) {
  std::string prog = Make("prog/");
  Make("prog/Settings/Speed.ini");
  Make("cfg/");
  fs::permissions(root_ + "/cfg", fs::perms(0777));
  std::string cfg = root_ + "/cfg";
  EnvScope c("XDG_CONFIG_HOME", cfg.c_str());
  AsReadOnlyUser(prog, [&] {
    bool ok = paths::BesideProgramForWrite(prog, "Settings\\Colors.dat") ==
              cfg + "/quandrel/Settings/Colors.dat";
    // The shipped file is read until the user has a copy of their own.
    ok = ok &&
         paths::BesideProgramForRead(prog, "Settings\\SPEED.INI") == prog + "/Settings/Speed.ini";
    fs::create_directories(cfg + "/quandrel/settings");
    std::ofstream(cfg + "/quandrel/settings/speed.ini") << "y";
    ok = ok && paths::BesideProgramForRead(prog, "Settings\\SPEED.INI") ==
                   cfg + "/quandrel/settings/speed.ini";
    ok = ok && paths::BesideProgramForWrite(prog, "Settings\\Speed.ini") ==
                   cfg + "/quandrel/settings/speed.ini";
    return ok;
  });
}

TEST_F(PathsTest, AProgramRunFromItsBuildFolderWritesToTheUsersFolders) {
  std::string prog = Make("build/app/");
  Make("build/app/CMakeFiles/");
  Make("build/app/cmake_install.cmake");
  std::string cfg = Make("cfg/");
  EnvScope c("XDG_CONFIG_HOME", cfg.c_str());
  EXPECT_EQ(paths::BesideProgramForWrite(prog, "Settings\\QUANDREL.INI"),
            cfg + "/quandrel/Settings/QUANDREL.INI");
  // What the build put there is still read from there until the user has a copy.
  EXPECT_EQ(paths::BesideProgramForRead(prog, "SPRACHE.INI"), prog + "/SPRACHE.INI");
  // A program folder of its own (not a build folder) takes them.
  std::string own = Make("own/");
  EXPECT_EQ(paths::BesideProgramForWrite(own, "Backup.prj"), own + "/Backup.prj");
}

TEST_F(PathsTest, FilesBesideAProjectInAReadOnlyFolderGoToTheUsersDataFolder) {
  std::string prog = Make("prog/");
  Make("prog/Examples/Scope.prj");
  std::string other = Make("cdrom/");
  std::string data = Make("data/");
  fs::permissions(data, fs::perms(0777));
  EnvScope d("XDG_DATA_HOME", data.c_str());
  // A writable folder keeps its file.
  EXPECT_EQ(paths::BesideProjectForWrite(prog, prog + "/Examples/SCOPE_Default.set"),
            prog + "/Examples/SCOPE_Default.set");
  fs::permissions(other, fs::perms(0555));
  AsReadOnlyUser(prog, [&] {
    std::string example = prog + "/Examples/SCOPE_Default.set";
    std::string user = data + "/quandrel/Examples/SCOPE_Default.set";
    bool ok = paths::BesideProjectForWrite(prog + "/", example) == user;
    // Read beside the project until the user has a copy.
    ok = ok && paths::BesideProjectForRead(prog + "/", example) == example;
    ok = ok && paths::CreateParentFolders(user);
    std::ofstream(user) << "[x]";
    ok = ok && paths::BesideProjectForRead(prog + "/", example) == user;
    // A project elsewhere gets the folder's whole path below "Projects".
    ok = ok && paths::BesideProjectForWrite(prog, other + "/A_Default.set") ==
                   data + "/quandrel/Projects" + other + "/A_Default.set";
    return ok;
  });
  fs::permissions(other, fs::perms(0755));
}

TEST_F(PathsTest, CreateParentFolders) {
  std::string f = root_ + "/a/b/c/file.txt";
  EXPECT_TRUE(paths::CreateParentFolders(f));
  EXPECT_TRUE(fs::is_directory(root_ + "/a/b/c"));
  Make("plain");
  EXPECT_FALSE(paths::CreateParentFolders(root_ + "/plain/sub/file.txt"));
}

// The process id of a child that has exited: no process has it (until the system reuses it).
pid_t DeadPid() {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST_F(PathsTest, ReadingTakesOnlyRegularFilesUpToTheLimit) {
  std::string f = Make("data.bin");
  std::string bytes;
  ASSERT_EQ(paths::ReadRegularFile(f, bytes), 0);
  EXPECT_EQ(bytes, "x");
  EXPECT_EQ(paths::ReadRegularFile(f, bytes, 0), paths::kFileTooLarge);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(paths::ReadRegularFile(root_ + "/none", bytes), ENOENT);
  EXPECT_EQ(paths::ReadRegularFile(root_, bytes), EISDIR);
  // Devices and pipes are refused at once: /dev/zero never ends, a FIFO without a writer would
  // hold the open forever.
  EXPECT_EQ(paths::ReadRegularFile("/dev/zero", bytes), paths::kNotRegularFile);
  std::string fifo = root_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(paths::ReadRegularFile(fifo, bytes), paths::kNotRegularFile);
  EXPECT_FALSE(paths::ReadFile("/dev/zero", bytes));
  EXPECT_EQ(paths::FileErrorText(paths::kNotRegularFile), "not a regular file");
}

TEST_F(PathsTest, SavingRefusesPipesAndClearsTemporariesOfKilledSaves) {
  std::string fifo = root_ + "/out.prj";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(paths::ReplaceFileAtomic(fifo, "abc", 3), paths::kNotRegularFile);
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ::unlink(fifo.c_str());

  // Left by a save that was killed, by this process earlier, by a save still running, and files
  // of other targets or only looking alike.
  std::string target = root_ + "/p.prj";
  const std::string dead = root_ + "/p.prj.tmp" + std::to_string(DeadPid()) + "_0";
  const std::string own = root_ + "/p.prj.tmp" + std::to_string(::getpid()) + "_3";
  const std::string running = root_ + "/p.prj.tmp" + std::to_string(::getppid()) + "_0";
  const std::string other = root_ + "/q.prj.tmp" + std::to_string(DeadPid()) + "_0";
  const std::string alike = root_ + "/p.prj.tmpnotes";
  for (const std::string& f : {dead, own, running, other, alike}) std::ofstream(f) << "old";
  ASSERT_EQ(paths::ReplaceFileAtomic(target, "new", 3), 0);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(alike));
  std::string bytes;
  ASSERT_TRUE(paths::ReadFile(target, bytes));
  EXPECT_EQ(bytes, "new");
}

}  // namespace
