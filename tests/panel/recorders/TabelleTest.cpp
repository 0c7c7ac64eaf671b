// The value-table element: channel columns and their headings, the record across its file
// versions, the text export, the clipboard text, the web page, the hotkeys, the hand-offs and
// the properties dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/Schaltung.h"
#include "panel/framework/ElementFiles.h"
#include "panel/recorders/FP_Tabelle.h"
#include "platform/Locale.h"
#include "platform/Shell.h"
#include "services/Globals.h"
#include "support/RecordBytes.h"
#include "support/ScriptedPropDialog.h"
#include "services/Translate.h"
#include "support/ScriptedDesktop.h"
#include "support/TempDir.h"
#include "support/StateScope.h"
#include "support/LocaleScope.h"
#include "support/SeamScope.h"

namespace {

// The German locale's conventions while it lives.
struct GermanLocale : LocaleScope {
  GermanLocale() : LocaleScope([](TLocaleInfo& de) { de.DecimalSeparator = ','; }) {}
};

// Rows of cells after the heading (value cells, then time and date).
void Fill(TTabelle& t, const std::vector<std::vector<std::string>>& rows) {
  t.Grid.SetRowCount((int)rows.size() + 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) t.Grid.SetCell((int)c, (int)r + 1, rows[r][c]);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ValueTable, NewTableAndChannelColumns) {
  LanguageScope de(0);
  TTabelle t;
  EXPECT_EQ(t.Width(), 160);
  EXPECT_EQ(t.Height(), 192);
  EXPECT_EQ(t.Hint(), "Tabelle");
  EXPECT_EQ(t.Grid.ColCount(), 3);
  EXPECT_EQ(t.Grid.RowCount(), 2);
  EXPECT_EQ(t.Heading(1), "Zeit");
  EXPECT_EQ(t.Heading(2), "Datum");
  EXPECT_EQ(t.Formats[0].Options, TFormatOptions{TFormatOption::Fixed});
  EXPECT_EQ(t.Formats[0].Digits, 4);
  ASSERT_EQ(t.HotkeyActions->size(), 7u);
  EXPECT_EQ((*t.HotkeyActions)[6], "= TXT");
  EXPECT_EQ(t.Hotkeys.size(), 10u);

  // From one channel to three: no time or date heading is left above a value column.
  t.SetKanal(3);
  EXPECT_EQ(t.Grid.ColCount(), 5);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(t.Heading(k), "") << k;
  EXPECT_EQ(t.Heading(3), "Zeit");
  EXPECT_EQ(t.Heading(4), "Datum");
  t.SetKanal(99);  // held at sixteen
  EXPECT_EQ(t.Kanal, 16);
  EXPECT_EQ(t.Grid.ColCount(), 18);
}

// Where column c ends (its right edge), columns and their 1-pixel lines counted from the left.
int ColumnEnd(const TMyStringGrid& g, int c) {
  int x = 0;
  for (int k = 0; k < c; ++k) x += g.ColWidth(k) + 1;
  return x + g.ColWidth(c);
}

// A new table at its 160 pixels shows all its columns, also once the scroll bar is there; a
// record from before column widths were stored shows the grid's own columns as it did, one that
// stores them keeps them.
TEST(ValueTable, ANewTableShowsItsColumnsWhole) {
  TTabelle t;
  ASSERT_EQ(t.Width(), 160);
  TMyStringGrid& g = t.Grid;
  EXPECT_EQ(g.ColWidth(1), TTabelle::kNewTimeColumnWidth);
  EXPECT_EQ(g.ColWidth(2), TTabelle::kNewDateColumnWidth);
  EXPECT_GE(g.ColWidth(0), 31);
  EXPECT_LE(ColumnEnd(g, 2), g.Width() - TMyStringGrid::kScrollBarWidth);

  struct Case {
    uint8_t version;
    int expected[3];
  } cases[] = {{30, {64, 64, 64}}, {1, {64, 64, 64}}, {44, {g.ColWidth(0), 47, 60}}};
  for (const Case& c : cases) {
    TTabelle back;
    ReadAtVersion(back, WrittenAtVersion(t, c.version), c.version);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(back.Grid.ColWidth(k), c.expected[k]) << (int)c.version << "/" << k;
  }
}

TEST(ValueTable, RecordRoundTripAndColoursThatAreNotApplied) {
  TTabelle t;
  t.SetKanal(3);
  t.SetBounds(0, 0, 300, 250);
  t.Grid.SetCell(0, 0, "U 1");
  t.Grid.SetCell(2, 0, "Strom");
  t.Formats[1].Options = TFormatOptions{TFormatOption::Unformatted};
  t.Formats[2].Decimals = 5;
  t.Grid.SetColWidth(4, 123);
  t.Grid.Font.Name = "Courier New";
  t.Grid.Font.Height = -15;
  t.Grid.Font.Color = 0x0000FF;
  t.Grid.FixedColor = 0x00FF00;
  t.WordTemplate = "Vorlage.DOT";
  t.ExcelTemplate = "Vorlage.XLT";
  t.SetHintergrundFarbe(0xEEEEEE);
  Fill(t, {{"1", "2", "3", "12:00:00", "01.02.2026"}});
  TMemoryStream ms;
  {
    TWriter w(ms);
    t.WriteElementData(ms, w);
  }
  TTabelle back;
  TMemoryStream in(ms.Bytes());
  TReader r(in);
  back.ReadElementData(in, r, 44);
  EXPECT_EQ(back.Height(), 250);
  EXPECT_EQ(back.Kanal, 3);
  EXPECT_EQ(back.Heading(0), "U 1");
  EXPECT_EQ(back.Heading(2), "Strom");
  EXPECT_EQ(back.Formats[1].Options, TFormatOptions{TFormatOption::Unformatted});
  EXPECT_EQ(back.Formats[2].Decimals, 5);
  EXPECT_EQ(back.Grid.ColWidth(4), 123);
  EXPECT_EQ(back.Grid.Font.Name, "Courier New");
  EXPECT_EQ(back.Grid.Font.Height, -15);
  EXPECT_EQ(back.Grid.Font.Color, 0x0000FF);
  EXPECT_EQ(back.Grid.FixedColor, 0x00FF00);
  EXPECT_EQ(back.Grid.Color(), 0xEEEEEE);
  EXPECT_EQ(back.WordTemplate, "Vorlage.DOT");
  EXPECT_EQ(back.ExcelTemplate, "Vorlage.XLT");
  // The rows are not part of the record.
  EXPECT_EQ(back.Grid.RowCount(), 2);
  EXPECT_EQ(back.DataFiles(), (std::vector<std::string>{"Vorlage.DOT", "Vorlage.XLT"}));

  // A system colour (negative) in the record leaves the grid's colours alone.
  TTabelle sys;
  sys.Grid.Font.Color = (TColor)0x80000008;
  sys.Grid.SetColor((TColor)0x80000005);
  TMemoryStream ms2;
  {
    TWriter w(ms2);
    sys.WriteElementData(ms2, w);
  }
  TTabelle back2;
  back2.Grid.Font.Color = 0x123456;
  TMemoryStream in2(ms2.Bytes());
  TReader r2(in2);
  back2.ReadElementData(in2, r2, 44);
  EXPECT_EQ(back2.Grid.Font.Color, 0x123456);
  EXPECT_EQ(back2.Grid.Color(), clWhite);
}

// Headings by file version: tagged strings from 40, 5-byte fields of the channels below it, and
// in the oldest records exactly four 5-byte fields whatever the channel count.
TEST(ValueTable, HeadingsByFileVersion) {
  struct Case {
    uint8_t version;
    int channels;
    std::vector<std::string> expected;
  } cases[] = {
      {44, 6, {"Eins", "Zwei", "Drei", "Vier", "Fuenf", "Sechs"}},
      {30, 6, {"Eins", "Zwei", "Drei", "Vier", "Fuen", "Sech"}},
      {1, 2, {"Eins", "Zwei"}},
      {1, 6, {"Eins", "Zwei", "Drei", "Vier", "", ""}},
  };
  const std::vector<std::string> names = {"Eins", "Zwei", "Drei", "Vier", "Fuenf", "Sechs"};
  for (const Case& c : cases) {
    TTabelle t;
    t.SetKanal(c.channels);
    for (int k = 0; k < c.channels; ++k) t.Grid.SetCell(k, 0, names[(size_t)k]);
    const std::vector<uint8_t> bytes = WrittenAtVersion(t, c.version);
    TTabelle back;
    // Every byte of the record was read, no more.
    EXPECT_EQ(ReadAtVersion(back, bytes, c.version), int64_t(bytes.size()))
        << (int)c.version << "/" << c.channels;
    ASSERT_EQ(back.Kanal, c.channels);
    for (int k = 0; k < c.channels; ++k)
      EXPECT_EQ(back.Heading(k), c.expected[(size_t)k]) << (int)c.version << "/" << k;
  }
}

TEST(ValueTable, BrokenChannelCountIsAReadError) {
  TTabelle t;
  t.Kanal = 17;  // beyond the class limit, as a corrupt file would hold it
  TMemoryStream ms;
  {
    TWriter w(ms);
    t.WriteElementData(ms, w);
  }
  TTabelle back;
  TMemoryStream in(ms.Bytes());
  TReader r(in);
  EXPECT_THROW(back.ReadElementData(in, r, 44), EReadError);
  EXPECT_EQ(back.Kanal, 1);
}

TEST(ValueTable, ExportOfAFreshTableAndDecimalSeparators) {
  LanguageScope de(0);
  TTabelle fresh;
  fresh.SetKanal(2);
  EXPECT_EQ(fresh.ExportText(), ";;Zeit;Datum\r\n;;;\r\n");

  GermanLocale comma;
  TTabelle t;
  t.Grid.SetCell(0, 0, "Spannung U");
  Fill(t, {{"1.25", "12:00:01", "09.12.2026"}, {"-3.5", "12:00:02", "10.12.2026"}});
  EXPECT_EQ(t.ExportText(),
            "Spannung U;Zeit;Datum\r\n1,25;12:00:01;09.12.2026\r\n-3,5;12:00:02;10.12.2026\r\n");
  std::vector<std::string> lines;
  t.TableToLines(lines);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"Spannung U\tZeit\tDatum", "1,25\t12:00:01\t09.12.2026",
                                      "-3,5\t12:00:02\t10.12.2026"}));

  // The clipboard gets the same lines, tab-separated, each ending in CR LF.
  TScriptedDesktop desk;
  std::string clip;
  desk.SetDialog<TClipboardText>([&](TClipboardText& c) {
    clip = c.Text;
    return 0;
  });
  t.CopyToClipboard();
  EXPECT_EQ(
      clip,
      "Spannung U\tZeit\tDatum\r\n1,25\t12:00:01\t09.12.2026\r\n-3,5\t12:00:02\t10.12.2026\r\n");

  // The web page drops the blank of the heading, the export keeps it.
  THtmlLines page;
  t.WriteHtmlPage(page);
  auto pre = std::find(page.begin(), page.end(), "<PRE>");
  ASSERT_NE(pre, page.end());
  EXPECT_EQ(*(pre - 1), "</BR></BR>");
  EXPECT_EQ(*(pre + 1), "SpannungU;Zeit;Datum</BR>");
  EXPECT_EQ(*(pre + 2), "1,25;12:00:01;09.12.2026</BR>");
  EXPECT_EQ(page.back(), "</PRE>");
}

