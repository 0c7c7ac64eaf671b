#include "panel/framework/ui/SelectionFrame.h"

#include <QPainter>
#include <QPen>

TSelectionFrame::TSelectionFrame(TSizer& model, QWidget* parent) : TControlView(model, parent) {}

TSizer* TSelectionFrame::Sizer() const { return static_cast<TSizer*>(Model()); }

void DrawDottedOutline(QPainter& painter, const TRect& r) {
  if (r.Right - r.Left < 1 || r.Bottom - r.Top < 1) return;
  QRect q(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
  painter.save();
  painter.setBrush(Qt::NoBrush);
  // White under black dots: the dotted line stays visible on any face, as the inverting pen did.
  painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
  painter.drawRect(q.adjusted(0, 0, -1, -1));
  painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
  painter.drawRect(q.adjusted(0, 0, -1, -1));
  painter.restore();
}
