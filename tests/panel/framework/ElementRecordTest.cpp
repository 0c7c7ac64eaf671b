// The element base: its record, defaults, shared helpers, paint rules and the frame dialog.
#include <gtest/gtest.h>

#include <vector>

#include "panel/framework/FP_Element.h"
#include "support/ElementCanvas.h"
#include "services/IniFile.h"
#include "services/Props.h"
#include "support/ScriptedPropDialog.h"
#include "support/ScriptedDesktop.h"
#include "support/RecordBytes.h"
#include "support/StateScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Globals the element constructor reads and moves; every test starts from the same state.
class ElementTest : public ::testing::Test {
protected:
  void SetUp() override {
    ProgramSettings().PanelColor = kDefaultPanelColor;
    // The empty position is (32, 32). Each constructed element takes the current position and
    // moves it on, so without this reset Left() would depend on how many elements earlier tests
    // made.
    RunState().DefaultElementPos = {};
    // The transparency test points this at a control on its own stack, so it is cleared before
    // each test.
    RunState().ParkingPanel = nullptr;
  }
  void TearDown() override {
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
  }
  StateScope state_;
};

// An element with hotkeys, as element classes make them.
class HotkeyElement : public TFP_Element {
public:
  explicit HotkeyElement(int n) {
    // The record holds no hotkey count, so an element that reads a record needs as many hotkeys as
    // the one that wrote it.
    for (int i = 0; i < n; ++i) Hotkeys.push_back(std::make_unique<THotkey>());
  }
  int Edits = 0;
  int EditProperties() override {
    ++Edits;
    return mrOk;
  }
};

// The record of a fresh element as the value stream writes it, item by item.
Bytes DefaultRecord() {
  // A type byte leads each item: 02, 03 and 04 are little-endian integers of 1, 2 and 4 bytes, 06
  // is a string with a length byte, and 08 and 09 are false and true by themselves. Only the size
  // pair is raw, two 16-bit words without type bytes. Later tests patch this record at fixed
  // offsets (panel 3, size 6, border 13, bevels 17 and 19), so a changed item length here moves
  // their targets.
  return {
      0x02, 0x03,                    // ZIndex 3 (Int8)
      0x08,                          // not transparent
      0x03, 0xF0, 0xD8,              // panel 0 - 10000 = -10000 (Int16)
      0xB9, 0x00, 0x29, 0x00,        // raw client size 185 x 41
      0x06, 0x00,                    // Hint ""
      0x08,                          // RuntimeEditable
      0x02, 0x00, 0x02, 0x01,        // BorderWidth 0, BevelWidth 1
      0x02, 0x00, 0x02, 0x00,        // BevelInner, BevelOuter none
      0x04, 0xEC, 0xE9, 0xD8, 0x00,  // HintergrundFarbe $D8E9EC (Int32)
      0x04, 0xEC, 0xE9, 0xD8, 0x00,  // Color
      0x09, 0x08,                    // FrameFollowsPanel, BackgroundFollowsPanel
      0x02, 0x00,                    // WebSortOrder 0
      0x09, 0x09,                    // published, WebTitle
      0x02, 0x00, 0x02, 0x00,        // no header, no footer lines
  };
}

TEST_F(ElementTest, FreshElementWritesTheSpecifiedBytes) {
  TFP_Element e;
  e.ZIndex = 3;
  EXPECT_EQ(ElementRecord(e), DefaultRecord());
}

TEST_F(ElementTest, ConstructionDefaults) {
  // Set before construction, because the constructor copies the panel colour into
  // HintergrundFarbe; with BackgroundFollowsPanel off it is a plain starting value.
  ProgramSettings().PanelColor = 0x123456;
  TFP_Element e;
  EXPECT_EQ(e.BevelInner(), bvNone);
  EXPECT_EQ(e.BevelOuter(), bvNone);
  EXPECT_EQ(e.BevelWidth(), 1);
  EXPECT_EQ(e.BorderWidth(), 0);
  EXPECT_TRUE(e.FrameFollowsPanel);
  EXPECT_FALSE(e.BackgroundFollowsPanel);
  EXPECT_EQ(e.HintergrundFarbe, 0x123456);
  EXPECT_EQ(e.Left(), 32);
  EXPECT_EQ(e.Top(), 32);
  EXPECT_EQ(RunState().DefaultElementPos.X, 64);
  EXPECT_FALSE(e.GetBisteTransparent());
  EXPECT_TRUE(e.WebPublish);
  EXPECT_TRUE(e.WebTitle);
  EXPECT_TRUE(e.ElementName.empty());
  EXPECT_TRUE(e.ParentShowHint());
  EXPECT_EQ(e.Design, nullptr);
  EXPECT_EQ(e.Block, nullptr);
  TFP_Element second;
  EXPECT_EQ(second.Left(), 64);
}

