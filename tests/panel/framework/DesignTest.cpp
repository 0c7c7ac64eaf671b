// The design surface: selection, hit test, rubber band, stacking, alignment, pages, the design
// stream and what the design passes on to its children.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <filesystem>

#include "DesignTestSupport.h"
#include "core/CircuitStream.h"
#include "panel/framework/Decorations.h"
#include "support/ElementCanvas.h"
#include "support/ScriptedDesktop.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST_F(DesignFixture, SelectionWrapsTheElementInAFrame) {
  auto& a = Add(100, 50, 40, 30);
  Select(a);
  TSizer* s = design->SizerOf(a);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->BoundsRect(), (TRect{94, 44, 146, 86}));
  EXPECT_EQ(a.Parent(), s);
  EXPECT_EQ(a.BoundsRect(), (TRect{6, 6, 46, 36}));
  EXPECT_EQ(Rect(a), (TRect{100, 50, 140, 80}));
  EXPECT_TRUE(s->Sizeable());
  EXPECT_EQ(s->Color(), design->HintergrundFarbe);

  design->Deselect(-1);
  EXPECT_EQ(design->SizerOf(a), nullptr);
  EXPECT_EQ(a.Parent(), design.get());
  EXPECT_EQ(a.BoundsRect(), (TRect{100, 50, 140, 80}));
  // Only the design's own elements are its children again.
  EXPECT_EQ(design->Children().size(), 1u);
}

TEST_F(DesignFixture, SeveralSelectedFramesAreNotSizeable) {
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(100, 10, 40, 30);
  Select(a);
  Select(b);
  EXPECT_FALSE(design->SizerOf(a)->Sizeable());
  EXPECT_FALSE(design->SizerOf(b)->Sizeable());
  EXPECT_EQ(design->Selection(), (std::vector<TFP_Element*>{&a, &b}));
  design->DeselectElement(a);
  EXPECT_TRUE(design->SizerOf(b)->Sizeable());
  // Selecting twice, or an element parked on another page, changes nothing.
  Select(b);
  EXPECT_EQ(design->Sizers().size(), 1u);
  a.SetFrontplattenNR(1);
  design->ShowPanel(0);
  Select(a);
  EXPECT_FALSE(design->IsSelected(a));
}

TEST_F(DesignFixture, PressSelectsShiftAddsAndEmptySpaceStartsARubberBand) {
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(100, 10, 40, 30);
  auto& c = Add(10, 100, 40, 30);
  design->MouseDown(mbLeft, 0, 20, 20);
  EXPECT_EQ(design->Selection(), (std::vector<TFP_Element*>{&a}));
  design->MouseUp(mbLeft, 0, 20, 20);
  design->MouseDown(mbLeft, ssShift, 110, 20);
  EXPECT_EQ(design->Selection(), (std::vector<TFP_Element*>{&a, &b}));
  design->MouseUp(mbLeft, ssShift, 110, 20);
  // Without Shift a press on another element selects it alone.
  design->MouseDown(mbLeft, 0, 20, 110);
  EXPECT_EQ(design->Selection(), (std::vector<TFP_Element*>{&c}));
  design->MouseUp(mbLeft, 0, 20, 110);
  // A band over a and b from empty space selects both, in list order.
  design->MouseDown(mbLeft, 0, 300, 5);
  EXPECT_TRUE(design->Selection().empty());
  design->MouseMove(ssLeft, 30, 35);
  EXPECT_TRUE(design->RubberBandShown);
  design->MouseUp(mbLeft, 0, 30, 35);
  EXPECT_FALSE(design->RubberBandShown);
  EXPECT_EQ(design->Selection(), (std::vector<TFP_Element*>{&a, &b}));
  EXPECT_EQ(design->RubberBand, (TRect{30, 5, 300, 35}));
}

TEST_F(DesignFixture, PressAndDragOnAnElementMovesIt) {
  auto& a = Add(100, 100, 40, 30);
  design->MouseDown(mbLeft, 0, 110, 110);
  // The first move of the drag starts the move of the new frame, the next ones step it.
  design->MouseMove(ssLeft, 110, 110);
  design->MouseMove(ssLeft, 142, 126);
  EXPECT_EQ(Rect(a).Left, 132);
  EXPECT_EQ(Rect(a).Top, 116);
  design->MouseUp(mbLeft, 0, 142, 126);
  EXPECT_FALSE(design->SizerOf(a)->Moving);
  // Presses are ignored in run mode.
  design->SetisEditing(false);
  EXPECT_TRUE(design->Selection().empty());
  EXPECT_TRUE(a.Enabled());
  EXPECT_FALSE(a.userEdit);
  design->MouseDown(mbLeft, 0, 140, 120);
  EXPECT_TRUE(design->Selection().empty());
}

