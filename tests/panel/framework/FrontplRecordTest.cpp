// The front-panel window's record in the project stream.
#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "panel/framework/FrontplModel.h"
#include "panel/framework/WindowRecord.h"
#include "support/StateScope.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests turn a window into bytes through a memory stream, read those bytes back at a chosen
// format version and compare the outcome. Write and Read go through the window's own project
// methods. The tests on versions and odd values work on a bare TWindowRecord instead, which
// CaptureWindowRecord fills from a window, ReadWindowRecord fills from bytes and ApplyWindowRecord
// puts into a window. Part of the record lives in ProgramSettings() and not in the window, so
// those globals need care between a write and a read.
class WindowRecordFixture : public DesignGlobalsFixture {
protected:
  void SetUp() override {
    DesignGlobalsFixture::SetUp();
    // The web server path that old versions fall back to starts with this directory, so it is
    // pinned to a fixed value.
    ProgramSettings().ProgramDir = "/opt/quandrel/";
    w = std::make_unique<TFrontplatteModel>();
  }
  void TearDown() override {
    w.reset();
    ProgramSettings().WebServerPath.clear();
    ProgramSettings().WebRefreshSeconds = 5;
    DesignGlobalsFixture::TearDown();
  }
  Bytes Write(TFrontplatteModel& m) {
    TMemoryStream s;
    {
      // The inner scope ends the writer before the bytes are taken, so nothing it may still hold
      // back is missing from the result.
      TWriter wr(s);
      m.WriteToProject(s, wr);
    }
    return s.Bytes();
  }
  // Reads the bytes into the window; returns how many were used.
  int64_t Read(TFrontplatteModel& m, const Bytes& b, uint8_t version) {
    TMemoryStream s(b);
    TReader r(s);
    m.ReadFromProject(s, r, version);
    return r.Position();
  }
  StateScope state_;
  std::unique_ptr<TFrontplatteModel> w;
};

TEST_F(WindowRecordFixture, AllItemsComeBack) {
  w->WindowBounds = TWindowBounds{-20, 30, 800, 500};
  // Ten characters more than the title field holds. The excess is cut on writing, so 50 come back.
  w->SetTitle(std::string(60, 'T'));
  w->Tabs.Clear();
  w->Tabs.Add("Start");
  // \xC4 is a single byte outside ASCII and must come back unchanged.
  w->Tabs.Add("Pumpen \xC4");
  w->Tabs.SetTabIndex(1);
  w->DlgBtnOption = false;
  w->OpenBtnOption = false;
  w->SaveBtnOption = true;
  w->HelpBtnOption = true;
  w->SmallTitle = true;
  w->Sizeable = true;
  w->AutoSave = true;
  w->HelpFile = "hilfe.chm";
  w->ShowHint = false;
  w->HintBtnOption = true;
  w->PrintBtnOption = false;
  w->CopyBtnOption = false;
  w->HWBtnOption = true;
  ProgramSettings().PanelColor = 0x123456;
  w->InternalBtnOption = true;
  w->PrintOffset = {3, -4};
  w->PreviewOffset = {5, 6};
  w->PrintZoom = 150;
  w->PrintScale = 0.3;
  w->PrintHeadline = "Kopf";
  w->PrintBlackWhite = true;
  w->PrintCentre = false;
  w->PrintBackground = true;
  w->PrinterIndex = 2;
  w->PrintOrientation = 1;
  // The empty line in the middle counts: a reader that dropped it would return two lines.
  w->PrintComment = {"a", "", "c"};
  w->ToolbarMode = 1;
  ProgramSettings().WebServerPath = "C:\\web\\srv.exe";
  w->SetWebPublishMode(2);
  ProgramSettings().WebRefreshSeconds = 17;
  w->FullScreen = true;
  Bytes bytes = Write(*w);

  // The fixed part: four raw 16-bit values and the 51-byte title field.
  ASSERT_GT(bytes.size(), 59u);
  // Left is -20, which is 0xFFEC in 16 bits, stored low byte first.
  EXPECT_EQ(bytes[0], 0xEC);
  EXPECT_EQ(bytes[1], 0xFF);
  // The four 16-bit values take bytes 0 to 7. Byte 8 is the title's length and the text starts at
  // byte 9.
  EXPECT_EQ(bytes[8], 50);
  EXPECT_EQ(bytes[9], 'T');

  // These three belong to the program, not to the window. Without the reset they would still hold
  // the written values, and the checks on them would pass even if the read skipped them.
  ProgramSettings().PanelColor = kDefaultPanelColor;
  ProgramSettings().WebServerPath.clear();
  ProgramSettings().WebRefreshSeconds = 5;
  TFrontplatteModel r;
  // A position equal to the size shows that the record is used up exactly, so whatever follows it
  // in a stream would start at the right place.
  EXPECT_EQ(Read(r, bytes, 44), (int64_t)bytes.size());
  EXPECT_EQ(r.Title, std::string(50, 'T'));
  // The title also names the root design, so the cut title must show up there too.
  EXPECT_EQ(r.RootDesign->ElementName, std::string(50, 'T'));
  EXPECT_EQ(r.Tabs.Tabs, (std::vector<std::string>{"Start", "Pumpen \xC4"}));
  EXPECT_EQ(r.Tabs.TabIndex, 1);
  EXPECT_FALSE(r.DlgBtnOption);
  EXPECT_FALSE(r.OpenBtnOption);
  EXPECT_TRUE(r.SaveBtnOption);
  EXPECT_TRUE(r.HelpBtnOption);
  EXPECT_TRUE(r.SmallTitle);
  EXPECT_TRUE(r.Sizeable);
  EXPECT_TRUE(r.AutoSave);
  EXPECT_EQ(r.HelpFile, "hilfe.chm");
  EXPECT_FALSE(r.ShowHint);
  EXPECT_FALSE(r.HintBtnDown);
  EXPECT_TRUE(r.HintBtnOption);
  EXPECT_FALSE(r.PrintBtnOption);
  EXPECT_FALSE(r.CopyBtnOption);
  EXPECT_TRUE(r.HWBtnOption);
  EXPECT_EQ(ProgramSettings().PanelColor, 0x123456);
  EXPECT_TRUE(r.InternalBtnOption);
  EXPECT_EQ(r.PrintOffset, (TPoint{3, -4}));
  EXPECT_EQ(r.PreviewOffset, (TPoint{5, 6}));
  EXPECT_EQ(r.PrintZoom, 150);
  EXPECT_DOUBLE_EQ(r.PrintScale, 0.3);
  EXPECT_EQ(r.PrintHeadline, "Kopf");
  EXPECT_TRUE(r.PrintBlackWhite);
  EXPECT_FALSE(r.PrintCentre);
  EXPECT_TRUE(r.PrintBackground);
  EXPECT_EQ(r.PrinterIndex, 2);
  EXPECT_EQ(r.PrintOrientation, 1);
  EXPECT_EQ(r.PrintComment, (std::vector<std::string>{"a", "", "c"}));
  EXPECT_EQ(r.ToolbarMode, 1);
  EXPECT_EQ(ProgramSettings().WebServerPath, "C:\\web\\srv.exe");
  EXPECT_EQ(r.WebPublishMode, 2);
  EXPECT_EQ(ProgramSettings().WebRefreshSeconds, 17);
  EXPECT_TRUE(r.FullScreen);
  // The bounds were set through WindowBounds; after the read they are looked up in NormalBounds.
  EXPECT_EQ(r.NormalBounds, (TWindowBounds{-20, 30, 800, 500}));
  // Written again, the same bytes.
  EXPECT_EQ(Write(r), bytes);
}