TEST(ValueTable, ExportAsksForTheFileAndWritesIt) {
  LanguageScope en(1);
  TempDir dir;
  TScriptedDesktop desk;
  std::string path = dir.File("table.txt"), filter;
  int asked = 0;
  desk.SetDialog<TSaveFileRequest>([&](TSaveFileRequest& r) {
    ++asked;
    filter = r.Filter;
    EXPECT_EQ(r.DefaultExt, "TXT");
    r.FileName = path;
    return asked == 1 ? 1 : 2;
  });
  TTabelle t;
  Fill(t, {{"7.00", "08:00:00", "01.01.2027"}});
  t.MenuCommand(1);
  EXPECT_EQ(filter, "Text files (*.txt)|*.TXT");
  EXPECT_EQ(ReadAll(path), ";Time;Date\r\n7.00;08:00:00;01.01.2027\r\n");
  // Cancel writes nothing.
  Fill(t, {{"8.00", "08:00:00", "01.01.2027"}});
  t.MenuCommand(1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ReadAll(path), ";Time;Date\r\n7.00;08:00:00;01.01.2027\r\n");
}

TEST(ValueTable, HotkeysAndHandOffs) {
  LanguageScope de(0);
  TempDir dir;
  StateScope state;
  ProgramSettings().ProgramDir = dir.Path() + "/";
  shell::TRecordingShell recording;
  ShellScope useShell(recording);
  TScriptedDesktop desk;
  // Per clipboard copy: the programs started before it.
  std::vector<size_t> clips;
  desk.SetDialog<TClipboardText>([&](TClipboardText&) {
    clips.push_back(recording.Opened.size());
    return 0;
  });
  TTabelle t;
  t.ElementName = "TAB1";
  int adds = 0;
  t.OnAddRow = [&] { ++adds; };
  Fill(t, {{"1.5", "10:00:00", "02.03.2027"}, {"2.5", "10:00:01", "02.03.2027"}});
  auto key = [&](int action) {
    THotkey h;
    h.Action = action;
    return h;
  };
  THotkey add = key(1), rst = key(2), cpy = key(3), xls = key(4), doc = key(5), txt = key(6);
  t.DoHotkeyDown(&add);
  t.DoHotkeyUp(&add);
  EXPECT_EQ(adds, 1);
  t.DoHotkeyDown(&cpy);
  EXPECT_EQ(clips.size(), 1u);
  // The hand-offs act on release of their key.
  t.DoHotkeyDown(&xls);
  EXPECT_TRUE(recording.Opened.empty());
  t.DoHotkeyUp(&xls);
  t.DoHotkeyUp(&doc);
  t.DoHotkeyUp(&txt);
  ASSERT_EQ(recording.Opened.size(), 3u);
  // Each hand-off copies first, then starts its program.
  EXPECT_EQ(clips, (std::vector<size_t>{0, 0, 1, 2}));
  EXPECT_EQ(ReadAll(recording.Opened[0]),
            ";Zeit;Datum\r\n1.5;10:00:00;02.03.2027\r\n2.5;10:00:01;02.03.2027\r\n");
  EXPECT_NE(recording.Opened[0].find("TAB1.csv"), std::string::npos);
  std::string rtf = ReadAll(recording.Opened[1]);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("\\intbl 1.5\\cell \\intbl 10:00:00\\cell \\intbl 02.03.2027\\cell \\row"),
            std::string::npos);
  EXPECT_NE(rtf.find("{\\f0 ARIAL;}"), std::string::npos);
  EXPECT_EQ(ReadAll(recording.Opened[2]),
            "\tZeit\tDatum\n1.5\t10:00:00\t02.03.2027\n2.5\t10:00:01\t02.03.2027\n");
  // An empty spreadsheet template still hands the table on; it resolves to the data folder.
  EXPECT_EQ(t.ExcelTemplate, "");
  t.DoHotkeyDown(&rst);
  EXPECT_EQ(t.Grid.RowCount(), 2);
  EXPECT_EQ(t.Grid.Cell(0, 1), "");
}

