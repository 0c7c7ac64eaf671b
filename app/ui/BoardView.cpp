/*
 * Turns Qt events on a scrolling viewport into calls on the shown board's editor, and paints the
 * board's items with that editor's temporary figures on top. Zoom, scroll offsets, mode and cursor
 * live in the editor; after passing on input the view copies them back through SyncScrollBars and
 * ApplyCursor. SetBoard changes board_ and editor_ together and moves the observer pointer, so the
 * two must not be set apart. Notices from a board are compared with board_ and dropped when
 * another board is shown.
 */
#include "app/ui/BoardView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/Iobt.h"
#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/ui/QtCanvas.h"

namespace {

// Background of the working area while editing and while the simulation runs.
const QColor kEditBackground(255, 255, 255);
const QColor kRunBackground(234, 236, 239);
const QColor kGridColor(200, 200, 200);

// Buttons other than right and middle, such as the side buttons of a mouse, count as the left one.
TBoardButton ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton: return TBoardButton::mbRight;
    case Qt::MiddleButton: return TBoardButton::mbMiddle;
    default: return TBoardButton::mbLeft;
  }
}

// Only Shift and Ctrl reach the editor; both held together give the sum of the two flags, and Alt
// is dropped.
TShiftState ShiftOf(Qt::KeyboardModifiers m) {
  return TShiftState(((m & Qt::ShiftModifier) ? ssShift : 0) |
                     ((m & Qt::ControlModifier) ? ssCtrl : 0));
}

TPoint Pt(QPoint p) { return TPoint{p.x(), p.y()}; }

}  // namespace

BoardView::BoardView(QWidget* parent) : QAbstractScrollArea(parent) {
  // Without tracking, Qt reports moves only while a button is held, and neither the hover pin nor
  // the crosshair could follow a free mouse.
  viewport()->setMouseTracking(true);
  // Qt no longer clears the background before a paint, so paintEvent has to fill the whole exposed
  // area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  autoScroll_.setInterval(20);
  connect(&autoScroll_, &QTimer::timeout, this, [this] {
    // The timer fires every 20 ms for the life of the view, so it leaves at once unless the editor
    // shown has a scroll direction set.
    if (!editor_ || !editor_->AutoScrollEnabled || !editor_->AutoScrollDirection) return;
    editor_->AutoScrollTick();
    // The items follow the mouse while the board scrolls under it.
    editor_->MouseMove(0, Pt(lastPos_));
  });
  autoScroll_.start();
  SyncScrollBars();
}

// The observer is cleared only if it is still this view, so a view that has since taken over the
// board keeps its registration. A board still shown must outlive the view, because its Observer is
// read here.
BoardView::~BoardView() {
  if (board_ && board_->Observer == this) board_->Observer = nullptr;
}

// Creates the editor on the first request and returns the same one afterwards; the reference holds
// until ForgetBoard erases the entry. The Clipboard pointer is copied here once, so it must be set
// before a board's first request. The callbacks are looked up when they fire and may be set later.
BoardEditor& BoardView::EditorOf(TPlatine& board) {
  auto& slot = editors_[&board];
  if (!slot) {
    slot = std::make_unique<BoardEditor>(board);
    slot->Clipboard = Clipboard;
    // With no handler installed the answer is no.
    slot->AskYesNo = [this](const std::string& c, const std::string& t) {
      return AskYesNo && AskYesNo(c, t);
    };
    // The lambdas capture the board itself, since a different one may be shown by the time they
    // run.
    TPlatine* b = &board;
    slot->OnConnectorsChanged = [this, b] {
      if (OnConnectorsChanged) OnConnectorsChanged(*b);
    };
    slot->OnPopupRequest = [this] {
      if (OnPopupRequest) OnPopupRequest(QCursor::pos());
    };
    slot->OnMoveMouse = [this, b](TPoint px) {
      if (b == board_) MovePointer(QPoint(px.X, px.Y));
    };
    // Switching confinement off needs no action, as MouseConfined is tested afresh on each move.
    slot->OnConfineMouse = [this, b](bool on) {
      if (on && b == board_) KeepPointerInside();
    };
    // resizeEvent reaches only editors that already exist, so a new one gets the present size
    // here.
    slot->ViewWidth = viewport()->width();
    slot->ViewHeight = viewport()->height();
  }
  return *slot;
}

