/*
 * Implements a scrollable text grid with a selected row and sizable columns, and a table element
 * that fills its frame with that grid. Row 0 holds the headings; the columns are Kanal value
 * columns, then time, then date, and code that changes Kanal has to go through SetKanal to keep
 * this layout. The clipboard, text, CSV, RTF and HTML outputs all start from the TAB-separated
 * lines of TableToLines. RecordFields stores and restores the element, while Fields and
 * EditProperties serve the property dialog; after a font change, ApplyGridFont must run to bring
 * the row height along.
 */
#include "panel/recorders/FP_Tabelle.h"

#include <algorithm>
#include <cstdio>

#include "core/Schaltung.h"
#include "panel/framework/ElementFiles.h"
#include "platform/Cp1252.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/Shell.h"
#include "services/Globals.h"
#include "services/Helpers.h"
#include "services/Translate.h"

namespace {
// Cell returns a reference, so its answer for a position outside the grid has to outlive the call.
const std::string kEmpty;
// The selected row in the desktop's selection colours.
constexpr TColor clHighlight = RGB(0, 120, 215), clHighlightText = RGB(255, 255, 255);
constexpr uint16_t kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kUp = 38, kDown = 40;

std::string TimeWord() { return ByLanguage("Zeit", "Time", "Heure"); }
std::string DateWord() { return ByLanguage("Datum", "Date", "Date"); }

std::string ReplaceAll(std::string s, char from, const std::string& to) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == from) out += to;
    else out += c;
  }
  return out;
}

// Writes the bytes and replaces the file; false when that failed.
bool WriteWhole(const std::string& nativePath, const std::string& bytes) {
  paths::CreateParentFolders(nativePath);
  return paths::WriteFileAtomic(nativePath, bytes);
}
}  // namespace

// =============================================================================================
// TMyStringGrid

TMyStringGrid::TMyStringGrid() {
  Font.Name = "ARIAL";
  Font.Height = -11;  // 8 points
  Font.Color = clBlack;
  SetColor(clWhite);
  SetColCount(2);
  SetRowCount(2);
}

// Each row is resized together with the widths, because Cell and SetCell check the column against
// colCount_ only and then index the row directly. Texts in dropped columns are lost; added columns
// start empty at DefaultColWidth.
void TMyStringGrid::SetColCount(int n) {
  n = std::max(0, n);
  colCount_ = n;
  widths_.resize((size_t)n, DefaultColWidth);
  for (auto& r : rows_) r.resize((size_t)n);
  Invalidate();
}

void TMyStringGrid::SetRowCount(int n) {
  // At least one row remains below the fixed ones: with one fixed row, a request for 0 gives 2.
  n = std::max(FixedRows + 1, n);
  while ((int)rows_.size() > n) rows_.pop_back();
  while ((int)rows_.size() < n) rows_.emplace_back((size_t)colCount_);
  // The selection and the top row may now lie past the end; both are brought back into range
  // before the next paint uses them.
  row_ = std::clamp(row_, FixedRows, RowCount() - 1);
  SetTopRow(topRow_);
  Invalidate();
}

const std::string& TMyStringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0 || col >= colCount_ || row >= RowCount()) return kEmpty;
  return rows_[(size_t)row][(size_t)col];
}

void TMyStringGrid::SetCell(int col, int row, std::string text) {
  if (col < 0 || row < 0 || col >= colCount_ || row >= RowCount()) return;
  rows_[(size_t)row][(size_t)col] = std::move(text);
  Invalidate();
}

void TMyStringGrid::DeleteRow(int row) {
  // The last remaining data row cannot be deleted, which keeps the minimum SetRowCount sets.
  if (row < FixedRows || row >= RowCount() || RowCount() <= FixedRows + 1) return;
  rows_.erase(rows_.begin() + row);
  // row_ is a position, not tied to a text: when the selected row or one above it goes, the
  // selection shows the text that moved up, or the new last row if there is none.
  row_ = std::clamp(row_, FixedRows, RowCount() - 1);
  SetTopRow(topRow_);
  Invalidate();
}

int TMyStringGrid::ColWidth(int col) const {
  return col >= 0 && col < colCount_ ? widths_[(size_t)col] : DefaultColWidth;
}

void TMyStringGrid::SetColWidth(int col, int width) {
  if (col < 0 || col >= colCount_) return;
  widths_[(size_t)col] = std::clamp(width, 0, 32767);
  Invalidate();
}

