// The y(t) recorder element: a fresh element, the channel limit, the curve rebuild, zoom and
// paging, timebase keys, the pop-up menu while running, recorder files (round trip, old layouts,
// corrupt and truncated files, failed writes), the element record per file version, the settings
// keys, the property dialog and the web page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "support/ElementCanvas.h"
#include "panel/recorders/FP_Yt_Schreiber.h"
#include "panel/recorders/GrfFile.h"
#include "services/IniFile.h"
#include "support/ScriptedPropDialog.h"
#include "services/Desktop.h"
#include "support/QtApp.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Shared ground for the recorder tests: a temporary folder for files, a scripted desktop in place
// of real prompts, and helpers that read and write raw bytes. SetUp puts the shared panel colour
// and default position back first, so a value left by another test can't change what a new element
// looks like.
class YtTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
    // Every prompt is logged and answered with false. Tests that expect an error message count the
    // entries, so they clear the list just before the call they look at.
    saved.OnPrompt = ([this](const std::string& t, TUserPromptKind) {
      messages.push_back(t);
      return false;
    });
  }
  std::string File(const std::string& name) { return (dir / name).string(); }
  // Binary mode keeps the \r\n pairs, which the byte comparisons rely on. A file that can't be
  // opened reads as an empty string.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void Spit(const std::string& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the caller reads it.
    std::ofstream(path, std::ios::binary) << text;
  }
  // A recording of n samples at 10 ms on channels 0 and 2.
  static void Record(TFPGraf& g, int n) {
    // Index 3 is the 10 ms timebase, and the points below are spaced 0.01 s apart to match it.
    // Channel 0 gets a sine within -1 to 1, channel 2 a ramp with steps of 0.5; channels 1 and 3
    // stay empty.
    g.TimebaseIndex = 3;
    g.ApplyTimebase();
    for (int i = 0; i < n; ++i) {
      g.AddPoint(0, i * 0.01, std::sin(i / 50.0));
      g.AddPoint(2, i * 0.01, i * 0.5);
    }
  }
  // Must stay above dir: members are initialised in the order of their declaration, and dir takes
  // its path from tmp.
  TempDir tmp;
  fs::path dir{tmp.Path()};
  TScriptedDesktop saved;
  std::vector<std::string> messages;
};

TEST_F(YtTest, FreshElement) {
  TFPGraf g;
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.YLow, -10);
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.YHigh, 10);
  EXPECT_EQ(g.Chart.YUnitLabel.Caption(), "mV");
  EXPECT_EQ(g.TimebaseIndex, 0);
  // The stored index is already 0, but the combo box shows no selection until a timebase is
  // applied.
  EXPECT_EQ(g.ControlBar.TB_Combo.ItemIndex, -1);
  EXPECT_EQ(g.Width(), 453);  // the control bar's minimum width wins over 320
  EXPECT_EQ(g.Height(), 192);
  EXPECT_EQ(g.Chart.Curves.size(), 4u);
  EXPECT_EQ(g.Chart.Curves[1]->Color, 0xFF0000);
  EXPECT_EQ(g.Hotkeys.size(), 10u);
  EXPECT_EQ(g.HotkeyActions->size(), 14u);
  g.ApplyTimebase();
  EXPECT_DOUBLE_EQ(g.SampleInterval, 0.001);  // index 0: the first recording samples every 1 ms
}

// The buttons are 22 pixels wide: a caption of more than three letters runs into the next
// button ("LoadSave"). Load and save show pictures.
TEST_F(YtTest, ButtonCaptionsFitTheirButtons) {
  TFPGraf g;
  for (TChartButton* b : g.ControlBar.Buttons()) EXPECT_LE(b->Caption.size(), 3u) << b->Caption;
  for (TChartButton* b : {&g.ControlBar.SB_Load, &g.ControlBar.SB_Save}) {
    ElementCanvas c;
    b->Paint(c);
    int texts = 0, rectangles = 0;
    for (const TDrawCall& call : c.Calls) {
      // The comparison yields 0 or 1, so each sum counts the calls of that kind.
      texts += call.Op == "Text";
      rectangles += call.Op == "Rectangle";
    }
    EXPECT_EQ(texts, 0) << b->Tag;
    EXPECT_GE(rectangles, 3) << b->Tag;  // the face and the picture
  }
}