// If the board is shown, SetBoard still reads its Observer, so this must be called while the board
// object exists. The entry is erased last, because editor_ points into it until SetBoard has
// replaced it.
void BoardView::ForgetBoard(TPlatine* board) {
  if (board == board_) SetBoard(nullptr);
  editors_.erase(board);
}

void BoardView::SetBoard(TPlatine* board) {
  // The old board is released before board_ changes; otherwise it would go on reporting to this
  // view.
  if (board_ && board_->Observer == this) board_->Observer = nullptr;
  board_ = board;
  editor_ = board ? &EditorOf(*board) : nullptr;
  if (board_) board_->Observer = this;
  SyncScrollBars();
  ApplyCursor();
  viewport()->update();
}

double BoardView::Zoom() const { return editor_ ? editor_->Zoom : 5.0; }

// Zoom 5 gives 80 pixels for 254 units, zoom 0.5 gives 8.
int BoardView::PixelsPer254() const { return (int)std::lround(Zoom() * 16); }

void BoardView::SetZoom(double zoom) {
  if (!editor_) return;
  editor_->SetZoom(zoom);
  SyncScrollBars();
  viewport()->update();
}

void BoardView::ZoomAll() {
  if (!editor_) return;
  editor_->ZoomAll();
  SyncScrollBars();
}

void BoardView::ZoomToItems() {
  if (!editor_) return;
  editor_->ViewWidth = viewport()->width();
  editor_->ViewHeight = viewport()->height();
  // An opened project fills the view, but a small one keeps the zoom a new board has: blown up
  // it would show a few blocks in giant size, half of them under the front panel.
  editor_->ZoomToItemsAtMost(BoardEditor::kNewBoardZoom);
  SyncScrollBars();
}

// The device position of board point (0, 0): scrolled 300 pixels to the right, X is -300.
TPoint BoardView::Origin() const {
  return editor_ ? TPoint{-editor_->ScrollX, -editor_->ScrollY} : TPoint{0, 0};
}

QPoint BoardView::BoardToView(TPoint p) const {
  if (!editor_) return QPoint(p.X, p.Y);
  TPoint d = editor_->BoardToDevice(p);
  return QPoint(d.X, d.Y);
}

TPoint BoardView::ViewToBoard(QPoint p) const {
  return editor_ ? editor_->DeviceToBoard(Pt(p)) : Pt(p);
}

// Normalizing accepts corners in either order, as when a rectangle is dragged up and to the left.
// The 3 pixel margin covers line widths that stick out of the bounds; corners at (10, 10) and (50,
// 30) give an area from (7, 7) to (53, 33).
QRect BoardView::ViewRect(const TRect& r) const {
  QPoint a = BoardToView(TPoint{r.Left, r.Top});
  QPoint b = BoardToView(TPoint{r.Right, r.Bottom});
  return QRect(a, b).normalized().adjusted(-3, -3, 3, 3);
}