int TMyStringGrid::VisibleRowCount() const {
  // A row takes one pixel more than DefaultRowHeight, for the line below it. Only rows that fit
  // completely count: with a row height of 18, one fixed row and a grid 188 high, (188 - 19) / 19
  // gives 8. The minimum of 1 keeps paging moving in a grid too low for any row.
  int h = std::max(1, DefaultRowHeight + 1);
  int rows = (Height() - FixedRows * h) / h;
  return std::max(1, rows);
}

void TMyStringGrid::SetTopRow(int row) {
  // The last top row still fills the view: 20 rows with 8 visible give 12, so rows 12 to 19 are
  // shown.
  int last = std::max(FixedRows, RowCount() - VisibleRowCount());
  row = std::clamp(row, FixedRows, last);
  if (row == topRow_) return;
  topRow_ = row;
  Invalidate();
}

void TMyStringGrid::SetRow(int row) {
  row = std::clamp(row, FixedRows, RowCount() - 1);
  // Scrolls just far enough to show the row: with top row 1 and 8 visible, selecting row 9 makes 2
  // the top row. This comes before the test for an unchanged row, so selecting the same row again
  // brings it back into view.
  if (row < topRow_) SetTopRow(row);
  else if (row >= topRow_ + VisibleRowCount()) SetTopRow(row - VisibleRowCount() + 1);
  if (row == row_) return;
  row_ = row;
  Invalidate();
}

int TMyStringGrid::ColumnBorderAt(int x, int y) const {
  // Borders can be gripped only in the heading area; below it a press near a border selects a row.
  if (y < 0 || y >= FixedRows * (DefaultRowHeight + 1)) return -1;
  int border = 0;
  for (int c = 0; c < colCount_; ++c) {
    border += ColWidth(c);
    if (x >= border - kSizingMargin && x <= border + kSizingMargin) {
      // Where a narrow column's borders lie together, the later one is taken: a column sized
      // down to nothing can be drawn out again.
      int next = border + 1 + (c + 1 < colCount_ ? ColWidth(c + 1) : 0);
      // A border at 50 followed by a column of width 0 gives next = 51, so x = 51 passes on to
      // that column. The last column has no successor and is taken directly.
      if (c + 1 < colCount_ && x >= next - kSizingMargin) continue;
      return c;
    }
    // The vertical line between two columns takes one pixel, as in Paint and MouseDown; the three
    // have to agree for hits to match the picture.
    border += 1;
  }
  return -1;
}

void TMyStringGrid::Paint(TCanvas& canvas) {
  const int w = Width(), h = Height();
  const int rowH = DefaultRowHeight + 1;
  const bool bar = ScrollBarShown();
  // Cells and lines end at this edge, leaving the strip to its right to the scroll bar, which is
  // drawn last.
  const int right = bar ? w - kScrollBarWidth : w;
  canvas.Brush = TBrush{Color()};
  canvas.FillRect(ClientRect());
  canvas.Font = Font;
  std::vector<int> shown;
  for (int r = 0; r < FixedRows && r < RowCount(); ++r) shown.push_back(r);
  // A row is added as long as its top lies inside the grid, so a partly visible last row is
  // painted although VisibleRowCount leaves it out.
  for (int r = topRow_; r < RowCount() && (int)shown.size() * rowH < h; ++r) shown.push_back(r);
  int y = 0;
  for (int r : shown) {
    int x = 0;
    for (int c = 0; c < colCount_ && x < right; ++c) {
      int cw = ColWidth(c);
      TRect cell{x, y, std::min(x + cw, right), y + DefaultRowHeight};
      const bool selected = r == row_ && r >= FixedRows;
      canvas.Brush = TBrush{r < FixedRows ? FixedColor : selected ? clHighlight : Color()};
      canvas.FillRect(cell);
      canvas.Font.Color = selected ? clHighlightText : Font.Color;
      canvas.TextOut(x + 2, y + 2, Cell(c, r));
      canvas.Pen = TPen{LineColor};
      canvas.Line(cell.Right, y, cell.Right, y + rowH);
      x += cw + 1;
    }
    // The horizontal line ends with the last column, not at the grid's edge; x has already passed
    // all the drawn columns here.
    canvas.Pen = TPen{LineColor};
    canvas.Line(0, y + DefaultRowHeight, std::min(x, right), y + DefaultRowHeight);
    y += rowH;
  }
  if (!bar) return;
  // The scroll bar: a trough and a thumb as large as the part shown.
  TRect trough{right, 0, w, h};
  canvas.Brush = TBrush{0xF0F0F0};
  canvas.Pen = TPen{0xC0C0C0};
  canvas.Rectangle(trough);
  int data = std::max(1, RowCount() - FixedRows), visible = VisibleRowCount();
  // With h = 200, 40 data rows and 8 visible, the thumb is 40 high, travel is 160 and steps is 32.
  // One fixed row and top row 17 put it at 160 * 16 / 32 = 80; the last top row, 33, puts it at
  // 160, flush with the bottom. The lower bounds avoid a division by zero and a thumb too small to
  // see.
  int thumbH = std::max(8, h * visible / data);
  int travel = std::max(0, h - thumbH), steps = std::max(1, data - visible);
  int top = travel * (topRow_ - FixedRows) / steps;
  canvas.Brush = TBrush{0xA0A0A0};
  canvas.Rectangle(TRect{right + 2, top, w - 2, top + thumbH});
}

