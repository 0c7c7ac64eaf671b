/*
 * Logs input values as rows of a panel table. Calculate watches the last two inputs: a low reset
 * empties the table, otherwise a falling edge of the add input calls AddRow, which the element can
 * also trigger through the callback set in SimStart. The number of value inputs n fixes the
 * positions of the two control inputs (n and n + 1), so SetChannels keeps the element, the pin
 * count and the pin names in step.
 */
#include "blocks/panel/BT_Tabelle.h"

#include <algorithm>

#include "blocks/system/BT_DateTime.h"
#include "core/BlockDialog.h"
#include "panel/recorders/FP_Tabelle.h"
#include "platform/Locale.h"
#include "services/Translate.h"

const TBlockClass TBTTabelle::Row{
    .Name = "TBTTabelle",
    .TypeName = {"Tabelle", "Table", "Table"},
    .LibraryPage = "Schreiber.bib",
    .Prefix = {"TAB"},
    .Inputs = 3,
    .Outputs = 0,
    .InputNames = kBlankPins,
    .OutputNames = kBlankPins,
    .HelpContext = 18060,
    .ElementClass = "TTabelle",
    .HasProperties = true,
    .Create = &Construct<TBTTabelle>,
    .LibraryOrder = 3,
};

TBTTabelle::TBTTabelle() : TBTFront(Row) { NameInputs(); }

TTabelle* TBTTabelle::Table() const { return ElementAs<TTabelle>(); }

int TBTTabelle::Channels() const {
  if (TTabelle* t = Table()) return t->Kanal;
  return std::clamp((int)Inputs.size() - 2, 1, TTabelle::kMaxChannels);
}

void TBTTabelle::NameInputs() {
  // With 5 inputs n is 3: E1, E2 and E3, then |Add at index 3 and /RST at index 4.
  int n = (int)Inputs.size() - 2;
  for (int i = 0; i < (int)Inputs.size(); ++i)
    Inputs[(size_t)i].Name = i < n ? "E" + std::to_string(i + 1) : i == n ? "|Add" : "/RST";
}

bool TBTTabelle::AcceptsPinCounts(int inputs, int outputs) const {
  return inputs >= 3 && inputs <= TTabelle::kMaxChannels + 2 && outputs == 0;
}

void TBTTabelle::SimStart() {
  if (TTabelle* t = Table()) {
    t->ClearRows();
    t->OnAddRow = [this] { AddRow(); };
  }
  // Starting from false, the add input has to be seen high before its fall counts.
  LastAdd = false;
}

void TBTTabelle::Calculate() {
  const int n = (int)Inputs.size() - 2;
  bool a = GetDigitalInput(n);
  // Reset wins over add: an edge that arrives while /RST is low adds no row, and since LastAdd is
  // still updated below, it is not made up later.
  if (!GetDigitalInput(n + 1)) {
    if (TTabelle* t = Table()) t->ClearRows();
  } else if (LastAdd && !a) {
    AddRow();
  }
  LastAdd = a;
}

void TBTTabelle::AddRow() {
  TTabelle* t = Table();
  if (!t) return;
  TMyStringGrid& g = t->Grid;
  // A full grid loses row 1 before it grows, so the row count ends at the limit again and row 0
  // stays in place.
  if (g.RowCount() >= TTabelle::kMaxGridRows) g.DeleteRow(1);
  if (!g.Cell(0, 1).empty()) g.SetRowCount(g.RowCount() + 1);
  const int row = g.RowCount() - 1;
  // The element's channels; inputs the block lacks read as open inputs.
  const int n = t->Kanal;
  for (int k = 0; k < n; ++k) {
    // An unformatted channel takes the input as text; the others read it as a number and format
    // that.
    const TFormat& f = t->Formats[(size_t)k];
    g.SetCell(k, row,
              f.Options.Has(TFormatOption::Unformatted) ? f.FormatText(GetInputText(k))
                                                        : f.FormatValue((double)GetAnalogInput(k)));
  }
  TLocalClock c = LocalClockNow();
  const TLocaleInfo& li = LocaleInfo();
  g.SetCell(
      n, row,
      FormatDateTimePattern(li.LongTimeFormat, c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second));
  g.SetCell(n + 1, row,
            FormatDateTimePattern(li.ShortDateFormat, c.Year, c.Month, c.Day, c.Hour, c.Minute,
                                  c.Second));
  t->FitColumnTo(n, g.Cell(n, row));
  t->FitColumnTo(n + 1, g.Cell(n + 1, row));
  // Scrolls to the newest row: 30 rows with 8 visible give top row 22, and a table that fits stays
  // at 0.
  g.SetTopRow(std::max(0, g.RowCount() - g.VisibleRowCount()));
}

// The channel count lives in the element (or in the inputs of a block without one); the dialog's
// combo shows it from 1 and sets the element and the inputs together.
const TFieldTable<TBTTabelle>& TBTTabelle::Fields() {
  using F = TFieldOf<TBTTabelle>;
  using T = TBTTabelle;
  static const TFieldTable<TBTTabelle> table{
      F::DialogOnly(
          "Channels", [](const T& b) { return b.Channels() - 1; }, &T::SetChannels)
          .ComboRow(
              "Kan\xE4le",
              [] {
                std::vector<std::string> items;
                for (int i = 1; i <= TTabelle::kMaxChannels; ++i)
                  items.push_back(std::to_string(i));
                return items;
              },
              64),
  };
  return table;
}

void TBTTabelle::SetChannels(int index) {
  // Index 3 means 4 channels and so 6 inputs. With an element, the count is read back from it, so
  // the pins follow what the element has taken.
  int n = std::clamp(index + 1, 1, TTabelle::kMaxChannels);
  if (TTabelle* t = Table()) {
    t->SetKanal(n);
    n = t->Kanal;
  }
  if ((int)Inputs.size() != n + 2) SetInputCount(n + 2);
  NameInputs();
}

int TBTTabelle::EditProperties() {
  TBlockDialog dlg(*this, GetTypeName());
  dlg.Add(*this, Fields(), "Channels");
  return dlg.Show();
}

void TBTTabelle::Paint(TCanvas& canvas) {
  TBTFront::Paint(canvas);
  const TRect& b = BodyRect;
  const int cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2 - 14;
  const int w = std::max(10, b.Width() - 40), h = std::max(20, b.Height() - 80);
  TRect pic{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
  const TColor pen = SymbolPen();
  canvas.Pen = TPen{pen, 2};
  canvas.Brush = TBrush{clWhite};
  canvas.Rectangle(pic);
  canvas.Brush = TBrush{pen};
  canvas.FillRect(TRect{pic.Left, pic.Top, pic.Right, pic.Top + 10});
  canvas.Pen = TPen{0xC0C0C0, 1};
  const int step = 10;
  for (int y = pic.Top + 10 + step; y < pic.Bottom; y += step)
    canvas.Line(pic.Left + 1, y, pic.Right - 1, y);
  canvas.Line(cx - 9, pic.Top + 10, cx - 9, pic.Bottom - 1);
  canvas.Pen = TPen{clBlack, 2};
  canvas.Brush.Style = TBrushStyle::bsClear;
  // The outline is drawn again with a clear brush, which covers the ends of the grid lines without
  // erasing the picture.
  canvas.Rectangle(pic);
}