TEST_F(DesignFixture, HitTestPrefersTheTopmostAndSkipsParkedElements) {
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(30, 20, 40, 30);
  EXPECT_EQ(design->ElementAt({35, 25}), Index(b));
  EXPECT_EQ(design->ElementAt({10, 10}), Index(a));
  EXPECT_EQ(design->ElementAt({50, 15}), Index(a));  // right and bottom edges count
  EXPECT_EQ(design->ElementAt({10, 40}), Index(a));
  EXPECT_EQ(design->ElementAt({5, 5}), -1);
  Select(a);
  EXPECT_EQ(design->ElementAt({5, 5}), Index(a));  // inside the frame
  design->Deselect(-1);
  b.SetFrontplattenNR(1);
  design->ShowPanel(0);
  EXPECT_EQ(b.Parent(), RunState().ParkingPanel);
  EXPECT_EQ(design->ElementAt({35, 25}), Index(a));
}

TEST_F(DesignFixture, MoveStepIsClampedAtTheDesignEdges) {
  auto& a = Add(10, 10, 40, 30);
  Select(a);
  design->NudgeSelection(-16, 0);
  EXPECT_EQ(Rect(a).Left, 0);
  EXPECT_TRUE(RunState().ProjectModified);
  design->NudgeSelection(0, -16);
  EXPECT_EQ(Rect(a).Top, 0);
  // A step that would push the frame past the right edge is dropped.
  design->NudgeSelection(400, 0);
  EXPECT_EQ(Rect(a).Left, 0);
  design->NudgeSelection(16, 16);
  EXPECT_EQ(Rect(a).Left, 16);
  EXPECT_FALSE(design->SizerOf(a)->Moving);
}

TEST_F(DesignFixture, AlignSeveralToTheLastSelected) {
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(50, 60, 20, 30);
  auto& c = Add(90, 110, 60, 30);
  Select(a);
  Select(b);
  Select(c);
  design->AlignSelection(0);
  EXPECT_EQ(Rect(a).Left, 90);
  EXPECT_EQ(Rect(b).Left, 90);
  EXPECT_EQ(Rect(c).Left, 90);
  EXPECT_TRUE(design->Selection().empty());

  struct Row {
    int kind;
    int aLeft, aTop;
  };
  const Row rows[] = {
      {1, 150 - 40, 10}, {2, 10, 110}, {3, 10, 140 - 30}, {4, 120 - 20, 10}, {5, 10, 125 - 15}};
  for (const Row& row : rows) {
    a.SetBounds(10, 10, 40, 30);
    c.SetBounds(90, 110, 60, 30);
    Select(a);
    Select(c);
    design->AlignSelection(row.kind);
    EXPECT_EQ(Rect(a).Left, row.aLeft) << row.kind;
    EXPECT_EQ(Rect(a).Top, row.aTop) << row.kind;
  }
}

TEST_F(DesignFixture, AlignOneToTheGrid) {
  auto& a = Add(10, 10, 30, 30);
  struct Row {
    int kind, left, top;
  };
  const Row rows[] = {{0, 16, 10}, {1, 2, 10}, {2, 10, 16}, {3, 10, 2}, {4, 17, 10}, {5, 10, 17}};
  for (const Row& row : rows) {
    a.SetBounds(10, 10, 30, 30);
    Select(a);
    design->AlignSelection(row.kind);
    EXPECT_EQ(Rect(a).Left, row.left) << row.kind;
    EXPECT_EQ(Rect(a).Top, row.top) << row.kind;
    EXPECT_TRUE(design->IsSelected(a));  // selected again
    design->Deselect(-1);
  }
  ProgramSettings().GridSize = 1;
  a.SetBounds(10, 10, 30, 30);
  Select(a);
  design->AlignSelection(1);
  EXPECT_EQ(Rect(a).Left, 10);
}