TEST(ValueTable, PopupMenu) {
  LanguageScope en(1);
  TTabelle t;
  auto items = t.PopupMenuItems();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].Caption, "Export");
  EXPECT_EQ(items[1].Caption, "Copy");
  EXPECT_TRUE(items[2].InSubmenu);
  EXPECT_EQ(items[4].Caption, "Notepad");
  EXPECT_EQ(t.SubmenuCaption(), Translate("Erzeugen") + "...");
}

TEST(ValueTable, PropertiesShowTheColumnsOfTheChannels) {
  LanguageScope de(0);
  TScriptedPropDialog dlg;
  TDefaultDlgScope use(dlg);
  TTabelle t;
  t.SetKanal(2);
  dlg.SetText("Spalte 2", "Druck").SetText(Translate("Hinweistext"), "Werte").Ok();
  EXPECT_EQ(t.EditProperties(), mrOk);
  EXPECT_EQ(t.Heading(1), "Druck");
  EXPECT_EQ(t.Heading(2), "Zeit");
  EXPECT_EQ(t.Hint(), "Werte");
  const auto& shown = dlg.LastShown();
  EXPECT_EQ(shown.HelpContext, 18060);
  int columnRows = 0;
  for (const auto& row : shown.Rows)
    if (row.Caption.rfind("Spalte ", 0) == 0) ++columnRows;
  EXPECT_EQ(columnRows, 6);  // heading, width and format of two columns
  EXPECT_TRUE(shown.Has("MS-Word"));
  EXPECT_TRUE(shown.Has("Hotkey 10"));
  EXPECT_FALSE(shown.Has(Translate("Zur Laufzeit einstellbar")));

  // Cancel leaves the headings as they were.
  dlg.SetText("Spalte 1", "Nie").Cancel();
  t.EditProperties();
  EXPECT_EQ(t.Heading(0), "");
}