void BoardView::SyncScrollBars() {
  // Changing a range can clamp a bar's value and so call scrollContentsBy, which stores both bars
  // in the editor. Without the flag, the old bar values would overwrite the editor's new scroll
  // offsets before they are read below.
  syncing_ = true;
  int size = editor_ ? editor_->ControlSize() : 0;
  // A control size of 6000 in a viewport 800 wide gives 0..5200; a board that fits gives 0..0,
  // which leaves nothing to scroll.
  horizontalScrollBar()->setRange(0, std::max(0, size - viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, size - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setPageStep(viewport()->height());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
  // The ranges have to be set first, since a scroll bar clamps the value it is given.
  if (editor_) {
    horizontalScrollBar()->setValue(editor_->ScrollX);
    verticalScrollBar()->setValue(editor_->ScrollY);
  }
  syncing_ = false;
}

void BoardView::ApplyCursor() {
  if (!editor_) {
    viewport()->unsetCursor();
    return;
  }
  switch (editor_->Cursor) {
    case TBoardCursor::Zoom: viewport()->setCursor(Qt::CrossCursor); break;
    case TBoardCursor::Hand: viewport()->setCursor(Qt::ClosedHandCursor); break;
    case TBoardCursor::Connect: viewport()->setCursor(Qt::PointingHandCursor); break;
    case TBoardCursor::Text: viewport()->setCursor(Qt::IBeamCursor); break;
    case TBoardCursor::Invert: viewport()->setCursor(Qt::WhatsThisCursor); break;
    case TBoardCursor::None: viewport()->setCursor(Qt::BlankCursor); break;
    default: viewport()->setCursor(Qt::ArrowCursor); break;
  }
}

void BoardView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  // The area to paint as the painter's own clip, although the widget's paint area clips anyway:
  // only with a clip rectangle of its own does the raster engine draw thin lines straight into
  // the pixels, several times faster on a board seen whole with its wires by the ten thousand.
  if (event->region().rectCount() == 1) painter.setClipRect(event->rect());
  // The running state and the grid switch are read from the root board, so inner boards follow it.
  bool running = board_ && board_->RootBoard->Running;
  painter.fillRect(event->rect(), running ? kRunBackground : kEditBackground);
  if (!board_) return;
  QtCanvas canvas(painter);
  canvas.SetBoardMapping(PixelsPer254(), Origin());
  // At zoom 5, 20 units are 6.3 pixels, so the step becomes 40 units at 12.6 pixels. At zoom 0.5
  // it doubles four times to 320 units, which are 10.1 pixels.
  if (!running && board_->RootBoard->ShowGrid) {
    // Grid lines every 20 units, doubled while neighbours would be closer than 10 pixels.
    int step = kGridUnits;
    while (step * PixelsPer254() / 254.0 < 10) step *= 2;
    TPoint tl = ViewToBoard(event->rect().topLeft());
    TPoint br = ViewToBoard(event->rect().bottomRight());
    painter.setPen(kGridColor);
    // Starting on a multiple of the step keeps the lines in place whichever part is repainted:
    // with step 40 an exposed edge at 130 starts at 120. Both ends are held within 0..20000.
    int x0 = std::max(0, tl.X / step * step), x1 = std::min(br.X + step, kBoardUnits);
    int y0 = std::max(0, tl.Y / step * step), y1 = std::min(br.Y + step, kBoardUnits);
    for (int y = y0; y <= y1; y += step)
      painter.drawLine(BoardToView({x0, y}), BoardToView({x1, y}));
    for (int x = x0; x <= x1; x += step)
      painter.drawLine(BoardToView({x, y0}), BoardToView({x, y1}));
  }
  QRect dirty = event->rect();
  // List order is paint order, so later items cover earlier ones; items whose widened bounds miss
  // the exposed area are skipped.
  for (TBauteil* item : board_->Items) {
    if (!ViewRect(item->GetBounds()).intersects(dirty)) continue;
    // Pen, brush or clip changes made by one item must not carry over to the next.
    painter.save();
    item->Paint(canvas);
    painter.restore();
  }
  if (!editor_) return;
  // The editor's transient figures.
  painter.setRenderHint(QPainter::Antialiasing, false);
  if (editor_->RubberRect) {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Takes off the margin ViewRect adds, so the frame runs through the real corners.
    painter.drawRect(ViewRect(*editor_->RubberRect).adjusted(3, 3, -3, -3));
  }
  if (editor_->RubberBandActive) {
    // The line is 3 units wide but at least one pixel: at zoom 5 the division gives 0 and is
    // raised to 1, at zoom 20 it gives 3.
    painter.setPen(QPen(Qt::red, std::max(1, 3 * PixelsPer254() / 254)));
    for (const auto& g : editor_->RubberBandPoints)
      painter.drawLine(BoardToView(g.Start), BoardToView(g.End));
  }
  if (editor_->Mode == TPlatineMode::pmWire) {
    if (editor_->WireInProgress) {
      painter.setPen(QPen(QColor(0, 0, 160), std::max(1, 5 * PixelsPer254() / 254)));
      painter.drawLine(BoardToView(editor_->DragStart), BoardToView(editor_->WireEnd));
    }
    // The crosshair is left out while the board scrolls by itself.
    if (!editor_->AutoScrollDirection) {
      QPoint c = BoardToView(editor_->Crosshair);
      painter.setPen(QPen(QColor(128, 128, 128), 1));
      painter.drawLine(c.x() - 12, c.y(), c.x() + 12, c.y());
      painter.drawLine(c.x(), c.y() - 12, c.x(), c.y() + 12);
    }
  }
}

void BoardView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Editors of boards not shown are updated too, so their size is right when they are shown again.
  for (auto& [b, e] : editors_) {
    e->ViewWidth = viewport()->width();
    e->ViewHeight = viewport()->height();
  }
  SyncScrollBars();
}

