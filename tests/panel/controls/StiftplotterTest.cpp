// The pen plotter element: pen pixels, broken lines, the new sheet of a new range, fading, wide
// pens, the record, the exports read back, the automatic file name, hotkeys and printing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "panel/controls/FP_Stiftplotter.h"
#include "panel/framework/ElementFiles.h"
#include "panel/framework/PreviewDlg.h"
#include "support/ElementCanvas.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "services/Globals.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"
#include "support/StateScope.h"
#include "support/EnvScope.h"
#include "support/LocaleScope.h"
#include "support/RecordingPrinter.h"

namespace {

// A plotter whose paper is 192 x 192 pixels, without grid and centre lines (clean pixels).
struct Plain : TStiftplotter {
  Plain() {
    GridKind = 0;
    CentreLineX = CentreLineY = false;
    const int fw = FrameWidth();
    SetBounds(0, 0, 192 + 2 * fw, 192 + 2 * fw);
    ClearPaper();
    PenRed = 255;
    PenWidth = 1;
    PenX = PenY = -10;
    MovePen();  // the captions of the range are shown: no new sheet later
  }
  void At(Extended x, Extended y, bool down = true) {
    PenX = x;
    PenY = y;
    PenDown = down;
    MovePen();
  }
  bool Inked(int x, int y) const { return Sheet().ColorAt(x, y) != HintergrundFarbe; }
};

TEST(PenPlotter, NewElement) {
  TStiftplotter p = [] {  // made in English, read in the language before
    LanguageScope english(1);
    return TStiftplotter();
  }();
  EXPECT_EQ(p.Width(), 192);
  EXPECT_EQ(p.Hint(), "Pen plotter");
  EXPECT_EQ(p.HintergrundFarbe, clWhite);
  EXPECT_EQ(p.Sheet().Width(), 190);  // inside the lowered bevel
  EXPECT_EQ(p.GridKind, 1);
  EXPECT_EQ(p.PenMarker.Width(), 7);
  EXPECT_EQ(p.PenMarker.Fill, 0x00FFFF);
  ASSERT_EQ(p.HotkeyActions->size(), 5u);
  EXPECT_EQ((*p.HotkeyActions)[4], "= CPY");
  // The paper's border in the grid colour, the cartesian grid on it.
  EXPECT_EQ(p.Sheet().ColorAt(0, 50), p.GridColor);
  EXPECT_EQ(p.Sheet().ColorAt(189, 50), p.GridColor);
  EXPECT_EQ(p.Sheet().ColorAt(50, 1), p.GridColor);
}

TEST(PenPlotter, PenPixelsOfTheRange) {
  struct Case {
    Extended x, y;
    TPoint pixel;
  } cases[] = {{0, 0, {96, 96}}, {10, -10, {192, 192}}, {-10, 10, {0, 0}}, {5, 2.5L, {144, 72}}};
  for (const Case& c : cases) {
    Plain p;
    p.At(c.x, c.y, false);
    EXPECT_EQ(p.PenPixel, c.pixel) << (double)c.x << "," << (double)c.y;
    EXPECT_EQ(p.LastPixel, c.pixel);
    EXPECT_TRUE(p.LastPixelValid);
    // The marker is centred on the pen (in element coordinates, inside the frame).
    EXPECT_EQ(p.PenMarker.Left(), c.pixel.X - 3 + p.FrameWidth());
  }
}

TEST(PenPlotter, LinesBreakOutsideTheRangeAndStartAfresh) {
  Plain p;
  p.At(-5, 5);  // the first point: nothing to draw from
  EXPECT_FALSE(p.Inked(48, 72));
  p.At(-1, 5);
  EXPECT_TRUE(p.Inked(60, 48));  // a line from x = 48 to 86 on row 48
  p.At(12, 5);                   // outside: the line breaks, the marker stays
  EXPECT_FALSE(p.LastPixelValid);
  EXPECT_EQ(p.PenPixel, (TPoint{86, 48}));
  p.At(5, 5);  // back inside: no connecting line from the last point
  EXPECT_FALSE(p.Inked(110, 48));
  p.At(7, 5);
  EXPECT_TRUE(p.Inked(150, 48));
  // The pen up moves without drawing.
  p.At(7, -5, false);
  EXPECT_FALSE(p.Inked(163, 100));
}

TEST(PenPlotter, SamePixelTwiceDrawsNothing) {
  Plain p;
  p.At(1, 1, false);
  const TPoint last = p.LastPixel;
  const uint64_t version = p.Sheet().Version();
  p.At(1.01L, 1.01L);  // the same pixel with the pen down
  EXPECT_EQ(p.LastPixel, last);
  EXPECT_EQ(p.Sheet().Version(), version);
}

TEST(PenPlotter, NewRangeClearsUnlessFading) {
  for (int fade : {0, 100}) {
    Plain p;
    p.FadeLevel = (uint8_t)fade;
    p.At(-5, 5);
    p.At(-1, 5);
    ASSERT_TRUE(p.Inked(60, 48));
    p.XMax = 20;
    p.At(-1, 5);
    EXPECT_EQ(p.RangeCaptions[1], "20V");
    EXPECT_EQ(p.Inked(60, 48), fade != 0) << fade;
  }
}

// The captions are written by the desktop onto the paper, each in its place: the right and
// bottom ones by the extent of their text. Without a desktop that writes them the paper stays
// without text.
TEST(PenPlotter, CaptionsAreWrittenByTheDesktopInTheirPlaces) {
  struct Written {
    int x, y;
    std::string text;
    bool operator==(const Written&) const = default;
  };
  std::vector<Written> written;
  {
    TScriptedDesktop desk;
    desk.OnMeasureText = [](const TFont&, const std::string& text, TSize& extent) {
      extent = TSize{(int)text.size() * 10, 14};
      return true;
    };
    Plain p;
    p.TextColor = clBlue;
    p.HintergrundFarbe = clYellow;
    p.CaptionTop = false;
    p.RangeCaptions[0] = "-1V";
    p.RangeCaptions[1] = "10V";
    p.RangeCaptions[2] = "-5V";
    p.RangeCaptions[3] = "5V";
    desk.SetDialog<TBitmapText>([&](TBitmapText& t) {
      EXPECT_EQ(&t.Bitmap, &p.Sheet());
      EXPECT_EQ(t.Font.Color, clBlue);
      EXPECT_EQ(t.Background, clYellow);
      written.push_back({t.X, t.Y, t.Text});
      return 1;
    });
    const uint64_t version = p.Sheet().Version();
    p.PaintRangeCaptions();
    EXPECT_GT(p.Sheet().Version(), version);
    // Left at mid-height, right up to 3 pixels from the edge, bottom 3 pixels above it.
    EXPECT_EQ(written, (std::vector<Written>{{3, 99, "-1V"}, {159, 99, "10V"}, {99, 175, "-5V"}}));
  }
  Plain headless;
  const uint64_t version = headless.Sheet().Version();
  headless.PaintRangeCaptions();
  EXPECT_EQ(headless.Sheet().Version(), version);
}

TEST(PenPlotter, FadingBlendsTowardThePaper) {
  Plain p;
  p.Sheet().SetPixel(10, 10, PixelOf(clBlack));
  p.Sheet().SetPixel(11, 10, PixelOf(RGB(200, 0, 100)));
  p.FadeStep();  // fade level 0: nothing
  EXPECT_EQ(p.Sheet().ColorAt(10, 10), clBlack);
  p.FadeLevel = 128;
  p.FadeStep();
  EXPECT_EQ(p.Sheet().ColorAt(10, 10), RGB(128, 128, 128));  // 0 + 255 x 128 / 255
  EXPECT_EQ(p.Sheet().ColorAt(11, 10), RGB(200 + 55 * 128 / 255, 128, 100 + 155 * 128 / 255));
  // The grid is drawn again after each fade.
  p.GridKind = 1;
  p.FadeStep();
  EXPECT_EQ(p.Sheet().ColorAt(0, 50), p.GridColor);
}

TEST(PenPlotter, WidePensAreAsWideAsTheirWidth) {
  for (int width : {0, 1, 2, 3, 4, 7}) {
    TBitmap b(40, 40, clWhite);
    DrawWideLine(b, 5, 20, 35, 20, width, clBlack);
    int n = 0;
    for (int y = 0; y < 40; ++y) n += b.ColorAt(20, y) == clBlack;
    EXPECT_EQ(n, std::max(1, width)) << width;
  }
}

TEST(PenPlotter, RecordRoundTrip) {
  TStiftplotter p;
  p.SetBounds(0, 0, 300, 220);
  p.GridInFront = true;
  p.CentreLineX = false;
  p.TextColor = 0x123456;
  p.SetHintergrundFarbe(0xEEDDCC);
  p.GridColor = 0x00FF00;
  p.UnitX = "mm";
  p.UnitY = "bar";
  p.GridKind = 2;
  p.ExportFormat = 1;
  p.CaptionRight = false;
  p.PictureOffset = {3, 4};
  p.PreviewOffset = {5, 6};
  p.ZoomPos = 77;
  p.ZoomFactor = 1.25;
  p.Headline = "Kurve";
  p.PrintMono = true;
  p.PrinterIndex = 2;
  p.PrintOrientation = 1;
  p.InscriptionLines = {"a", "b"};
  p.MovePen();
  TMemoryStream ms;
  {
    TWriter w(ms);
    p.WriteElementData(ms, w);
  }
  TStiftplotter back;
  TMemoryStream in(ms.Bytes());
  TReader r(in);
  back.ReadElementData(in, r, 44);
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_EQ(back.Width(), 300);
  EXPECT_EQ(back.Height(), 220);
  EXPECT_TRUE(back.GridInFront);
  EXPECT_FALSE(back.CentreLineX);
  EXPECT_EQ(back.TextColor, 0x123456);
  EXPECT_EQ(back.HintergrundFarbe, 0xEEDDCC);
  EXPECT_EQ(back.GridColor, 0x00FF00);
  EXPECT_EQ(back.RangeCaptions[0], p.RangeCaptions[0]);
  EXPECT_EQ(back.UnitY, "bar");
  EXPECT_EQ(back.GridKind, 2);
  EXPECT_EQ(back.ExportFormat, 1);
  EXPECT_FALSE(back.CaptionRight);
  EXPECT_EQ(back.PreviewOffset, (TPoint{5, 6}));
  EXPECT_EQ(back.ZoomPos, 77);
  EXPECT_EQ(back.ZoomFactor, 1.25);
  EXPECT_EQ(back.Headline, "Kurve");
  EXPECT_TRUE(back.PrintMono);
  EXPECT_EQ(back.PrinterIndex, 2);
  EXPECT_EQ(back.InscriptionLines, (std::vector<std::string>{"a", "b"}));
  // The paper is new, in the new size and colour.
  EXPECT_EQ(back.Sheet().Width(), 298);
  EXPECT_EQ(back.Sheet().ColorAt(100, 50), 0xEEDDCC);
}

TEST(PenPlotter, ExportsReadBack) {
  TempDir dir;
  Plain p;
  p.PenWidth = 5;
  p.At(-8, 0);
  p.At(8, 0);
  // BMP exactly.
  p.ExportFormat = 1;
  std::string bmp = dir.File("plot.bmp");
  ASSERT_TRUE(p.ExportToFile(bmp));
  TBitmap back;
  ASSERT_TRUE(LoadBitmapFile(bmp, back));
  ASSERT_EQ(back.Width(), 192);
  for (int y : {0, 50, 96, 150})
    for (int x : {0, 20, 96, 180})
      EXPECT_EQ(back.ColorAt(x, y), p.Sheet().ColorAt(x, y)) << x << "," << y;
  // JPEG with the loss of its compression.
  p.ExportFormat = 0;
  std::string jpg = dir.File("plot.jpg");
  ASSERT_TRUE(p.ExportToFile(jpg));
  TBitmap j;
  ASSERT_TRUE(LoadBitmapFile(jpg, j));
  ASSERT_EQ(j.Width(), 192);
  ASSERT_EQ(j.Height(), 192);
  TColor ink = j.ColorAt(96, 96), paper = j.ColorAt(96, 40);
  EXPECT_GT(GetRValue(ink), 200);
  EXPECT_LT(GetGValue(ink), 60);
  EXPECT_GT(GetGValue(paper), 230);
  // Files that are neither, or missing, are refused and change nothing.
  std::string junk = dir.File("junk.jpg");
  ASSERT_TRUE(paths::WriteFileAtomic(junk, "not a picture"));
  EXPECT_FALSE(LoadBitmapFile(junk, j));
  EXPECT_FALSE(LoadBitmapFile(dir.File("none.jpg"), j));
  EXPECT_EQ(j.Width(), 192);
  // A folder that does not exist: the export fails.
  EXPECT_FALSE(p.ExportToFile("/proc/none/plot.jpg"));
}

TEST(PenPlotter, AutomaticFileName) {
  timing::ManualTimeSource time;
  timing::ScopedTimeSource guard(time);
  TimeZoneScope utc("UTC0");
  LocaleScope locale([](TLocaleInfo& li) {
    li.ShortDateFormat = "%d/%m/%Y";
    li.LongTimeFormat = "%H:%M:%S";
  });
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 19;
  tm.tm_hour = 8;
  tm.tm_min = 7;
  tm.tm_sec = 6;
  time.SetWallClock(std::chrono::system_clock::from_time_t(timegm(&tm)));
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  Plain p;
  p.SetHint("Plot:A");
  // The time's colons became underscores already; only the hint's turn into full stops.
  EXPECT_EQ(p.AutoFileName(), "Plot.A 19_12_2026 08_07_06.JPG");
  p.ExportFormat = 1;
  EXPECT_EQ(p.AutoFileName(), "Plot.A 19_12_2026 08_07_06.BMP");
  std::string written = p.SaveAuto();
  EXPECT_EQ(written, dir.Path() + "/Data/Plot.A 19_12_2026 08_07_06.BMP");
  TBitmap back;
  EXPECT_TRUE(LoadBitmapFile(written, back));
}

// Two printers, the first one chosen.
struct FakePrinter : RecordingPrinter<ElementCanvas> {
  FakePrinter() {
    Count = 2;
    index = 0;
  }
};

TEST(PenPlotter, HotkeysClearCopyAndPrintOnRelease) {
  FakePrinter printer;
  TScriptedDesktop desk;
  desk.OnPrinter = [&] { return &printer; };
  int copies = 0;
  TSize copied{};
  desk.SetDialog<TClipboardBitmap>([&](TClipboardBitmap& b) {
    ++copies;
    copied = b.Size;
    return 0;
  });
  Plain p;
  p.PrinterIndex = 7;  // beyond the installed printers: the default one
  p.At(-5, 5);
  p.At(-1, 5);
  THotkey h;
  h.Action = 3;  // "= PRT"
  p.PenHotkeyDown(&h);
  EXPECT_EQ(printer.Pages, 0);
  p.PenHotkeyUp(&h);
  EXPECT_EQ(printer.Pages, 1);
  EXPECT_EQ(printer.Title, "Plot");
  EXPECT_EQ(printer.index, -1);
  h.Action = 4;  // "= CPY"
  p.PenHotkeyDown(&h);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(copied.cx, 192);
  h.Action = 1;  // "= RST"
  p.PenHotkeyDown(&h);
  EXPECT_FALSE(p.Inked(60, 48));
  EXPECT_FALSE(p.LastPixelValid);
}

TEST(PenPlotter, PreviewKeepsItsChoicesAndZoom) {
  EXPECT_NEAR(TStiftplotter::ZoomOf(120), 0.631, 0.001);
  EXPECT_DOUBLE_EQ(TStiftplotter::ZoomOf(0), 10);
  EXPECT_DOUBLE_EQ(TStiftplotter::ZoomOf(200), 0.1);
  FakePrinter printer;
  TScriptedDesktop desk;
  desk.OnPrinter = [&] { return &printer; };
  int result = kPreviewCancel;
  desk.SetDialog<TPreviewDlgModel>([&](TPreviewDlgModel& m) {
    EXPECT_FALSE(m.ShowMono);
    EXPECT_FALSE(m.ShowBackground);
    m.ZoomPos = 100;
    m.Headline = "Neu";
    if (m.OnBeschriftungChange) m.OnBeschriftungChange();
    ElementCanvas c;
    m.OnPaint(c, TSize{400, 300});
    return result;
  });
  Plain p;
  p.Headline = "Alt";
  p.PrintPreview();  // Cancel: nothing changes
  EXPECT_EQ(p.Headline, "Alt");
  EXPECT_EQ(p.ZoomPos, 120);
  result = kPreviewPrint;
  p.PrintPreview();
  EXPECT_EQ(p.Headline, "Neu");
  EXPECT_EQ(p.ZoomPos, 100);
  EXPECT_DOUBLE_EQ(p.ZoomFactor, 1.0);
  EXPECT_EQ(printer.Pages, 1);
}

TEST(PenPlotter, PropertiesTakeGridAndFormatAndClearThePaper) {
  StateScope state;
  ProgramSettings().CurrentLanguage = 0;
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  Plain p;
  p.At(-5, 5);
  p.At(-1, 5);
  // "Raster" names a section, the grid's combo and its colour: the combo is the one with entries.
  auto gridKind = [](int index) {
    return [index](TScriptedPropDialog& d) {
      for (const auto& row : d.Sheet().Rows())
        if (auto* combo = dynamic_cast<TComboProp*>(row.get());
            combo && combo->Caption() == "Raster")
          combo->SetItemIndex(index);
    };
  };
  dlg.Do(gridKind(2)).SetIndex("Format", 1).Ok();
  EXPECT_EQ(p.EditProperties(), mrOk);
  EXPECT_EQ(dlg.LastShown().HelpContext, 18081);
  EXPECT_EQ(p.GridKind, 2);
  EXPECT_EQ(p.ExportFormat, 1);
  EXPECT_FALSE(p.Inked(60, 48));
  EXPECT_TRUE(dlg.LastShown().Has("Raster im Vordergrund"));
  EXPECT_EQ(dlg.LastShown().Row("Format").Items,
            (std::vector<std::string>{"JPEG (*.JPG)", "BITMAP (*.BMP)"}));
  // Cancel keeps the drawing.
  p.At(-5, 5, false);
  p.At(-1, 5);
  dlg.Do(gridKind(0)).Cancel();
  p.EditProperties();
  EXPECT_EQ(p.GridKind, 2);
  EXPECT_TRUE(p.Inked(60, 48));
}

}  // namespace