void TMyStringGrid::MouseWheel(TShiftState, int delta, int, int) {
  // Moves the view by three rows and leaves the selection where it is; SetTopRow stops at both
  // ends.
  SetTopRow(topRow_ + (delta > 0 ? -3 : 3));
}

void TMyStringGrid::MouseDown(TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft) return;
  // Tested before TakesInput, so the table can be scrolled even when it takes no other input. A
  // press in the upper half pages back, one in the lower half forward, wherever the thumb is.
  if (ScrollBarShown() && x >= Width() - kScrollBarWidth) {
    SetTopRow(topRow_ + (y < Height() / 2 ? -VisibleRowCount() : VisibleRowCount()));
    return;
  }
  if (!TakesInput()) return;
  int col = ColumnBorderAt(x, y);
  if (col >= 0) {
    // sizing_ holds the column while the drag lasts and is -1 otherwise. The left edge is fixed
    // now, as the columns before it do not change during the drag: widths 64 and 64 put column 2
    // at 130, two line pixels included.
    sizing_ = col;
    sizingStartWidth_ = ColWidth(col);
    sizingLeft_ = 0;
    for (int c = 0; c < col; ++c) sizingLeft_ += ColWidth(c) + 1;
    return;
  }
  const int rowH = DefaultRowHeight + 1, headH = FixedRows * rowH;
  int columns = 0;
  for (int c = 0; c < colCount_; ++c) columns += ColWidth(c) + 1;
  if (y < headH || x < 0 || x >= columns) return;
  // With top row 5, row and heading heights of 19 and y = 60, (60 - 19) / 19 = 2 selects row 7. A
  // press below the last row changes nothing.
  int row = topRow_ + (y - headH) / rowH;
  if (row >= RowCount()) return;
  SetRow(row);
  if (Enabled() && Visible()) SetFocus();
}

void TMyStringGrid::MouseMove(TShiftState, int x, int y) {
  // During a drag the width follows the pointer wherever it goes, even outside the heading.
  if (sizing_ >= 0) {
    // At least one pixel: a column of width 0 could no longer be told from its neighbour.
    SetColWidth(sizing_, std::max(1, x - sizingLeft_));
    return;
  }
  SetCursor(TakesInput() && ColumnBorderAt(x, y) >= 0 ? crSizeWE : crDefault);
}

void TMyStringGrid::MouseUp(TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft || sizing_ < 0) return;
  // Compares with the width at the press, so a border dragged out and back again does not mark the
  // project as modified.
  if (ColWidth(sizing_) != sizingStartWidth_) RunState().ProjectModified = true;
  sizing_ = -1;
}

void TMyStringGrid::KeyDown(uint16_t& key, TShiftState) {
  // The steps below need no bounds of their own: SetRow clamps to the data rows and scrolls the
  // selection into view.
  if (!TakesInput()) return;
  switch (key) {
    case kUp: SetRow(row_ - 1); break;
    case kDown: SetRow(row_ + 1); break;
    case kPageUp: SetRow(row_ - VisibleRowCount()); break;
    case kPageDown: SetRow(row_ + VisibleRowCount()); break;
    case kHome: SetRow(FixedRows); break;
    case kEnd: SetRow(RowCount() - 1); break;
    default: return;
  }
  // Reached only for keys used here; a zero key tells the caller it is consumed, while other keys
  // return unchanged.
  key = 0;
}

// =============================================================================================
// TTabelle

TTabelle::TTabelle() : TFP_Element(Row) {
  SetBevelOuter(bvLowered);
  SetBevelWidth(2);
  for (TFormat& f : Formats) {
    f.Options = TFormatOptions{TFormatOption::Fixed};
    f.Digits = 4;
    f.Decimals = 2;
  }
  Grid.SetParent(this);
  Grid.OnDblClick = [this] { DblClick(); };
  // The order matters: SetBounds gives the grid its width and SetKanal its three columns, and
  // FitNewColumns further down relies on both.
  SetBounds(Left(), Top(), 160, 192);
  BackgroundFollowsPanel = false;
  SetHintergrundFarbe(0xFFFFFF);
  SetKanal(1);
  FitNewColumns();
  // DoHotkeyDown and DoHotkeyUp switch on the position in this list, from 1 for "= ADD" to 6 for
  // "= TXT"; inserting or moving an entry means changing both.
  MakeHotkeys(
      10, {" ---", "= ADD", "= RST", "= CPY", "= XLS", "= DOC", "= TXT"},
      [this](THotkey* k) { DoHotkeyDown(k); }, [this](THotkey* k) { DoHotkeyUp(k); });
}