TEST_F(DesignFixture, StackingOrder) {
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(20, 10, 40, 30);
  auto& c = Add(30, 10, 40, 30);
  auto& d = Add(40, 10, 40, 30);
  Select(c);
  Select(a);
  design->BringToFront();
  EXPECT_EQ(design->Elements(), (std::vector<TFP_Element*>{&b, &d, &a, &c}));
  EXPECT_EQ(a.ZIndex, 3);
  EXPECT_EQ(c.ZIndex, 4);
  // The frame of the topmost element is on top of the window order.
  EXPECT_EQ(design->Children().back(), design->SizerOf(c));
  design->Deselect(-1);
  Select(d);
  Select(c);
  design->SendToBack();
  EXPECT_EQ(design->Elements(), (std::vector<TFP_Element*>{&d, &c, &b, &a}));
  EXPECT_EQ(d.ZIndex, 1);
  design->Deselect(-1);

  // RestoreZOrder puts list and window order back in ZIndex order.
  a.ZIndex = 1;
  b.ZIndex = 2;
  c.ZIndex = 3;
  d.ZIndex = 4;
  design->RestoreZOrder();
  EXPECT_EQ(design->Elements(), (std::vector<TFP_Element*>{&a, &b, &c, &d}));
  EXPECT_EQ(design->Children(), (std::vector<TPanelControl*>{&a, &b, &c, &d}));
}

TEST_F(DesignFixture, PagesParkTheElementsOfOtherPages) {
  TPanelTabs tabs;
  tabs.Add("Frontplatte 1");
  tabs.SetTabIndex(0);
  design->TabControl = &tabs;
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(100, 10, 40, 30);
  Select(b);
  design->MoveSelectionToPanel(1);
  EXPECT_EQ(b.FrontplattenNR, 1);
  EXPECT_TRUE(design->Selection().empty());
  design->SetAktiveFrontplatte(1);
  EXPECT_EQ(a.Parent(), RunState().ParkingPanel);
  EXPECT_EQ(b.Parent(), design.get());
  // New elements land on the active page.
  auto& c = Add(10, 100, 40, 30);
  EXPECT_EQ(c.FrontplattenNR, 1);
  design->SetAktiveFrontplatte(0);
  EXPECT_EQ(a.Parent(), design.get());
  EXPECT_EQ(c.Parent(), RunState().ParkingPanel);

  EXPECT_EQ(design->DefaultPanelName(), "Frontplatte 2");
  ProgramSettings().CurrentLanguage = 2;
  EXPECT_EQ(design->DefaultPanelName(), "Panneau de contr\xF4le 2");
  ProgramSettings().CurrentLanguage = 9;
  EXPECT_EQ(design->DefaultPanelName(), "Frontplatte 2");
  ProgramSettings().CurrentLanguage = 0;

  // The "move to front panel" submenu, new page: the selection goes to the page the tab gets.
  int changes = 0;
  tabs.OnChange = [&] { ++changes; };
  Select(a);
  design->RunMenuCommand(dcMoveToPanel, -2);
  EXPECT_EQ(a.FrontplattenNR, 1);
  EXPECT_EQ(tabs.Count(), 2);
  EXPECT_EQ(tabs.Tabs[1], "Frontplatte 2");
  EXPECT_EQ(tabs.TabIndex, 1);
  EXPECT_EQ(changes, 1);
  design->TabControl = nullptr;
}

TEST_F(DesignFixture, SubPanelsFollowPagesAndAnEmptyOneStaysHidden) {
  auto& sub = static_cast<TDesign&>(design->CreateElement("TDesign"));
  auto& inner = static_cast<TDesign&>(sub.CreateElement("TDesign"));
  EXPECT_TRUE(IsEmptyDesign(*design));
  design->SetisVisible(true);
  EXPECT_FALSE(sub.Visible());
  auto& e = static_cast<TestElement&>(inner.CreateElement("TTestElement"));
  EXPECT_FALSE(IsEmptyDesign(sub));
  design->SetisVisible(true);
  EXPECT_TRUE(sub.Visible());
  EXPECT_TRUE(inner.Visible());
  // The page number goes to every child of a sub-panel.
  sub.SetFrontplattenNR(2);
  EXPECT_EQ(inner.FrontplattenNR, 2);
  EXPECT_EQ(e.FrontplattenNR, 2);
  design->SetAktiveFrontplatte(2);
  EXPECT_EQ(inner.AktiveFrontplatte(), 2);
  EXPECT_EQ(e.Parent(), &inner);
}

