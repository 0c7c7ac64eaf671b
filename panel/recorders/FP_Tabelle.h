#pragma once
// The value table: recorded values as rows of a grid, one column per channel, then the time and
// the date. Its block appends a row on each trigger edge. The user exports the table as a
// ";"-separated text file, copies it to the clipboard as tab-separated text, or hands it to the
// desktop's spreadsheet, word processor or text editor (a file the program writes and opens
// with the desktop's default program). The rows live only in the grid: they are never saved.
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "panel/framework/FP_Element.h"
#include "panel/framework/WebPublish.h"
#include "services/Formats.h"

// A string grid: cells of text in rows, the first `FixedRows` rows a heading; a vertical scroll
// bar appears when the rows do not fit. It paints itself; the wheel and the bar scroll it. One
// data row is selected as a whole (a click or the cursor keys choose it), and the user sizes a
// column by dragging its right border in the heading row. While the control it sits on is
// disabled (a panel being edited) the grid takes no mouse or keys of its own.
class TMyStringGrid : public TPanelControl {
public:
  TMyStringGrid();
  std::string_view ClassName() const override { return "TMyStringGrid"; }

  int ColCount() const { return colCount_; }
  int RowCount() const { return (int)rows_.size(); }
  // New cells are empty; widths of new columns are `DefaultColWidth`.
  void SetColCount(int n);
  void SetRowCount(int n);
  const std::string& Cell(int col, int row) const;
  void SetCell(int col, int row, std::string text);
  // Removes one row; the rows below move up.
  void DeleteRow(int row);

  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int DefaultColWidth = 64;
  int DefaultRowHeight = 18;
  int FixedRows = 1;
  TFont Font;
  TColor FixedColor = 0xF0F0F0;
  TColor LineColor = 0xC0C0C0;

  // The first data row shown (FixedRows .. RowCount - 1).
  int TopRow() const { return topRow_; }
  void SetTopRow(int row);
  // Data rows that fit below the heading (at least 1).
  int VisibleRowCount() const;
  bool ScrollBarShown() const { return RowCount() - FixedRows > VisibleRowCount(); }
  static constexpr int kScrollBarWidth = 16;

  // The selected data row (FixedRows .. RowCount - 1); setting it scrolls it into view.
  int Row() const { return row_; }
  void SetRow(int row);
  // The column whose right border lies at `x` (within `kSizingMargin` pixels) in the heading
  // row `y`; -1 elsewhere.
  int ColumnBorderAt(int x, int y) const;
  static constexpr int kSizingMargin = 2;
  // The column being sized by the user, -1 when none.
  int SizingColumn() const { return sizing_; }

  std::function<void()> OnDblClick;

  void Paint(TCanvas& canvas) override;
  void MouseWheel(TShiftState shift, int delta, int x, int y) override;
  // A press on the scroll bar pages up or down; on a column border in the heading row it starts
  // sizing that column; on a data row it selects the row and takes the focus.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // While sizing: the column's right border follows the mouse. Else the cursor shows where a
  // border can be taken.
  void MouseMove(TShiftState shift, int x, int y) override;
  // Ends the sizing; a width that changed marks the project modified (it is saved with it).
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  // Up, Down, Page Up, Page Down, Home and End move the selected row.
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void DblClick() override {
    if (OnDblClick) OnDblClick();
  }

private:
  int colCount_ = 0;
  std::deque<std::vector<std::string>> rows_;
  // No input of the user while the control the grid sits on is disabled.
  bool TakesInput() const { return !Parent() || Parent()->Enabled(); }
  std::vector<int> widths_;
  int topRow_ = 1;
  int row_ = 1;
  int sizing_ = -1;
  int sizingLeft_ = 0, sizingStartWidth_ = 0;
};

class TTabelle : public TFP_Element {
public:
  static const TElementClass Row;
  // 160 x 192, white, one value column, ten hotkeys.
  TTabelle();

  static constexpr int kMaxChannels = 16;
  // At least this many rows (the heading included) make the block drop the oldest data row.
  static constexpr int kMaxGridRows = 30000;

  // ---- fields, in declared order ----
  std::string WordTemplate;
  std::string ExcelTemplate;
  int Kanal = 1;
  std::array<TFormat, 17> Formats;
  TMyStringGrid Grid;
  // Fired by the "= ADD" hotkey; set by the block at simulation start.
  std::function<void()> OnAddRow;

  // Empties the old time and date headings, sets the column count to n + 2 and heads the time
  // and date columns anew (n is held in 1..16).
  void SetKanal(int n);
  // The heading row and one empty data row remain.
  void ClearRows();
  // The heading cell of a value column (0-based).
  const std::string& Heading(int column) const { return Grid.Cell(column, 0); }
  // The table as tab-separated lines, appended to `lines` (see the heading rule in the source).
  void TableToLines(std::vector<std::string>& lines) const;
  // The ";"-separated text lines of the text export, each ending in CR LF.
  std::string ExportText() const;
  void CopyToClipboard();
  // Asks for a file name and writes the text export (file errors are not reported).
  void ExportTableText();
  // The hand-offs to the desktop's programs (each after the clipboard copy): the table written
  // as a file beside the program's data ("Data" folder) and opened with the default program.
  void SendToExcel();
  void SendToWord();
  void SendToNotepad();
  // The files the hand-offs write: native paths.
  std::string HandOffFile(const std::string& extension) const;

  struct TMenuItem {
    std::string Caption;
    int Tag;
    // Items of the submenu "Erzeugen...".
    bool InSubmenu = false;
  };
  // Export, Copy, and the submenu with Excel, Word and Notepad.
  std::vector<TMenuItem> PopupMenuItems() const;
  std::string SubmenuCaption() const;
  void MenuCommand(int tag);
  void DoHotkeyDown(THotkey* hotkey);
  void DoHotkeyUp(THotkey* hotkey);

  // The detail page of the web link: the title row and the table as preformatted text.
  void WriteHtmlPage(THtmlLines& lines) override;

  // The grid font's text height of "A" + 4 becomes the row height (when text can be measured).
  void ApplyGridFont();
  // A column narrower than `text` in the grid font (with the cell's margins) widens to it, so
  // that the time and date a row writes are not cut; a wider column stays as the user sized it.
  void FitColumnTo(int col, const std::string& text);
  // A new table's columns: time and date at these widths, the values sharing the rest.
  static constexpr int kNewTimeColumnWidth = 47, kNewDateColumnWidth = 60;
  void FitNewColumns();

  void SetBounds(int left, int top, int width, int height) override;
  void SetHintergrundFarbe(TColor c) override;
  void RecordFields(TRecordFields& f) override;
  int EditProperties() override;
  void ResetContents() override { ClearRows(); }
  std::vector<std::string> DataFiles() const override;
  static const TFieldTable<TTabelle>& Fields();

private:
  // The cells of data row `row` joined by `sep`, every "." of the value and time cells made the
  // locale's decimal separator.
  std::string DataLine(int row, const std::string& sep) const;
  std::string HeadingLine(const std::string& sep) const;
};