TEST_F(YtTest, TheLimitingPointFiresStopOnEveryAppendFromThere) {
  TFPGraf g;
  int stops = 0;
  g.OnStop = [&] { ++stops; };
  // Adds one point fewer than the limit. With a limit of 5, i would run from 0 to 3 and give four
  // points, so the next append is the one that reaches it.
  for (size_t i = 0; i + 1 < TFPGraf::kChannelLimit; ++i) g.AddPoint(1, (double)i, 0);
  EXPECT_EQ(stops, 0);
  g.AddPoint(1, 1, 0);
  EXPECT_EQ(stops, 1);
  // The handler only counts and nothing ends the recording, so the channel is still at its limit
  // and the next append reports it again.
  g.AddPoint(1, 1, 0);
  EXPECT_EQ(stops, 2);
}

TEST_F(YtTest, RebuildKeepsAboutOnePointPerPixelColumn) {
  TFPGraf g;
  Record(g, 10000);  // 100 s at 10 ms
  g.ZoomAll();
  // The 10000 samples of each channel are thinned to the raster's width in pixels. Two points of
  // slack on either side allow for the partly filled columns at the edges.
  const size_t width = (size_t)g.Chart.Raster.Width();
  for (int c : {0, 2}) {
    size_t n = g.Chart.Curves[(size_t)c]->Points.size();
    EXPECT_GE(n, width - 2) << c;
    EXPECT_LE(n, width + 2) << c;
    // The curve points at the channel's own records.
    EXPECT_EQ(g.Chart.Curves[(size_t)c]->Points.front(), &g.Channels[(size_t)c].front());
  }
  EXPECT_TRUE(g.Chart.Curves[1]->Points.empty());
  // Zoomed into 1 s: every sample, plus one beyond the view.
  g.Chart.SetZoomRange(10, 11, -1, 1);
  // 10 s to 11 s at 10 ms holds 101 samples with both ends counted, and the one beyond the view
  // makes 102. The bounds leave room for rounding at the edges.
  size_t n = g.Chart.Curves[0]->Points.size();
  EXPECT_GE(n, 100u);
  EXPECT_LE(n, 103u);
}

TEST_F(YtTest, ZoomAllOfEqualValuesAndPaging) {
  TFPGraf g;
  for (int i = 0; i < 10; ++i) g.AddPoint(0, i, 5);
  g.ZoomAll();
  // Equal values have no height to fit, so the range opens by 100000 on either side: 5 - 100000 =
  // -99995 and 5 + 100000 = 100005.
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.YLow, -99995);
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.YHigh, 100005);
  g.Chart.SetZoomRange(0, 10, -1, 1);
  // A page is the width of the current view: 0 to 10 becomes 10 to 20. The zoomed y range of -1 to
  // 1 is dropped at the same time.
  g.PageForward();
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.XLow, 10);
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.XHigh, 20);
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.YLow, -10);  // the configured range
  // Two pages back lead from 10 over 0 to -10; paging doesn't stop at time zero.
  g.PageBack();
  g.PageBack();
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.XLow, -10);
  // Running without auto zoom: zoom all does nothing.
  g.SetRecordingState(true);
  // A zoom would have brought the left edge to the data, which starts at 0, so an edge still at
  // -10 shows that the call was ignored.
  g.ZoomAll();
  EXPECT_DOUBLE_EQ((double)g.Chart.Raster.XLow, -10);
}