TEST_F(ElementTest, FullRecordComesBackUnchanged) {
  HotkeyElement a(2);
  a.ZIndex = 7;
  a.SetBisteTransparent(true);
  a.SetFrontplattenNR(3);
  a.SetBounds(10, 20, 300, 77);
  a.SetHint("Z\xE4hler");
  a.RuntimeEditable = true;
  a.SetBorderWidth(2);
  a.SetBevelWidth(3);
  a.SetBevelInner(bvLowered);
  a.SetBevelOuter(bvRaised);
  a.HintergrundFarbe = 0x00FF00;
  a.SetColor(0x0000FF);
  a.FrameFollowsPanel = false;
  a.BackgroundFollowsPanel = true;
  a.Hotkeys[1]->Key = 'A';
  a.Hotkeys[1]->Shift = ssCtrl;
  a.Hotkeys[1]->Action = 2;
  a.WebSortOrder = 5;
  a.WebPublish = false;
  a.WebTitle = false;
  // 300 characters do not fit the one-byte length of the short string form, so this line needs a
  // longer one.
  a.HtmlHeader = {"<b>", std::string(300, 'x')};
  Bytes bytes = ElementRecord(a);

  HotkeyElement b(2);
  // The record carries a size but no position. Starting at 1 x 1 makes sure that the 300 x 77
  // below can only come from the record.
  b.SetBounds(10, 20, 1, 1);
  // ReadElement returns the number of bytes used, so equality means that nothing was left over.
  EXPECT_EQ(ReadElement(b, bytes, 44), (int64_t)bytes.size());
  EXPECT_EQ(b.ZIndex, 7);
  EXPECT_TRUE(b.GetBisteTransparent());
  EXPECT_EQ(b.FrontplattenNR, 3);
  EXPECT_EQ(b.Width(), 300);
  EXPECT_EQ(b.Height(), 77);
  EXPECT_EQ(b.Hint(), "Z\xE4hler");
  EXPECT_TRUE(b.RuntimeEditable);
  // Border 2 plus bevel width 3 for the inner and again for the outer bevel, which shows that both
  // bevels came back.
  EXPECT_EQ(b.FrameWidth(), 2 + 3 + 3);
  EXPECT_EQ(b.HintergrundFarbe, 0x00FF00);
  EXPECT_EQ(b.Color(), 0x0000FF);
  EXPECT_FALSE(b.FrameFollowsPanel);
  EXPECT_TRUE(b.BackgroundFollowsPanel);
  EXPECT_EQ(b.Hotkeys[1]->Key, 'A');
  EXPECT_EQ(b.Hotkeys[1]->Action, 2);
  EXPECT_EQ(b.WebSortOrder, 5);
  EXPECT_FALSE(b.WebPublish);
  EXPECT_FALSE(b.WebTitle);
  EXPECT_EQ(b.HtmlHeader, a.HtmlHeader);
  EXPECT_TRUE(b.HtmlFooter.empty());
  // Writing the copy again also covers what is not compared one by one, such as the hotkey's
  // Shift.
  EXPECT_EQ(ElementRecord(b), bytes);
}