// The grid's 64-pixel columns would run a new table's date column past its edge; the time and the
// date get what their texts take in the grid's font, the value column the rest, with room kept
// for the scroll bar that appears once the rows fill the table. Fixed numbers, not measured
// ones: a new table's record is the same on every machine.
void TTabelle::FitNewColumns() {
  Grid.SetColWidth(Kanal, kNewTimeColumnWidth);
  Grid.SetColWidth(Kanal + 1, kNewDateColumnWidth);
  // The last term, Kanal + 1, stands for the lines between the Kanal + 2 columns. What is left is
  // shared evenly by the value columns, at least one pixel each.
  int rest = Grid.Width() - TMyStringGrid::kScrollBarWidth - kNewTimeColumnWidth -
             kNewDateColumnWidth - Kanal - 1;
  for (int k = 0; k < Kanal; ++k) Grid.SetColWidth(k, std::max(1, rest / Kanal));
}

void TTabelle::SetBounds(int left, int top, int width, int height) {
  TFP_Element::SetBounds(left, top, width, height);
  int fw = FrameWidth();
  // The grid lies inside the frame on all four sides; an element smaller than its frame gives it
  // size 0 rather than a negative one.
  Grid.SetBounds(fw, fw, std::max(0, Width() - 2 * fw), std::max(0, Height() - 2 * fw));
}

void TTabelle::SetHintergrundFarbe(TColor c) {
  // Only a change reaches the grid: painting sets the background it already has.
  if (c == HintergrundFarbe) return;
  TFP_Element::SetHintergrundFarbe(c);
  Grid.SetColor(HintergrundFarbe);
}

void TTabelle::SetKanal(int n) {
  n = std::clamp(n, 1, kMaxChannels);
  // The old time and date headings go first, while Kanal still tells where they are. From 1 to 3
  // channels, columns 1 and 2 become value columns and must not keep those words, which move to
  // columns 3 and 4.
  Grid.SetCell(Kanal, 0, "");
  Grid.SetCell(Kanal + 1, 0, "");
  Kanal = n;
  // Must precede the headings below, because SetCell ignores a column beyond the current count.
  Grid.SetColCount(n + 2);
  Grid.SetCell(n, 0, TimeWord());
  Grid.SetCell(n + 1, 0, DateWord());
}

void TTabelle::ClearRows() {
  Grid.SetRowCount(2);
  // SetRowCount drops rows from the end only, so row 1 survives with its old texts and is emptied
  // cell by cell.
  for (int c = 0; c < Grid.ColCount(); ++c) Grid.SetCell(c, 1, "");
  Grid.SetTopRow(1);
}

std::string TTabelle::HeadingLine(const std::string& sep) const {
  std::string line;
  for (int k = 0; k < Kanal; ++k) line += Heading(k) + sep;
  return line + TimeWord() + sep + DateWord();
}

std::string TTabelle::DataLine(int row, const std::string& sep) const {
  std::string line;
  // This loop takes the values and the time; the date is appended after the decimal separator has
  // been exchanged, so the points within a date stay. With a comma as separator, 3.14 leaves as
  // 3,14.
  for (int k = 0; k <= Kanal; ++k) line += Grid.Cell(k, row) + sep;
  char dec = LocaleInfo().DecimalSeparator;
  if (dec != '.') std::replace(line.begin(), line.end(), '.', dec);
  return line + Grid.Cell(Kanal + 1, row);
}

void TTabelle::TableToLines(std::vector<std::string>& lines) const {
  lines.push_back(HeadingLine("\t"));
  // The grid has at least one data row, so even an emptied table yields a line: with one channel
  // it is two separators.
  for (int r = 1; r < Grid.RowCount(); ++r) lines.push_back(DataLine(r, "\t"));
}

std::string TTabelle::ExportText() const {
  // The export is the clipboard text with ";" for every TAB.
  std::vector<std::string> lines;
  TableToLines(lines);
  std::string text;
  for (const std::string& l : lines) text += ReplaceAll(l, '\t', ";") + "\r\n";
  return text;
}