TEST_F(DesignFixture, TabGoesThroughTheTabStopsInTheOrderTheyCameAndWraps) {
  auto& a = Add(200, 10, 40, 30);
  auto& label = Add(10, 10, 40, 30);  // no tab stop
  auto& sub = static_cast<TDesign&>(design->CreateElement("TDesign"));
  auto& inner = static_cast<TestElement&>(sub.CreateElement("TTestElement"));
  auto& b = Add(100, 10, 40, 30);
  auto& other = Add(100, 100, 40, 30);  // on another page
  auto& off = Add(300, 100, 40, 30);    // a tab stop that is disabled
  for (TFP_Element* e : std::initializer_list<TFP_Element*>{&a, &inner, &b, &other, &off})
    e->TabStop = true;
  other.SetFrontplattenNR(1);
  design->SetisVisible(true);
  design->SetisEditing(false);
  sub.SetisEditing(false);
  design->ShowPanel(0);
  off.SetEnabled(false);
  // Stacking changes nothing of the order.
  Select(a);
  design->BringToFront();
  design->Deselect(-1);
  EXPECT_EQ(design->TabOrder(),
            (std::vector<TFP_Element*>{&a, &label, &sub, &inner, &b, &other, &off}));
  struct Step {
    const TFP_Element* from;
    bool forward;
    const TFP_Element* to;
  };
  const Step steps[] = {
      {nullptr, true, &a}, {&a, true, &inner},     {&inner, true, &b},
      {&b, true, &a},      {nullptr, false, &b},   {&a, false, &b},
      {&b, false, &inner}, {&label, true, &inner},  // from an element that is no tab stop (a click gave it the focus)
      {&sub, false, &a},
  };
  for (const Step& s : steps)
    EXPECT_EQ(design->FindNextTabStop(s.from, s.forward), s.to)
        << design->IndexOfElement(s.from) << (s.forward ? " forward" : " back");
  // The other page shown: its element is the only tab stop there.
  design->SetAktiveFrontplatte(1);
  EXPECT_EQ(design->FindNextTabStop(&other, true), &other);
  // In edit mode every element is disabled: no tab stop.
  design->SetAktiveFrontplatte(0);
  design->SetisEditing(true);
  EXPECT_EQ(design->FindNextTabStop(nullptr, true), nullptr);
  // A deleted element leaves the order.
  design->DeleteElement(b);
  EXPECT_EQ(design->TabOrder(),
            (std::vector<TFP_Element*>{&a, &label, &sub, &inner, &other, &off}));
}

TEST_F(DesignFixture, SettingsNamesAndKeysGoToEveryChild) {
  auto& a = Add(10, 10, 40, 30);
  a.ElementName = "SW1";
  auto& sub = static_cast<TDesign&>(design->CreateElement("TDesign"));
  sub.ElementName = "MAKRO1";
  auto& b = static_cast<TestElement&>(sub.CreateElement("TTestElement"));
  b.ElementName = "SW2";
  design->ElementName = "Frontplatte";
  a.Value = 5;
  b.Value = 7;
  std::string path = testing::TempDir() + "design_settings.ini";
  std::remove(path.c_str());
  TIniFile ini(path);
  design->SaveSettings(ini, "MainModul");
  EXPECT_EQ(ini.ReadInteger("MainModul.Frontplatte.SW1", "Value", 0), 5);
  EXPECT_EQ(ini.ReadInteger("MainModul.Frontplatte.MAKRO1.SW2", "Value", 0), 7);

  EXPECT_TRUE(design->SetQualifiedName("MainModul", "MainModul.Frontplatte.MAKRO1.SW2"));
  EXPECT_EQ(b.QualifiedName, "MainModul.Frontplatte.MAKRO1.SW2");
  EXPECT_FALSE(design->SetQualifiedName("MainModul", "MainModul.Frontplatte.SW9"));

  a.Value = b.Value = 0;
  EXPECT_TRUE(design->LoadSettings(ini, "MainModul", false));
  EXPECT_EQ(a.Value, 5);
  EXPECT_EQ(b.Value, 7);
  // A missing key makes the check fail, yet every child is asked (the sub-panel, last in the
  // list, is asked first).
  ini.DeleteKey("MainModul.Frontplatte.MAKRO1.SW2", "Value");
  int before = a.LoadCalls;
  b.Value = 1;
  EXPECT_FALSE(design->LoadSettings(ini, "MainModul", true));
  EXPECT_EQ(a.LoadCalls, before + 1);
  EXPECT_EQ(b.Value, 1);  // a check changes nothing

  design->ApplyPreset();
  EXPECT_EQ(a.Presets, 1);
  EXPECT_EQ(b.Presets, 1);
}