// Reads the bars' absolute values instead of the deltas and repaints the whole viewport, without
// shifting the pixels already drawn.
void BoardView::scrollContentsBy(int, int) {
  if (editor_ && !syncing_) {
    editor_->ScrollX = horizontalScrollBar()->value();
    editor_->ScrollY = verticalScrollBar()->value();
  }
  viewport()->update();
}

void BoardView::mousePressEvent(QMouseEvent* event) {
  if (!editor_ || !isEnabled()) return;
  setFocus();
  lastPos_ = event->position().toPoint();
  // The scroll area beyond the board: a right click zooms out by 1.4 and brings the clicked
  // point to the middle.
  if (event->button() == Qt::RightButton && OutsideBoard(lastPos_)) {
    // The clicked point is converted before the zoom changes, because the conversion depends on
    // the zoom.
    TPoint b = editor_->DeviceToBoard(Pt(lastPos_));
    editor_->SetZoom(editor_->Zoom / 1.4);
    editor_->CentreOn(b);
    SyncScrollBars();
    viewport()->update();
    return;
  }
  editor_->MouseDown(ButtonOf(event->button()), ShiftOf(event->modifiers()), Pt(lastPos_));
  SyncScrollBars();
  ApplyCursor();
  viewport()->update();
}

// Works in pixels and needs an editor. Only the right and bottom edges are tested: with a control
// size of 500 and no scrolling, x = 500 is the first column outside.
bool BoardView::OutsideBoard(QPoint viewPos) const {
  int size = editor_->ControlSize();
  return viewPos.x() + editor_->ScrollX >= size || viewPos.y() + editor_->ScrollY >= size;
}

