/*
 * Runs the gamepad and joystick devices against a table of fake controllers: a test fills the
 * table, moves the clock, steps the harness and reads the device inputs. The clock must move
 * before a step, because the ports poll again only after an interval. The device address counts
 * controllers from 1, with 0 for none, while the table counts from 0. The last test leaves the
 * devices aside and polls a folder of joystick nodes directly.
 */
#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "drivers/port/Io_joyst.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/TempDir.h"

namespace {
using joystick::TJoyState;

// The scope refers to the table, so it is declared after it and goes first on destruction.
struct Pad : ::testing::Test {
  joystick::FakeJoysticks sticks;
  joystick::ScopedBackend scope{sticks};
  // Gamepad device inputs: X Y Z U V R, PL PR PU PD POV, BTN.
  enum { X = 0, Y = 1, PL = 6, PR = 7, PU = 8, PD = 9, POV = 10, BTN = 11 };
};
}  // namespace

TEST_F(Pad, GamePadHatAxesAndButtons) {
  DriverHarness h(std::make_unique<TGamePad>());
  EXPECT_EQ(h.Block->InputCount, 0);
  EXPECT_EQ(h.Block->OutputCount, 12);
  // The block lists its outputs in reverse: Outputs[0] is device input 11.
  EXPECT_EQ(h.Block->Outputs[0].Name, "BTN");
  EXPECT_EQ(h.Block->HelpContext, 18776);
  SetAddress(h, 1);
  // The hat is given in hundredths of a degree. Centred is no angle: it reads 65535 / 100 = 655.35
  // and sets no direction.
  struct Case {
    uint32_t pov;
    bool pl, pr, pu, pd;
    long double degrees;
  } cases[] = {
      {4500, false, false, false, false, 45.0L},  // a diagonal sets no direction
      {joystick::kPovCentred, false, false, false, false, 655.35L},
      {0, false, false, true, false, 0},
      {9000, false, true, false, false, 90},
      {18000, false, false, false, true, 180},
      {27000, true, false, false, false, 270},
  };
  TJoyState s;
  s.Buttons = 0b101;  // buttons 1 and 3
  s.Axes[joystick::axX] = 65535;
  s.Axes[joystick::axY] = 0;
  sticks.Sticks[0] = s;
  h.Start();
  for (const Case& c : cases) {
    sticks.Sticks[0].Pov = c.pov;
    // Without this wait the step might not poll, and the inputs would still show the previous
    // case.
    h.Clock.AdvanceMs(25);
    h.Step();
    EXPECT_EQ(h.DeviceInput(PL), c.pl ? 5.0L : 0.0L) << c.pov;
    EXPECT_EQ(h.DeviceInput(PR), c.pr ? 5.0L : 0.0L) << c.pov;
    EXPECT_EQ(h.DeviceInput(PU), c.pu ? 5.0L : 0.0L) << c.pov;
    EXPECT_EQ(h.DeviceInput(PD), c.pd ? 5.0L : 0.0L) << c.pov;
    EXPECT_NEAR((double)h.DeviceInput(POV), (double)c.degrees, 1e-9) << c.pov;
  }
  EXPECT_EQ(h.DeviceInput(BTN), 5.0L);
  EXPECT_NEAR((double)h.DeviceInput(X), 100.0, 1e-9);
  EXPECT_NEAR((double)h.DeviceInput(Y), 100.0, 1e-9);  // raw 0 is up
}