TEST_F(DesignFixture, HotkeysReachEveryElement) {
  auto& a = Add(10, 10, 40, 30);
  a.Hotkeys.push_back(std::make_unique<THotkey>());
  a.Hotkeys[0]->Key = 'A';
  int downs = 0;
  a.Hotkeys[0]->OnKeyDown = [&](THotkey*) { ++downs; };
  auto& sub = static_cast<TDesign&>(design->CreateElement("TDesign"));
  auto& b = static_cast<TestElement&>(sub.CreateElement("TTestElement"));
  b.Hotkeys.push_back(std::make_unique<THotkey>());
  b.Hotkeys[0]->Key = 'A';
  b.Hotkeys[0]->OnKeyDown = [&](THotkey*) { ++downs; };
  design->HotkeyDown('A', 0);
  EXPECT_EQ(downs, 2);
}

// ---- the design stream ----

Bytes SaveDesign(TDesign& d) {
  TMemoryStream s;
  {
    TWriter w(s);
    d.SaveDesign(s, w);
  }
  return s.Bytes();
}

void LoadDesign(TDesign& d, const Bytes& bytes, uint8_t version) {
  TMemoryStream s(bytes);
  TReader r(s);
  d.LoadDesign(s, r, version);
}

TEST_F(DesignFixture, DesignStreamKeepsDecorationsAndTheDesignsOwnSettings) {
  auto& label = static_cast<TBeschriftung&>(design->CreateElement("TBeschriftung"));
  label.SetBounds(40, 50, 80, 20);
  label.SetLabelText("Pumpe");
  auto& scale = design->CreateElement("TSkale");
  scale.SetBounds(200, 10, 200, 30);
  Add(10, 10, 40, 30);  // an element of a block is not part of the design stream
  Select(label);        // a selected decoration is written at its place on the design
  design->SetBorderWidth(3);
  design->SetBevelOuter(bvRaised);
  design->WebSortOrder = 9;
  design->HtmlHeader = {"<h1>", "x"};
  Bytes bytes = SaveDesign(*design);
  EXPECT_TRUE(design->IsSelected(label));

  TDesign copy;
  LoadDesign(copy, bytes, 44);
  ASSERT_EQ(copy.Elements().size(), 2u);
  auto* l2 = dynamic_cast<TBeschriftung*>(copy.Elements()[0]);
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->BoundsRect(), (TRect{40, 50, 120, 70}));
  EXPECT_EQ(l2->LabelText, "Pumpe");
  EXPECT_EQ(copy.Elements()[1]->ClassName(), "TSkale");
  EXPECT_EQ(copy.BorderWidth(), 3);
  EXPECT_EQ(copy.BevelOuter(), bvRaised);
  EXPECT_EQ(copy.WebSortOrder, 9);
  EXPECT_EQ(copy.HtmlHeader, (std::vector<std::string>{"<h1>", "x"}));
  // Written again, the same bytes, once it holds its published element again as a loaded
  // project does (the design writes whether it publishes anything).
  copy.CreateElement("TTestElement");
  EXPECT_EQ(SaveDesign(copy), bytes);
}

TEST_F(DesignFixture, OldDesignStreamsHaveFewerFields) {
  // A version 39 stream: one frame decoration with the short element record, nothing after it.
  TMemoryStream s;
  {
    TWriter w(s);
    w.WriteInteger(1);
    w.WriteString("TRahmen");
    w.WriteInteger(30);  // Left, Top
    w.WriteInteger(40);
    w.WriteInteger(1);  // ZIndex, transparent, page - 10000, size, hint, editable
    w.WriteBoolean(false);
    w.WriteInteger(-10000);
    rawrec::WriteInt16(w, 50);
    rawrec::WriteInt16(w, 60);
    w.WriteString("Rahmen");
    w.WriteBoolean(false);
    rawrec::WriteInt16(w, 50);  // the frame's own size, shape and style
    rawrec::WriteInt16(w, 60);
    rawrec::WriteByte(w, 3);
    rawrec::WriteByte(w, 1);
  }
  TDesign d;
  d.WebSortOrder = 0;
  s.Seek(0);
  {
    TReader r(s);
    d.LoadDesign(s, r, 39);
    EXPECT_EQ(r.Position(), s.Size());
  }
  ASSERT_EQ(d.Elements().size(), 1u);
  EXPECT_EQ(d.Elements()[0]->BoundsRect(), (TRect{30, 40, 80, 100}));
  EXPECT_EQ(d.BorderWidth(), 0);
  EXPECT_TRUE(d.BackgroundFollowsPanel);
  EXPECT_EQ(d.WebSortOrder, 0);
}

