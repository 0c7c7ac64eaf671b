/*
 * Shows a library page as a column of sample blocks and turns clicks on it into picks for the
 * board. LoadPage and SetItems replace Items, and Relayout then places them and sizes the widget.
 * LayoutBlock appends one entry to RowBottoms per item, so the same index serves both lists;
 * painting and hit tests rely on that. Layout works in logical units, with PixelsPer254 as the
 * ratio to pixels in both directions. A press goes through PickAt, which sets picked_, and moves
 * are passed on as a drag until the release clears it.
 */
#include "app/ui/Bibo.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/LibraryPages.h"
#include "app/ProjectFile.h"
#include "core/BT_Makro.h"
#include "core/CircuitStream.h"
#include "core/Iobt.h"
#include "core/ui/QtCanvas.h"
#include "hardware/BT_Hardware.h"
#include "platform/Paths.h"
#include "services/Helpers.h"
#include "services/Translate.h"

TBibo::TBibo(QWidget* parent) : QWidget(parent) { setMinimumWidth(40); }

TBibo::~TBibo() = default;

// At zoom 5, 80 pixels stand for 254 logical units.
int TBibo::PixelsPer254() const { return (int)std::lround(Zoom * 16); }

bool TBibo::LoadPage(const std::string& nativeFile) {
  FileName = nativeFile;
  // Points into Items, so it has to be cleared before the items are destroyed.
  PickedMacro = nullptr;
  Items.clear();
  std::vector<uint8_t> bytes;
  std::string error;
  // A page that is not installed shows as an empty page; only a damaged one is reported.
  if (!std::filesystem::exists(nativeFile)) {
    Relayout();
    return true;
  }
  bool ok = ReadFileBytes(nativeFile, bytes, error);
  if (ok) {
    try {
      // Fills Items directly, so the blocks read before an exception remain on the page.
      ReadLibraryPage(bytes, Items);
    } catch (const std::exception& e) {
      error = e.what();
      ok = false;
    }
  }
  // Runs after a failed read as well, so the rows match whatever Items holds by the time OnError
  // is called.
  Relayout();
  // The reason ("Stream-Lesefehler" and the like) tells a user nothing: the message says which
  // page it was and what became of it.
  if (!ok && OnError)
    OnError(std::string(ByLanguage("Die Bibliotheksseite \"", "The library page \"",
                                   "La page de biblioth\xE8que \"")) +
            paths::FromNative(nativeFile) +
            ByLanguage("\" ist besch\xE4"
                       "digt und wurde \xFC"
                       "bersprungen.",
                       "\" is damaged and was skipped.",
                       "\" est endommag\xE9"
                       "e et a \xE9t\xE9 ignor\xE9"
                       "e."));
  return ok;
}

// Takes ownership; the previous items are destroyed by the assignment, hence PickedMacro is
// dropped first.
void TBibo::SetItems(std::vector<std::unique_ptr<TBauteil>> items) {
  PickedMacro = nullptr;
  Items = std::move(items);
  Relayout();
}

void TBibo::LayoutBlock(TBauteil& item) {
  auto* block = dynamic_cast<TIOBauteil*>(&item);
  TRect b = item.GetBounds();
  int w = b.Right - b.Left;
  // Centred, then shifted by 20: on a page 400 wide, a block 100 wide goes to 170, or to 200 when
  // it has both inputs and outputs.
  int x = PageWidth / 2 - w / 2 + 20;
  if (block && block->InputCount > 0 && block->OutputCount > 0) x += 30;
  if (block) {
    // Moves by the difference to the present position, so repeated layouts don't add up. Paint
    // events depend on this, as each one lays the rows out again.
    block->MoveBy(x - block->X, LayoutY - block->Y);
  } else {
    item.MoveBy(x - item.X, LayoutY - item.Y);
  }
  if (TextOnly) {
    LayoutY += 99;
    RowBottoms.push_back(LayoutY);
  } else {
    // The 75 units below the symbol make room for the name. A block 120 high at 20 ends its row at
    // 215, and the next block starts at 260.
    LayoutY += (b.Bottom - b.Top) + 75;
    RowBottoms.push_back(LayoutY);
    LayoutY += 45;
  }
  // Library symbols show no open-pin marks.
  if (block) {
    for (TBauteilPin& p : block->Inputs) p.Connected = 1;
    for (TBauteilPin& p : block->Outputs) p.Connected = 1;
  }
}