// A version 2 record is the 59 fixed bytes and no more. Of the newer items, the tabs, the buttons
// checked here, the tool-bar mode and the panel colour get fixed values, while the print zoom and
// the internal button stay as the window had them.
TEST_F(WindowRecordFixture, Version2HasGeometryAndTitleOnly) {
  // Low byte first: 0x58, 2 is 0x0258 = 600 and 0x90, 1 is 0x0190 = 400. Then come the length 3
  // and the text.
  Bytes b = {10, 0, 20, 0, 0x58, 2, 0x90, 1, 3, 'A', 'B', 'C'};
  b.resize(8 + 51, 0xEE);  // bytes after the text carry no meaning
  w->PrintZoom = 77;
  w->InternalBtnOption = true;
  EXPECT_EQ(Read(*w, b, 2), 59);
  EXPECT_EQ(w->Title, "ABC");
  EXPECT_EQ(w->NormalBounds, (TWindowBounds{10, 20, 600, 400}));
  EXPECT_EQ(w->Tabs.Tabs, (std::vector<std::string>{"Frontplatte 1"}));
  EXPECT_EQ(w->Tabs.TabIndex, 0);
  EXPECT_FALSE(w->DlgBtnOption);
  EXPECT_FALSE(w->OpenBtnOption);
  EXPECT_FALSE(w->SaveBtnOption);
  EXPECT_TRUE(w->Sizeable);
  EXPECT_TRUE(w->AutoSave);
  EXPECT_TRUE(w->ShowHint);
  EXPECT_FALSE(w->PrintBtnOption);
  EXPECT_FALSE(w->CopyBtnOption);
  EXPECT_EQ(w->ToolbarMode, 0);
  EXPECT_EQ(ProgramSettings().PanelColor, kDefaultPanelColor);
  // Later items keep their values.
  EXPECT_EQ(w->PrintZoom, 77);
  EXPECT_TRUE(w->InternalBtnOption);
}