// Old file versions end the record early; what is not read keeps its default.
TEST_F(ElementTest, OldVersionsEndTheRecordEarly) {
  HotkeyElement src(1);
  src.ZIndex = 4;
  src.SetBisteTransparent(true);
  src.SetHint("h");
  src.RuntimeEditable = true;
  src.SetBorderWidth(2);
  src.WebSortOrder = 9;
  src.WebPublish = false;
  Bytes full = ElementRecord(src);
  // Offsets where the record of each version ends.
  const int64_t afterItem2 = 3, afterItem7 = 3 + 3 + 4 + 3 + 1;
  // Counted from the end: WebSortOrder takes 2 bytes, the two web flags 1 each and the two empty
  // line lists 2 each, so version 42 stops 8 bytes short.
  const int64_t afterItem16 = (int64_t)full.size() - (2 + 1 + 1 + 2 + 2);

  struct Case {
    uint8_t version;
    int64_t used;
  } cases[] = {{2, afterItem2}, {39, afterItem7}, {42, afterItem16}, {44, (int64_t)full.size()}};
  // Version 2 stops after ZIndex and the transparency flag, 2 + 1 = 3 bytes. Version 39 also reads
  // the panel item (3), the size (4), the hint "h" (3) and RuntimeEditable (1), which makes 14.
  // All cases get the full record, so the reader must stop because of the version and not because
  // the bytes run out.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    HotkeyElement e(1);
    // 50 x 60 differs from the 185 in the record, so the width tells whether the size was read.
    e.SetBounds(0, 0, 50, 60);
    EXPECT_EQ(ReadElement(e, full, c.version), c.used);
    EXPECT_EQ(e.ZIndex, 4);
    EXPECT_TRUE(e.GetBisteTransparent());
    EXPECT_EQ(e.Hint(), c.version >= 3 ? "h" : "");
    EXPECT_EQ(e.RuntimeEditable, c.version >= 3);
    EXPECT_EQ(e.Width(), c.version >= 3 ? 185 : 50);
    EXPECT_EQ(e.BorderWidth(), c.version >= 40 ? 2 : 0);
    if (c.version >= 40 && c.version < 43) {
      EXPECT_EQ(e.WebSortOrder, 4);  // the stacking order stands in
      EXPECT_TRUE(e.WebPublish);
      EXPECT_TRUE(e.WebTitle);
    }
    if (c.version >= 43) {
      EXPECT_EQ(e.WebSortOrder, 9);
      EXPECT_FALSE(e.WebPublish);
    }
  }
}

TEST_F(ElementTest, PositivePanelItemCarriesNoSize) {
  // ZIndex 1, not transparent, panel 5, hint "x", editable. A panel item of -10000 or a little
  // above announces a size after it; a plain 5 is the panel number itself, and the hint follows at
  // once. The size therefore stays 70 x 80.
  Bytes rec = {0x02, 0x01, 0x08, 0x02, 0x05, 0x06, 0x01, 'x', 0x09};
  TFP_Element e;
  e.SetBounds(5, 6, 70, 80);
  EXPECT_EQ(ReadElement(e, rec, 39), (int64_t)rec.size());
  EXPECT_EQ(e.FrontplattenNR, 5);
  EXPECT_EQ(e.BoundsRect(), (TRect{5, 6, 75, 86}));
  EXPECT_EQ(e.Hint(), "x");
  EXPECT_TRUE(e.RuntimeEditable);
}

TEST_F(ElementTest, SizeItemsAreSignExtended) {
  // The size words are FF FF and 10 00, that is -1 and 16. Read without a sign the width would be
  // 65535.
  Bytes rec = {0x02, 0x01, 0x08, 0x03, 0xF0, 0xD8, 0xFF, 0xFF, 0x10, 0x00, 0x06, 0x00, 0x08};
  TFP_Element e;
  ReadElement(e, rec, 39);
  EXPECT_EQ(e.Width(), 0);  // -1 is no size
  EXPECT_EQ(e.Height(), 16);
}

TEST_F(ElementTest, BrokenRecordsAreReadErrors) {
  HotkeyElement src(1);
  // Two footer lines let some of the cuts below fall inside a line list, after its count has been
  // read.
  src.HtmlFooter = {"a", "b"};
  Bytes full = ElementRecord(src);
  // Every cut of the record fails cleanly.
  for (size_t n = 0; n < full.size(); ++n) {
    HotkeyElement e(1);
    Bytes part(full.begin(), full.begin() + (long)n);
    EXPECT_THROW(ReadElement(e, part, 44), EReadError) << "cut at " << n;
  }
  struct Patch {
    const char* what;
    size_t at;
    Bytes bytes;
  };
  // Offsets in the default record.
  Patch patches[] = {
      {"inner bevel 7", 17, {0x02, 0x07}},
      {"outer bevel -1", 19, {0x02, 0xFF}},
      {"negative border", 13, {0x02, 0xFE}},
      {"panel below -10000", 3, {0x03, 0x00, 0x80}},
  };
  // Each patch is as long as the item it replaces, so the items after it stay in place and the bad
  // value is the only cause of the error. In one byte FF is -1 and FE is -2; the 16-bit 00 80 is
  // -32768.
  for (const Patch& p : patches) {
    SCOPED_TRACE(p.what);
    Bytes rec = DefaultRecord();
    std::copy(p.bytes.begin(), p.bytes.end(), rec.begin() + (long)p.at);
    TFP_Element e;
    EXPECT_THROW(ReadElement(e, rec, 44), EReadError);
  }
  // A line count far beyond the bytes left.
  Bytes rec = DefaultRecord();
  // Takes off both empty line counts. The header count then becomes the 32-bit value 0x7FFFFFFF,
  // about two billion lines with no byte behind it, and must be refused.
  rec.resize(rec.size() - 4);
  for (uint8_t b : {0x04, 0xFF, 0xFF, 0xFF, 0x7F}) rec.push_back(b);
  TFP_Element e;
  EXPECT_THROW(ReadElement(e, rec, 44), EReadError);
}

