/*
 * Checks the program's settings and start-up rules against real files and fixed tables of cases.
 * The ini tests work in temporary folders and follow one path: values go into an ini object, the
 * object is saved, and the result is compared as raw text or read through a second object. The
 * remaining tests cover how the executable name and the command line are interpreted, the order in
 * which vendor libraries unload, and the mapping of COM numbers to device paths. Several tests
 * change process-wide state such as the program folder, the environment or the registered
 * callbacks, so that setup has to come before the call under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "AppFixtures.h"
#include "app/AppSettings.h"
#include "app/AppStart.h"
#include "app/DriverLibraries.h"
#include "platform/SerialPort.h"
#include "services/Globals.h"
#include "support/StateScope.h"
#include "support/EnvScope.h"

namespace {

// Binary mode keeps every "\r\n" as stored, which the exact comparisons below depend on. A file
// that cannot be opened yields an empty string, so such a comparison fails instead of throwing.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(MainSettings, MissingKeysTakeTheirDefaults) {
  TempDir dir;
  TIniFile ini(dir.File("none.ini"));
  TMainSettings s;
  s.Read(ini, dir.Path() + "/", TWindowRect{11, 12, 640, 480}, "/proj");
  EXPECT_FALSE(s.Raster);
  EXPECT_FALSE(s.FPGridVisible);
  EXPECT_EQ(s.FPGridColor, 12632256);
  EXPECT_EQ(s.FPGrid, 16);
  EXPECT_FALSE(s.UpdateInfo);
  EXPECT_FALSE(s.TextOnly);
  EXPECT_TRUE(s.ComponentHint);
  EXPECT_TRUE(s.Hint);
  EXPECT_TRUE(s.MainMax);
  // Without the keys the window keeps its designed position and size.
  EXPECT_EQ(s.Main.X, 11);
  EXPECT_EQ(s.Main.Y, 12);
  EXPECT_EQ(s.Main.W, 640);
  EXPECT_EQ(s.Main.H, 480);
  EXPECT_EQ(s.Macros, dir.Path() + "/");
  EXPECT_EQ(s.Projects, "/proj");
}

TEST(MainSettings, MacroFolderDefaultsToTheTtlMacrosWhenTheyExist) {
  TempDir dir;
  // The folder is made in lower case, yet the expected result carries the fixed spelling with
  // backslashes. The existence check therefore has to ignore case and separator style, and the
  // path returned is not the spelling on disk.
  std::filesystem::create_directories(dir.File("makros/ttl"));
  EXPECT_EQ(DefaultMacroFolder(dir.Path() + "/"), dir.Path() + "/Makros\\TTL\\");
}

TEST(MainSettings, WrittenInTheFixedOrderAndReadBack) {
  TempDir dir;
  TIniFile ini(dir.File("q.ini"));
  TMainSettings s;
  s.Raster = true;
  s.FPGrid = 10;  // no grid button matches; the size is kept as it is
  s.FPGridColor = 255;
  s.Hint = false;
  s.MainMax = false;
  s.Main = {5, 6, 700, 500};
  s.FP = {1, 2, 3, 4};
  s.FPMax = true;
  s.Macros = "C:\\M\\";
  s.Projects = "C:\\P";
  s.Write(ini);
  ASSERT_TRUE(ini.UpdateFile());
  // Compares whole bytes, so section order, key order and line ends are all pinned. Keys not set
  // above show the struct's own defaults, for example COMPONENTHINT=1 and TextOnly=0.
  EXPECT_EQ(ReadText(dir.File("q.ini")),
            "[OPTIONS]\r\nFPGridColor=255\r\nFPGridVisible=0\r\nFPGrid=10\r\nUpdateInfo=0\r\n"
            "RASTER=1\r\nTextOnly=0\r\nHINT=0\r\nCOMPONENTHINT=1\r\nFPMAX=1\r\nFPX=1\r\nFPY=2\r\n"
            "FPW=3\r\nFPH=4\r\n[HAUPTFENSTER]\r\nMAX=0\r\nX=5\r\nY=6\r\nW=700\r\nH=500\r\n"
            "[DIRECTORIES]\r\nMACROS=C:\\M\\\r\nPROJECTS=C:\\P\r\n");
  TIniFile again(dir.File("q.ini"));
  TMainSettings r;
  // The fallbacks passed here differ from what was stored, so a width of 700 or the macro folder
  // can only come from the file.
  r.Read(again, "/", TWindowRect{}, "");
  EXPECT_TRUE(r.Raster);
  EXPECT_EQ(r.FPGrid, 10);
  EXPECT_EQ(r.FPGridColor, 255);
  EXPECT_FALSE(r.Hint);
  EXPECT_FALSE(r.MainMax);
  EXPECT_EQ(r.Main.W, 700);
  EXPECT_EQ(r.Macros, "C:\\M\\");
}

TEST(SpeedSettings, FastByDefaultAndStored) {
  TempDir dir;
  TIniFile ini(dir.File("speed.ini"));
  EXPECT_TRUE(ReadFastMode(ini));
  WriteFastMode(ini, false);
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadText(dir.File("speed.ini")), "[Speed]\r\nFast=0\r\n");
  EXPECT_FALSE(ReadFastMode(TIniFile(dir.File("speed.ini"))));
}

TEST(ProgramSettings, LiveBesideAWritableProgramAndAreCreatedWithTheirFolder) {
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  auto ini = OpenProgramSettings(kMainSettingsFile);
  EXPECT_EQ(ini->FileName(), dir.File("Settings/QUANDREL.INI"));
  ini->WriteBool("OPTIONS", "RASTER", true);
  std::string error;
  // The temporary folder starts without a Settings folder, so saving has to create it.
  EXPECT_TRUE(SaveProgramSettings(*ini, error)) << error;
  EXPECT_TRUE(std::filesystem::exists(dir.File("Settings/QUANDREL.INI")));
}

TEST(ProgramSettings, ReadOnlyProgramFolderWritesToTheUserFolderKeepingShippedKeys) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  TempDir program, home;
  std::filesystem::create_directories(program.File("Settings"));
  {
    std::ofstream f(program.File("Settings/QUANDREL.INI"));
    f << "[History]\r\nD1=/x/a.prj\r\n";
  }
  // Read and execute stay set because the shipped file must still be opened through this folder;
  // only creating or replacing files in it is blocked.
  std::filesystem::permissions(program.File("Settings"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_exec);
  StateScope state;
  // Points the user's configuration folder at a temporary one, so the fallback copy lands where
  // the test can find it.
  EnvScope config("XDG_CONFIG_HOME", home.Path());
  ProgramSettings().ProgramDir = program.Path() + "/";

  auto ini = OpenProgramSettings(kMainSettingsFile);
  EXPECT_EQ(ini->ReadString("History", "D1", ""), "/x/a.prj");
  ini->WriteString("History", "D2", "/x/b.prj");
  std::string error;
  EXPECT_TRUE(SaveProgramSettings(*ini, error)) << error;
  EXPECT_NE(ini->FileName().find(home.Path()), std::string::npos);
  TIniFile back(ini->FileName());
  // Only D2 was written by the test; D1 in the user's copy proves that the shipped keys were
  // carried over.
  EXPECT_EQ(back.ReadString("History", "D1", ""), "/x/a.prj");
  EXPECT_EQ(back.ReadString("History", "D2", ""), "/x/b.prj");

  // Removing the file inside needs write permission on its folder. The checks above are all
  // EXPECT, so a failed one still reaches this line.
  std::filesystem::permissions(program.File("Settings"), std::filesystem::perms::owner_all);
}

TEST(Startup, StandaloneModeFollowsTheExecutableName) {
  struct Case {
    const char* path;
    bool standalone;
  } cases[] = {
      {"/opt/q/quandrel40", false},    {"/opt/q/QUANDREL40.EXE", false},
      {"quandrel40.exe", false},       {"/opt/q/Quandrel40", false},
      {"/home/u/Steuerung", true},     {"/home/u/steuerung.exe", true},
      {"/opt/q/quandrel40.bin", true}, {"/opt/q/quandrel4", true},
      {"/opt/quandrel40/other", true},
  };
  // Only the last path part counts, compared without case and with ".exe" dropped; ".bin" stays
  // part of the name and so makes it a different program.
  for (const Case& c : cases) EXPECT_EQ(IsStandaloneExecutable(c.path), c.standalone) << c.path;
}

TEST(Startup, CommandLineIsJoinedAndRunIsTakenOut) {
  struct Case {
    std::vector<std::string> params;
    std::string project;
    bool autoStart;
  } cases[] = {
      {{}, "", false},
      {{"a", "b.prj", "/run"}, "a b.prj", true},
      {{"a b.prj", "/RuN"}, "a b.prj", true},
      {{"x.prj"}, "x.prj", false},
      {{"x.prj", "", "ignored"}, "x.prj", false},
      {{"x.prj", "/runner"}, "x.prjner", true},  // only the five characters go
      {{"/run"}, "/run", false},                 // no blank before it: a file name
  };
  // Parameters are joined with blanks up to the first empty one, then " /run" is cut out in any
  // case: "x.prj /runner" loses five characters and leaves "x.prjner".
  for (const Case& c : cases) {
    TCommandLine cl = ParseCommandLine(c.params);
    EXPECT_EQ(cl.Project, c.project);
    EXPECT_EQ(cl.AutoStart, c.autoStart) << c.project;
  }
}

TEST(DriverLibraries, UnloadsInTheFixedOrderAndHidOnlyAfterSetup) {
  std::vector<std::string> calls;
  for (const char* name : {"UnloadWasco", "UnloadCbw32", "UnloadIowKit"})
    RegisterLibraryUnload(name, [&calls, name] { calls.push_back(name); });
  UnloadVendorLibraries();
  // The expected order differs from the order of registration above, so it must come from the
  // unloading code.
  EXPECT_EQ(calls, (std::vector<std::string>{"UnloadCbw32", "UnloadIowKit", "UnloadWasco"}));

  bool hidAsked = false;
  // The assignment inside the second callback also yields its return value, so it both records the
  // call and reports success. With the first callback returning false it must not run.
  RegisterHidEntryPoints([] { return false; }, [&] { return hidAsked = true; }, [] {});
  EXPECT_FALSE(LoadHidEntryPoints());
  EXPECT_FALSE(hidAsked);
  RegisterHidEntryPoints([] { return true; }, [&] { return hidAsked = true; }, [] {});
  EXPECT_TRUE(LoadHidEntryPoints());
  EXPECT_TRUE(hidAsked);
}

TEST(SerialSettings, ComNumbersOpenTheDevicesTheSettingsName) {
  TempDir dir;
  TIniFile ini(dir.File("QUANDREL.INI"));
  // Taken before the settings are applied, because the path for COM4 depends on the machine and
  // cannot be written as a constant.
  std::string found4 = serial::ComDevicePath(4);
  ini.WriteString(kSerialSection, "COM3", "/dev/ttyUSB9");
  ini.WriteString(kSerialSection, "COM4", "");
  ApplyComPortSettings(ini);
  EXPECT_EQ(serial::ComDevicePath(3), "/dev/ttyUSB9");
  EXPECT_EQ(serial::ComDevicePath(4), found4);  // empty: the device found stays
  // The overrides outlive this test's ini object, so they are cleared to keep COM3 from pointing
  // at the made-up device in later tests.
  serial::ClearComPathOverrides();
}