TEST_F(DesignFixture, PastedElementTakesTheDesignsPageALoadedOneKeepsItsOwn) {
  auto& src = Add(10, 10, 40, 30);
  src.SetFrontplattenNR(3);
  TMemoryStream ms;
  {
    TWriter w(ms);
    design->WriteElementPlacement(src, ms, w);
  }
  design->FrontplattenNR = 1;
  auto& pasted = Add(0, 0, 1, 1);
  ms.Seek(0);
  {
    TReader r(ms);
    design->ReadElementPlacement(pasted, ms, 44, r);
  }
  EXPECT_EQ(pasted.FrontplattenNR, 1);
  EXPECT_EQ(pasted.BoundsRect(), (TRect{10, 10, 50, 40}));

  std::string path = testing::TempDir() + "placement.bin";
  {
    TFileStream f(path, TFileStream::Create);
    ASSERT_TRUE(f.IsOpen());
    f.Write(ms.Bytes().data(), ms.Bytes().size());
  }
  auto& loaded = Add(0, 0, 1, 1);
  {
    TFileStream f(path, TFileStream::OpenRead);
    TReader r(f);
    design->ReadElementPlacement(loaded, f, 44, r);
  }
  EXPECT_EQ(loaded.FrontplattenNR, 3);
  std::remove(path.c_str());
  // A project file read into memory first is a file too (projects are opened that way).
  auto& fromImage = Add(0, 0, 1, 1);
  TFileImageStream image(ms.Bytes());
  {
    TReader r(image);
    design->ReadElementPlacement(fromImage, image, 44, r);
  }
  EXPECT_EQ(fromImage.FrontplattenNR, 3);
}

TEST_F(DesignFixture, BrokenDesignStreamsAreReadErrors) {
  design->CreateElement("TBeschriftung");
  design->CreateElement("TSkale");
  Bytes good = SaveDesign(*design);
  // Every cut of the stream fails cleanly and leaves only whole decorations behind.
  for (size_t n = 0; n < good.size(); ++n) {
    TDesign d;
    Bytes cut(good.begin(), good.begin() + n);
    EXPECT_THROW(LoadDesign(d, cut, 44), EReadError) << n;
    for (TFP_Element* e : d.Elements()) EXPECT_TRUE(TDesign::IsDecorItem(*e));
  }
  // An unknown class name, a negative or huge count.
  {
    TMemoryStream s;
    {
      TWriter w(s);
      w.WriteInteger(1);
      w.WriteString("TGibtEsNicht");
    }
    TDesign d;
    EXPECT_THROW(LoadDesign(d, s.Bytes(), 44), EReadError);
    EXPECT_TRUE(d.Elements().empty());
  }
  for (int32_t count : {-1, 0x7FFFFFFF}) {
    TMemoryStream s;
    {
      TWriter w(s);
      w.WriteInteger(count);
    }
    TDesign d;
    EXPECT_THROW(LoadDesign(d, s.Bytes(), 44), EReadError);
  }
}

// ---- the popup menu ----

const TDesignMenuItem* Entry(const std::vector<TDesignMenuItem>& m, int command) {
  for (const auto& it : m)
    if (it.Command == command) return &it;
  return nullptr;
}

TEST_F(DesignFixture, MenuEntriesFollowTheSelection) {
  auto m = design->PopupMenuItems();
  EXPECT_TRUE(Entry(m, dcProperties)->Enabled);
  EXPECT_FALSE(Entry(m, dcToFront)->Enabled);
  EXPECT_FALSE(Entry(m, dcDelete)->Enabled);
  EXPECT_FALSE(Entry(m, dcWeb)->Enabled);
  EXPECT_EQ(Entry(m, dcNewPanel), nullptr);  // no tab control
  EXPECT_EQ(Entry(m, dcFrameAndBackground)->Caption, "Rahmen && Hintergrund...");

  auto& label = design->CreateElement("TBeschriftung");
  auto& e = Add(100, 100, 40, 30);
  Select(label);
  m = design->PopupMenuItems();
  EXPECT_TRUE(Entry(m, dcDelete)->Enabled);
  EXPECT_TRUE(Entry(m, dcDuplicate)->Enabled);
  Select(e);
  m = design->PopupMenuItems();
  EXPECT_FALSE(Entry(m, dcDelete)->Enabled);      // an element of a block is among them
  EXPECT_FALSE(Entry(m, dcProperties)->Enabled);  // two classes
  EXPECT_FALSE(Entry(m, dcFrameAndBackground)->Enabled);

  TPanelTabs tabs;
  tabs.Add("Eins");
  tabs.Add("Zwei");
  design->TabControl = &tabs;
  m = design->PopupMenuItems();
  const TDesignMenuItem* sub = Entry(m, dcMoveToPanel);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Name, "FPLSUB");
  EXPECT_FALSE(sub->Enabled);  // CanMoveToPanel is off
  ASSERT_EQ(sub->Items.size(), 4u);
  EXPECT_EQ(sub->Items[0].Tag, -2);
  EXPECT_EQ(sub->Items[3].Caption, "Zwei");
  design->CanMoveToPanel = true;
  EXPECT_TRUE(Entry(design->PopupMenuItems(), dcMoveToPanel)->Enabled);
  ProgramSettings().CurrentLanguage = 1;
  EXPECT_EQ(Entry(design->PopupMenuItems(), dcDuplicate)->Caption, "Dublicate");
  design->TabControl = nullptr;
}