TEST_F(Pad, JoystickAxesButtonsAndThePollInterval) {
  DriverHarness h(std::make_unique<TJoystick>());
  EXPECT_EQ(h.Block->OutputCount, 7);
  EXPECT_EQ(h.Block->Outputs[0].Name, "B3");
  EXPECT_EQ(h.Block->DesignatorPrefix, "JS");
  SetAddress(h, 1);
  TJoyState s;
  s.Axes[joystick::axX] = 0;
  s.Axes[joystick::axY] = 0;
  // Bit 3 is the fourth button, so input 6 goes to 5 V while input 3 stays at 0.
  s.Buttons = 0b1000;
  sticks.Sticks[0] = s;
  h.Start();
  int atStart = sticks.Polls[0];  // the presence check of each port
  EXPECT_EQ(atStart, 2);
  h.Clock.AdvanceMs(25);
  h.Step();
  EXPECT_NEAR((double)h.DeviceInput(0), -100.0, 1e-9);  // X
  EXPECT_NEAR((double)h.DeviceInput(1), 100.0, 1e-9);   // Y, negated
  EXPECT_EQ(h.DeviceInput(6), 5.0L);                    // button 4
  EXPECT_EQ(h.DeviceInput(3), 0.0L);
  int polls = sticks.Polls[0];
  h.Clock.AdvanceMs(10);
  h.Step();
  EXPECT_EQ(sticks.Polls[0], polls);  // 10 ms later: not polled again
  // 10 + 15 ms make 25 ms since the last poll, so both ports are due again.
  h.Clock.AdvanceMs(15);
  h.Step();
  EXPECT_EQ(sticks.Polls[0], polls + 2);  // both ports, 25 ms on
  // A controller that stops answering: the last position stays.
  sticks.Sticks.clear();
  h.Clock.AdvanceMs(25);
  h.Step();
  EXPECT_NEAR((double)h.DeviceInput(0), -100.0, 1e-9);
}

TEST_F(Pad, AMissingControllerLeavesThePortsIdleWithoutAMessage) {
  sticks.Sticks[0] = TJoyState{};
  // Only table entry 0 answers. Number 0 means no controller, 2 looks for entry 1 and 17 for entry
  // 16, so none of them may pick up the one present.
  for (Word number : {Word(0), Word(2), Word(17)}) {
    DriverHarness h(std::make_unique<TGamePad>());
    SetAddress(h, number);
    sticks.Polls.clear();
    h.Start();
    for (int i = 0; i < 5; ++i) {
      h.Clock.AdvanceMs(30);
      h.Step();
    }
    int polls = 0;
    for (auto& [id, n] : sticks.Polls) polls += n;
    EXPECT_LE(polls, 3) << number;  // at most the start's check per port
    EXPECT_TRUE(h.Status.empty()) << number;
    // Zero, not the 655.35 of a centred hat: no position was ever taken over.
    EXPECT_EQ(h.DeviceInput(POV), 0.0L) << number;
  }
}

TEST_F(Pad, TheDialogListsAnsweringControllersAndStoresTheChosenNumber) {
  sticks.Sticks[0] = TJoyState{};
  sticks.Sticks[2] = TJoyState{};
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  DriverHarness h(std::make_unique<TJoystick>());
  dlg.Do([&](TScriptedPropDialog& d) {
       EXPECT_EQ(d.Row<TComboProp>("Joystick").Items(),
                 (std::vector<std::string>{Translate("Kein"), "Joystick #1", "Joystick #3"}));
     })
      .SetIndex("Joystick", 2)
      .Ok();
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(h.Device().BaseAddress, 3);  // controller 3, not the entry's position
  EXPECT_EQ(h.Device().Ports[1]->BaseAddress, 3);

  TempDir dir;
  TIniFile ini(dir.File("HARDWARE.INI"));
  h.Device().WriteIni(ini, "JS1");
  EXPECT_EQ(ini.ReadInteger("JS1", "Joystick#", -1), 3);
  // The number goes under its own key, so the usual address key must be absent and the default
  // comes back.
  EXPECT_EQ(ini.ReadString("JS1", "Basisadresse", "none"), "none");
  TJoystick again;
  again.ReadIni(ini, "JS1");
  EXPECT_EQ(again.Ports[0]->BaseAddress, 3);
}

TEST(KernelJoysticks, AFolderWithoutDevicesHasNone) {
  TempDir dir;
  // An ordinary file with a device's name must not be listed.
  dir.Touch("js0", "not a joystick");
  joystick::KernelJoysticks k(dir.Path());
  EXPECT_TRUE(k.Readable().empty());
  joystick::TJoyState s;
  // The state is filled beforehand to show that a failed poll leaves the caller's values alone.
  s.Buttons = 7;
  EXPECT_FALSE(k.Poll(0, s));
  EXPECT_FALSE(k.Poll(-1, s));
  EXPECT_EQ(s.Buttons, 7u);
}