TEST(ValueTable, GridScrollsAndDeletesRows) {
  TTabelle t;
  t.Grid.SetRowCount(50);
  EXPECT_TRUE(t.Grid.ScrollBarShown());
  int visible = t.Grid.VisibleRowCount();
  EXPECT_GT(visible, 3);
  t.Grid.MouseWheel(0, -120, 5, 5);
  EXPECT_EQ(t.Grid.TopRow(), 4);
  t.Grid.SetTopRow(1000);  // held so that the last row ends the view
  EXPECT_EQ(t.Grid.TopRow(), 50 - visible);
  t.Grid.SetCell(0, 1, "first");
  t.Grid.SetCell(0, 2, "second");
  t.Grid.DeleteRow(1);
  EXPECT_EQ(t.Grid.Cell(0, 1), "second");
  EXPECT_EQ(t.Grid.RowCount(), 49);
  t.ClearRows();
  EXPECT_EQ(t.Grid.RowCount(), 2);
  EXPECT_FALSE(t.Grid.ScrollBarShown());
}

// The user sizes a column by its border in the heading row; the width goes into the record, and
// a record read and written again is the same bytes.
TEST(ValueTable, UserSizesAColumnByItsBorderAndTheRecordKeepsIt) {
  RunState().ProjectModified = false;
  TTabelle t;
  t.SetKanal(2);
  TMyStringGrid& g = t.Grid;
  g.SetColWidth(0, 64);
  g.SetColWidth(1, 64);
  const int w0 = g.ColWidth(0);  // 64: its border at x = 64, the next one at 64 + 1 + 64
  struct Hit {
    int x, y, column;
  };
  const Hit hits[] = {{w0, 5, 0},   {w0 - 2, 5, 0},     {w0 + 2, 5, 0}, {w0 - 3, 5, -1},
                      {w0, 25, -1}, {2 * w0 + 1, 5, 1}, {20, 5, -1}};
  for (const Hit& h : hits) EXPECT_EQ(g.ColumnBorderAt(h.x, h.y), h.column) << h.x << "," << h.y;

  g.MouseMove(0, w0, 5);
  EXPECT_EQ(g.Cursor(), crSizeWE);
  g.MouseMove(0, 20, 5);
  EXPECT_EQ(g.Cursor(), crDefault);
  g.MouseDown(mbLeft, ssLeft, w0 + 1, 5);
  EXPECT_EQ(g.SizingColumn(), 0);
  g.MouseMove(ssLeft, 150, 40);  // the border follows the mouse, wherever its height
  EXPECT_EQ(g.ColWidth(0), 150);
  g.MouseMove(ssLeft, -30, 5);
  EXPECT_EQ(g.ColWidth(0), 1);
  g.MouseMove(ssLeft, 97, 5);
  g.MouseUp(mbLeft, 0, 97, 5);
  EXPECT_EQ(g.SizingColumn(), -1);
  EXPECT_EQ(g.ColWidth(0), 97);
  EXPECT_EQ(g.ColWidth(1), w0);
  EXPECT_TRUE(RunState().ProjectModified);
  // A column drawn down to one pixel can be drawn out again: its border is the one taken.
  g.SetColWidth(1, 1);
  EXPECT_EQ(g.ColumnBorderAt(97 + 1 + 1, 5), 1);

  TMemoryStream ms;
  {
    TWriter w(ms);
    t.WriteElementData(ms, w);
  }
  TTabelle back;
  TMemoryStream in(ms.Bytes());
  TReader r(in);
  back.ReadElementData(in, r, 44);
  EXPECT_EQ(back.Grid.ColWidth(0), 97);
  EXPECT_EQ(back.Grid.ColWidth(1), 1);
  TMemoryStream again;
  {
    TWriter w(again);
    back.WriteElementData(again, w);
  }
  EXPECT_EQ(again.Bytes(), ms.Bytes());

  // On a panel being edited (the element disabled) the grid leaves the mouse to the design.
  RunState().ProjectModified = false;
  t.SetEnabled(false);
  g.MouseDown(mbLeft, ssLeft, 97, 5);
  EXPECT_EQ(g.SizingColumn(), -1);
  g.MouseMove(0, 97, 5);
  EXPECT_EQ(g.Cursor(), crDefault);
  EXPECT_FALSE(RunState().ProjectModified);
}