// Elements build their images at their size: a size no screen holds is corruption, never an
// allocation of gigabytes.
TEST_F(ElementTest, OversizedElementsAreReadErrors) {
  struct Case {
    int w, h;
    bool ok;
  } cases[] = {
      {185, 41, true},       {16384, 2048, true}, {2048, 16384, true},
      {5793, 5792, true},    {16385, 10, false},  {10, 16385, false},
      {32767, 32767, false}, {8193, 4097, false}, {5793, 5793, false},
  };
  // The cases close in on two limits. A side may be 16384 but not 16385, and the area may reach
  // 16384 * 2048 = 33554432: 5793 * 5792 = 33553056 passes, 5793 * 5793 = 33558849 does not. 8193
  // x 4097 has two allowed sides and fails on its area alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Bytes rec = DefaultRecord();
    // Overwrites the raw size words at offsets 6 to 9, low byte first: 16384 = 0x4000 becomes 00
    // 40.
    rec[6] = (uint8_t)c.w;
    rec[7] = (uint8_t)(c.w >> 8);
    rec[8] = (uint8_t)c.h;
    rec[9] = (uint8_t)(c.h >> 8);
    TFP_Element e;
    if (c.ok) {
      EXPECT_EQ(ReadElement(e, rec, 44), (int64_t)rec.size());
      EXPECT_EQ(e.Width(), c.w);
      EXPECT_EQ(e.Height(), c.h);
      EXPECT_EQ(ElementRecord(e), rec);
    } else {
      EXPECT_THROW(ReadElement(e, rec, 44), EReadError);
    }
  }
}

TEST_F(ElementTest, CopyInMemoryReadsEverything) {
  TFP_Element a;
  a.WebSortOrder = 12;
  a.HtmlFooter = {"f"};
  TFP_Element b;
  // Version 255 lies above the versions that end the record early, so the web items and line lists
  // are read as well.
  ReadElement(b, ElementRecord(a), 255);
  EXPECT_EQ(b.WebSortOrder, 12);
  EXPECT_EQ(b.HtmlFooter, a.HtmlFooter);
}

TEST_F(ElementTest, NextDefaultPosition) {
  // Positions step through a grid from 32 to 160 in steps of 32. Past 160 X returns to 32 and Y
  // moves down a row, (160, 32) to (32, 64); after the last cell (160, 160) it starts over at (32,
  // 32).
  struct Case {
    int x, y, nx, ny;
  } cases[] = {{128, 32, 160, 32}, {160, 32, 32, 64}, {160, 160, 32, 32}, {0, 0, 32, 0}};
  for (const Case& c : cases) {
    RunState().DefaultElementPos = {c.x, c.y};
    TFP_Element::NextDefaultPosition();
    EXPECT_EQ(RunState().DefaultElementPos.X, c.nx) << c.x << "," << c.y;
    EXPECT_EQ(RunState().DefaultElementPos.Y, c.ny) << c.x << "," << c.y;
  }
}

TEST_F(ElementTest, ParseValue) {
  struct Case {
    const char* text;
    long double value;
  } cases[] = {{"3,5", 3.5L}, {"-0,25", -0.25L}, {"12", 12}, {"1.5e3", 1500},
               {"", 0},       {"abc", 0},        {"7x", 7},  {"0x10", 0}};
  // Comma and point both work as the decimal sign. Parsing stops at the first character that does
  // not fit and keeps what came before, so "7x" is 7 and "0x10" is 0, not 16; text without a
  // leading number gives 0. The exact comparison works because all the expected values have exact
  // binary forms.
  for (const Case& c : cases) EXPECT_EQ(TFP_Element::ParseValue(c.text), c.value) << c.text;
}