bool BoardView::PointerMovable() {
  // Wayland does not let a program move the pointer.
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void BoardView::MovePointer(QPoint viewPos) {
  if (!isVisible() || !PointerMovable()) return;
  QCursor::setPos(viewport()->mapToGlobal(viewPos));
}

// QRect's right and bottom are the last pixels inside, so an 800 wide viewport clamps x to 0..799.
QPoint BoardView::Confined(QPoint viewPos) const {
  QRect r = viewport()->rect();
  return QPoint(std::clamp(viewPos.x(), r.left(), r.right()),
                std::clamp(viewPos.y(), r.top(), r.bottom()));
}

// Serves both the start of a confinement and the pointer leaving the view; a pointer already
// inside is not touched.
void BoardView::KeepPointerInside() {
  if (!editor_ || !editor_->MouseConfined || !isVisible()) return;
  QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
  QPoint inside = Confined(pos);
  if (inside != pos) MovePointer(inside);
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
  QAbstractScrollArea::mouseMoveEvent(event);
  if (!board_) return;
  lastPos_ = event->position().toPoint();
  // A drag keeps the pointer on the visible board: it is put back at the edge it crossed.
  if (editor_ && editor_->MouseConfined && lastPos_ != Confined(lastPos_) && PointerMovable()) {
    lastPos_ = Confined(lastPos_);
    MovePointer(lastPos_);
  }
  // While the simulation runs the editor gets no moves, but the pin under the mouse is still
  // reported below.
  if (editor_ && !board_->RootBoard->Running) {
    editor_->MouseMove(ShiftOf(event->modifiers()), Pt(lastPos_));
    ApplyCursor();
  }
  UpdateHoverPin(lastPos_);
}

// Calls the handler on each move, with the same pin again or with null when none is hit. The
// caller must have made sure that board_ is set.
void BoardView::UpdateHoverPin(QPoint pos) {
  if (!OnHoverPin) return;
  // The last pin stub in item order whose hit test contains the point.
  TBauteilPin* hover = nullptr;
  // The hit test wants a canvas with the board's mapping, and a painter may not be opened on the
  // viewport outside a paint event, so a one pixel image stands in.
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter painter(&scratch);
  QtCanvas canvas(painter);
  canvas.SetBoardMapping(PixelsPer254(), Origin());
  TPoint p = Pt(pos);
  for (TBauteil* item : board_->Items) {
    if (item->ItemKind() != TBauteil::TItemKind::Segment) continue;
    auto* seg = static_cast<TSegment*>(item);
    if (!seg->IsPinStub() || !seg->HitTest(p, canvas)) continue;
    if (TBauteilPin* pin = seg->Pin()) hover = pin;
  }
  OnHoverPin(hover, pos);
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (!editor_ || !isEnabled()) return;
  lastPos_ = event->position().toPoint();
  editor_->MouseUp(ButtonOf(event->button()), ShiftOf(event->modifiers()), Pt(lastPos_));
  SyncScrollBars();
  ApplyCursor();
  viewport()->update();
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!editor_ || !isEnabled()) return;
  lastPos_ = event->position().toPoint();
  // The double click goes first, because the flag tested next may be set during that call.
  if (event->button() == Qt::LeftButton) editor_->DoubleClick(Pt(lastPos_));
  // The second press of a double click is a press of its own unless it opened a dialog.
  if (editor_->SkipNextMouseDown) editor_->SkipNextMouseDown = false;
  else editor_->MouseDown(ButtonOf(event->button()), ShiftOf(event->modifiers()), Pt(lastPos_));
  viewport()->update();
}

void BoardView::wheelEvent(QWheelEvent* event) {
  if (!editor_) return;
  // A purely horizontal wheel movement has no y part and must not count as zooming out.
  if (event->angleDelta().y() == 0) return;
  editor_->ZoomWheel(event->angleDelta().y() > 0, Pt(event->position().toPoint()));
  SyncScrollBars();
  viewport()->update();
  event->accept();
}

void BoardView::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  KeepPointerInside();
  // A null pin and an empty text tell the handlers to clear what they show.
  if (OnHoverPin) OnHoverPin(nullptr, QPoint());
  if (OnHint) OnHint(std::string(), QPoint());
}

bool BoardView::IsVisible(const TPlatine& board) const { return &board == board_ && isVisible(); }

// A hidden view paints nothing (opening a project hides it while the tidying marks thousands of
// items): the areas are not worked out.
void BoardView::RepaintObject(TPlatine& board, TBauteil& item) {
  if (&board == board_ && viewport()->isVisible()) viewport()->update(ViewRect(item.GetBounds()));
}

void BoardView::InvalidateRect(TPlatine& board, const TRect& r) {
  if (&board == board_ && viewport()->isVisible()) viewport()->update(ViewRect(r));
}

void BoardView::Changed(TPlatine& board) {
  if (&board != board_) return;
  SyncScrollBars();
  viewport()->update();
}

void BoardView::ToolsChanged(TPlatine& board) {
  if (&board == board_ && OnToolsChanged) OnToolsChanged();
}

void BoardView::ModeChanged(TPlatine& board) {
  if (&board != board_) return;
  ApplyCursor();
  if (OnToolsChanged) OnToolsChanged();
}

// The hint is placed at the last mouse position the view stored, as the editor passes only the
// text.
void BoardView::ShowHint(const std::string& text) {
  if (OnHint) OnHint(text, lastPos_);
}