// The same full bytes are read under older version numbers, which take fewer items from them. The
// web mode, the refresh interval and the window state are first set away from their defaults, so a
// default in the result proves that the read assigned it.
TEST_F(WindowRecordFixture, OlderVersionsTakeTheirDefaults) {
  w->SetWebPublishMode(2);
  ProgramSettings().WebRefreshSeconds = 30;
  w->FullScreen = true;
  w->WindowState = wsMaximized;
  w->InternalBtnOption = true;
  Bytes full = Write(*w);
  // A version 42 record ends after the tool-bar mode: cut what 43 and 44 add.
  TWindowRecord rec = CaptureWindowRecord(*w);
  {
    TMemoryStream s(full);
    TReader r(s);
    ReadWindowRecord(rec, r, 42);
    // This is ProgramDir from SetUp plus a fixed remainder; the mixed slashes are part of the
    // expected text.
    EXPECT_EQ(rec.WebServerPath, "/opt/quandrel/QDWebServer\\QDWebServer10.exe");
    EXPECT_EQ(rec.WebPublishMode, 0);
    EXPECT_EQ(rec.WebRefreshSeconds, 5);
    EXPECT_EQ(rec.WindowState, 0);
    EXPECT_FALSE(rec.FullScreen);
    EXPECT_TRUE(rec.InternalBtn);
  }
  // Version 43 reads the web items but not the window state.
  rec = CaptureWindowRecord(*w);
  {
    TMemoryStream s(full);
    TReader r(s);
    ReadWindowRecord(rec, r, 43);
    EXPECT_EQ(rec.WebPublishMode, 2);
    EXPECT_EQ(rec.WebRefreshSeconds, 30);
    EXPECT_EQ(rec.WindowState, 0);
    EXPECT_FALSE(rec.FullScreen);
  }
  // Version 39: no internal button; print and web items keep the window's values.
  rec = CaptureWindowRecord(*w);
  // Set in the record only, after the bytes were written, so finding 123 again shows that the read
  // left the field alone.
  rec.PrintZoom = 123;
  {
    TMemoryStream s(full);
    TReader r(s);
    ReadWindowRecord(rec, r, 39);
    EXPECT_FALSE(rec.InternalBtn);
    EXPECT_EQ(rec.PrintZoom, 123);
    // Still 2, unlike version 42, which sets it to 0.
    EXPECT_EQ(rec.WebPublishMode, 2);
  }
}

// Each read fails partway, yet the title and the tabs stay as they were: the window must not take
// over a record that was only partly read.
TEST_F(WindowRecordFixture, BrokenRecordsAreReadErrorsAndChangeNothing) {
  w->Tabs.Add("Zwei");
  Bytes good = Write(*w);
  // Renamed after writing, so a partly applied record would show by bringing back the old title.
  w->SetTitle("Vorher");
  // Lengths 0, 3, 6 and so on, below the full size, so the empty stream is covered too.
  for (size_t n = 0; n < good.size(); n += 3) {
    Bytes cut(good.begin(), good.begin() + n);
    EXPECT_THROW(Read(*w, cut, 44), EReadError) << n;
  }
  EXPECT_EQ(w->Title, "Vorher");
  EXPECT_EQ(w->Tabs.Count(), 2);
  // A title length beyond the field.
  Bytes bad = good;
  // The field has 51 bytes including the length byte, so 50 is the longest valid text.
  bad[8] = 51;
  EXPECT_THROW(Read(*w, bad, 44), EReadError);
  // An impossible tab count.
  bad = good;
  size_t countAt = 8 + 51;
  // Guards the patch below: with any other encoding of the count, the next byte would not be the
  // count itself.
  ASSERT_EQ(bad[countAt], 2);  // tag of a 1-byte integer
  bad[countAt + 1] = 120;
  EXPECT_THROW(Read(*w, bad, 44), EReadError);
  EXPECT_EQ(w->Title, "Vorher");
}

// Applying a record corrects it. Tab index 7 with no tabs becomes one tab at index 0, tool-bar
// mode 9 becomes 2 and window state -3 becomes 0. A negative print scale goes back to 1.0.
TEST_F(WindowRecordFixture, OddValuesAreHeldInRange) {
  TWindowRecord rec = CaptureWindowRecord(*w);
  rec.TabIndex = 7;
  rec.ToolbarMode = 9;
  rec.WindowState = -3;
  rec.PrintScale = -1;
  rec.Tabs.clear();
  ApplyWindowRecord(*w, rec);
  EXPECT_EQ(w->Tabs.Count(), 1);
  EXPECT_EQ(w->Tabs.TabIndex, 0);
  EXPECT_EQ(w->ToolbarMode, 2);
  EXPECT_EQ(w->WindowState, 0);
  EXPECT_DOUBLE_EQ(w->PrintScale, 1.0);
}

}  // namespace
