/*
 * Paints tool-button icons from lines, boxes and curves on a canvas of 24 by 24 pixels. Each icon
 * function passes its drawing steps to Draw, which prepares the canvas and turns the result into a
 * QIcon. The steps paint over one another, so their order decides what stays visible.
 */
#include "app/ui/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Needs a running QApplication, as QPixmap does. The painter is ended before the pixmap is copied
// into the icon, because a pixmap should not be copied while it is painted on.
QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QPixmap pm(24, 24);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  p.end();
  return QIcon(pm);
}

// Leaves the lower right corner free for the caller's symbol. The pen and brush stay changed, so
// callers set their own.
void Panel(QPainter& p) {
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(2.5, 3.5, 15, 13));
  p.setBrush(QColor(220, 40, 40));
  p.drawEllipse(QPointF(6.5, 8), 1.8, 1.8);
  p.setBrush(QColor(40, 180, 40));
  p.drawEllipse(QPointF(11.5, 8), 1.8, 1.8);
  p.setPen(QPen(QColor(60, 60, 60), 1.5));
  p.drawLine(QPointF(5, 13), QPointF(15, 13));
}

}  // namespace

QIcon ShowPanelIcon() {
  return Draw([](QPainter& p) {
    Panel(p);
    // An eye at the lower right.
    QPainterPath eye;
    eye.moveTo(11, 18.5);
    // A quadratic curve comes only halfway to its control point: from 18.5 towards 12.5 the lid
    // peaks at 15.5, and the lower one reaches 21.5.
    eye.quadTo(17, 12.5, 23, 18.5);
    eye.quadTo(17, 24.5, 11, 18.5);
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setBrush(QColor(30, 80, 200));
    p.drawEllipse(QPointF(17, 18.5), 2.2, 2.2);
  });
}

QIcon PanelPropertiesIcon() {
  return Draw([](QPainter& p) {
    Panel(p);
    // A pencil across the lower right corner.
    p.setPen(QPen(QColor(120, 70, 0), 1));
    p.setBrush(QColor(250, 200, 40));
    QPolygonF pencil;
    pencil << QPointF(12, 21) << QPointF(21, 12) << QPointF(23, 14) << QPointF(14, 23);
    p.drawPolygon(pencil);
    p.setBrush(Qt::black);
    QPolygonF tip;
    // Shares two corners with the pencil's body, so the two join without a gap.
    tip << QPointF(12, 21) << QPointF(14, 23) << QPointF(10.5, 23.5);
    p.drawPolygon(tip);
  });
}

QIcon PrintIcon() {
  return Draw([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 8));
    p.setBrush(QColor(150, 150, 150));
    p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 2, 2);
    // Drawn last, so the sheet coming out covers the lower part of the printer's body.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 14.5, 11, 7));
  });
}

QIcon PartsListIcon() {
  return Draw([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 2.5, 15, 19));
    // The rows lie at 7, 11, 15 and 19, inside the sheet that ends at 21.5.
    for (int i = 0; i < 4; ++i) {
      p.drawLine(QPointF(7, 7 + i * 4), QPointF(9, 7 + i * 4));
      p.drawLine(QPointF(11, 7 + i * 4), QPointF(17, 7 + i * 4));
    }
  });
}

QIcon CompileIcon() {
  return Draw([](QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.setBrush(QColor(90, 120, 200));
    QPainterPath gear;
    for (int i = 0; i < 8; ++i) {
      QTransform t;
      // The rotation applies to the tooth first and the shift second, so each tooth turns about
      // the gear's centre in steps of 45 degrees.
      t.translate(12, 12);
      t.rotate(i * 45);
      gear.addPolygon(t.map(QPolygonF(QRectF(-2, -10, 4, 5))));
    }
    // The disc's radius of 6.5 overlaps the teeth, which start 5 from the centre; simplified()
    // then merges them into one outline.
    gear.addEllipse(QPointF(12, 12), 6.5, 6.5);
    p.drawPath(gear.simplified());
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
  });
}

QIcon ObjectListIcon() {
  return Draw([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(6, 7), QPointF(6, 19));
    p.drawLine(QPointF(6, 12.5), QPointF(11, 12.5));
    p.drawLine(QPointF(6, 19), QPointF(11, 19));
    p.setBrush(QColor(250, 220, 120));
    p.drawRect(QRectF(2.5, 2.5, 7, 5));
    p.setBrush(QColor(160, 200, 250));
    p.drawRect(QRectF(11.5, 10, 9, 5));
    p.drawRect(QRectF(11.5, 16.5, 9, 5));
  });
}

QIcon HardwareIcon() {
  return Draw([](QPainter& p) {
    p.setPen(QPen(Qt::black, 1.2));
    // The pins are lines across the whole icon; the chip painted over them leaves only their ends
    // showing on four sides.
    for (int i = 0; i < 4; ++i) {
      p.drawLine(QPointF(8 + i * 3, 2), QPointF(8 + i * 3, 22));
      p.drawLine(QPointF(2, 8 + i * 3), QPointF(22, 8 + i * 3));
    }
    p.setBrush(QColor(50, 50, 50));
    p.drawRect(QRectF(5.5, 5.5, 13, 13));
  });
}
