/*
 * Exercises the pin editor's model by itself, with no view attached: ports go in through
 * SetPortliste, and the tests read back the port list, grid cells, caption and range label. Text
 * typed into the grid stays pending until another port or row is chosen or the dialog closes; only
 * then does it reach the pin's Name. The range tests put a scripted dialog in place of the default
 * one, so the answer has to be scripted before ConfigureBtnClick opens it.
 */
#include <gtest/gtest.h>

#include "hardware/Io_ports.h"
#include "hardware/Pin_edit.h"
#include "platform/Locale.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/LocaleScope.h"
#include "support/StateScope.h"

namespace {
// The ports are declared before the editor, which receives their addresses, so they are destroyed
// after it.
struct PinEditFixture : ::testing::Test {
  TDOutPort out;
  TDInPort in;
  TPinEdit edit;
  void SetUp() override { edit.SetPortliste({&out, &in}); }
};
}  // namespace

TEST_F(PinEditFixture, ShowsPortsChannelsAndTheFirstChannel) {
  EXPECT_EQ(edit.PortListItems,
            (std::vector<std::string>{"Digitalausg\xE4nge", "Digitaleing\xE4nge"}));
  // Row 0 holds the column titles and eight channels follow, so channel n is in row n + 1: DO7 is
  // Cells[8].
  ASSERT_EQ(edit.Cells.size(), 9u);
  EXPECT_EQ(edit.Cells[0], (std::vector<std::string>{"Anschluss", "Beschreibung"}));
  EXPECT_EQ(edit.Cells[1], (std::vector<std::string>{"DO0", "Bit 0"}));
  EXPECT_EQ(edit.Cells[8], (std::vector<std::string>{"DO7", "Bit 7"}));
  EXPECT_TRUE(edit.GridEnabled);
  EXPECT_EQ(edit.PinBoxCaption, "Bit 0 [DO0]");
  EXPECT_TRUE(edit.PinBoxVisible);
  // SelectedRow does not count the title row, unlike the indexes into Cells: the first channel is
  // 0.
  EXPECT_EQ(edit.SelectedRow, 0);
  EXPECT_FALSE(edit.ConfigureEnabled);
  EXPECT_EQ(edit.RangeLabel, "");
}

TEST_F(PinEditFixture, DescriptionsAreStoredOnPortChangeRowClickAndClose) {
  // Row numbers here include the title row, so row 2 is the second channel and the text ends up in
  // Pins[1].
  edit.EditDescription(2, "Motor");
  edit.SelectPort(1);
  EXPECT_EQ(out.Pins[1]->Name, "Motor");
  EXPECT_EQ(edit.Cells[1][0], "DI0");
  edit.EditDescription(3, "Taster");
  // The pending text of row 3 is stored in Pins[2] first, then the channel of row 4, Bit 3, is
  // shown.
  edit.SelectRow(4);
  EXPECT_EQ(in.Pins[2]->Name, "Taster");
  EXPECT_EQ(edit.PinBoxCaption, "Bit 3 [DI3]");

  // The dialog stores on closing, whatever the result.
  TPinPortDlg& dlg = PinPortDlg();
  dlg.PinEdit.SetPortliste({&out, &in});
  TScriptedDesktop old;
  // The handler runs in place of the modal window and its return value becomes the result of
  // ShowModal.
  old.SetDialog<TPinPortDlg>([](TPinPortDlg& d) {
    d.PinEdit.EditDescription(1, "Licht");
    return (int)mrCancel;
  });
  EXPECT_EQ(dlg.ShowModal(), mrCancel);
  old.SetDialog<TPinPortDlg>(nullptr);
  EXPECT_EQ(out.Pins[0]->Name, "Licht");
  dlg.ClearHandlers();
}

TEST_F(PinEditFixture, RangeLineAndRangeEditor) {
  LocaleScope dot([](TLocaleInfo& l) { l.DecimalSeparator = '.'; });
  TPin& a = out.AddPin("Analog", "AO", 0, 5.0L, true);
  TPin& b = in.AddPin("Sensor", "AI", -10, 10, true);
  out.SetIsInput(false);  // AddPin leaves the direction to the driver
  edit.ShowPin(&a);
  EXPECT_TRUE(edit.ConfigureEnabled);
  EXPECT_EQ(edit.RangeLabel, "0 ... 5 (Ausgang)");
  {
    LanguageScope english(1);
    edit.ShowPin(&b);
    EXPECT_EQ(edit.RangeLabel, "-10 ... 10 (input)");
  }

  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  std::string caption = Translate("Bereich") + " [min/max]";
  // The minimum "1" would parse on its own, yet neither value is taken: the range stays 0 to 5.
  dlg.SetRange(caption, "1", "2,5").Ok();  // not a number with "." as separator
  edit.ShowPin(&a);
  edit.ConfigureBtnClick();
  EXPECT_EQ(a.RangeMin, 0);
  EXPECT_EQ(a.RangeMax, 5.0L);
  dlg.SetRange(caption, "abc", "7").Ok();
  // Set directly to show that a failed entry does not simply leave the range alone: RangeMin
  // returns to 0, the value the pin was created with.
  a.RangeMin = 1;
  edit.ConfigureBtnClick();
  EXPECT_EQ(a.RangeMin, 0);
  EXPECT_EQ(a.RangeMax, 5.0L);
  dlg.SetRange(caption, "-1.5", "20").Ok();
  edit.ConfigureBtnClick();
  EXPECT_EQ(a.RangeMin, -1.5L);
  EXPECT_EQ(a.RangeMax, 20);
  EXPECT_EQ(edit.RangeLabel, "-1.5 ... 20 (Ausgang)");
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.Caption, "Analog");
  EXPECT_FALSE(shown.PinButton);
  EXPECT_EQ(shown.HelpContext, 0);
  // Cancel keeps the range.
  dlg.SetRange(caption, "3", "4").Cancel();
  edit.ConfigureBtnClick();
  EXPECT_EQ(a.RangeMax, 20);
}

TEST_F(PinEditFixture, DriverHandlerReplacesTheRangeEditor) {
  int configured = 0, selected = 0;
  edit.OnConfigurePin = [&](TPinEdit&) { ++configured; };
  // SetUp has already shown the first channel by now, so this counts only the selection that the
  // click itself reports.
  edit.OnPinSelect = [&](TPinEdit&) { ++selected; };
  TScriptedPropDialog dlg;  // no script: opening the range editor would throw
  TDefaultDlgScope use(dlg);
  edit.ConfigureBtnClick();
  EXPECT_EQ(configured, 1);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(dlg.ShowCount(), 0u);
}

TEST(PinEdit, EmptyPortDisablesTheGridAndHidesTheBox) {
  // No pins are added to this port, so the grid keeps just its title row and there is no channel
  // to select.
  TAOutPort empty;
  TPinEdit edit;
  edit.SetPortliste({&empty});
  EXPECT_FALSE(edit.GridEnabled);
  EXPECT_EQ(edit.Cells.size(), 1u);
  EXPECT_FALSE(edit.PinBoxVisible);
  EXPECT_EQ(edit.CurrentPin, nullptr);
  EXPECT_EQ(edit.SelectedRow, -1);
  edit.GridClick();  // nothing to store or show
  EXPECT_EQ(edit.CurrentPin, nullptr);
}
