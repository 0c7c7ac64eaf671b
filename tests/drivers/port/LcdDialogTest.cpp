// The LCD device's configuration dialog and its format dialog, driven through their models as
// the widgets drive them.
#include <gtest/gtest.h>

#include "PortTestSupport.h"
#include "drivers/port/IO_LCD.h"
#include "hardware/Dlg_LCD.h"
#include "services/Translate.h"
#include "support/StateScope.h"

namespace {
std::string Blocks(int n) { return std::string(size_t(n), kLcdBlockChar); }
// The preview's characters of one row, as text.
std::string PreviewRow(const TLCDDlg& d, int row) {
  // A preview cell is 8 wide and 16 high, so X / 8 is the column and Y / 16 the row, both from 0.
  // Gaps between drawn characters become spaces, and no blanks are added after the last one. A
  // character at X = 32 makes the string at least 5 long.
  std::string s;
  for (const auto& c : d.Preview())
    if (c.Y == row * 16) {
      if ((int)s.size() < c.X / 8 + 1) s.resize(size_t(c.X / 8 + 1), ' ');
      s[size_t(c.X / 8)] = c.C;
    }
  return s;
}
}  // namespace

TEST(LcdDialog, ComposesThePreviewForTheDisplayType) {
  TLCDDlg d;
  d.FormShow();
  EXPECT_EQ(d.Expanded, 0);  // opens collapsed
  EXPECT_EQ(d.ProgramItems, (std::vector<std::string>{"TEXT(\"ABC\")"}));
  EXPECT_EQ(d.ProgramIndex, 0);
  d.TypeComboChange(12);  // 4x20
  // The size is 8 per column plus 8 and 16 per row plus 4: 20 * 8 + 8 = 168 and 4 * 16 + 4 = 68
  // for 4x20, or 72 by 20 for 1x8.
  EXPECT_EQ(d.DisplayWidth, 168);
  EXPECT_EQ(d.DisplayHeight, 68);
  d.TypeComboChange(0);  // 1x8
  EXPECT_EQ(d.DisplayWidth, 72);
  EXPECT_EQ(d.DisplayHeight, 20);

  // An INT insert shows its sample; characters beyond the display's columns are not drawn.
  d.lbInsertTypeClick(itInt);
  d.AddBtnClick();
  // The added insert becomes the selected one, so the position set below moves it and not the TEXT
  // insert at index 0.
  ASSERT_EQ(d.ProgramIndex, 1);
  EXPECT_EQ(d.ProgramItems[1], "INT(IN0)");
  EXPECT_TRUE(d.KanalVisible);
  EXPECT_TRUE(d.FormatEnabled);
  // Row and column count from 1 here: column 5 leaves four blanks before the sample, and row 2 is
  // preview row 1.
  d.seZeileChange(2, 5);
  d.TypeComboChange(7);  // 2x16
  EXPECT_EQ(PreviewRow(d, 1), "    -99999");
  // From column 14 only columns 14 to 16 are left on a 2x16 display, so three of the sample's six
  // characters are drawn.
  d.seZeileChange(2, 14);
  EXPECT_EQ(PreviewRow(d, 1), std::string(13, ' ') + "-99");  // cut at column 16
  EXPECT_EQ(d.Screens[0]->Lines[1].substr(13, 6), "-99999");  // the composed line holds it all
  bool bold = false;
  for (const auto& c : d.Preview()) bold |= c.Bold && c.Y == 16;
  EXPECT_TRUE(bold);  // the selected insert

  // TEXT inserts take the text; TIME has no channel.
  d.lbProgrammClick(0);
  EXPECT_FALSE(d.KanalVisible);
  // The text goes to the insert selected by the click above, replacing its opening text in the
  // first row.
  d.TextEditChange("Hello");
  EXPECT_EQ(PreviewRow(d, 0), "Hello");
  d.lbInsertTypeClick(itTime);
  d.AddBtnClick();
  EXPECT_FALSE(d.FormatEnabled);
}

TEST(LcdDialog, DeletingTheOnlyInsertLeavesAnEmptyProgram) {
  TLCDDlg d;
  d.FormShow();
  // Opening the form selects the first insert, so Delete works without a click. It has to go from
  // both the list and the screen's own inserts.
  d.DelBtnClick();
  EXPECT_TRUE(d.ProgramItems.empty());
  EXPECT_TRUE(d.Screens[0]->Inserts.empty());
  d.DelBtnClick();  // nothing selected: nothing happens
  // With no insert type chosen, Add is disabled after a refresh, and calling its handler all the
  // same adds nothing.
  d.InsertTypeIndex = -1;
  d.RefreshScreen();
  EXPECT_FALSE(d.AddEnabled);
  d.AddBtnClick();
  EXPECT_TRUE(d.ProgramItems.empty());
}