void TTabelle::CopyToClipboard() {
  std::vector<std::string> lines;
  TableToLines(lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  CopyTextToClipboard(text);
}

void TTabelle::ExportTableText() {
  std::string name =
      AskSaveFileName(ByLanguage("Textdateien (*.txt)|*.TXT", "Text files (*.txt)|*.TXT",
                                 "Fichier texte (*.txt)|*.TXT"),
                      "TXT");
  // Without a file name nothing is written.
  if (name.empty()) return;
  WriteWhole(name, ExportText());
}

std::string TTabelle::HandOffFile(const std::string& extension) const {
  // The file is named after the element, so tables with equal names, or with none, write to the
  // same file and the later hand-off replaces the earlier one.
  std::string base = MakeValidFileName(ElementName.empty() ? std::string("Tabelle") : ElementName);
  return ProgramSettingsFile("Data\\" + base + "." + extension);
}

void TTabelle::SendToExcel() {
  // The spreadsheet gets the table as a CSV file; the template name is resolved and kept as the
  // other hand-off stores it.
  ExcelTemplate = FindDataFile(ExcelTemplate);
  std::string path = HandOffFile("csv");
  // The table's text is in code page 1252 and is converted for the hand-off, while ExportTableText
  // writes the same text unconverted. The file is opened only once it has been written completely.
  if (WriteWhole(path, cp1252::ToUtf8(ExportText()))) shell::Shell().Open(path);
}

void TTabelle::SendToWord() {
  WordTemplate = FindDataFile(WordTemplate);
  // A word processor opens an RTF table in the grid's font: the table the automation made.
  std::vector<std::string> lines;
  TableToLines(lines);
  // Turns the pixel height into points at 96 pixels per inch, adding 48 to round to the nearest: a
  // height of -11 gives (792 + 48) / 96 = 8. RTF counts font sizes in half points, so \fs16 is
  // written for it.
  int points = std::max(1, (std::abs(Grid.Font.Height) * 72 + 48) / 96);
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 " + Grid.Font.Name + ";}}\r\n";
  rtf += "\\f0\\fs" + std::to_string(points * 2) + "\r\n";
  const int columns = Kanal + 2;
  for (const std::string& line : lines) {
    rtf += "\\trowd\\trautofit1";
    // The numbers are right cell edges measured from the left margin in twips, 1440 to the inch,
    // so each column is one inch wide at first: 1440, 2880 and so on.
    for (int c = 1; c <= columns; ++c) rtf += "\\cellx" + std::to_string(c * 1440);
    rtf += "\r\n";
    size_t start = 0;
    // Writes exactly as many cells as the row definition announced. If the line runs out of TABs,
    // start moves to its end and the remaining cells come out empty.
    for (int c = 0; c < columns; ++c) {
      size_t end = line.find('\t', start);
      std::string cell =
          line.substr(start, end == std::string::npos ? std::string::npos : end - start);
      std::string escaped;
      for (char ch : cell) {
        // Backslash and braces are RTF syntax and need a backslash in front. Bytes from 0x80 on
        // become hex escapes, read by the code page named in the header: 0xFC is written as \'fc.
        if (ch == '\\' || ch == '{' || ch == '}') escaped += '\\';
        if ((unsigned char)ch >= 0x80) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\'%02x", (unsigned char)ch);
          escaped += hex;
        } else {
          escaped += ch;
        }
      }
      rtf += "\\intbl " + escaped + "\\cell ";
      start = end == std::string::npos ? line.size() : end + 1;
    }
    rtf += "\\row\r\n";
  }
  rtf += "}\r\n";
  std::string path = HandOffFile("rtf");
  if (WriteWhole(path, rtf)) shell::Shell().Open(path);
}

