/*
 * An event filter on the widget stores each paint event's region in arrival order.
 */
#pragma once
// Collects the regions a widget is painted in.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <vector>

class PaintSpy : public QObject {
public:
  explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) Regions.push_back(static_cast<QPaintEvent*>(e)->region());
    // False passes the event on, so the widget still paints.
    return false;
  }
  std::vector<QRegion> Regions;
};
