/*
 * Checks the list of hardware connections taken from an INI file, from loading through editing to
 * saving. Loading makes one row of each recognised key in a section, ListEntries turns the rows
 * into display text, ChangeState decides whether a selection can be edited together, and Change
 * shows a dialog and stores its answer in the selected rows. Edits stay in memory until SaveToIni
 * writes them. Dialog answers are scripted and the joystick and MIDI lists are replaced, so the
 * results do not depend on the machine's devices.
 */
#include "hardware/HardwareConnections.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Joystick.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "services/Desktop.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// A project as the hardware walk writes it: two parallel ports, a serial device, a HID device, a
// MIDI device and a network device with two keys.
const char* const kProject =
    "[1.LPT1]\r\nName=Ampel\r\nBasisadresse=0378\r\n"
    "[1.LPT2]\r\nName=Lauflicht\r\nBasisadresse=0278\r\n"
    "[1.COM1]\r\nName=Waage\r\nCOM=2\r\n"
    "[1.HID1]\r\nName=Messkarte\r\nDeviceIndex=0001\r\n"
    "[1.MIDI1]\r\nName=Keyboard\r\nMIDIOUT=2\r\n"
    "[1.NET1]\r\nName=Board\r\nADDRESS=192.168.0.10\r\nCOM=1\r\n";

// Collects the text of each prompt and answers it with false, so a test can count the errors and
// look into them.
struct Prompts {
  std::vector<std::string> errors;
  // Declared after errors, so the desktop and its handler are gone before the list they write to.
  TScriptedDesktop old;
  Prompts() {
    old.OnPrompt = ([this](const std::string& text, TUserPromptKind) {
      errors.push_back(text);
      return false;
    });
  }
};

class HardwareConnections : public ::testing::Test {
protected:
  void SetUp() override {
    ProgramSettings().CurrentLanguage = 0;
    // One MIDI input and two outputs. The combos put "Kein" in front, so a stored index of 1 means
    // the first device.
    SetMidiDeviceListers([] { return std::vector<std::string>{"Synth In"}; },
                         [] {
                           return std::vector<std::string>{"Synth", "Drums"};
                         });
    // SetLister returns the lister it replaces, which TearDown puts back. Numbers 0 and 2 leave a
    // gap on purpose, so list position and joystick number differ.
    oldJoysticks = joystick::SetLister([] { return std::vector<int>{0, 2}; });
  }
  void TearDown() override {
    SetMidiDeviceListers({}, {});
    joystick::SetLister(std::move(oldJoysticks));
    ProgramSettings().CurrentLanguage = 0;
  }
  // Writes the text to TEMP.INI in the test's folder and loads it. It uses EXPECT because ASSERT
  // needs a void function, so after a failed load the test goes on with the object as it is.
  THardwareConnections Loaded(const std::string& text) {
    THardwareConnections c;
    std::string error;
    EXPECT_TRUE(c.LoadFromIni(tmp.Touch("TEMP.INI", text), error)) << error;
    return c;
  }
  TempDir tmp;
  joystick::TLister oldJoysticks;
};

TEST_F(HardwareConnections, ListsEveryConnectionKeyOfEverySectionInFileAndTableOrder) {
  THardwareConnections c = Loaded(kProject);
  ASSERT_EQ(c.Rows().size(), 7u);
  EXPECT_TRUE(c.ListEnabled());
  auto entries = c.ListEntries();
  // Six sections give seven rows because the network device has two keys. Sections keep their file
  // order, but keys within one follow the type table: COM comes before ADDRESS although the file
  // has them the other way round.
  std::vector<std::array<std::string, 4>> expected = {
      {"1.LPT1", "Ampel", "PORT", "0378"},
      {"1.LPT2", "Lauflicht", "PORT", "0278"},
      {"1.COM1", "Waage", "COM", "2"},
      {"1.HID1", "Messkarte", "ID", "0001"},
      {"1.MIDI1", "Keyboard", "MIDI OUT", "Drums"},  // index 2: the second device after "Kein"
      {"1.NET1", "Board", "COM", "1"},
      {"1.NET1", "Board", "ADDRESS", "192.168.0.10"},
  };
  EXPECT_EQ(entries, expected);
  // The row shows the type "ID" but keeps the key it was read from, which saving needs.
  EXPECT_EQ(c.Rows()[3].Key, "DeviceIndex");
  EXPECT_EQ(THardwareConnections::Titles()[2], "Verbindung");
}

