// The front-panel window without widgets: modes, tool buttons, pages, keys, hint box, the
// property dialog and the showing of sub-panels.
#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "panel/framework/FrontplModel.h"
#include "platform/Shell.h"
#include "services/Helpers.h"
#include "support/ScriptedPropDialog.h"

#include <filesystem>
#include <fstream>
#include "support/ScriptedDesktop.h"
#include "support/StateScope.h"
#include "support/SeamScope.h"

namespace {

class FrontplFixture : public DesignGlobalsFixture {
protected:
  // The base class prepares the globals before the window is built. The client size of 600 by 400
  // is what later tests expect as the bounds of a shown design.
  void SetUp() override {
    DesignGlobalsFixture::SetUp();
    ProgramSettings().StandaloneMode = false;
    w = std::make_unique<TFrontplatteModel>();
    w->ClientResized(600, 400);
  }
  // Reverse order of SetUp: the window is destroyed while the globals prepared by the base class
  // still stand.
  void TearDown() override {
    w.reset();
    DesignGlobalsFixture::TearDown();
  }
  TDesign& Root() { return *w->RootDesign; }
  // The cast is unchecked and holds only as long as the name "TTestElement" creates a TestElement.
  // nr counts pages from 0, so Add(0) lands on the page titled "Frontplatte 1".
  TestElement& Add(int nr) {
    auto& e = static_cast<TestElement&>(Root().CreateElement("TTestElement"));
    e.SetFrontplattenNR(nr);
    return e;
  }
  // Both calls belong together: the design is enabled again by being shown after the mode switch.
  // Options changed in a test are checked after another Run.
  void Run(bool running) {
    w->SetRunMode(running);
    w->ShowDesign(*w->ShownDesign);
  }
  std::unique_ptr<TFrontplatteModel> w;
};

TEST_F(FrontplFixture, CreatedInEditModeWithOnePage) {
  EXPECT_FALSE(w->RunMode);
  EXPECT_EQ(w->Tabs.Tabs, (std::vector<std::string>{"Frontplatte 1"}));
  EXPECT_EQ(w->Tabs.TabIndex, 0);
  EXPECT_FALSE(w->TabsVisible);
  EXPECT_EQ(w->Caption, "Frontplatte");
  EXPECT_EQ(Root().ElementName, "Frontplatte");
  EXPECT_EQ(ProgramSettings().RootDesignName, "Frontplatte");
  EXPECT_EQ(w->ShownDesign, &Root());
  EXPECT_EQ(Root().Parent(), &w->ScrollBox);
  EXPECT_EQ(Root().BoundsRect(), (TRect{0, 0, 600, 400}));
  EXPECT_EQ(RunState().ParkingPanel, &w->HiddenPanel);
  EXPECT_TRUE(Root().isEditing());
  EXPECT_TRUE(Root().Enabled());  // shown: enabled again after the mode switch
  EXPECT_TRUE(w->ToolState.StatusbarVisible);
  EXPECT_TRUE(IsElementClassRegistered("TDesign"));
  EXPECT_TRUE(IsElementClassRegistered("TBeschriftung"));
}

TEST_F(FrontplFixture, RunModeShowsTheButtonsTheOptionsAllow) {
  auto& e = Add(0);
  // Three options are set here; the Open and Save buttons expected below rest on the defaults of
  // theirs.
  w->HintBtnOption = true;
  w->HWBtnOption = false;
  w->PrintBtnOption = false;
  Run(true);
  const TToolState& s = w->ToolState;
  EXPECT_TRUE(s.OpenBtn);
  EXPECT_TRUE(s.SaveBtn);
  EXPECT_TRUE(s.HintBtn);
  EXPECT_TRUE(s.DlgBtn);
  EXPECT_FALSE(s.HWBtn);
  EXPECT_FALSE(s.PrintBtn);
  EXPECT_FALSE(s.StatusbarVisible);
  EXPECT_FALSE(s.TabPopup);
  EXPECT_FALSE(Root().isEditing());
  EXPECT_TRUE(e.Enabled());
  EXPECT_FALSE(e.userEdit);
  EXPECT_EQ(s.BorderStyle, TBorderStyle::bsSingle);

  Run(false);
  EXPECT_TRUE(RunState().TransparencyRefreshPending);
  // In edit mode every button is there; Open, Save and Hint only run.
  EXPECT_TRUE(w->ToolState.HWBtn);
  EXPECT_TRUE(w->ToolState.PrintBtn);
  EXPECT_FALSE(w->ToolState.OpenBtn);
  EXPECT_FALSE(w->ToolState.HintBtn);
  EXPECT_TRUE(Root().isEditing());
  EXPECT_FALSE(e.Enabled());
  EXPECT_EQ(w->ToolState.BorderStyle, TBorderStyle::bsSizeable);

  w->FullScreen = true;
  Run(true);
  EXPECT_EQ(w->ToolState.BorderStyle, TBorderStyle::bsNone);
  EXPECT_EQ(w->WindowState, wsMaximized);
  // Full screen sizes the design by the screen and no longer by the 600 by 400 client area.
  EXPECT_EQ(Root().Width(), w->ScreenSize.cx);
  w->FullScreen = false;
  w->SmallTitle = true;
  Run(true);
  EXPECT_EQ(w->ToolState.BorderStyle, TBorderStyle::bsToolWindow);
}

TEST_F(FrontplFixture, DeletingPages) {
  // The last tab, empty: the one before it is selected.
  w->NewPage();
  w->NewPage();
  ASSERT_EQ(w->Tabs.Count(), 3);
  // A new page is also selected, so two calls on top of the first page give indexes 0 to 2 with 2
  // selected.
  EXPECT_EQ(w->Tabs.TabIndex, 2);
  EXPECT_TRUE(w->TabsVisible);
  EXPECT_TRUE(w->DeletePage());
  EXPECT_EQ(w->Tabs.Count(), 2);
  EXPECT_EQ(w->Tabs.TabIndex, 1);

  // The second of three empty tabs: elements on the third move to 1.
  w->NewPage();
  auto& third = Add(2);
  // Page 1 is deleted while the element sits on page 2. Its number drops from 2 to 1, and the
  // selection stays at 1, which is now the element's page.
  w->Tabs.SetTabIndex(1);
  w->Tabs.Change();
  EXPECT_TRUE(w->DeletePage());
  EXPECT_EQ(third.FrontplattenNR, 1);
  EXPECT_EQ(w->Tabs.TabIndex, 1);
  EXPECT_EQ(third.Parent(), &Root());  // page 1 is shown now

  // A page with elements is kept, with a message.
  std::vector<std::string> messages;
  TScriptedDesktop desk;
  desk.OnMessage = [&](const std::string& caption, const std::string& text, TPromptIcon,
                       TPromptButtons) {
    messages.push_back(caption + "|" + text);
    return mrOk;
  };
  EXPECT_FALSE(w->DeletePage());
  ASSERT_EQ(messages.size(), 1u);
  // The texts are single-byte Latin-1, where \xF6 is the umlaut o; a UTF-8 literal would not
  // compare equal.
  EXPECT_EQ(messages[0],
            "Frontplatte l\xF6schen|Es k\xF6nnen nur leere Frontplatten gel\xF6scht werden!");
  EXPECT_EQ(w->Tabs.Count(), 2);
  // The only page is never deleted.
  third.SetFrontplattenNR(0);
  w->Tabs.SetTabIndex(1);
  EXPECT_TRUE(w->DeletePage());
  EXPECT_FALSE(w->DeletePage());
  EXPECT_EQ(w->Tabs.Count(), 1);
}

TEST_F(FrontplFixture, MovingAPageSwapsNumbersAndTexts) {
  w->NewPage();
  auto& a = Add(0);
  auto& b = Add(1);
  w->Tabs.SetText(0, "Eins");
  w->Tabs.SetText(1, "Zwei");
  w->Tabs.SetTabIndex(0);
  EXPECT_FALSE(w->CanMovePageLeft());
  EXPECT_TRUE(w->CanMovePageRight());
  // Page 0 changes places with page 1: the elements swap their numbers and the tabs their texts.
  // The selection moves along with the page, so it is now rightmost and element a stays visible.
  w->MovePageRight();
  EXPECT_EQ(a.FrontplattenNR, 1);
  EXPECT_EQ(b.FrontplattenNR, 0);
  EXPECT_EQ(w->Tabs.Tabs, (std::vector<std::string>{"Zwei", "Eins"}));
  EXPECT_EQ(w->Tabs.TabIndex, 1);
  EXPECT_EQ(a.Parent(), &Root());
  EXPECT_FALSE(w->CanMovePageRight());
  w->MovePageLeft();
  EXPECT_EQ(a.FrontplattenNR, 0);
}

TEST_F(FrontplFixture, ActivationMessageSelectsAndPrints) {
  w->NewPage();
  w->NewPage();
  int prints = 0;
  w->OnPrintNow = [&] { ++prints; };
  // The message counts pages from 1, so 2 selects index 1. With 0x1000 added it also prints:
  // 0x1003 is page 3, index 2, and one printout.
  w->ActivatePanel(2);
  EXPECT_EQ(w->Tabs.TabIndex, 1);
  EXPECT_EQ(prints, 0);
  w->ActivatePanel(0x1003);
  EXPECT_EQ(w->Tabs.TabIndex, 2);
  EXPECT_EQ(prints, 1);
  // A page that does not exist changes nothing.
  w->ActivatePanel(0x1009);
  w->ActivatePanel(0);
  EXPECT_EQ(w->Tabs.TabIndex, 2);
  EXPECT_EQ(prints, 1);
}

TEST_F(FrontplFixture, PageNumbersOfLoadedElementsGetTabs) {
  // Index 3 needs tabs 0 to 3, so the two empty pages in between are made as well and the last one
  // is selected.
  Add(3);
  w->CheckeFrontplattenNummern();
  EXPECT_EQ(w->Tabs.Count(), 4);
  EXPECT_EQ(w->Tabs.Tabs[3], "Frontplatte 4");
  EXPECT_EQ(w->Tabs.TabIndex, 3);
  // A damaged page number makes no endless row of tabs.
  Add(2000000000);
  w->CheckeFrontplattenNummern();
  // The number of tabs stops at 4096, whatever page number an element carries.
  EXPECT_EQ(w->Tabs.Count(), 4096);
}

TEST_F(FrontplFixture, ArrowKeysNudgeAndCtrlHoldsTheGridAtOne) {
  auto& e = Add(0);
  e.SetBounds(100, 100, 40, 30);
  Root().SelectElement(Root().IndexOfElement(&e));
  struct Row {
    uint16_t key;
    TShiftState shift;
    int dx, dy;
  };
  // The codes 37 to 40 are left, up, right and down. The keys step by the grid size of 16 from
  // where the element stands and do not snap: 100 becomes 116, not 112. With Ctrl the step is one
  // pixel.
  const Row rows[] = {{39, 0, 16, 0},  {37, 0, -16, 0},    {40, 0, 0, 16},
                      {38, 0, 0, -16}, {39, ssCtrl, 1, 0}, {40, ssCtrl, 0, 1}};
  for (const Row& row : rows) {
    TRect before = Root().ElementRect(e);
    // KeyDown takes the key by reference and may change it, so it gets a copy and not the constant
    // row.
    uint16_t key = row.key;
    w->KeyDown(key, row.shift);
    TRect after = Root().ElementRect(e);
    EXPECT_EQ(after.Left - before.Left, row.dx) << row.key;
    EXPECT_EQ(after.Top - before.Top, row.dy) << row.key;
  }
  // Ctrl must not leave its step of one behind in the global setting.
  EXPECT_EQ(ProgramSettings().GridSize, 16);
  // Without a selection nothing moves; in run mode arrows are not nudges.
  Root().Deselect(-1);
  uint16_t key = 39;
  w->KeyDown(key, 0);
  // The four grid steps cancel each other out and the Ctrl step added one, so Left is 101 and must
  // stay there.
  EXPECT_EQ(Root().ElementRect(e).Left, 101);
}

TEST_F(FrontplFixture, F1WhileEditingOpensTheHelpsContents) {
  std::vector<int> commands;
  SetHelpHandler([&](const std::string&, int command, intptr_t) -> intptr_t {
    commands.push_back(command);
    return 1;
  });
  uint16_t key = 112;
  w->KeyDown(key, 0);
  // The handler refers to the local list, so it is released before the test ends.
  FreeHelpBinding();
  EXPECT_EQ(commands, (std::vector<int>{HH_DISPLAY_TOC}));
}

TEST_F(FrontplFixture, RunModeKeysGoToVisibleButtonsAndHotkeys) {
  auto& e = Add(0);
  e.Hotkeys.push_back(std::make_unique<THotkey>());
  e.Hotkeys[0]->Key = 'K';
  int downs = 0, ups = 0;
  e.Hotkeys[0]->OnKeyDown = [&](THotkey*) { ++downs; };
  e.Hotkeys[0]->OnKeyUp = [&](THotkey*) { ++ups; };
  std::vector<TPanelTool> requests;
  w->OnToolRequest = [&](TPanelTool t) { requests.push_back(t); };
  int hw = 0, esc = 0;
  // Hardware and Esc have callbacks of their own and do not go through OnToolRequest, which is why
  // the request list below holds Save alone.
  w->OnHardware = [&] { ++hw; };
  w->OnCloseRequest = [&](uint16_t&) { ++esc; };
  w->SaveBtnOption = true;
  // Without this option the Open button is hidden in run mode, and its key F3 is then ignored too.
  w->OpenBtnOption = false;
  w->HWBtnOption = true;
  Run(true);
  for (uint16_t k : {113, 114, 117, 27}) {  // F2, F3 (hidden), F6, Esc
    uint16_t key = k;
    w->KeyDown(key, 0);
  }
  EXPECT_EQ(requests, (std::vector<TPanelTool>{TPanelTool::Save}));
  EXPECT_EQ(hw, 1);
  EXPECT_EQ(esc, 1);
  uint16_t key = 'K';
  w->KeyDown(key, 0);
  w->KeyUp(key, 0);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  // F8 toggles the hints only when the hint button is there.
  w->HintBtnOption = true;
  // The option takes effect when the buttons are worked out again, so the mode is set once more
  // before F8 is pressed.
  Run(true);
  key = 119;
  w->KeyDown(key, 0);
  EXPECT_FALSE(w->ShowHint);
  // Edit mode: hotkeys do nothing.
  Run(false);
  key = 'K';
  w->KeyDown(key, 0);
  EXPECT_EQ(downs, 1);
}

TEST_F(FrontplFixture, HintBoxStaysInsideTheWindow) {
  // Fixed text sizes, 6 pixels per character and 12 high, keep the expected numbers independent of
  // the fonts installed.
  w->HintBox.MeasureText = [](const std::string& s) { return TSize{6 * (int)s.size(), 12}; };
  w->ShowHintBox("Schalter SW1", {20, 100}, 600);
  EXPECT_TRUE(w->HintBox.Visible());
  // Twelve characters give 72 + 7 = 79 pixels. The box is 17 high and stands 5 pixels above the
  // given point, so its top is at 78.
  EXPECT_EQ(w->HintBox.Width(), 6 * 12 + 7);
  EXPECT_EQ(w->HintBox.Height(), 5 + 12);
  EXPECT_EQ(w->HintBox.Left(), 20);
  EXPECT_EQ(w->HintBox.Top(), 100 - 17 - 5);
  w->ShowHintBox("Schalter SW1", {580, 100}, 600);
  // From 580 the box would reach 659, past the width of 600. It is moved left until it ends 10
  // pixels before the edge, with its left side at 511.
  EXPECT_EQ(w->HintBox.Left() + w->HintBox.Width(), 590);
  w->ShowHintBox("", {0, 0}, 600);
  EXPECT_FALSE(w->HintBox.Visible());
  // Lines: a single trailing CR is dropped, otherwise CRs separate lines.
  w->HintBox.SetHintText("eins\r");
  EXPECT_EQ(w->HintBox.Lines(), (std::vector<std::string>{"eins"}));
  w->HintBox.SetHintText("eins\rzwei\r");
  // With more than one CR the trailing one counts as a separator and leaves an empty last line.
  EXPECT_EQ(w->HintBox.Lines(), (std::vector<std::string>{"eins", "zwei", ""}));
}

TEST_F(FrontplFixture, ToolBarCollapsingAndPrintScale) {
  w->ToolbarMode = 2;
  Run(true);
  // In mode 2 the tool panel opens under the mouse while editing but stays closed while running.
  EXPECT_FALSE(w->ToolPanelExpandsOnEnter());
  EXPECT_TRUE(w->ToolPanelCollapses(false));
  Run(false);
  EXPECT_TRUE(w->ToolPanelExpandsOnEnter());
  w->ToolbarMode = 0;
  EXPECT_FALSE(w->ToolPanelCollapses(false));
  EXPECT_EQ(w->StatusbarHeight(false), 24);
  w->ToolbarMode = 1;
  EXPECT_EQ(w->StatusbarHeight(false), 2);
  // The scale falls tenfold for each 100 of zoom: 0 gives 10, 100 gives 1 and 200 gives 0.1.
  EXPECT_DOUBLE_EQ(TFrontplatteModel::PrintScaleForZoom(100), 1.0);
  EXPECT_DOUBLE_EQ(TFrontplatteModel::PrintScaleForZoom(0), 10.0);
  EXPECT_DOUBLE_EQ(TFrontplatteModel::PrintScaleForZoom(200), 0.1);
}

TEST_F(FrontplFixture, PrintoutPlacement) {
  // Printer: the page over the window, times the print scale; the stored print offset.
  w->PrintScale = 0.5;
  w->PrintOffset = TPoint{7, 9};
  auto p = w->PrinterPlacement(TSize{2400, 1800}, TSize{600, 400});
  // The smaller ratio wins so that the whole window fits: 2400 / 600 = 4 against 1800 / 400 = 4.5,
  // and 4 times the print scale of 0.5 is 2.
  EXPECT_DOUBLE_EQ(p.Scale, 2.0);
  EXPECT_EQ(p.Offset, (TPoint{7, 9}));
  // An empty window gives no ratio to work with, so the scale falls back to 1 instead of dividing
  // by zero.
  EXPECT_DOUBLE_EQ(w->PrinterPlacement(TSize{100, 100}, TSize{0, 0}).Scale, 1.0);

  // Preview, centred: the picture in the middle of the box; both offsets follow.
  w->PrintScale = 1.0;
  w->PrintCentre = true;
  p = w->PreviewPlacement(TSize{300, 300}, TSize{600, 400}, TSize{580, 380});
  EXPECT_DOUBLE_EQ(p.Scale, 0.5);
  EXPECT_EQ(p.Offset, (TPoint{10, 110}));  // 300 / 2 / 0.5 - 580 / 2, 300 - 380 / 2
  EXPECT_EQ(w->PrintOffset, (TPoint{10, 110}));
  // The preview offset is the picture offset times the scale of 0.5: 10 becomes 5 and 110 becomes
  // 55.
  EXPECT_EQ(w->PreviewOffset, (TPoint{5, 55}));
  // Not centred: the preview offset in preview pixels gives the picture offset.
  w->PrintCentre = false;
  w->PreviewOffset = TPoint{21, -4};
  p = w->PreviewPlacement(TSize{300, 300}, TSize{600, 400}, TSize{580, 380});
  // The other way round, the preview offset is divided by the scale: 21 / 0.5 = 42 and -4 / 0.5 =
  // -8.
  EXPECT_EQ(p.Offset, (TPoint{42, -8}));
  EXPECT_EQ(w->PrintOffset, (TPoint{42, -8}));
  EXPECT_EQ(w->PreviewOffset, (TPoint{21, -4}));
}

TEST_F(FrontplFixture, HelpButtonOpensDocumentsAndAsksBeforePrograms) {
  namespace fs = std::filesystem;
  StateScope state;
  std::string dir = testing::TempDir() + "frontpl_help/";
  fs::create_directories(dir);
  ProgramSettings().ProgramDir = dir;
  std::ofstream(dir + "manual.pdf") << "%PDF";
  std::ofstream(dir + "tool.sh") << "#!/bin/sh\n";
  fs::permissions(dir + "tool.sh", fs::perms::owner_all);
  // Records what would be opened, so no viewer or program is started by the test.
  shell::TRecordingShell rec;
  ShellScope useShell(rec);
  std::vector<std::string> asked;
  int answer = mrNo;
  TScriptedDesktop desk;
  desk.OnMessage = [&](const std::string&, const std::string& text, TPromptIcon, TPromptButtons) {
    asked.push_back(text);
    return answer;
  };
  // Answer is the reply given to a question; Opened and Asked are the expected targets and the
  // expected number of questions. A document or web address is opened unasked, a program only
  // after yes, and an empty name does nothing.
  struct Case {
    std::string HelpFile;
    int Answer;
    std::vector<std::string> Opened;
    size_t Asked;
  };
  const Case cases[] = {
      // A stored path whose file lies in the program folder is taken from there.
      {"C:\\Hilfe\\manual.pdf", mrNo, {dir + "manual.pdf"}, 0},
      {"http://example.org/hilfe.htm", mrNo, {"http://example.org/hilfe.htm"}, 0},
      {"tool.sh", mrNo, {}, 1},
      {"tool.sh", mrYes, {dir + "tool.sh"}, 1},
      {"", mrYes, {}, 0},
  };
  w->HelpBtnOption = true;
  Run(true);
  for (const Case& c : cases) {
    rec.Opened.clear();
    asked.clear();
    answer = c.Answer;
    w->HelpFile = c.HelpFile;
    w->ToolClick(TPanelTool::Help);
    EXPECT_EQ(rec.Opened, c.Opened) << c.HelpFile;
    EXPECT_EQ(asked.size(), c.Asked) << c.HelpFile;
    if (c.Asked && !asked.empty()) {
      // The literal is split because a hex escape takes every hex digit after it: the f of "ffnet"
      // would otherwise become part of \xF6.
      EXPECT_EQ(asked[0], "Soll \"" + dir +
                              "tool.sh\" ge\xF6"
                              "ffnet werden?");
    }
  }
  fs::remove_all(dir);
}

TEST_F(FrontplFixture, PropertyDialogAppliesOnOkOnly) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope scope(dlg);
  StateScope state;
  ProgramSettings().ProgramDir = testing::TempDir();
  // The fields are changed before Cancel on purpose: the checks below show that none of these
  // edits reaches the window.
  dlg.SetText("Titel", "Pumpe").SetText("Name", "Start").SetChecked("Vollbild", true).Cancel();
  EXPECT_FALSE(w->SetupDialog());
  EXPECT_EQ(w->Title, "Frontplatte");
  EXPECT_EQ(w->Tabs.Tabs[0], "Frontplatte 1");
  EXPECT_FALSE(w->FullScreen);
  EXPECT_EQ(dlg.LastShown().HelpContext, 5400);
  EXPECT_TRUE(dlg.LastShown().Has("Konfiguration: Frontplatte"));