TEST(ValueTable, AClickOrTheCursorKeysSelectAWholeRow) {
  TTabelle t;
  TMyStringGrid& g = t.Grid;
  g.SetRowCount(41);
  const int rowH = g.DefaultRowHeight + 1, visible = g.VisibleRowCount();
  EXPECT_EQ(g.Row(), 1);
  g.MouseDown(mbLeft, ssLeft, 10, rowH * 3 + 2);  // the third data row
  EXPECT_EQ(g.Row(), 3);
  g.MouseDown(mbLeft, ssLeft, 10, 2);  // the heading is no data row
  EXPECT_EQ(g.Row(), 3);
  g.MouseDown(mbLeft, ssLeft, 500, rowH * 2 + 2);  // beside the columns
  EXPECT_EQ(g.Row(), 3);
  struct Key {
    uint16_t key;
    int row;
  };
  const Key keys[] = {{40, 4}, {38, 3}, {34, 3 + visible}, {35, 40}, {33, 40 - visible},
                      {36, 1}, {38, 1}};
  for (const Key& k : keys) {
    uint16_t key = k.key;
    g.KeyDown(key, 0);
    EXPECT_EQ(g.Row(), k.row) << k.key;
    EXPECT_EQ(key, 0) << k.key;
    // The selected row is always in view.
    EXPECT_GE(g.Row(), g.TopRow());
    EXPECT_LT(g.Row(), g.TopRow() + visible);
  }
  g.SetRow(40);
  g.MouseWheel(0, 120, 5, 5);
  g.MouseDown(mbLeft, ssLeft, 10, rowH + 2);  // the first row shown
  EXPECT_EQ(g.Row(), g.TopRow());
  // Fewer rows keep the selection on one of them.
  g.SetRow(40);
  t.ClearRows();
  EXPECT_EQ(g.Row(), 1);
  g.SetRowCount(5);
  g.SetRow(4);
  g.DeleteRow(1);
  EXPECT_EQ(g.Row(), 3);
}

}  // namespace
