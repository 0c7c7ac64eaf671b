// The joystick, the thumbwheel and the two lists: geometry and mappings, mouse, wheel, keys,
// hotkeys, web actions, settings, records, dialogs, and the setting list loading a settings file
// of the project folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "panel/controls/ControlClasses.h"
#include "panel/controls/FP_Auswahlliste.h"
#include "panel/controls/FP_Joystick.h"
#include "panel/controls/FP_Raendel.h"
#include "panel/controls/FP_Setliste.h"
#include "panel/displays/DisplayTestSupport.h"
#include "panel/framework/FrontplModel.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"

namespace {

namespace fs = std::filesystem;
// Windows virtual key codes, in the numbering KeyDown takes. Joystick and thumbwheel read the same
// four keys differently: End sends the joystick to its upper limit but steps the thumbwheel down.
constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;

class MotionTest : public DisplayTest {};

// The knob centre as the element shows it: x from the left, y from the bottom.
TPoint KnobCentre(const TFPJoystick& j) {
  // KnobRect counts from the top, so y is flipped here. The 7 is the distance from the knob's edge
  // to its centre: in the field 96 high, a centre of 48 means a top edge at 41, and 96 - 41 - 7 =
  // 48.
  TRect k = j.KnobRect();
  return TPoint{k.Left + 7, j.Height() - k.Top - 7};
}

// The knob centre keeps 18 pixels from each side of the 96 pixel field, so it travels from 18 to
// 78: 60 pixels for the 200 units from -100 to 100.
TEST_F(MotionTest, JoystickLimitsAndMappingsOfTheDefaultField) {
  TFPJoystick j;
  EXPECT_EQ(j.FrameWidth(), 8);
  EXPECT_EQ(j.MinX, 18);
  EXPECT_EQ(j.MaxX, 78);
  EXPECT_EQ(j.MinY, 18);
  EXPECT_EQ(j.MaxY, 78);
  EXPECT_EQ(KnobCentre(j), (TPoint{48, 48}));
  EXPECT_EQ(j.GetPosition(), (TPoint{0, 0}));
  // The mapping is linear and rounds to the nearest unit. Pixel 53 is 35 of 60 pixels along, 35 *
  // 200 / 60 - 100 = 16.67, so 17; pixel 43 gives -16.67, so -17.
  struct {
    int pixel, axis;
  } cases[] = {{48, 0}, {78, 100}, {18, -100}, {53, 17}, {43, -17}, {63, 50}};
  for (auto c : cases) EXPECT_EQ(TFPJoystick::PixelToAxis(c.pixel, 18, 78), c.axis) << c.pixel;
  EXPECT_EQ(TFPJoystick::AxisToPixel(100, 18, 78), 78);
  // The way back: -50 is 50 of 200 units from the lower end, 18 + 50 * 60 / 200 = 33.
  EXPECT_EQ(TFPJoystick::AxisToPixel(-50, 18, 78), 33);
  // Outside the axes the knob stays in the field.
  j.SetPosition(TPoint{250, -250});
  EXPECT_EQ(j.GetPosition(), (TPoint{100, -100}));
}

TEST_F(MotionTest, JoystickDragSnapsToTheCentreLinesAndReturnsWhenAsked) {
  TFPJoystick j;
  TRect k = j.KnobRect();
  // The press takes the knob 4 pixels off its centre. That offset is not kept: the next move puts
  // the centre under the pointer, so the positions below follow from the pointer alone.
  j.MouseDown(mbLeft, ssLeft, k.Left + 3, k.Top + 3);
  EXPECT_TRUE(j.Dragging);
  EXPECT_TRUE(j.Pressed);
  // Element coordinates: y from the top; 4 px beside a centre line snaps, 5 px does not.
  j.MouseMove(ssLeft, 48 + 4, 96 - (48 + 5));
  EXPECT_EQ(j.GetPosition(), (TPoint{0, 17}));
  // Each axis snaps by itself: x at pixel 43 is 5 off the centre line and reads -17, while y at 44
  // is 4 off and reads 0.
  j.MouseMove(ssLeft, 48 - 5, 96 - (48 - 4));
  EXPECT_EQ(j.GetPosition(), (TPoint{-17, 0}));
  j.CentreSnap = false;
  // With the snap off, pixel 52 keeps its own value: 34 * 200 / 60 - 100 = 13.33, so 13.
  j.MouseMove(ssLeft, 48 + 4, 96 - 48);
  EXPECT_EQ(j.GetPosition().X, 13);
  j.AutoReturn = true;
  // The return goes to the preset and not to the middle. A corner is chosen so that the knob has
  // left the point 48, 48 that is pressed afterwards.
  j.PresetPosition = TPoint{-100, 100};
  j.MouseUp(mbLeft, 0, 0, 0);
  EXPECT_FALSE(j.Dragging);
  EXPECT_FALSE(j.Pressed);
  EXPECT_EQ(j.GetPosition(), (TPoint{-100, 100}));
  // A press beside the knob moves nothing.
  j.MouseDown(mbLeft, ssLeft, 48, 48);
  EXPECT_FALSE(j.Dragging);
}

TEST_F(MotionTest, JoystickWheelKeysAndHotkeys) {
  TFPJoystick j;
  // A wheel notch moves the knob by one pixel, not by one axis unit; Shift turns the movement from
  // y to x. That is why the checks compare the knob centre.
  j.MouseWheel(0, 120, 0, 0);
  EXPECT_EQ(KnobCentre(j), (TPoint{48, 49}));
  j.MouseWheel(ssShift, -120, 0, 0);
  EXPECT_EQ(KnobCentre(j), (TPoint{47, 49}));
  // End and Home go to the upper and lower limit, Page Up and Page Down move one pixel up or down,
  // again on x with Shift. The cases build on each other: Page Up leaves the limit 18 for 19, Page
  // Down leaves 78 for 77.
  uint16_t key = kEnd;
  j.KeyDown(key, 0);
  EXPECT_EQ(j.GetPosition().Y, 100);
  key = kHome;
  j.KeyDown(key, ssShift);
  EXPECT_EQ(j.GetPosition().X, -100);
  key = kPageUp;
  j.KeyDown(key, ssShift);
  EXPECT_EQ(KnobCentre(j).X, 19);
  key = kPageDown;
  j.KeyDown(key, 0);
  EXPECT_EQ(KnobCentre(j).Y, 77);
  // Actions 3 to 10 run counter-clockwise round the edge of the field, starting at the top; 1 is
  // the centre.
  struct {
    int action;
    TPoint pos;
  } cases[] = {{3, {0, 100}},     {4, {-100, 100}}, {5, {-100, 0}},
               {6, {-100, -100}}, {7, {0, -100}},   {8, {100, -100}},
               {9, {100, 0}},     {10, {100, 100}}, {1, {0, 0}}};
  j.AutoReturn = true;
  // Both values fall on whole pixels, 54 and 42, so they read back exactly after the release.
  j.PresetPosition = TPoint{20, -20};
  for (auto c : cases) {
    j.Hotkeys[0]->Key = 'J';
    j.Hotkeys[0]->Action = c.action;
    j.HotkeyDown('J', 0);
    EXPECT_EQ(j.GetPosition(), c.pos) << c.action;
    j.HotkeyUp('J', 0);
    EXPECT_EQ(j.GetPosition(), (TPoint{20, -20})) << c.action;
  }
}

TEST_F(MotionTest, JoystickMovedFromTheWebReturnsAfter251ms) {
  timing::ManualTimeSource clock;
  timing::ScopedTimeSource use(clock);
  clock.AdvanceMs(1000);
  TFPJoystick j;
  j.AutoReturn = true;
  // Web actions number a grid of 5 by 5 cells row by row, starting with 100 at the top left.
  // Neighbouring cells are 50 units apart.
  j.HandleWebAction(100);  // top left cell
  EXPECT_EQ(j.GetPosition(), (TPoint{-100, 100}));
  clock.AdvanceMs(250);
  EXPECT_EQ(j.GetPosition(), (TPoint{-100, 100}));
  clock.AdvanceMs(1);
  // The read that finds the time over still delivers the web position and only then moves the knob
  // back. A reader that polls slowly thus sees the web click once before the return.
  EXPECT_EQ(j.GetPosition(), (TPoint{-100, 100}));  // moves back, reads the web position
  EXPECT_EQ(j.GetPosition(), (TPoint{0, 0}));
  // Row 4 and column 3, counted from 0: x = -100 + 3 * 50 = 50 and y = 100 - 4 * 50 = -100. The
  // clock stands still from here on, so the knob does not return.
  j.HandleWebAction(100 + 5 * 4 + 3);  // bottom row, fourth column
  EXPECT_EQ(j.GetPosition(), (TPoint{50, -100}));
  j.HandleWebAction(99);  // outside the grid: nothing
  EXPECT_EQ(j.GetPosition(), (TPoint{50, -100}));
}

TEST_F(MotionTest, JoystickSettingsRecordAndDialog) {
  // The settings stay in memory in this test; the path names no existing file.
  TIniFile ini("/nonexistent/never.ini");
  TFPJoystick j;
  j.ElementName = "JST1";
  j.SetPosition(TPoint{30, -40});
  j.SaveSettings(ini, "Main");
  EXPECT_EQ(ini.ReadInteger("Main.JST1", "ValueX", 0), 30);
  EXPECT_EQ(ini.ReadInteger("Main.JST1", "ValueY", 0), -40);
  j.SetPosition(TPoint{0, 0});
  // With true as the last argument LoadSettings reports whether the element has settings but
  // leaves the position alone; with false it applies them.
  EXPECT_TRUE(j.LoadSettings(ini, "Main", true));
  EXPECT_EQ(j.GetPosition(), (TPoint{0, 0}));
  ini.WriteInteger("Main.JST1", "ValueX", 5000);  // held at the edge
  EXPECT_TRUE(j.LoadSettings(ini, "Main", false));
  EXPECT_EQ(j.GetPosition(), (TPoint{100, -40}));
  ini.EraseSection("Main.JST1");
  EXPECT_FALSE(j.LoadSettings(ini, "Main", true));

  j.PresetPosition = TPoint{-60, 80};
  j.AutoReturn = true;
  j.KnobColor = 0x00AA00;
  // At height 80 the y axis has 44 pixels, from 18 to 62. The preset 80 maps to 18 + 180 * 44 /
  // 200 = 57.6, the knob sits at 58, and that reads back as 40 * 200 / 44 - 100 = 82.
  j.SetBounds(0, 0, 120, 80);
  auto bytes = ElementRecord(j);
  TFPJoystick back;
  ReadElement(back, bytes);
  EXPECT_EQ(back.Width(), 120);
  EXPECT_EQ(back.Height(), 80);
  EXPECT_EQ(back.MaxX, 120 - 18);
  // One pixel of the lower field is more than one axis unit.
  EXPECT_EQ(back.GetPosition(), (TPoint{-60, 82}));
  EXPECT_TRUE(back.AutoReturn);
  EXPECT_EQ(back.KnobColor, 0x00AA00);
  // A preset outside the axis range (a damaged file) is a read error.
  for (TPoint preset : {TPoint{100, -100}, TPoint{101, 0}, TPoint{0, -101}, TPoint{INT32_MAX, 0},
                        TPoint{0, INT32_MIN}}) {
    // Writing does not check the preset, so the element itself can produce the damaged record. The
    // range includes both ends: 100 and -100 must still be readable.
    j.PresetPosition = preset;
    TFPJoystick other;
    const bool inRange = preset.X >= -100 && preset.X <= 100 && preset.Y >= -100 && preset.Y <= 100;
    if (inRange)
      EXPECT_NO_THROW(ReadElement(other, ElementRecord(j))) << preset.X << ", " << preset.Y;
    else
      EXPECT_THROW(ReadElement(other, ElementRecord(j)), EReadError)
          << preset.X << ", " << preset.Y;
  }

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The scripted answers are found by the dialog's German captions, so these texts must match the
  // element's own.
  dlg.SetSpin("Vorgabe [X]", 25)
      .SetSpin("Vorgabe [Y]", -75)
      .SetChecked("Mittelstellung einrastend", false)
      .Ok();
  EXPECT_EQ(back.EditProperties(), mrOk);
  EXPECT_EQ(back.PresetPosition, (TPoint{25, -75}));
  EXPECT_FALSE(back.CentreSnap);
}

TEST_F(MotionTest, ThumbwheelQueuesEveryStepAndTurnsItsKnurling) {
  TFPRaendel w;
  EXPECT_EQ(w.Width(), 16);
  EXPECT_EQ(w.Height(), 32);
  for (int i = 0; i < 3; ++i) w.MouseWheel(0, 120, 0, 0);
  ASSERT_EQ(w.WheelEvents.size(), 3u);
  EXPECT_TRUE(w.WheelEvents[2].Up);
  // Vertical: up turns the knurling back.
  EXPECT_EQ(w.Phase, 2);
  w.MouseWheel(0, -120, 0, 0);
  EXPECT_FALSE(w.WheelEvents.back().Up);
  // Here Home and End are single steps like Page Up and Page Down, with Home counting as up.
  for (uint16_t k : {kPageUp, kHome, kPageDown, kEnd}) {
    uint16_t key = k;
    w.KeyDown(key, 0);
  }
  w.HandleWebAction(4);
  w.HandleWebAction(5);
  w.Hotkeys[0]->Key = 'W';
  w.Hotkeys[0]->Action = 1;
  w.HotkeyDown('W', 0);
  // The queue keeps the order of input: UUU and D from the wheel, UUDD from the four keys, U and D
  // from web actions 4 and 5, U from the hotkey.
  std::string dirs;
  for (auto e : w.WheelEvents) dirs += e.Up ? 'U' : 'D';
  EXPECT_EQ(dirs, "UUUDUUDDUDU");
}

TEST_F(MotionTest, ThumbwheelDragStepsOncePerMoveAndPutsThePointerBack) {
  TScriptedDesktop desk;
  std::vector<std::string> calls;
  // The pointer's place at the press. The pointer must be moved back there before it is shown, so
  // that it reappears where the drag began.
  desk.OnPointerPosition = [] { return TScreenPoint{500, 400}; };
  desk.OnMovePointer = [&](TScreenPoint p) {
    calls.push_back("move " + std::to_string(p.X) + "," + std::to_string(p.Y));
  };
  desk.OnShowPointer = [&](bool v) { calls.push_back(v ? "show" : "hide"); };
  TFPRaendel w;
  w.MouseDown(mbLeft, ssLeft, 8, 16);
  w.MouseMove(ssLeft, 8, 2);   // far up: one step
  w.MouseMove(ssLeft, 30, 2);  // sideways only: none on a vertical wheel
  w.MouseMove(ssLeft, 30, 9);
  w.MouseUp(mbLeft, 0, 30, 9);
  std::string dirs;
  for (auto e : w.WheelEvents) dirs += e.Up ? 'U' : 'D';
  EXPECT_EQ(dirs, "UD");
  EXPECT_EQ(calls, (std::vector<std::string>{"hide", "move 500,400", "show"}));
  // The press that follows the dialog's double click is no drag.
  w.SkipNextMouseDown = true;
  w.MouseDown(mbLeft, ssLeft, 8, 16);
  w.MouseMove(ssLeft, 8, 2);
  w.MouseUp(mbLeft, 0, 8, 2);
  EXPECT_EQ(w.WheelEvents.size(), 2u);
}

TEST_F(MotionTest, ThumbwheelDialogSwapsTheSidesAndTheRecordStoresTheHeightFirst) {
  TFPRaendel w;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The umlaut is a single byte in the program's 8-bit text. The letter after it is no hex digit,
  // so the literal needs no split.
  dlg.SetChecked("Waagerecht", true).PickColor("R\xE4ndelung", 0x102030).Ok();
  EXPECT_EQ(w.EditProperties(), mrOk);
  EXPECT_TRUE(w.SkipNextMouseDown);
  EXPECT_TRUE(w.Horizontal);
  EXPECT_EQ(w.Width(), 32);
  EXPECT_EQ(w.Height(), 16);
  auto bytes = ElementRecord(w);
  auto base = ElementRecord(*std::make_unique<TFPRaendel>());
  TFPRaendel back;
  // Width and height differ, so a reader and a writer that disagree about their order would be
  // noticed.
  ReadElement(back, bytes);
  EXPECT_EQ(back.Width(), 32);
  EXPECT_EQ(back.Height(), 16);
  EXPECT_EQ(back.KnurlColor, 0x102030);
  EXPECT_TRUE(back.Horizontal);
  // Horizontal: the right half steps up on the web page's map, the wheel's knurling turns up.
  back.StepUp();
  EXPECT_EQ(back.Phase, 1);
}

// ---- lists ----

class ListsTest : public DisplayTest {
protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // CreateElement makes elements from their class names, so the classes have to be registered
    // before a test builds a panel.
    RegisterControlElementClasses();
    // A folder named after the test keeps the listings of different tests apart; clearing it first
    // removes what an interrupted run left behind.
    dir = fs::path(testing::TempDir()) /
          ("setlist_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ProgramSettings().ProjectDir = dir.string();
    // Messages are collected instead of shown, so a test can check that the user was told nothing.
    desk.OnMessage = [this](const std::string&, const std::string& text, TPromptIcon,
                            TPromptButtons) {
      prompts.push_back(text);
      return mrOk;
    };
  }
  void TearDown() override { fs::remove_all(dir); }
  void Put(const std::string& name, const std::string& text = "x") {
    std::ofstream f(dir / name, std::ios::binary);
    f << text;
  }
  fs::path dir;
  StateScope state_;
  TScriptedDesktop desk;
  std::vector<std::string> prompts;
};

TEST_F(ListsTest, SettingListShowsTheSettingsFilesOfTheProjectFolderInAnyLetterCase) {
  TSetliste s;
  EXPECT_EQ(s.Width(), 96);
  EXPECT_EQ(s.Height(), 128);
  s.RefreshFileList();
  EXPECT_TRUE(s.Items().empty());
  EXPECT_EQ(s.ItemIndex(), -1);
  EXPECT_EQ(s.SelectedText(), "");
  Put("Morning.EST");
  Put("evening.est");
  Put("Noon.Est");
  Put("notes.txt");
  Put(".EST");
  Put("Morning.EST.bak");
  fs::create_directories(dir / "Folder.EST");
  s.RefreshFileList();
  // Names come without extension and sort regardless of case; by plain character codes "Morning"
  // would precede "evening". The bare extension, the .bak file and the folder are left out.
  EXPECT_EQ(s.Items(), (std::vector<std::string>{"evening", "Morning", "Noon"}));
  // Nothing selected: no file to load, not even one named only by its extension.
  s.ApplySelectedFile();
  EXPECT_TRUE(prompts.empty());
  // Neither text gives a valid index: one is no number, the other lies beyond the three entries.
  // The selection stays as it was.
  s.ApplyWebSubmit("two");
  s.ApplyWebSubmit("7");
  EXPECT_EQ(s.ItemIndex(), -1);
  EXPECT_TRUE(prompts.empty());
}

TEST_F(ListsTest, ChoosingAnEntryLoadsItsFileIntoThePanelAndKeepsTheSelection) {
  TFrontplatteModel w;
  ASSERT_EQ(RunState().FrontPanelWindow, &w);
  auto& j = static_cast<TFPJoystick&>(w.RootDesign->CreateElement("TFPJoystick"));
  j.ElementName = "JST1";
  auto& s = static_cast<TSetliste&>(w.RootDesign->CreateElement("TSetliste"));
  s.ElementName = "SL1";
  j.SetPosition(TPoint{50, 50});
  ASSERT_TRUE(w.SaveSettingsFile((dir / "Alpha.EST").string()));
  j.SetPosition(TPoint{-50, -50});
  ASSERT_TRUE(w.SaveSettingsFile((dir / "beta.est").string()));
  j.SetPosition(TPoint{0, 0});
  s.RefreshFileList();
  ASSERT_EQ(s.Items(), (std::vector<std::string>{"Alpha", "beta"}));
  // Neither file holds 0, 0, so the position shows which file was loaded.
  j.SetPosition(TPoint{0, 0});
  s.SelectIndex(1);
  s.ApplySelectedFile();
  EXPECT_EQ(j.GetPosition(), (TPoint{-50, -50}));
  // Both files were saved with nothing selected in the list, yet the chosen entry stays selected
  // after the load.
  EXPECT_EQ(s.ItemIndex(), 1);
  EXPECT_FALSE(RunState().SettingListLoading);
  // A click on the first entry.
  s.MouseDown(mbLeft, ssLeft, 10, s.FrameWidth() + s.ItemHeight() / 2);
  EXPECT_EQ(j.GetPosition(), (TPoint{50, 50}));
  EXPECT_EQ(s.SelectedText(), "Alpha");
  EXPECT_TRUE(prompts.empty()) << prompts.front();
  // Leaving the list clears its selection.
  s.FocusChanged(true);
  s.FocusChanged(false);
  EXPECT_EQ(s.ItemIndex(), -1);
  // Hotkeys select and load.
  s.Hotkeys[0]->Key = 'L';
  s.Hotkeys[0]->Action = 2;  // MAX
  s.HotkeyDown('L', 0);
  s.HotkeyUp('L', 0);
  EXPECT_EQ(j.GetPosition(), (TPoint{-50, -50}));
  s.Hotkeys[0]->Action = 5;  // DEC
  s.HotkeyDown('L', 0);
  EXPECT_EQ(j.GetPosition(), (TPoint{50, 50}));
  EXPECT_EQ(s.ItemIndex(), 0);
}

// Settings are themselves restored from a settings file, so an entry that loaded its file on being
// restored would start a second load inside the first.
TEST_F(ListsTest, SettingListSettingsSelectWithoutLoading) {
  Put("a.EST");
  Put("b.EST");
  TIniFile ini("/nonexistent/never.ini");
  TSetliste s;
  s.ElementName = "SL1";
  s.RefreshFileList();
  s.SelectIndex(1);
  s.SaveSettings(ini, "Main");
  EXPECT_EQ(ini.ReadInteger("Main.SL1", "Index", 0), 1);
  s.SelectIndex(0);
  EXPECT_TRUE(s.LoadSettings(ini, "Main", true));
  EXPECT_EQ(s.ItemIndex(), 0);
  EXPECT_TRUE(s.LoadSettings(ini, "Main", false));
  EXPECT_EQ(s.ItemIndex(), 1);
  ini.WriteInteger("Main.SL1", "Index", 5);  // beyond the listing: unchanged
  EXPECT_TRUE(s.LoadSettings(ini, "Main", false));
  EXPECT_EQ(s.ItemIndex(), 1);
  EXPECT_TRUE(prompts.empty());  // nothing was loaded
  s.PresetIndex = 0;
  s.ApplyPreset();
  EXPECT_EQ(s.ItemIndex(), 0);
}

TEST_F(ListsTest, SelectionListItemsHotkeysSettingsAndDialog) {
  TAuswahlliste l;
  EXPECT_EQ(l.Width(), 96);
  EXPECT_EQ(l.Height(), 21);
  EXPECT_FALSE(l.GetBisteVSkalierbar());
  int changed = 0;
  l.OnItemsChanged = [&](TFP_Element*) { ++changed; };
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  dlg.SetLines("Text ", {"one", "two", "three", "four", "five"}).SetSpin("Vorgabe", 3).Ok();
  EXPECT_EQ(l.EditProperties(), mrOk);
  EXPECT_EQ(l.Items.size(), 5u);
  EXPECT_EQ(l.PresetIndex, 3);
  EXPECT_EQ(changed, 1);
  dlg.Cancel();
  l.EditProperties();
  EXPECT_EQ(changed, 2);  // whatever the result
  l.ApplyPreset();
  EXPECT_EQ(l.SelectedIndex, 3);
  EXPECT_EQ(l.Text(), "four");
  // Indexes count from 0. Actions 1 and 2 go to the first and last item, 3 to the preset, 4 and 5
  // one item on or back; at either end they stay put instead of wrapping.
  struct {
    int action, from, to;
  } cases[] = {{1, 3, 0}, {2, 0, 4}, {3, 0, 3}, {4, 3, 4}, {4, 4, 4}, {5, 4, 3}, {5, 0, 0}};
  for (auto c : cases) {
    l.SelectIndex(c.from);
    l.Hotkeys[0]->Key = 'S';
    l.Hotkeys[0]->Action = c.action;
    l.HotkeyDown('S', 0);
    l.HotkeyUp('S', 0);
    EXPECT_EQ(l.SelectedIndex, c.to) << c.action << " from " << c.from;
  }
  uint16_t down = 40;
  l.KeyDown(down, 0);
  EXPECT_EQ(l.SelectedIndex, 1);
  {
    TScriptedDesktop desk;
    // The result of the list's dialog is the index of the chosen item, so 2 selects "three".
    desk.SetDialog<TAuswahlliste>([](TAuswahlliste&) { return 2; });
    l.MouseDown(mbLeft, ssLeft, 5, 5);
  }
  EXPECT_EQ(l.Text(), "three");
  l.ApplyWebSubmit("4");
  EXPECT_EQ(l.Text(), "five");

  TIniFile ini("/nonexistent/never.ini");
  l.ElementName = "LI1";
  l.SaveSettings(ini, "Main");
  // The default -5 is no possible index, so a missing entry cannot pass for a saved one.
  EXPECT_EQ(ini.ReadInteger("Main.LI1", "Value", -5), 4);
  l.SelectIndex(0);
  EXPECT_TRUE(l.LoadSettings(ini, "Main", true));
  EXPECT_EQ(l.SelectedIndex, 0);
  // Unlike the setting list, which ignores an index beyond its entries, this list falls back to
  // its last item.
  ini.WriteInteger("Main.LI1", "Value", 12);  // beyond the items: the last one
  EXPECT_TRUE(l.LoadSettings(ini, "Main", false));
  EXPECT_EQ(l.SelectedIndex, 4);

  l.SetZeichenFarbe(0x0000FF);
  l.SetHintergrundFarbe(0x202020);
  auto bytes = ElementRecord(l);
  TAuswahlliste back;
  ReadElement(back, bytes);
  EXPECT_EQ(back.Items, l.Items);
  EXPECT_EQ(back.ZeichenFarbe, 0x0000FF);
  EXPECT_EQ(back.HintergrundFarbe, 0x202020);
  EXPECT_EQ(back.SelectedIndex, 3);  // the preset
  // The selection differs, 4 in the original and 3 after reading, yet the records are equal: the
  // record holds the preset and not the current selection.
  EXPECT_EQ(ElementRecord(back), bytes);
}

}  // namespace