TEST_F(YtTest, TimebaseKeysStopAtTheEnds) {
  TFPGraf g;
  g.Hotkeys[0]->Key = 'A';
  g.Hotkeys[0]->Action = 12;  // TB+
  g.Hotkeys[1]->Key = 'B';
  g.Hotkeys[1]->Action = 13;  // TB-
  // 19 is the last entry of the list. TB+ has to stay there and not wrap round to 0.
  g.ControlBar.TB_Combo.SetItemIndex(19);
  g.HotkeyDown('A', 0);
  g.HotkeyUp('A', 0);
  EXPECT_EQ(g.ControlBar.TB_Combo.ItemIndex, 19);
  g.HotkeyDown('B', 0);
  g.HotkeyUp('B', 0);
  EXPECT_EQ(g.ControlBar.TB_Combo.ItemIndex, 18);
  EXPECT_EQ(g.TimebaseIndex, 18);  // stored only; the interval follows at the next start
  // Still the value the element was created with, as nothing here has called ApplyTimebase. Index
  // 18 has no influence on it yet.
  EXPECT_DOUBLE_EQ(g.SampleInterval, 0.1);
  g.ControlBar.TB_Combo.SetItemIndex(0);
  g.HotkeyDown('B', 0);
  EXPECT_EQ(g.ControlBar.TB_Combo.ItemIndex, 0);
  // While running the combo is disabled and the keys do nothing.
  g.SetRecordingState(true);
  g.HotkeyUp('B', 0);
  // From index 0 only TB+ could move the combo box. TB- would stay at 0 even without the lock and
  // prove nothing.
  g.HotkeyDown('A', 0);
  EXPECT_EQ(g.ControlBar.TB_Combo.ItemIndex, 0);
}

TEST_F(YtTest, MenuWhileRunning) {
  TFPGraf g;
  g.SetRecordingState(true);
  g.PopupOpening();
  EXPECT_FALSE(g.MenuItem(14)->Enabled);
  EXPECT_FALSE(g.MenuItem(8)->Enabled);
  EXPECT_TRUE(g.MenuItem(7)->Enabled);
  EXPECT_FALSE(g.ControlBar.TB_Combo.Enabled());
  EXPECT_TRUE(g.Chart.AxisLocked);
  EXPECT_TRUE(g.Chart.Raster.Locked);
  EXPECT_FALSE(g.Chart.XUnitLabel.Visible());
  g.SetRecordingState(false);
  // Called again after the change of state and before the items are read, as in the first half of
  // the test.
  g.PopupOpening();
  EXPECT_TRUE(g.MenuItem(14)->Enabled);
  EXPECT_TRUE(g.MenuItem(8)->Enabled);
}