  dlg.SetText("Titel", "Pumpe")
      .SetText("Name", "Start")
      .SetIndex("Werkzeugleiste", 2)
      .SetChecked("Letzte Einstellung merken", true)
      .SetIndex(
          "Ver\xF6"
          "ffentlichen",
          1)
      .Ok();
  EXPECT_TRUE(w->SetupDialog());
  // The one title from the dialog goes to three places: the title, the window caption and the name
  // of the root design.
  EXPECT_EQ(w->Title, "Pumpe");
  EXPECT_EQ(w->Caption, "Pumpe");
  EXPECT_EQ(Root().ElementName, "Pumpe");
  EXPECT_EQ(w->Tabs.Tabs[0], "Start");
  EXPECT_EQ(w->ToolbarMode, 2);
  EXPECT_TRUE(w->AutoSave);
  EXPECT_EQ(w->WebPublishMode, 1);

  // In run mode the panel's own button is not offered.
  Run(true);
  dlg.Cancel();
  w->SetupDialog();
  EXPECT_FALSE(dlg.LastShown().Has("Konfiguration: Frontplatte"));
}

TEST_F(FrontplFixture, SubPanelIsShownInTheWindowAndGivenBack) {
  auto& sub = static_cast<TDesign&>(Root().CreateElement("TDesign"));
  sub.Design = &Root();
  sub.ElementName =
      "Makro\xE4"
      "1";
  sub.SetBounds(50, 60, 120, 80);
  sub.SetFrontplattenNR(0);
  // Two pages are needed so that the tabs would normally show. The new page is selected at first,
  // so the test goes back to page 0, where the sub-panel belongs.
  w->NewPage();
  w->Tabs.SetTabIndex(0);
  w->Tabs.Change();
  sub.CreateElement("TTestElement");
  w->ShowDesign(sub);
  w->ShowDesign(sub);  // shown again after a mode switch: its own place is still remembered
  EXPECT_EQ(sub.Parent(), &w->ScrollBox);
  EXPECT_EQ(sub.BoundsRect(), (TRect{0, 0, 600, 400}));
  // The caption is the name in capitals, and the Latin-1 umlaut is raised as well: \xE4 becomes
  // \xC4.
  EXPECT_EQ(w->Caption,
            "MAKRO\xC4"
            "1");
  EXPECT_FALSE(w->TabsVisible);
  EXPECT_TRUE(sub.Enabled());
  w->ShowDesign(Root());
  EXPECT_EQ(sub.Parent(), &Root());
  // TRect holds left, top, right and bottom, so the remembered place reads 50 + 120 = 170 and 60 +
  // 80 = 140.
  EXPECT_EQ(sub.BoundsRect(), (TRect{50, 60, 170, 140}));
  EXPECT_EQ(w->Caption, "Frontplatte");
  EXPECT_TRUE(w->TabsVisible);
}

TEST_F(FrontplFixture, ClosingWhileRunningAsksTheMainWindow) {
  int asked = 0;
  w->OnCloseRequest = [&](uint16_t&) { ++asked; };
  EXPECT_TRUE(w->Close());
  Run(true);
  EXPECT_FALSE(w->Close());
  // Exactly one request after two calls: closing in edit mode went through unasked, while in run
  // mode Close refuses and leaves the decision to the callback.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(w->CloseQuery());
}

}  // namespace