TEST_F(HardwareConnections, WithoutDevicesOneDashRowInTheLanguageAndNothingToChange) {
  for (int lang : {0, 1, 2}) {
    ProgramSettings().CurrentLanguage = (uint8_t)lang;
    THardwareConnections c = Loaded("");
    EXPECT_FALSE(c.ListEnabled());
    auto entries = c.ListEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0][0], "-");
    EXPECT_EQ(entries[0][3], "-");
    const char* texts[] = {"Projekt verwendet keine Hardware", "No hardware devices in project",
                           "Aucun module mat\xE9riel dans le projet"};
    EXPECT_EQ(entries[0][1], texts[lang]);
    // Row 0 is just a placeholder here, so selecting it must not allow a change.
    EXPECT_FALSE(c.ChangeState({0}).Enabled);
  }
}

// Three ways to miss a device name: 7 lies past the end of the list, 0 is the "Kein" entry, and x
// is no number. Unknown values are shown as stored.
TEST_F(HardwareConnections, MidiIndexNotNamingADeviceShowsTheNumber) {
  THardwareConnections c = Loaded("[a]\r\nMIDIOUT=7\r\n[b]\r\nMIDIIN=0\r\n[c]\r\nMIDIIN=x\r\n");
  auto entries = c.ListEntries();
  EXPECT_EQ(entries[0][3], "7");
  EXPECT_EQ(entries[1][3], "Kein");
  EXPECT_EQ(entries[2][3], "x");
}

TEST_F(HardwareConnections, ChangeNeedsASelectionOfOneConnectionType) {
  THardwareConnections c = Loaded(kProject);
  // Type decides, not section: rows 2 and 5 are both COM and may be changed together, while 0 and
  // 2 mix PORT with COM. EditRow is the first selected row, or -1 when nothing can be changed.
  struct Case {
    std::vector<int> selected;
    bool enabled;
    int editRow;
  } cases[] = {
      {{}, false, -1},   {{2}, true, 2}, {{0, 1}, true, 0},      {{0, 2}, false, -1},
      {{2, 5}, true, 2}, {{3}, true, 3}, {{1, 0, 2}, false, -1},
  };
  for (const Case& k : cases) {
    auto s = c.ChangeState(k.selected);
    EXPECT_EQ(s.Enabled, k.enabled) << ::testing::PrintToString(k.selected);
    EXPECT_EQ(s.EditRow, k.editRow) << ::testing::PrintToString(k.selected);
  }
}

TEST_F(HardwareConnections, ChangingTwoPortsStoresFourDigitHexInBoth) {
  THardwareConnections c = Loaded(kProject);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The typed "3bc" is brought to upper case and padded to four digits before it is stored in both
  // rows.
  dlg.SetText("PORT", "3bc").Ok();
  ASSERT_TRUE(c.Change({0, 1}, Default_Dlg()));
  EXPECT_EQ(dlg.LastShown().Caption, "PORT");  // several devices: the type names the dialog
  EXPECT_EQ(dlg.LastShown().HelpContext, 0);
  EXPECT_EQ(dlg.LastShown().Row("PORT").Width, 120);
  EXPECT_EQ(c.Rows()[0].Value, "03BC");
  EXPECT_EQ(c.Rows()[1].Value, "03BC");

  // One device: its name is the caption; 378 becomes 0378.
  dlg.SetText("PORT", "378").Ok();
  ASSERT_TRUE(c.Change({1}, Default_Dlg()));
  EXPECT_EQ(dlg.LastShown().Caption, "Lauflicht");
  EXPECT_EQ(dlg.LastShown().Row("PORT").Text, "03BC");
  EXPECT_EQ(c.Rows()[1].Value, "0378");
  // Row 0 was not selected this time and keeps its value from the first change.
  EXPECT_EQ(c.Rows()[0].Value, "03BC");

  // The edit takes four characters at most.
  dlg.SetText("ID", "12345").Ok();
  ASSERT_TRUE(c.Change({3}, Default_Dlg()));
  EXPECT_EQ(c.Rows()[3].Value, "1234");
}