void TBibo::LayoutRows() {
  RowBottoms.clear();
  // Converts the widget's width to logical units: 240 pixels at zoom 5 give 240 * 254 / 80 = 762.
  // The inner max prevents a division by zero when a tiny zoom rounds to 0 pixels.
  PageWidth = std::max(40, width() * 254 / std::max(1, PixelsPer254()));
  LayoutY = TextOnly ? 0 : 20;
  for (auto& item : Items) LayoutBlock(*item);
}

// A silent view gets its rows laid out but is neither resized nor repainted.
void TBibo::Relayout() {
  LayoutRows();
  if (!Silent) {
    // The product is formed in 64 bits before the division. A LayoutY of 1000 at zoom 5 gives 314
    // + 10 = 324 pixels, raised to the parent's height if that is greater, so a short page still
    // fills the column.
    int h = (int)((int64_t)LayoutY * PixelsPer254() / 254) + 10;
    QWidget* p = parentWidget();
    setMinimumHeight(std::max(h, p ? p->height() : 0));
    resize(width(), std::max(h, p ? p->height() : 0));
    update();
  }
}

// RowBottoms ascends, so the first bottom below the point decides and x plays no part. With
// bottoms 215 and 410, y 214 is row 0 and y 215 already row 1: the gap above a block belongs to
// it. Past the last bottom the result is -1.
int TBibo::BlockAt(int, int y) const {
  for (size_t i = 0; i < RowBottoms.size(); ++i)
    if (RowBottoms[i] > y) return (int)i;
  return -1;
}

// The box is the lowest 45 units at the left edge: for a bottom of 215, y from 170 to 214.
bool TBibo::HitHelpBox(int x, int y) const {
  for (int bottom : RowBottoms)
    if (x >= 0 && x < 45 && y >= bottom - 45 && y < bottom) return true;
  return false;
}

// The 45 units above the help box. It answers for rows of any kind, so the caller must check that
// the item is a hardware block.
bool TBibo::HitInfoBox(int x, int y) const {
  for (int bottom : RowBottoms)
    if (x >= 0 && x < 45 && y >= bottom - 90 && y < bottom - 45) return true;
  return false;
}

void TBibo::paintEvent(QPaintEvent*) {
  if (Silent) return;
  QPainter painter(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, isEnabled() ? QColor(0xFA, 0xFA, 0xFF) : QColor(0xC0, 0xC0, 0xC0));
  g.setColorAt(1, isEnabled() ? QColor(0xE4, 0xE4, 0xE8) : QColor(0xC0, 0xC0, 0xC0));
  painter.fillRect(rect(), g);
  // The column may have been sized since the page was read: centre the rows in today's width.
  LayoutRows();
  QtCanvas canvas(painter);
  canvas.SetBoardMapping(PixelsPer254());
  for (size_t i = 0; i < Items.size() && i < RowBottoms.size(); ++i) {
    TBauteil& item = *Items[i];
    TColor textColor = TextOnly ? clBlack : 0x808080;
    if (!TextOnly) {
      // Keeps painter changes made by an item's drawing from reaching the caption and the next
      // rows.
      painter.save();
      item.Paint(canvas);
      painter.restore();
    }
    int y = RowBottoms[i] + (TextOnly ? 0 : 4);
    canvas.Pen.Color = 0x808080;
    canvas.Pen.Width = 3;
    canvas.Pen.Style = TPenStyle::psSolid;
    canvas.Line(0, y, PageWidth, y);
    std::string name;
    if (auto* b = dynamic_cast<TIOBauteil*>(&item)) name = b->GetTypeName();
    canvas.Font.Name = "ARIAL";
    canvas.Font.Height = 44;
    canvas.Font.Style = 0;
    canvas.Font.Color = textColor;
    canvas.Brush.Style = TBrushStyle::bsClear;
    // A carriage return in the type name splits it into two caption lines, set 35 units apart
    // around the place of a single one.
    size_t cr = name.find('\r');
    if (cr == std::string::npos) {
      // The 40 moves the text 20 units left of centre: on a page 762 wide, a name 200 wide starts
      // at 261.
      canvas.TextOut((PageWidth - canvas.TextWidth(name) - 40) / 2, y - 70, name);
    } else {
      std::string a = name.substr(0, cr), b = name.substr(cr + 1, 250);
      canvas.TextOut((PageWidth - canvas.TextWidth(a) - 40) / 2, y - 85, a);
      canvas.TextOut((PageWidth - canvas.TextWidth(b) - 40) / 2, y - 50, b);
    }
    canvas.Pen.Width = 1;
    canvas.Pen.Color = 0x808080;
    canvas.Rectangle(TRect{0, y - 45, 45, y});
    canvas.Font.Style = 3;  // bold italic
    canvas.Font.Color = 0x808080;
    canvas.TextOut(14, y - 45, "?");
    if (dynamic_cast<TBTHardware*>(&item)) {
      canvas.Rectangle(TRect{0, y - 90, 45, y - 45});
      canvas.TextOut(20, y - 90, "i");
    }
  }
}

