#include "app/BoardView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/Schaltung.h"
#include "core/Segment.h"
#include "core/Iobt.h"
#include "core/ui/QtCanvas.h"

namespace {

// Background of the working area while editing and while the simulation runs.
const QColor kEditBackground(255, 255, 255);
const QColor kRunBackground(230, 240, 248);
const QColor kGridColor(200, 200, 200);

}  // namespace

BoardView::BoardView(QWidget* parent) : QAbstractScrollArea(parent) {
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  UpdateScrollBars();
}

BoardView::~BoardView() {
  if (board_ && board_->Observer == this) board_->Observer = nullptr;
}

void BoardView::SetBoard(TPlatine* board) {
  if (board_ && board_->Observer == this) board_->Observer = nullptr;
  board_ = board;
  if (board_) board_->Observer = this;
  viewport()->update();
}

int BoardView::PixelsPer254() const { return (int)std::lround(zoom_ * 16); }

void BoardView::SetZoom(double zoom) {
  zoom_ = std::clamp(zoom, 0.5, 20.0);
  UpdateScrollBars();
  viewport()->update();
}

void BoardView::ZoomAll() {
  double z = std::min(viewport()->width() * 15.0 / kBoardUnits,
                      viewport()->height() * 15.0 / kBoardUnits);
  SetZoom(z);
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

void BoardView::ZoomToItems() {
  if (!board_ || board_->Items.empty()) return;
  TRect bounds = board_->Items.front()->GetBounds();
  for (TBauteil* item : board_->Items) {
    TRect r = item->GetBounds();
    bounds.Left = std::min(bounds.Left, r.Left);
    bounds.Top = std::min(bounds.Top, r.Top);
    bounds.Right = std::max(bounds.Right, r.Right);
    bounds.Bottom = std::max(bounds.Bottom, r.Bottom);
  }
  double w = std::max(1, bounds.Right - bounds.Left) * PixelsPer254() / 254.0;
  double h = std::max(1, bounds.Bottom - bounds.Top) * PixelsPer254() / 254.0;
  SetZoom(std::min((viewport()->width() - 30) / w, (viewport()->height() - 30) / h) * zoom_);
  TPoint centre{(bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2};
  int r = PixelsPer254();
  horizontalScrollBar()->setValue((int)((int64_t)centre.X * r / 254) - viewport()->width() / 2);
  verticalScrollBar()->setValue((int)((int64_t)centre.Y * r / 254) - viewport()->height() / 2);
}

TPoint BoardView::Origin() const {
  return TPoint{-horizontalScrollBar()->value(), -verticalScrollBar()->value()};
}

QPoint BoardView::BoardToView(TPoint p) const {
  int r = PixelsPer254();
  TPoint o = Origin();
  return QPoint((int)std::lround(p.X * r / 254.0) + o.X, (int)std::lround(p.Y * r / 254.0) + o.Y);
}

TPoint BoardView::ViewToBoard(QPoint p) const {
  int r = PixelsPer254();
  TPoint o = Origin();
  return TPoint{(int)std::lround((p.x() - o.X) * 254.0 / r), (int)std::lround((p.y() - o.Y) * 254.0 / r)};
}

QRect BoardView::ViewRect(const TRect& r) const {
  QPoint a = BoardToView(TPoint{r.Left, r.Top});
  QPoint b = BoardToView(TPoint{r.Right, r.Bottom});
  return QRect(a, b).normalized().adjusted(-3, -3, 3, 3);
}

void BoardView::UpdateScrollBars() {
  int size = (int)((int64_t)PixelsPer254() * kBoardUnits / 254);
  horizontalScrollBar()->setRange(0, std::max(0, size - viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, size - viewport()->height()));
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setPageStep(viewport()->height());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

void BoardView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  bool running = board_ && board_->RootBoard->Running;
  painter.fillRect(event->rect(), running ? kRunBackground : kEditBackground);
  if (!board_) return;
  QtCanvas canvas(painter);
  canvas.SetBoardMapping(PixelsPer254(), Origin());
  if (!running && board_->RootBoard->ShowGrid) {
    // Grid points every 20 units, or every 40 when they would come closer than 8 pixels.
    int step = kGridUnits;
    while (step * PixelsPer254() / 254.0 < 8) step *= 2;
    TPoint tl = ViewToBoard(event->rect().topLeft());
    TPoint br = ViewToBoard(event->rect().bottomRight());
    painter.setPen(kGridColor);
    for (int y = std::max(0, tl.Y / step * step); y <= std::min(br.Y + step, kBoardUnits); y += step)
      for (int x = std::max(0, tl.X / step * step); x <= std::min(br.X + step, kBoardUnits); x += step)
        painter.drawPoint(BoardToView(TPoint{x, y}));
  }
  QRect dirty = event->rect();
  for (TBauteil* item : board_->Items) {
    if (!ViewRect(item->GetBounds()).intersects(dirty)) continue;
    painter.save();
    item->Paint(canvas);
    painter.restore();
  }
}

void BoardView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void BoardView::scrollContentsBy(int, int) { viewport()->update(); }

void BoardView::mouseMoveEvent(QMouseEvent* event) {
  QAbstractScrollArea::mouseMoveEvent(event);
  if (!board_ || !OnHoverPin) return;
  // The last pin stub in item order whose hit test contains the point.
  TBauteilPin* hover = nullptr;
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter painter(&scratch);
  QtCanvas canvas(painter);
  canvas.SetBoardMapping(PixelsPer254(), Origin());
  TPoint p{event->position().toPoint().x(), event->position().toPoint().y()};
  for (TBauteil* item : board_->Items) {
    auto* seg = dynamic_cast<TSegment*>(item);
    if (!seg || !seg->IsPinStub() || !seg->HitTest(p, canvas)) continue;
    TIOBauteil* block = seg->OwnerBlock;
    auto& pins = seg->IsInput ? block->Inputs : block->Outputs;
    if (seg->PinIndex >= 0 && (size_t)seg->PinIndex < pins.size()) hover = &pins[(size_t)seg->PinIndex];
  }
  OnHoverPin(hover, event->position().toPoint());
}

void BoardView::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  if (OnHoverPin) OnHoverPin(nullptr, QPoint());
}

bool BoardView::IsVisible(const TPlatine& board) const { return &board == board_ && isVisible(); }

void BoardView::RepaintObject(TPlatine& board, TBauteil& item) {
  if (&board == board_) viewport()->update(ViewRect(item.GetBounds()));
}

void BoardView::InvalidateRect(TPlatine& board, const TRect& r) {
  if (&board == board_) viewport()->update(ViewRect(r));
}

void BoardView::Changed(TPlatine& board) {
  if (&board == board_) viewport()->update();
}