TEST_F(YtTest, GrfFloatForm) {
  EXPECT_EQ(GrfFloat(1), " 1.00000000000000E+0000");
  EXPECT_EQ(GrfFloat(-0.0125), "-1.25000000000000E-0002");
  EXPECT_EQ(GrfFloat(123456789.123), " 1.23456789123000E+0008");
  // The width is fixed: sign or blank, one digit, the point, fourteen decimals, E, the exponent's
  // sign and four exponent digits make 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23 characters. Three-digit
  // exponents are padded and don't widen the text.
  EXPECT_EQ(GrfFloat(1e-300).size(), 23u);
  double v = 0;
  ASSERT_TRUE(ParseGrfFloat(GrfFloat(0.1), v));
  EXPECT_DOUBLE_EQ(v, 0.1);
  // Every value a recording holds reads back from its text, the ends of the range included
  // (fifteen digits round the largest double up past the range).
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  // kMax is about 1.797693134862316E308 and is written as 1.79769313486232E+0308, which is above
  // the range. The parser has to bring it back to kMax; treating it as an error would make a valid
  // recording unreadable.
  for (double x : {kMax, -kMax, kTiny, -kTiny, 1e308, -2.5e-310, 0.0}) {
    SCOPED_TRACE(GrfFloat(x));
    ASSERT_TRUE(ParseGrfFloat(GrfFloat(x), v));
    // The tolerance is relative, so it shrinks with the value. For 0 and for kTiny the product is
    // 0 and the value must come back exactly.
    EXPECT_NEAR(v, x, std::fabs(x) * 1e-14);
  }
  // Numbers outside the range of a double are accepted and pulled to its nearest end: too large
  // gives plus or minus kMax, too small gives a zero that keeps its sign.
  struct Case {
    const char* text;
    double value;
  } beyond[] = {{"1.8E+0308", kMax}, {"-1E+0400", -kMax}, {"1E-0400", 0.0}, {"-1E-0400", -0.0}};
  for (const Case& c : beyond) {
    ASSERT_TRUE(ParseGrfFloat(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    // Needed besides the comparison above, because -0.0 and 0.0 compare equal.
    EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
  }
  // Trailing characters are refused even where the number before them would have been pulled into
  // range.
  EXPECT_FALSE(ParseGrfFloat("1E+0400x", v));
}

TEST_F(YtTest, ExportAndImportGiveTheSameRecording) {
  TFPGraf a;
  Record(a, 500);
  a.Chart.Headline = "Test";
  a.Chart.CommentLines = {"one", "two"};
  a.Chart.SetTimeMode(tmUhrzeit);
  a.Chart.SetStartZeit(46000.25);
  a.Chart.XLimitLow = -1e6;
  a.Chart.YLimitHigh = 1e7;
  a.Chart.SetZoomRange(0.5, 3.25, -2, 2);
  a.Chart.Raster.AddAnnotationAt(100, 50).SetCaption("peak");
  a.Chart.Curves[2]->Name = "Druck";
  a.Chart.Curves[2]->Note = "bar";
  ASSERT_TRUE(a.ExportGrf(File("a.GRF")));
  std::string text = Slurp(File("a.GRF"));
  auto lines = SplitGrfLines(text);
  // The first line is the timebase index that Record set. The splitter has taken off the line end.
  EXPECT_EQ(lines[0], "3");
  // The file version travels as a suffix of the headline. The import cuts it off again, which is
  // why b shows plain "Test" below.
  EXPECT_EQ(lines[11], "Test#FileVersion40");
  EXPECT_NE(text.find("\r\n"), std::string::npos);

  TFPGraf b;
  ASSERT_TRUE(b.ImportGrf(File("a.GRF")));
  EXPECT_EQ(b.TimebaseIndex, 3);
  // The import applies the timebase as well as storing its index: 3 gives 0.01 s without a call to
  // ApplyTimebase.
  EXPECT_DOUBLE_EQ(b.SampleInterval, 0.01);
  EXPECT_EQ(b.Chart.Headline, "Test");
  EXPECT_EQ(b.Chart.CommentLines, a.Chart.CommentLines);
  EXPECT_EQ(b.Chart.TimeMode, tmUhrzeit);
  EXPECT_DOUBLE_EQ(b.Chart.StartZeit, 46000.25);
  EXPECT_DOUBLE_EQ(b.Chart.XLimitLow, -1e6);
  EXPECT_DOUBLE_EQ(b.Chart.YLimitHigh, 1e7);
  EXPECT_NEAR((double)b.Chart.Raster.XLow, 0.5, 1e-12);
  EXPECT_NEAR((double)b.Chart.Raster.XHigh, 3.25, 1e-12);
  EXPECT_EQ(b.Chart.Curves[2]->Name, "Druck");
  EXPECT_EQ(b.Chart.Curves[2]->Note, "bar");
  ASSERT_EQ(b.Chart.Raster.Annotations.size(), 1u);
  EXPECT_EQ(b.Chart.Raster.Annotations[0]->Caption(), "peak");
  EXPECT_NEAR((double)b.Chart.Raster.Annotations[0]->PointX,
              (double)a.Chart.Raster.Annotations[0]->PointX, 1e-12);
  for (int c = 0; c < 4; ++c) {
    // Stops here if the lengths differ, so the loop below can't index past the end of b's channel.
    ASSERT_EQ(b.Channels[(size_t)c].size(), a.Channels[(size_t)c].size());
    for (size_t i = 0; i < a.Channels[(size_t)c].size(); ++i) {
      // The text holds fifteen significant digits, so the error grows with the value. The added 1
      // keeps a usable tolerance near zero: 1e-14 at 0, about 2.5e-12 at 249.5.
      EXPECT_NEAR(b.Channels[(size_t)c][i].Y, a.Channels[(size_t)c][i].Y,
                  1e-14 * (1 + std::fabs(a.Channels[(size_t)c][i].Y)));
      EXPECT_NEAR(b.Channels[(size_t)c][i].X, a.Channels[(size_t)c][i].X,
                  1e-14 * (1 + a.Channels[(size_t)c][i].X));
    }
  }
  // Written again: the same text.
  ASSERT_TRUE(b.ExportGrf(File("b.GRF")));
  // Fifteen digits survive the way through a double and back, so saving and loading again and
  // again doesn't let the values drift.
  EXPECT_EQ(Slurp(File("b.GRF")), text);
}

TEST_F(YtTest, OldLayoutsImport) {
  // The earliest layout: the x unit first, no timebase.
  std::string earliest =
      "t\r\nV\r\n 0.0E+0000\r\n 1.0E+0001\r\n-1.0E+0000\r\n 1.0E+0000\r\n-1.0E+0033\r\n "
      "1.0E+0033\r\n"
      "-1.0E+0020\r\n "
      "1.0E+0020\r\nAlt\r\n0\r\n1\r\n\r\nKurve\r\n255\r\n2\r\n0\r\n1\r\n0.1\r\n2\r\n0\r\n";
  // The headline "Alt" has no version suffix, which makes this version 0. Below it come no comment
  // lines, one curve and its two points, (0, 1) and (0.1, 2).
  Spit(File("old.GRF"), earliest);
  TFPGraf g;
  // Set beforehand so that the check after the import can tell that the time mode was left alone.
  g.Chart.SetTimeMode(tmNone);
  ASSERT_TRUE(g.ImportGrf(File("old.GRF"))) << g.LastFileError;
  // The file names no timebase, and the element ends up at index 6, the 100 ms entry.
  EXPECT_EQ(g.TimebaseIndex, 6);
  EXPECT_EQ(g.Chart.XUnitLabel.Caption(), "t");
  EXPECT_EQ(g.Chart.YUnitLabel.Caption(), "V");
  EXPECT_EQ(g.Chart.Headline, "Alt");
  EXPECT_EQ(g.Chart.TimeMode, tmNone);  // version 0: no time mode, no start time
  ASSERT_EQ(g.Channels[0].size(), 2u);
  EXPECT_DOUBLE_EQ(g.Channels[0][1].Y, 2);
}

TEST_F(YtTest, CorruptOrTruncatedFilesChangeNothing) {
  TFPGraf a;
  Record(a, 20);
  a.Chart.Raster.AddAnnotationAt(10, 10);
  ASSERT_TRUE(a.ExportGrf(File("good.GRF")));
  const std::string good = Slurp(File("good.GRF"));
  auto lines = SplitGrfLines(good);
  auto join = [](const std::vector<std::string>& ls) {
    std::string s;
    for (const auto& l : ls) s += l + "\r\n";
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ""});
  cases.push_back({"cut in the header", good.substr(0, good.size() / 20)});
  cases.push_back({"cut in the points", good.substr(0, good.size() / 2)});
  cases.push_back(
      {"last line missing", join(std::vector<std::string>(lines.begin(), lines.end() - 2))});
  {
    auto l = lines;
    l[4] = "abc";
    cases.push_back({"a view value that is no number", join(l)});
  }
  {
    auto l = lines;
    l[11] = "Head#FileVersionxx";
    cases.push_back({"a version that is no number", join(l)});
  }
  {
    auto l = lines;
    // The element has four curves, so a count of five has no place to go and must fail before
    // anything is stored.
    l[15] = "5";  // the curve count, after the time values and no comment lines
    cases.push_back({"five curves", join(l)});
  }
  {
    auto l = lines;
    // The count is larger than the number of lines in the file and also too large for 32 bits, so
    // it must not be cut down to a smaller number that looks valid.
    l[19] = "99999999999";
    cases.push_back({"a point count beyond the file", join(l)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target has its own seven samples, timebase and zoom before the import. An import that
    // stored values while still reading would leave a mixture of both recordings; the checks below
    // want the old state whole.
    TFPGraf g;
    Record(g, 7);
    g.Chart.SetZoomRange(0, 1, -3, 3);
    Spit(File("bad.GRF"), c.text);
    // Cleared for each case, so the count below means exactly one message per failed import, not a
    // sum over the cases.
    messages.clear();
    EXPECT_FALSE(g.ImportGrf(File("bad.GRF")));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_FALSE(g.LastFileError.empty());
    EXPECT_EQ(g.Channels[0].size(), 7u);
    EXPECT_EQ(g.TimebaseIndex, 3);
    EXPECT_DOUBLE_EQ((double)g.Chart.Raster.YHigh, 3);
  }
  TFPGraf g;
  EXPECT_FALSE(g.ImportGrf(File("missing.GRF")));
}

TEST_F(YtTest, AFailedExportKeepsTheOldFileAndSaysSo) {
  TFPGraf g;
  Record(g, 5);
  // A plain file can't serve as a folder, so the path below it can't be created.
  Spit(File("plain"), "x");
  messages.clear();
  EXPECT_FALSE(g.ExportGrf(File("plain") + "/inside.GRF"));  // a file is in the way
  EXPECT_EQ(messages.size(), 1u);
  ASSERT_TRUE(g.ExportGrf(File("keep.GRF")));
  std::string before = Slurp(File("keep.GRF"));
  // A folder now occupies the target's name, so the export can't put its file there.
  fs::create_directories(dir / "folder.GRF");
  EXPECT_FALSE(g.ExportGrf(File("folder.GRF")));
  EXPECT_EQ(Slurp(File("keep.GRF")), before);
  // A failed export must also clear away its temporary file, or the folder would fill up with
  // leftovers.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos);
}

// Gives the element's record as bytes, so that whole records can be compared. The writer's block
// ends before the bytes are taken, so whatever it does on destruction is done by then.
std::vector<uint8_t> RecordOf(TFPGraf& g, uint8_t version) {
  TMemoryStream ms;
  {
    TWriter w(ms);
    WriteRecord(g, w, version);
  }
  return ms.Bytes();
}

// The version has to be the one the bytes were written with, because it decides which fields the
// record holds and how the timebase index is stored.
void ReadInto(TFPGraf& g, const std::vector<uint8_t>& bytes, uint8_t version) {
  TMemoryStream ms(bytes);
  TReader r(ms);
  ReadRecord(g, r, version);
}

TEST_F(YtTest, RecordByFileVersion) {
  // Below version 3 the stored index counts from 100 ms: a stored 0 reads as index 6.
  TFPGraf probe;
  // Index 6 is written as 0 in version 2 and comes back as 0 + 6 = 6.
  probe.TimebaseIndex = 6;
  std::vector<uint8_t> v2 = RecordOf(probe, 2);
  TFPGraf b;
  ReadInto(b, v2, 2);
  EXPECT_EQ(b.TimebaseIndex, 6);
  EXPECT_DOUBLE_EQ(b.Chart.Raster.YHigh, 10);
  // Writing what was read gives the same bytes, so the shift of the index is undone exactly.
  EXPECT_EQ(RecordOf(b, 2), v2);
  TFPGraf full;
  full.TimeWindow = 12.5;
  full.ExportPrefix = "Run";
  full.Chart.Headline = "H";
  full.Chart.CommentLines = {"c1"};
  full.Chart.Curves[3]->PenWidth = 4;
  full.Chart.SetTimeMode(tmUhrzeit);
  full.SetBedienteilSichtbar(false);
  TFPGraf v40;
  ReadInto(v40, RecordOf(full, 40), 40);
  EXPECT_EQ(v40.ExportPrefix, "Run");
  EXPECT_EQ(v40.Chart.Headline, "H");
  EXPECT_EQ(v40.Chart.CommentLines, full.Chart.CommentLines);
  EXPECT_EQ(v40.Chart.Curves[3]->PenWidth, 4);
  EXPECT_EQ(v40.Chart.TimeMode, tmUhrzeit);
  EXPECT_FALSE(v40.BedienteilSichtbar);
  EXPECT_DOUBLE_EQ(v40.TimeWindow, 0);  // only from 41 on
  TFPGraf v44;
  ReadInto(v44, RecordOf(full, 44), 44);
  EXPECT_DOUBLE_EQ(v44.TimeWindow, 12.5);
  // Comparing the bytes covers the fields that have no check of their own above.
  EXPECT_EQ(RecordOf(v44, 44), RecordOf(full, 44));
}

TEST_F(YtTest, SettingsKeys) {
  TFPGraf g;
  g.ElementName = "YT1";
  TIniFile ini(File("settings.set"));
  // Nothing has been saved yet, so the load finds no settings for this element and reports false.
  EXPECT_FALSE(g.LoadSettings(ini, "MainModul", true));
  g.YRangeLow = -5;
  g.YUnit = "bar";
  g.TimebaseIndex = 9;
  g.SaveSettings(ini, "MainModul");
  EXPECT_TRUE(g.LoadSettings(ini, "MainModul", true));
  // The section name is the module and the element's name joined by a dot. An element under
  // another name would not find these values.
  EXPECT_EQ(ini.ReadString("MainModul.YT1", "yRangeUnit", ""), "bar");
  EXPECT_EQ(ini.ReadInteger("MainModul.YT1", "TimebaseIndex", 0), 9);

  TFPGraf h;
  h.ElementName = "YT1";
  h.LoadedFromFile = true;
  // LoadedFromFile works once: this call clears the flag and leaves the values alone, and the next
  // one applies the settings. Index 9 then gives an interval of 1 s.
  EXPECT_TRUE(h.LoadSettings(ini, "MainModul", false));
  EXPECT_FALSE(h.LoadedFromFile);
  EXPECT_EQ(h.YUnit, "mV");  // an imported recording is not overridden this time
  EXPECT_TRUE(h.LoadSettings(ini, "MainModul", false));
  EXPECT_EQ(h.YUnit, "bar");
  EXPECT_DOUBLE_EQ(h.SampleInterval, 1);
  EXPECT_DOUBLE_EQ((double)h.Chart.Raster.YLow, -5);
}

TEST_F(YtTest, PropertyDialogTimebaseAndDisplay) {
  TFPGraf g;
  Record(g, 50);
  TScriptedPropDialog dlg;
  // Makes the scripted dialog the default one while use is in scope. The answers must be queued
  // before EditProperties, which plays them.
  TDefaultDlgScope use(dlg);
  dlg.Ok();  // nothing changed: the recording stays
  g.EditProperties();
  EXPECT_EQ(g.Channels[0].size(), 50u);
  // A new timebase empties the channels, since their points were taken at the old interval. Index
  // 5 is 50 ms.
  dlg.SetIndex("Abtastrate", 5).Choose("Anzeige", "Absolut").SetText("Einheit", "A").Ok();
  g.EditProperties();
  EXPECT_EQ(g.TimebaseIndex, 5);
  EXPECT_DOUBLE_EQ(g.SampleInterval, 0.05);
  EXPECT_TRUE(g.Channels[0].empty());
  EXPECT_EQ(g.Chart.TimeMode, tmUhrzeit);
  EXPECT_EQ(g.Chart.YUnitLabel.Caption(), "A");
  // While playing back a timebase change keeps the recording.
  Record(g, 10);
  // Record has put the index back to 3, so choosing 7 below is a real change, and only Playing
  // saves the ten points.
  g.Playing = true;
  dlg.SetIndex("Abtastrate", 7).Choose("Anzeige", "Relativ").Ok();
  g.EditProperties();
  EXPECT_EQ(g.Channels[0].size(), 10u);
  EXPECT_EQ(g.Chart.TimeMode, tmZeit);
}

TEST_F(YtTest, PropertyDialogRangeAndWindowTextsAndUntouchedValuesStayExact) {
  TFPGraf g;
  // Thirds and sevenths have no short decimal form, so reading a value back from its eight-digit
  // text would change it.
  g.YRangeLow = -1.0 / 3;
  g.YRangeHigh = 2.0 / 3;
  g.TimeWindow = 1.0 / 7;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  // The range row shares its caption with its section: found by its kind.
  auto range = [](TScriptedPropDialog& d) -> TRangeProp& {
    // Picks the first row of the range type. If there is none, the throw below fails the test
    // instead of leaving the reference without an object.
    for (const auto& row : d.Sheet().Rows())
      if (auto* r = dynamic_cast<TRangeProp*>(row.get())) return *r;
    throw std::logic_error("no range row");
  };
  // OK without a change keeps every digit (the texts show eight).
  std::string shown;
  dlg.Do([&](TScriptedPropDialog& d) { shown = range(d).Lower(); }).Ok();
  g.EditProperties();
  EXPECT_EQ(shown, TFP_Element::FormatValue(-1.0L / 3));
  // Compared exactly: the usual tolerance for doubles could hide a value that was read back from
  // its text.
  EXPECT_EQ(g.YRangeLow, -1.0 / 3);
  EXPECT_EQ(g.YRangeHigh, 2.0 / 3);
  EXPECT_EQ(g.TimeWindow, 1.0 / 7);
  // Typed texts read as far as they are numbers.
  dlg.Do([&](TScriptedPropDialog& d) {
       // A decimal comma counts as a point, so "-2,5" gives -2.5. "7V" is read up to the letter
       // and gives 7, and the "x" for the time window has no digits in front and gives 0, not the
       // old 1/7.
       range(d).SetLower("-2,5");
       range(d).SetUpper("7V");
     })
      .SetText("Zeitfenster [s]", "x")
      .Ok();
  g.EditProperties();
  EXPECT_DOUBLE_EQ(g.YRangeLow, -2.5);
  EXPECT_DOUBLE_EQ(g.YRangeHigh, 7);
  EXPECT_DOUBLE_EQ(g.TimeWindow, 0);
}

TEST_F(YtTest, WebSubmitAndImageMap) {
  TFPGraf g;
  g.QualifiedName = "MainModul.YT1";
  g.ApplyWebSubmit("T3");
  EXPECT_EQ(g.ControlBar.TB_Combo.ItemIndex, 3);
  EXPECT_EQ(g.ControlBar.TB_Combo.Items[3], "10 ms");
  EXPECT_EQ(g.TimebaseIndex, 3);
  // Choosing a timebase on the web page stores the index only, as the keys do; the interval stays
  // at its initial 0.1.
  EXPECT_DOUBLE_EQ(g.SampleInterval, 0.1);
  // A T without a number behind it falls back to index 0.
  g.ApplyWebSubmit("Tx");
  EXPECT_EQ(g.TimebaseIndex, 0);

  std::vector<std::string> lines;
  g.WriteHtmlExtra(lines);
  EXPECT_EQ(lines.front(),
            "<img src=\"\\TempFiles\\MainModul.YT1.jpg\" border=\"0\" alt=\"Y(t)-Schreiber\" "
            "usemap=\"#MainModul.YT1\">");
  // Sixteen lines with the control bar shown. Hiding it leaves 2 + 2 + 1 = 5, so the eleven in the
  // middle belong to the bar.
  EXPECT_EQ(lines.size(), 2u + 11u + 2u + 1u);
  g.SetBedienteilSichtbar(false);
  lines.clear();
  g.WriteHtmlExtra(lines);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[2].find("Action=16"), std::string::npos);
  // The closing quote belongs to the search text; without it Action=1 would also match Action=16.
  EXPECT_NE(lines[3].find("Action=1\""), std::string::npos);
  EXPECT_EQ(lines[4], "</map>");
  // A hint with markup is escaped.
  g.SetHint("<b>&");
  lines.clear();
  g.WriteHtmlExtra(lines);
  EXPECT_NE(lines[0].find("alt=\"&lt;b&gt;&amp;\""), std::string::npos);
  // Action 16, which the map offers while the control bar is hidden, brings the bar back.
  g.HandleWebAction(16);
  EXPECT_TRUE(g.BedienteilSichtbar);
  lines.clear();
  g.WriteHtmlPage(lines);
  EXPECT_EQ(lines.back(), "</form>");
}

}  // namespace