TEST_F(DesignFixture, DeleteAndDuplicateDecorations) {
  int undos = 0;
  TScriptedDesktop desk;
  desk.OnBeforePanelEdit = [&] { ++undos; };
  auto& a = design->CreateElement("TRahmen");
  a.SetBounds(10, 20, 50, 40);
  auto& b = design->CreateElement("TFlaeche");
  b.SetBounds(100, 20, 30, 30);
  Select(a);
  Select(b);
  design->RunMenuCommand(dcDuplicate);
  EXPECT_EQ(undos, 1);
  ASSERT_EQ(design->Elements().size(), 4u);
  TFP_Element* ca = design->Elements()[2];
  TFP_Element* cb = design->Elements()[3];
  EXPECT_EQ(ca->ClassName(), "TRahmen");
  EXPECT_EQ(ca->BoundsRect(), (TRect{14, 24, 64, 64}));
  EXPECT_EQ(cb->BoundsRect(), (TRect{104, 24, 134, 54}));
  EXPECT_EQ(ca->ZIndex, 3);
  EXPECT_EQ(cb->ZIndex, 4);
  EXPECT_TRUE(design->Selection().empty());

  Select(*ca);
  Select(*cb);
  design->RunMenuCommand(dcDelete);
  EXPECT_EQ(design->Elements().size(), 2u);
  design->RunMenuCommand(dcAddScale);
  EXPECT_EQ(design->Elements().back()->ClassName(), "TSkale");
  EXPECT_FALSE(design->Elements().back()->ShowHint());
  design->DeleteDecorItems();
  EXPECT_TRUE(design->Elements().empty());
}