TEST_F(ElementTest, FrameWidthCountsBevelsThatAreThere) {
  TFP_Element e;
  e.SetBorderWidth(2);
  e.SetBevelWidth(3);
  e.SetBevelOuter(bvRaised);
  e.SetBevelInner(bvNone);
  // Border 2 plus one bevel of 3; the bevel that is bvNone adds nothing although BevelWidth is
  // set.
  EXPECT_EQ(e.FrameWidth(), 5);
  e.SetBevelInner(bvLowered);
  EXPECT_EQ(e.FrameWidth(), 8);
}

TEST_F(ElementTest, BackgroundFollowingThePanelTakesTheNewPanelColour) {
  TFP_Element e;
  e.BackgroundFollowsPanel = true;
  // Changed after construction, so the new colour can only arrive through Paint, which writes it
  // back into the element's own colour fields.
  ProgramSettings().PanelColor = 0x112233;
  ElementCanvas c;
  e.Paint(c);
  EXPECT_EQ(e.HintergrundFarbe, 0x112233);
  EXPECT_EQ(e.Color(), 0x112233);
  // The inner area is filled last, in the panel colour.
  ASSERT_FALSE(c.Of("Rectangle").empty());
  TDrawCall fill = c.Of("Rectangle").back();
  EXPECT_EQ(fill.R, e.InnerRect());
  EXPECT_EQ(fill.Brush.Color, 0x112233);
}

TEST_F(ElementTest, PaintDrawsBevelsAndFillsTheInnerArea) {
  TFP_Element e;
  e.SetBounds(0, 0, 20, 10);
  e.SetBevelOuter(bvRaised);
  e.SetBevelWidth(2);
  e.HintergrundFarbe = 0x0000FF;
  e.SetColor(0x0000FF);
  ElementCanvas c;
  e.Paint(c);
  // Two bevel rings, raised: light top-left, dark bottom-right.
  auto lines = c.Of("Polyline");
  // Each ring is one light and one dark polyline. The outer ring starts at the bottom-left pixel
  // (0, 9) of the 20 x 10 element, the second one pixel further in at (1, 8). With no border the
  // fill then begins 2 pixels from each edge.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].Pen.Color, clBtnHighlight);
  EXPECT_EQ(lines[0].Pts.front(), (TPoint{0, 9}));
  EXPECT_EQ(lines[1].Pen.Color, clBtnShadow);
  EXPECT_EQ(lines[2].Pts.front(), (TPoint{1, 8}));
  EXPECT_EQ(c.Of("Rectangle").back().R, (TRect{2, 2, 18, 8}));
  EXPECT_EQ(c.Of("Rectangle").back().Brush.Color, 0x0000FF);
  // The frame colour follows the panel unless told otherwise.
  EXPECT_EQ(e.Color(), ProgramSettings().PanelColor);
}

TEST_F(ElementTest, TransparentElementDrawsOnlyWhatLiesBehind) {
  TFP_Element e;
  e.SetBisteTransparent(true);
  // The picture Paint draws for a transparent element is taken here, so the capture comes before
  // the painting.
  e.CaptureBackground();
  ElementCanvas c;
  e.Paint(c);
  ASSERT_EQ(c.Calls.size(), 1u);
  EXPECT_EQ(c.Calls[0].Op, "Picture");
  EXPECT_EQ(c.Calls[0].R, (TRect{0, 0, e.Width(), e.Height()}));
  // Parked elements paint normally.
  TPanelControl parking;
  RunState().ParkingPanel = &parking;
  // An element counts as parked when its parent is the ParkingPanel of the run state, so both
  // assignments are needed.
  e.SetParent(&parking);
  ElementCanvas c2;
  e.Paint(c2);
  EXPECT_TRUE(c2.Of("Picture").empty());
  EXPECT_FALSE(c2.Of("Rectangle").empty());
  e.SetParent(nullptr);
}