TEST_F(HardwareConnections, ABadHexValueIsReportedAndAskedAgainAndCancelKeepsEverything) {
  Prompts prompts;
  THardwareConnections c = Loaded(kProject);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // Two answers are queued: "3G8" fails because G is no hex digit, and the second one serves the
  // repeated dialog.
  dlg.SetText("PORT", "3G8").Ok();
  dlg.Do([](TScriptedPropDialog& d) {
       // Shown again with the text as typed.
       EXPECT_EQ(d.Row<TEditProp>("PORT").Text(), "3G8");
     })
      .SetText("PORT", "2f8")
      .Ok();
  ASSERT_TRUE(c.Change({0}, Default_Dlg()));
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_NE(prompts.errors[0].find("3G8"), std::string::npos);
  EXPECT_EQ(c.Rows()[0].Value, "02F8");

  // Again two showings, but the second is cancelled. Change then returns false and the last good
  // value stays.
  dlg.SetText("PORT", "zz").Ok();
  dlg.Cancel();
  EXPECT_FALSE(c.Change({0}, Default_Dlg()));
  EXPECT_EQ(c.Rows()[0].Value, "02F8");
}

TEST_F(HardwareConnections, CombosOfEachTypeStartAtTheStoredIndexAndStoreTheChosenOne) {
  THardwareConnections c = Loaded(
      "[s]\r\nName=Waage\r\nCOM=2\r\n[p]\r\nName=Drucker\r\nLPT=1\r\n"
      "[j]\r\nName=Stick\r\nJoystick#=2\r\n[m]\r\nName=Keys\r\nMIDIIN=1\r\n"
      "[o]\r\nName=Synth\r\nMIDIOUT=0\r\n");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // start is the stored index the combo must open with, choose the one the script picks, and width
  // 0 means that the width is not checked.
  struct Case {
    int row;
    std::string type;
    size_t items;
    int start;
    std::string last;
    int choose;
    int width;
  } cases[] = {
      {0, "COM", 20, 2, "COM19", 19, 0},         {1, "LPT", 4, 1, "LPT3", 3, 0},
      {2, "JOYST", 3, 2, "Joystick #3", 1, 200},  // joysticks 0 and 2 are readable
      {3, "MIDI IN", 2, 1, "Synth In", 0, 200},  {4, "MIDI OUT", 3, 0, "Drums", 2, 200},
  };
  for (const Case& k : cases) {
    dlg.SetIndex(k.type, k.choose).Ok();
    ASSERT_TRUE(c.Change({k.row}, Default_Dlg())) << k.type;
    const auto& row = dlg.LastShown().Row(k.type);
    // The count includes "Kein": COM has 20 items, that is "Kein" and COM1 to COM19, so an index
    // equals the port number. For joysticks it is the list position: index 2 is "Joystick #3".
    EXPECT_EQ(row.Items.size(), k.items) << k.type;
    EXPECT_EQ(row.Items.front(), "Kein") << k.type;
    EXPECT_EQ(row.Items.back(), k.last) << k.type;
    EXPECT_EQ(row.Index, k.start) << k.type;
    if (k.width) {
      EXPECT_EQ(row.Width, k.width) << k.type;
    }
    EXPECT_EQ(c.Rows()[(size_t)k.row].Value, std::to_string(k.choose)) << k.type;
  }
}

TEST_F(HardwareConnections, AStoredIndexThatIsNoNumberIsReportedAndNothingChanges) {
  Prompts prompts;
  THardwareConnections c = Loaded("[s]\r\nName=Waage\r\nCOM=zwei\r\n[t]\r\nName=X\r\nCOM=1\r\n");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  EXPECT_FALSE(c.Change({0, 1}, Default_Dlg()));
  // The stored text is checked before the dialog opens, so the user sees one error and no dialog.
  // The valid second row stays untouched as well.
  EXPECT_EQ(dlg.ShowCount(), 0u);
  ASSERT_EQ(prompts.errors.size(), 1u);
  EXPECT_NE(prompts.errors[0].find("zwei"), std::string::npos);
  EXPECT_EQ(c.Rows()[0].Value, "zwei");
  EXPECT_EQ(c.Rows()[1].Value, "1");
}