void TBibo::PickAt(QPoint pos, Qt::MouseButton button) {
  picked_ = false;
  int r = PixelsPer254();
  // The inverse of the drawing scale: at zoom 5, pixel 100 becomes logical 317.
  int x = pos.x() * 254 / r, y = pos.y() * 254 / r;
  int i = BlockAt(x, y);
  if (i < 0) {
    PickedMacro = nullptr;
    return;
  }
  TBauteil& item = *Items[(size_t)i];
  // The boxes lie inside the rows, so they are tested before the pick. A click on them returns
  // with picked_ still false and starts no drag.
  if (HitHelpBox(x, y)) {
    if (auto* b = dynamic_cast<TIOBauteil*>(&item)) ShowHelpTopic(b->HelpContext);
    return;
  }
  if (HitInfoBox(x, y)) {
    if (auto* hw = dynamic_cast<TBTHardware*>(&item)) {
      if (OnInfo) OnInfo(*hw);
      // Only a hardware block ends the click here; for other items this area is an ordinary part
      // of the row and picks it.
      return;
    }
  }
  auto* macro = dynamic_cast<TMakro*>(&item);
  // Recorded before the button test, so a right click also tells which macro is meant; a block
  // other than a macro sets null.
  PickedMacro = macro;
  if (button != Qt::LeftButton) return;
  picked_ = true;
  if (macro) {
    if (OnPickMacro) OnPickMacro(*macro);
    return;
  }
  // The item itself stays on the page; the board receives it in written form.
  TMemoryStream pick;
  WritePickStream(item, pick);
  if (OnPickBlock) OnPickBlock(pick);
}

void TBibo::mousePressEvent(QMouseEvent* event) {
  PickAt(event->position().toPoint(), event->button());
}

void TBibo::mouseMoveEvent(QMouseEvent* event) {
  // The library holds the mouse until the button is released (Qt's implicit grab): without
  // this the board would not see the moves of a drag, and the picked block would wait where
  // it was inserted.
  if (picked_ && (event->buttons() & Qt::LeftButton) && OnPickDrag)
    OnPickDrag(event->globalPosition().toPoint());
}

void TBibo::mouseReleaseEvent(QMouseEvent*) { picked_ = false; }

void TBibo::wheelEvent(QWheelEvent* event) {
  int dy = event->angleDelta().y();
  // A purely sideways turn has no vertical part and does nothing here.
  if (dy == 0) return;
  event->accept();
  if (event->buttons() & Qt::MiddleButton) {
    if (OnWheelPage) OnWheelPage(dy < 0);
    return;
  }
  // A tenth of the scroll range per turn.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      QScrollBar* bar = area->verticalScrollBar();
      // A range of 3000 moves by 300; at least 1 keeps ranges below 10 scrollable. A positive dy,
      // the wheel turned up, lowers the bar's value.
      int step = std::max(1, (bar->maximum() - bar->minimum()) / 10);
      bar->setValue(bar->value() + (dy < 0 ? step : -step));
      return;
    }
}