TEST_F(ElementTest, FocusMarkIsTheRedTriangle) {
  TFP_Element e;
  ElementCanvas c;
  e.PaintFocusMark(c);
  ASSERT_EQ(c.Calls.size(), 1u);
  EXPECT_EQ(c.Calls[0].Pts, (std::vector<TPoint>{{3, 0}, {5, 5}, {0, 3}}));
  // Colours keep red in the lowest byte, so 0x0000FF is red and not blue.
  EXPECT_EQ(c.Calls[0].Brush.Color, 0x0000FF);
}

TEST_F(ElementTest, SetHintergrundFarbeAlsoSetsTheFrameColour) {
  TFP_Element e;
  // The setter changes two colours; assigning the HintergrundFarbe member directly, as other tests
  // do, leaves Color() as it was.
  e.SetHintergrundFarbe(0x445566);
  EXPECT_EQ(e.Color(), 0x445566);
}

TEST_F(ElementTest, QualifiedNameAndSettingsSection) {
  TFP_Element e;
  e.ElementName = "SCH1";
  // True when the owner's name, a dot and ElementName make up the full name. The second call fails
  // because the name does not lie under "MainModul.X".
  EXPECT_TRUE(e.SetQualifiedName("MainModul.MAIN", "MainModul.MAIN.SCH1"));
  EXPECT_EQ(e.QualifiedName, "MainModul.MAIN.SCH1");
  EXPECT_FALSE(e.SetQualifiedName("MainModul.X", "MainModul.MAIN.SCH1"));
  EXPECT_EQ(e.SettingsSection("P"), "P.SCH1");
  TIniFile ini("/nonexistent/never.ini");
  // The base element has no settings of its own, so a check-only load succeeds even though the
  // file does not exist.
  EXPECT_TRUE(e.LoadSettings(ini, "P", true));
}

TEST_F(ElementTest, HotkeysGetTheKeysInListOrder) {
  HotkeyElement e(2);
  std::vector<std::string> log;
  e.Hotkeys[0]->Key = 'A';
  e.Hotkeys[1]->Key = 'A';
  e.Hotkeys[1]->Shift = ssShift;
  e.Hotkeys[0]->OnKeyDown = [&](THotkey*) { log.push_back("down0"); };
  e.Hotkeys[1]->OnKeyDown = [&](THotkey*) { log.push_back("down1"); };
  e.Hotkeys[0]->OnKeyUp = [&](THotkey*) { log.push_back("up0"); };
  e.Hotkeys[1]->OnKeyUp = [&](THotkey*) { log.push_back("up1"); };
  e.HotkeyDown('A', 0);
  // The release goes to the hotkey that took the press. Shift is now down, which would suit
  // Hotkeys[1], yet only "up0" is logged; the last release works the same way round for "up1".
  e.HotkeyUp('A', ssShift);
  e.HotkeyDown('A', ssShift);
  e.HotkeyUp('A', 0);  // the release does not look at the modifiers
  EXPECT_EQ(log, (std::vector<std::string>{"down0", "up0", "down1", "up1"}));
}

TEST_F(ElementTest, DoubleClickEditsOnlyInEditModeOrWhenEditable) {
  HotkeyElement e(0);
  e.DblClick();
  EXPECT_EQ(e.Edits, 0);
  e.userEdit = true;
  e.DblClick();
  EXPECT_EQ(e.Edits, 1);
  e.userEdit = false;
  e.RuntimeEditable = true;
  e.DblClick();
  EXPECT_EQ(e.Edits, 2);
}

TEST_F(ElementTest, AspectRatioSetsTheWidthFromTheHeight) {
  class Wide : public TFP_Element {
  public:
    Extended AspectRatio() const override { return 2.5; }
  } e;
  e.SetBorderWidth(1);
  e.SetBounds(0, 0, 10, 11);  // (11 - 2) * 2.5 = 22.5 -> 22 (half to even)
  e.ApplyAspectRatio();
  // The frame is taken off the height and added back to the width: 22 + 2 * 1 = 24. Rounding the
  // half up would give 25.
  EXPECT_EQ(e.Width(), 24);
}

// The frame dialog as a script: it records what it was shown and answers with `Answer`.
struct FakePanelDlg {
  TScriptedDesktop desk;
  std::string ShownSubject;
  TPanelDlgValues Shown, Answer;
  int Result = mrOk;
  FakePanelDlg() {
    // The handler reads Result and Answer when the dialog is shown, so a test may set them after
    // construction. It captures this, so the object must stay where it was built.
    desk.SetDialog<TPanelDlgRequest>([this](TPanelDlgRequest& r) {
      ShownSubject = r.Subject;
      Shown = r.Values;
      if (Result == mrOk) r.Values = Answer;
      return Result;
    });
  }
};