TEST_F(HardwareConnections, AnIndexTheListDoesNotHoldLeftUnchosenKeepsTheValue) {
  THardwareConnections c = Loaded("[j]\r\nName=Stick\r\nJoystick#=9\r\n");
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // Index 9 is past the end of the list, so the combo opens with nothing chosen. OK without a
  // choice counts as no change.
  dlg.Ok();
  EXPECT_FALSE(c.Change({0}, Default_Dlg()));
  EXPECT_EQ(c.Rows()[0].Value, "9");
}

TEST_F(HardwareConnections, AddressIsStoredAsTypedUpToFifteenCharacters) {
  THardwareConnections c = Loaded(kProject);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetText("ADDRESS", "10.0.0.200").Ok();
  ASSERT_TRUE(c.Change({6}, Default_Dlg()));
  EXPECT_EQ(dlg.LastShown().Row("ADDRESS").Width, 120);
  EXPECT_EQ(c.Rows()[6].Value, "10.0.0.200");
  dlg.SetText("ADDRESS", "192.168.100.2001").Ok();
  ASSERT_TRUE(c.Change({6}, Default_Dlg()));
  EXPECT_EQ(c.Rows()[6].Value, "192.168.100.200");
}

TEST_F(HardwareConnections, SaveWritesEachValueUnderItsOwnKeyAndKeepsTheRest) {
  THardwareConnections c = Loaded(kProject);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetIndex("COM", 5).Ok();
  // Rows 5 and 6 share one section and differ only in their key, so saving by section alone would
  // mix them up.
  ASSERT_TRUE(c.Change({5}, Default_Dlg()));  // the network device's COM row
  dlg.SetText("ID", "2").Ok();
  ASSERT_TRUE(c.Change({3}, Default_Dlg()));
  std::string error;
  std::string file = (fs::path(tmp.Path()) / "TEMP.INI").string();
  ASSERT_TRUE(c.SaveToIni(file, error)) << error;

  // Reads the file anew from disk instead of asking the object that wrote it.
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("1.NET1", "COM", ""), "5");
  EXPECT_EQ(ini.ReadString("1.NET1", "ADDRESS", ""), "192.168.0.10");  // not overwritten by COM
  EXPECT_EQ(ini.ReadString("1.HID1", "DeviceIndex", ""), "0002");
  EXPECT_FALSE(ini.ValueExists("1.HID1", "Device"));
  EXPECT_EQ(ini.ReadString("1.LPT1", "Basisadresse", ""), "0378");
  EXPECT_EQ(ini.ReadString("1.LPT1", "Name", ""), "Ampel");
  EXPECT_EQ(ini.ReadString("1.MIDI1", "MIDIOUT", ""), "2");  // the index, not the name shown
}

TEST_F(HardwareConnections, UnreadableOrUnwritableFilesAreReported) {
  THardwareConnections c = Loaded(kProject);
  std::string error;
  // A folder where the file should be: neither read nor written.
  fs::create_directories(fs::path(tmp.Path()) / "dir.ini");
  std::string bad = (fs::path(tmp.Path()) / "dir.ini").string();
  EXPECT_FALSE(c.SaveToIni(bad, error));
  EXPECT_FALSE(error.empty());
  // Emptied so that the next check proves that loading sets the text itself.
  error.clear();
  EXPECT_FALSE(c.LoadFromIni(bad, error));
  EXPECT_FALSE(error.empty());
  // The project loaded at the start is gone: a failed load leaves an empty list, not the old rows.
  EXPECT_FALSE(c.ListEnabled());
  // A file with no INI structure at all lists no devices and is not an error.
  EXPECT_TRUE(
      c.LoadFromIni(tmp.Touch("junk.ini", std::string("\x01\x02 garbage\r\n=\r\n", 16)), error));
  EXPECT_FALSE(c.ListEnabled());
}

}  // namespace