void TTabelle::SendToNotepad() {
  std::vector<std::string> lines;
  TableToLines(lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  std::string path = HandOffFile("txt");
  if (WriteWhole(path, cp1252::ToUtf8(text))) shell::Shell().Open(path);
}

// The numbers are the tags MenuCommand switches on; DoHotkeyUp uses 3 to 5 as well.
std::vector<TTabelle::TMenuItem> TTabelle::PopupMenuItems() const {
  return {{ByLanguage("Exportieren", "Export", "Exporter"), 1},
          {ByLanguage("Kopieren", "Copy", "Copier"), 2},
          {"Excel", 3, true},
          {"Word", 4, true},
          {"Notepad", 5, true}};
}

std::string TTabelle::SubmenuCaption() const { return Translate("Erzeugen") + "..."; }

void TTabelle::MenuCommand(int tag) {
  switch (tag) {
    case 1: ExportTableText(); break;
    case 2: CopyToClipboard(); break;
    case 3:
      // The three hand-offs fill the clipboard first, so the table can still be pasted if the file
      // cannot be written or opened.
      CopyToClipboard();
      SendToExcel();
      break;
    case 4:
      CopyToClipboard();
      SendToWord();
      break;
    case 5:
      CopyToClipboard();
      SendToNotepad();
      break;
    default: break;
  }
}

void TTabelle::DoHotkeyDown(THotkey* hotkey) {
  if (!hotkey) return;
  switch (hotkey->Action) {
    case 1:
      // The callback is optional; without one this hotkey does nothing, since the table does not
      // produce rows itself.
      if (OnAddRow) OnAddRow();
      break;
    case 2: ClearRows(); break;
    case 3: CopyToClipboard(); break;
    default: break;
  }
}

void TTabelle::DoHotkeyUp(THotkey* hotkey) {
  if (!hotkey) return;
  switch (hotkey->Action) {
    // The hotkey positions 4 to 6 are one higher than the menu tags they run. Positions 1 to 3 act
    // on the press in DoHotkeyDown, these on the release, so no hotkey acts twice.
    case 4: MenuCommand(3); break;
    case 5: MenuCommand(4); break;
    case 6: MenuCommand(5); break;
    default: break;
  }
}

void TTabelle::WriteHtmlPage(THtmlLines& lines) {
  WriteHtmlTitleRow(lines);
  lines.push_back("</BR></BR>");
  lines.push_back("<PRE>");
  std::vector<std::string> table;
  TableToLines(table);
  for (const std::string& l : table) {
    std::string line;
    // TABs become semicolons and blanks are dropped, also those inside a cell: "1,5 V", a TAB and
    // "12:00" give "1,5V;12:00".
    for (char c : l) {
      if (c == '\t') line += ';';
      else if (c != ' ') line += c;
    }
    lines.push_back(line + "</BR>");
  }
  lines.push_back("</PRE>");
}

void TTabelle::ApplyGridFont() {
  std::optional<TSize> s = MeasureElementText(Grid.Font, "A");
  // Without a measurement the row height stays as it was.
  if (!s) return;
  // Paint starts the text 2 pixels below the cell's top; the 4 leave as much room under it.
  if (s->cy > 0) Grid.DefaultRowHeight = s->cy + 4;
  Grid.Invalidate();
}

void TTabelle::FitColumnTo(int col, const std::string& text) {
  // Columns are only widened, so a width the user has set larger is kept.
  std::optional<TSize> s = MeasureElementText(Grid.Font, text);
  // The text starts 2 pixels into the cell; as much again keeps it off the column's line.
  if (s && s->cx + 4 > Grid.ColWidth(col)) Grid.SetColWidth(col, s->cx + 4);
}

std::vector<std::string> TTabelle::DataFiles() const {
  std::vector<std::string> files;
  if (!WordTemplate.empty()) files.push_back(WordTemplate);
  if (!ExcelTemplate.empty()) files.push_back(ExcelTemplate);
  return files;
}

// Serves both directions: the locals start with the current values, the field calls write or
// overwrite them in record order, and the element changes only after the Reading test. The order
// and the version branches are the file format; moving a call makes existing records unreadable.
void TTabelle::RecordFields(TRecordFields& f) {
  TFP_Element::RecordFields(f);
  const uint8_t v = f.Version();
  // The field is 16 bits wide, so a larger height is limited before it is written.
  int height = std::clamp(Height(), -32768, 32767);
  int32_t text = Grid.Font.Color, grid = Grid.Color();
  int kanal = Kanal;
  f.RawInt16("Height", height);
  f.RawColour("TextColor", text);
  f.RawColour("GridColor", grid);
  // Has to be read before the lists below, which take their lengths from it; its range keeps the
  // copies from Formats inside that array.
  f.RawInt16("Kanal", kanal, TRange::Check(1, kMaxChannels));
  std::vector<std::string> headings((size_t)kanal);
  if (f.Writing())
    for (int k = 0; k < kanal; ++k) headings[(size_t)k] = Heading(k);
  if (v >= 40) {
    for (int k = 0; k < kanal; ++k)
      f.String(f.Listing() ? "Heading" + std::to_string(k + 1) : "Heading", headings[(size_t)k]);
  } else if (v > 1) {
    for (int k = 0; k < kanal; ++k) f.ShortString("Heading", headings[(size_t)k], 4);
  } else {
    // The oldest records hold four headings whatever the channel count.
    headings.resize(std::max<size_t>(4, headings.size()));
    // A version 1 record with two channels still carries four headings: all are read to keep the
    // position in the stream, and the first two are used.
    for (int k = 0; k < 4; ++k) f.ShortString("Heading", headings[(size_t)k], 4);
  }
  std::vector<TFormat> formats(Formats.begin(), Formats.begin() + kanal);
  std::vector<int32_t> widths((size_t)kanal + 2);
  for (int c = 0; c < kanal + 2; ++c) widths[(size_t)c] = Grid.ColWidth(c);
  std::string fontName = Grid.Font.Name;
  int32_t fontHeight = Grid.Font.Height, fixedColor = Grid.FixedColor;
  std::string word = WordTemplate, excel = ExcelTemplate;
  if (v >= 40) {
    f.Part("Formats", [&] {
      for (TFormat& fmt : formats) {
        if (f.Writing()) fmt.SaveToStream(f.Writer());
        else fmt.LoadFromStream(f.Reader());
      }
    });
    for (int32_t& w : widths) f.Integer("ColWidth", w, TRange::Clamp(0, 32767));
    f.String("FontName", fontName);
    f.Integer("FontHeight", fontHeight, TRange::Clamp(-32768, 32767));
    f.Integer("HeadingColor", fixedColor);
    f.String("WordTemplate", word);
    f.String("ExcelTemplate", excel);
  }
  if (!f.Reading()) return;
  // From here on the values read are applied to the element.
  CheckElementSize(f, Width(), height);
  SetBounds(Left(), Top(), Width(), height);
  // A negative colour in the record leaves the current one in place, here and for the grid.
  if (text >= 0) Grid.Font.Color = text;
  if (grid >= 0) Grid.SetColor(grid);
  // Records before version 40 hold no column widths: they show the grid's own.
  if (v < 40)
    for (int c = 0; c < Grid.ColCount(); ++c) Grid.SetColWidth(c, Grid.DefaultColWidth);
  // Comes before the headings and widths, because the grid ignores columns it does not have yet.
  // It also sets the time and date headings in the current language; the record holds none for
  // them.
  SetKanal(kanal);
  for (int k = 0; k < kanal; ++k) Grid.SetCell(k, 0, headings[(size_t)k]);
  if (v < 40) return;
  for (int k = 0; k < kanal; ++k) Formats[(size_t)k] = formats[(size_t)k];
  for (int c = 0; c < kanal + 2; ++c) Grid.SetColWidth(c, widths[(size_t)c]);
  Grid.Font.Name = fontName;
  Grid.Font.Height = fontHeight;
  // Name and height have to be set first, as the row height is measured from them.
  ApplyGridFont();
  Grid.FixedColor = fixedColor;
  WordTemplate = word;
  ExcelTemplate = excel;
}

namespace {
// The rows of value column k (0-based): heading, width and format, present for k < Kanal.
template <int K>
void ColumnFields(std::vector<TField<TTabelle>>& heads, std::vector<TField<TTabelle>>& widths,
                  std::vector<TField<TTabelle>>& formats) {
  using F = TFieldOf<TTabelle>;
  // Each K instantiates its own set of names, which lasts as long as the program. With K as a
  // template argument the functions below need no captures; K = 0 gives Heading1, Width1 and
  // Format1.
  static const std::string names[3] = {"Heading" + std::to_string(K + 1),
                                       "Width" + std::to_string(K + 1),
                                       "Format" + std::to_string(K + 1)};
  // The field table is shared by all tables and lists kMaxChannels columns; this test decides for
  // the one at hand which of them exist.
  auto present = [](const TTabelle& t) { return K < t.Kanal; };
  auto caption = [] { return Translate("Spalte") + " " + std::to_string(K + 1); };
  heads.push_back(
      std::move(F::DialogOnly(
                    names[0], [](const TTabelle& t) { return t.Heading(K); },
                    [](TTabelle& t, std::string s) { t.Grid.SetCell(K, 0, std::move(s)); })
                    .TextRow("Spalte", 0, 140)
                    .If(present)
                    .CaptionFrom(caption)));
  widths.push_back(std::move(F::DialogOnly(
                                 names[1], [](const TTabelle& t) { return t.Grid.ColWidth(K); },
                                 [](TTabelle& t, int w) { t.Grid.SetColWidth(K, w); })
                                 .SpinRow("Spalte", 10, 400, 64)
                                 .If(present)
                                 .CaptionFrom(caption)));
  formats.push_back(std::move(F::DialogOnly(
                                  names[2], [](const TTabelle& t) { return t.Formats[K]; },
                                  [](TTabelle& t, TFormat fmt) { t.Formats[K] = std::move(fmt); })
                                  .FormatRow("Spalte")
                                  .If(present)
                                  .CaptionFrom(caption)));
}

// Expands to one ColumnFields call per K, in ascending order.
template <int... K>
void AllColumns(std::integer_sequence<int, K...>, std::vector<TField<TTabelle>>& h,
                std::vector<TField<TTabelle>>& w, std::vector<TField<TTabelle>>& f) {
  (ColumnFields<K>(h, w, f), ...);
}
}  // namespace

const TFieldTable<TTabelle>& TTabelle::Fields() {
  using F = TFieldOf<TTabelle>;
  using T = TTabelle;
  // Built once, at the first call, and shared by all tables afterwards.
  static const TFieldTable<TTabelle> table = [] {
    TFieldTable<T> t{
        F::DialogOnly(
            "TextColor", [](const T& t) { return t.Grid.Font.Color; },
            [](T& t, TColor c) {
              t.Grid.Font.Color = c;
              t.Grid.Invalidate();
            })
            .ColourRow("Text"),
        F::DialogOnly(
            "HeadingColor", [](const T& t) { return t.Grid.FixedColor; },
            [](T& t, TColor c) {
              t.Grid.FixedColor = c;
              t.Grid.Invalidate();
            })
            .ColourRow("Titel"),
        F::DialogOnly(
            "FontName", [](const T& t) { return t.Grid.Font.Name; },
            [](T& t, std::string n) { t.Grid.Font.Name = std::move(n); })
            .FontRow("Schriftart", "FontSize"),
        // The dialog shows the height as the font's size; a changed size is a height in points.
        F::DialogOnly(
            "FontSize", [](const T& t) { return std::abs(t.Grid.Font.Height); },
            [](T& t, int size) {
              // The dialog shows the height without its sign. An unchanged size must therefore not
              // be written back, or a positive height would turn negative; with -11 shown as 11,
              // entering 14 stores -14.
              if (size != std::abs(t.Grid.Font.Height))
                t.Grid.Font.Height = -std::clamp(size, 1, 32767);
            }),
        F::DialogOnly("WordTemplate", &T::WordTemplate)
            .FileRow("MS-Word", 0, 180, "*.DOT", "DOT")
            .Verbatim(),
        F::DialogOnly("ExcelTemplate", &T::ExcelTemplate)
            .FileRow("MS-Excel", 0, 180, "*.XLT", "XLT")
            .Verbatim(),
        F::DialogOnly("HintRow", &T::Hint, &T::SetHint).TextRow("Hinweistext", 0, 140),
    };
    std::vector<TField<T>> heads, widths, formats;
    AllColumns(std::make_integer_sequence<int, kMaxChannels>{}, heads, widths, formats);
    // Appended list by list: all headings, then all widths, then all formats.
    for (auto* list : {&heads, &widths, &formats})
      for (TField<T>& f : *list) t.List.push_back(std::move(f));
    return t;
  }();
  return table;
}

int TTabelle::EditProperties() {
  TPropDialog& d = Default_Dlg();
  d.SetCaption(Hint());
  d.SetHelpContext(HelpContext());
  TPropSheet& s = d.Sheet();
  TFieldRows<TTabelle> rows(*this, Fields());
  s.AddCaptionProp(Translate("Farbe"));
  rows.Add(s, "TextColor");
  rows.Add(s, TFP_Element::Fields(), "Background");
  rows.Add(s, "HeadingColor");
  // The literal is split because a hex escape takes every hex digit that follows, and the "b" and
  // "e" after \xDC would be read as part of it.
  const std::string columns[3][2] = {{"\xDC"
                                      "berschrift",
                                      "Heading"},
                                     {"Breite", "Width"},
                                     {"Format", "Format"}};
  for (const auto& section : columns) {
    s.AddCaptionProp(Translate(section[0]));
    // The names built here, such as Width2, must match those made in ColumnFields. They count from
    // 1 and stop at Kanal, so columns without data get no row.
    for (int k = 1; k <= Kanal; ++k) rows.Add(s, section[1] + std::to_string(k));
  }
  s.AddCaptionProp(Translate("Schriftart"));
  rows.Add(s, "FontName");
  s.AddCaptionProp(Translate("Vorlagen"));
  rows.Add(s, "WordTemplate");
  rows.Add(s, "ExcelTemplate");
  s.AddCaptionProp(Translate("Hotkeys"));
  AddHotkeyRows(s);
  s.AddCaptionProp(Translate("Optionen"));
  rows.Add(s, "HintRow");
  AddRuntimeEditableRow(s, rows);
  int result = d.ShowModal();
  // Only OK carries the edited values into the table. The font setters change name and height
  // alone, so the row height catches up in ApplyGridFont after this.
  if (result == mrOk) rows.Commit();
  // Whatever the result, the grid takes its font again.
  ApplyGridFont();
  Invalidate();
  return result;
}