TEST_F(DesignFixture, PropertiesCopiedToTheOtherSelectedElementsOnYes) {
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(100, 10, 20, 20);
  a.SetBorderWidth(3);
  a.SetHint("Schalter");
  Select(a);
  Select(b);
  int asked = 0;
  TScriptedDesktop desk;
  desk.OnMessage = [&](const std::string& caption, const std::string&, TPromptIcon,
                       TPromptButtons) {
    ++asked;
    EXPECT_EQ(caption, "Eigenschaften");
    return mrYes;
  };
  design->RunMenuCommand(dcProperties);
  EXPECT_EQ(a.Edits, 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(b.BorderWidth(), 3);
  EXPECT_EQ(b.Hint(), "Schalter");
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(Rect(b).Left, 100);  // stays in place
  EXPECT_EQ(b.ZIndex, 2);        // and in its place in the stacking order
  EXPECT_TRUE(design->Selection().empty());

  // Nothing selected: the window's own dialog.
  int own = 0;
  design->OnProperties = [&](TDesign&) { ++own; };
  design->RunMenuCommand(dcProperties);
  EXPECT_EQ(own, 1);
}

TEST_F(DesignFixture, GridIsPaintedOnTheRootDesignOnly) {
  ProgramSettings().GridVisible = true;
  ElementCanvas c;
  design->Paint(c);
  EXPECT_EQ(c.Of("Line").size(), (size_t)(400 / 16 + 2 + 300 / 16 + 2));
  auto& sub = static_cast<TDesign&>(design->CreateElement("TDesign"));
  ElementCanvas d;
  sub.Paint(d);
  EXPECT_TRUE(d.Of("Line").empty());
  ProgramSettings().GridSize = 1;
  ElementCanvas e;
  design->Paint(e);
  EXPECT_TRUE(e.Of("Line").empty());
}

// Hears captures and visibility changes of the controls it watches.
class CaptureLog : public TControlObserver {
public:
  // The watched controls outlive the log: they must not call it once it is gone.
  ~CaptureLog() override {
    for (auto& [c, name] : Names) const_cast<TPanelControl*>(c)->RemoveObserver(this);
  }
  std::vector<std::string> Log;
  std::map<const TPanelControl*, std::string> Names;
  void Watch(TPanelControl& c, const std::string& name) {
    Names[&c] = name;
    c.AddObserver(this);
  }
  void ControlChanged(TPanelControl& c, TControlChange change) override {
    if (change == TControlChange::CaptureBackground)
      Log.push_back("capture " + Names[&c] + (c.Visible() ? " shown" : " hidden"));
    else if (change == TControlChange::Visible)
      Log.push_back((c.Visible() ? "show " : "hide ") + Names[&c]);
  }
};

TEST_F(DesignFixture, TransparencyRefreshCapturesWhatLiesBehindHiddenElements) {
  std::vector<std::string> hints;
  TScriptedDesktop desk;
  desk.OnPanelHint = [&](const std::string& t) { hints.push_back(t); };
  auto& a = Add(10, 10, 40, 30);
  auto& b = Add(100, 10, 40, 30);
  auto& c = Add(200, 10, 40, 30);
  auto& other = Add(10, 100, 40, 30);
  for (TestElement* e : {&a, &b, &other}) e->SetBisteTransparent(true);
  other.SetFrontplattenNR(1);
  design->SetAktiveFrontplatte(0);
  Select(b);
  CaptureLog log;
  log.Watch(a, "a");
  log.Watch(*design->SizerOf(b), "frame b");
  log.Watch(b, "b");
  log.Watch(c, "c");
  log.Watch(other, "other");
  design->ResizePending = true;
  design->RefreshTransparency();
  // Each transparent element (a selected one with its frame) is hidden while what lies behind
  // it is copied; one parked on another page stays hidden. Opaque elements are left alone.
  EXPECT_EQ(log.Log, (std::vector<std::string>{"hide a", "hide frame b", "hide other",
                                               "capture a hidden", "show a", "capture b shown",
                                               "show frame b", "capture other hidden"}));
  EXPECT_FALSE(design->ResizePending);
  EXPECT_EQ(hints, (std::vector<std::string>{""}));
  EXPECT_EQ(a.BackgroundBitmap.Kind, TPicture::Captured);
  EXPECT_EQ(a.BackgroundBitmap.Width, 40);
  EXPECT_EQ(c.BackgroundBitmap.Kind, TPicture::None);

  // A mouse move after the window was resized refreshes once.
  log.Log.clear();
  design->ResizePending = true;
  design->MouseMove(0, 300, 200);
  design->MouseMove(0, 301, 200);
  EXPECT_EQ(std::count(log.Log.begin(), log.Log.end(), "capture a hidden"), 1);
}

TEST_F(DesignFixture, ElementsBoundsDeselectAndFrameDialogOfTheSelection) {
  TRect none = design->GetElementsBounds();
  EXPECT_TRUE(none.IsEmpty());
  auto& a = Add(10, 20, 40, 30);
  auto& b = Add(100, 5, 40, 30);
  Select(a);
  EXPECT_EQ(design->GetElementsBounds(), (TRect{10, 5, 140, 50}));
  EXPECT_TRUE(design->Sizers().empty());

  // The frame dialog of a selected element: its aspect ratio and frame follow the new frame
  // width.
  TScriptedDesktop desk;
  desk.SetDialog<TPanelDlgRequest>([](TPanelDlgRequest& r) {
    r.Values.BorderWidth = 5;
    return mrOk;
  });
  b.Ratio = 2;
  Select(b);
  design->RunMenuCommand(dcFrameAndBackground);
  EXPECT_EQ(b.BorderWidth(), 5);
  EXPECT_EQ(b.Width(), (30 - 10) * 2 + 10);
  EXPECT_EQ(design->SizerOf(b)->Width(), b.Width() + 12);
  EXPECT_EQ(Rect(b), (TRect{100, 5, 150, 35}));
}

TEST_F(DesignFixture, HoverHintShowsHintAndName) {
  std::vector<std::string> hints;
  TScriptedDesktop desk;
  desk.OnPanelHint = [&](const std::string& t) { hints.push_back(t); };
  auto& a = Add(10, 10, 40, 30);
  a.SetHint("Schalter");
  a.ElementName = "SW1";
  auto& b = Add(100, 10, 40, 30);  // no hint, no name: nothing shown
  (void)b;
  design->MouseMove(0, 20, 20);
  design->MouseMove(0, 110, 20);
  design->MouseMove(0, 300, 200);
  EXPECT_EQ(hints, (std::vector<std::string>{"Schalter SW1", ""}));
}

}  // namespace