TEST_F(ElementTest, FrameDialogShowsAndAppliesTheFrame) {
  FakePanelDlg dlg;
  TFP_Element e;
  e.SetHint("Schalter");
  e.ElementName = "SCH1";
  e.SetBevelOuter(bvRaised);
  e.HintergrundFarbe = 0x111111;
  // In order: transparent, inner bevel 1 (lowered), outer bevel 2 (raised), border 4, bevel width
  // 3, frame colour, background colour, frame follows the panel, background follows the panel. All
  // differ from the element's state except the outer bevel.
  dlg.Answer = TPanelDlgValues{true, 1, 2, 4, 3, 0x222222, 0x333333, false, true};
  e.EditFrameAndBackground();
  EXPECT_EQ(dlg.ShownSubject, "Schalter SCH1");
  EXPECT_EQ(dlg.Shown.BevelOuter, 2);
  EXPECT_EQ(dlg.Shown.BackgroundColor, 0x111111);
  EXPECT_TRUE(dlg.Shown.FrameAdapt);
  EXPECT_TRUE(e.GetBisteTransparent());
  EXPECT_EQ(e.BevelInner(), bvLowered);
  EXPECT_EQ(e.BevelOuter(), bvRaised);
  EXPECT_EQ(e.BorderWidth(), 4);
  EXPECT_EQ(e.BevelWidth(), 3);
  EXPECT_EQ(e.Color(), 0x222222);
  EXPECT_EQ(e.HintergrundFarbe, 0x333333);
  EXPECT_FALSE(e.FrameFollowsPanel);
  EXPECT_TRUE(e.BackgroundFollowsPanel);

  dlg.Result = mrCancel;
  dlg.Answer = TPanelDlgValues{};
  e.EditFrameAndBackground();
  EXPECT_EQ(e.BorderWidth(), 4);
  EXPECT_EQ(e.Color(), 0x222222);
}

TEST_F(ElementTest, HotkeyAndRuntimeRowsForElementClasses) {
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  HotkeyElement e(2);
  e.HotkeyActions =
      std::make_unique<std::vector<std::string>>(std::vector<std::string>{" ---", "= RST"});
  e.Hotkeys[0]->Action = 1;
  e.userEdit = true;
  e.AddHotkeyRows(Default_Dlg().Sheet());
  e.AddRuntimeEditableRow(Default_Dlg().Sheet());
  dlg.SetHotkey("Hotkey 2", 3, true, false, false, 1)
      .SetChecked("Zur Laufzeit einstellbar", true)
      .Ok();
  Default_Dlg().ShowModal();
  const auto& shown = dlg.LastShown();
  // One row for each of the two hotkeys, then the one for RuntimeEditable.
  ASSERT_EQ(shown.Rows.size(), 3u);
  EXPECT_EQ(shown.Rows[0].Caption, "Hotkey 1");
  EXPECT_EQ(shown.Rows[0].Items, (std::vector<std::string>{" ---", "= RST"}));
  // The script names the key by its place in the dialog's key list, so the expected key code goes
  // through HotkeyIndexToKey.
  EXPECT_EQ(e.Hotkeys[1]->Key, HotkeyIndexToKey(3));
  EXPECT_EQ(e.Hotkeys[1]->Shift, ssCtrl);
  EXPECT_TRUE(e.RuntimeEditable);
}

// ---- the control tree ----

class Log : public TControlObserver {
public:
  std::vector<std::pair<TPanelControl*, TControlChange>> Seen;
  // Stores the control's address only, so an entry can outlast its control and must not be
  // followed later.
  void ControlChanged(TPanelControl& c, TControlChange ch) override { Seen.push_back({&c, ch}); }
  int Count(TControlChange ch) const {
    int n = 0;
    for (auto& s : Seen) n += s.second == ch;
    return n;
  }
};