TEST(LcdDialog, TheFormatDialogFollowsTheInsertType) {
  TScriptedDesktop desk;
  TLCDFormatDLG shown;
  desk.SetDialog<TLCDFormatDLG>([&](TLCDFormatDLG& f) {
    // The model is copied before it is edited, so the checks below see what the dialog was opened
    // with and not what the script entered.
    shown = f;
    f.Stellen = 40;
    f.Nullen = false;
    return mrOk;
  });
  TLCDDlg d;
  d.FormShow();
  // A display of 40 columns lets the bar use its full maximum, so all 40 blocks can be checked in
  // one line.
  d.TypeComboChange(10);  // 2x40
  d.lbInsertTypeClick(itBar);
  d.AddBtnClick();
  ASSERT_TRUE(d.FormatBtnClick());
  EXPECT_EQ(shown.StellenMax, 40);
  EXPECT_EQ(shown.Caption, "%BAR(IN0)");
  EXPECT_TRUE(shown.RechtsEnabled);
  EXPECT_FALSE(shown.VorzeichenEnabled);
  EXPECT_FALSE(shown.NachkommaEnabled);
  TInsert& bar = *d.Screens[0]->Inserts[1];
  EXPECT_EQ(bar.Digits, 40);
  EXPECT_TRUE(bar.LeadingZeros);  // the check box says "suppress"
  // The bar starts in the first column, where the opening TEXT insert also stands, so the later
  // insert covers the earlier one.
  EXPECT_EQ(d.Screens[0]->Lines[0].substr(0, 40), Blocks(40));

  d.lbInsertTypeClick(itInt);
  d.AddBtnClick();
  ASSERT_TRUE(d.FormatBtnClick());
  // INT allows 8 digits, yet the script still enters 40; the limit is applied when the value is
  // taken over.
  EXPECT_EQ(shown.StellenMax, 8);
  EXPECT_EQ(d.Screens[0]->Inserts[2]->Digits, 8);  // held to the maximum
  // Cancel changes nothing.
  desk.SetDialog<TLCDFormatDLG>([](TLCDFormatDLG& f) {
    f.Stellen = 1;
    return mrCancel;
  });
  EXPECT_FALSE(d.FormatBtnClick());
  EXPECT_EQ(d.Screens[0]->Inserts[2]->Digits, 8);
}

TEST(LcdDialog, TheDeviceFillsItAndTakesItBackOnOk) {
  TScriptedDesktop desk;
  DriverHarness h(std::make_unique<TLCD>());
  TLCD& lcd = h.DeviceAs<TLCD>();
  lcd.BaseAddress = 0x278;
  lcd.Control().DisplayType = 5;
  lcd.EditScreen = 9;
  h.Block->RuntimeEditable = 1;
  desk.SetDialog<TLCDDlg>([](TLCDDlg& d) {
    // 0x278 belongs to one of the port buttons, so that button is down and the address field is
    // locked. The script has to choose the free address button before it types 3BC.
    EXPECT_EQ(d.PortButton, TLCDDlg::LPT2Btn);
    EXPECT_EQ(d.PortEdit, "278");
    EXPECT_FALSE(d.PortEditEnabled);
    EXPECT_EQ(d.TypeIndex, 5);
    EXPECT_EQ(d.ScreenIndex, 9);
    EXPECT_TRUE(d.RuntimeEditVisible);
    EXPECT_TRUE(d.RuntimeEdit);
    EXPECT_EQ(d.Screens[9]->Inserts[0]->Text, "[#9]");
    d.PortButtonClick(TLCDDlg::AndereBtn);
    d.PortEdit = "3BC";
    d.TypeComboChange(12);
    // The screen is changed before the text, so the text lands on screen 3 and not on screen 9,
    // which was open at first.
    d.cbScreenChange(3);
    d.TextEditChange("three");
    d.ClearOnStop = true;
    d.RuntimeEdit = false;
    return mrOk;
  });
  ASSERT_EQ(h.Block->EditProperties(), mrOk);
  EXPECT_EQ(lcd.BaseAddress, 0x3BC);
  // The control port keeps its own copy of the address, which must follow the device's.
  EXPECT_EQ(lcd.Control().BaseAddress, 0x3BC);
  EXPECT_EQ(lcd.Control().DisplayType, 12);
  EXPECT_EQ(lcd.EditScreen, 3);
  EXPECT_EQ(lcd.Screens[3]->Inserts[0]->Text, "three");
  EXPECT_TRUE(lcd.ClearOnStop);
  EXPECT_EQ(h.Block->RuntimeEditable, 0);
  EXPECT_EQ(h.Block->InputCount, 17);

  // Cancel keeps everything; an address outside the three buttons shows as three hex digits.
  lcd.BaseAddress = 0x2F8;
  desk.SetDialog<TLCDDlg>([](TLCDDlg& d) {
    EXPECT_EQ(d.PortButton, TLCDDlg::AndereBtn);
    EXPECT_EQ(d.PortEdit, "2F8");
    // The edit is made in the dialog's screens; the device's screen 3 still holds the earlier text
    // after Cancel.
    d.TextEditChange("lost");
    return mrCancel;
  });
  EXPECT_EQ(h.Block->EditProperties(), mrCancel);
  EXPECT_EQ(lcd.Screens[3]->Inserts[0]->Text, "three");
}

TEST(LcdDialog, CaptionsByLanguage) {
  StateScope state;
  // The language is set before each dialog is constructed, and the captions are read without
  // FormShow, so the constructor must already have translated them.
  ProgramSettings().CurrentLanguage = 1;
  {
    TLCDDlg d;
    EXPECT_EQ(d.ScreenItems[255], "Screen 255 ($FF)");
    EXPECT_EQ(d.ScreenGroupCaption, "Schirmauswahl");  // kept from the design
    EXPECT_EQ(d.KanalItems[7], "Input 7");
    EXPECT_EQ(d.OptionsCaption, "&Pin information >>>");
    TLCDFormatDLG f;
    EXPECT_EQ(f.NullenCaption, "No leading &zero");
  }
  ProgramSettings().CurrentLanguage = 2;
  {
    TLCDDlg d;
    // The literal is split after the escape because C++ hex escapes take as many hex digits as
    // follow, and the c of the next word would be one of them.
    EXPECT_EQ(d.ScreenItems[16],
              "\xC9"
              "cran 16 ($10)");
    EXPECT_EQ(d.ScreenGroupCaption,
              "\xC9"
              "cran choisi");
  }
}