TEST(ControlTree, ParentsChildrenAndWindowOrder) {
  TPanelControl root, a, b, c;
  a.SetParent(&root);
  b.SetParent(&root);
  c.SetParent(&root);
  EXPECT_EQ(root.Children(), (std::vector<TPanelControl*>{&a, &b, &c}));
  // Children() runs from back to front: the front control is the last entry, and PlaceBehind puts
  // a control directly before the other one.
  a.BringToFront();
  EXPECT_EQ(root.Children(), (std::vector<TPanelControl*>{&b, &c, &a}));
  a.SendToBack();
  EXPECT_EQ(root.Children(), (std::vector<TPanelControl*>{&a, &b, &c}));
  c.PlaceBehind(a);
  EXPECT_EQ(root.Children(), (std::vector<TPanelControl*>{&c, &a, &b}));
  // The root is already the parent of a, so this would close a loop in the tree.
  EXPECT_THROW(root.SetParent(&a), std::logic_error);
  a.SetBounds(10, 20, 5, 5);
  b.SetParent(&a);
  b.SetBounds(3, 4, 1, 1);
  // Each step up adds the control's position: (1, 1) + (3, 4) + (10, 20) = (14, 25). Naming a as
  // the ancestor stops before a's own position is added, which leaves (4, 5).
  EXPECT_EQ(b.ClientToAncestor(TPoint{1, 1}), (TPoint{14, 25}));
  EXPECT_EQ(b.ClientToAncestor(TPoint{1, 1}, &a), (TPoint{4, 5}));
  root.SetVisible(false);
  // Showing() depends on the ancestors too: b itself was never hidden.
  EXPECT_FALSE(b.Showing());
}

TEST(ControlTree, DestroyingLeavesNoDanglingLinks) {
  TPanelControl root, child;
  Log log;
  child.AddObserver(&log);
  {
    TPanelControl middle;
    middle.SetParent(&root);
    child.SetParent(&middle);
  }
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_TRUE(root.Children().empty());
  // Once for joining middle and once when middle's destructor let the child go. The child ends up
  // without a parent and is not handed on to root.
  EXPECT_EQ(log.Count(TControlChange::Parent), 2);
  {
    TPanelControl gone;
    gone.SetParent(&root);
    Log l2;
    gone.AddObserver(&l2);
    gone.RemoveObserver(&l2);
  }
  EXPECT_TRUE(root.Children().empty());
  // The log is declared after child and destroyed before it, so it has to sign off while both
  // exist.
  child.RemoveObserver(&log);
}

TEST(ControlTree, ObserversMayLeaveWhileNotified) {
  TPanelControl c;
  struct Leaver : TControlObserver {
    TPanelControl* c;
    int n = 0;
    void ControlChanged(TPanelControl&, TControlChange) override {
      ++n;
      // Removes the observer from the list while the control is still going through it. The other
      // observer must still get this notification, and neither may get the second one.
      c->RemoveObserver(this);
    }
  } l1, l2;
  l1.c = l2.c = &c;
  c.AddObserver(&l1);
  c.AddObserver(&l2);
  c.Invalidate();
  c.Invalidate();
  EXPECT_EQ(l1.n, 1);
  EXPECT_EQ(l2.n, 1);
}

TEST(ControlTree, ChangesAreNotifiedOnce) {
  TPanelControl p, c;
  Log lp, lc;
  p.AddObserver(&lp);
  c.AddObserver(&lc);
  c.SetParent(&p);
  c.SetBounds(1, 2, 3, 4);
  c.SetBounds(1, 2, 3, 4);
  c.SetColor(5);
  c.SetColor(5);
  c.SetVisible(false);
  c.SetEnabled(false);
  EXPECT_EQ(lp.Count(TControlChange::ChildrenChanged), 1);
  EXPECT_EQ(lc.Count(TControlChange::Parent), 1);
  EXPECT_EQ(lc.Count(TControlChange::Bounds), 1);
  // The one Invalidate comes from the first SetColor(5). The repeated call changes nothing and is
  // silent, and the changes of bounds, visibility and enabling report only their own kinds.
  EXPECT_EQ(lc.Count(TControlChange::Invalidate), 1);
  EXPECT_EQ(lc.Count(TControlChange::Visible), 1);
  EXPECT_EQ(lc.Count(TControlChange::Enabled), 1);
  // Detaching notifies Parent again, so it comes after the counts are checked.
  c.SetParent(nullptr);
  p.RemoveObserver(&lp);
  c.RemoveObserver(&lc);
}

}  // namespace
