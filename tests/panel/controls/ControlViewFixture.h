#pragma once
// A shown host panel with the control views registered; elements placed on it get their views.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>

#include "panel/controls/ui/ControlViews.h"
#include "support/QtApp.h"

class ControlViewFixture : public ::testing::Test {
protected:
  explicit ControlViewFixture(int hostWidth = 300) : hostWidth_(hostWidth) {}
  void SetUp() override {
    TestApp();
    ProgramSettings().PanelColor = kDefaultPanelColor;
    RunState().DefaultElementPos = {};
    RegisterControlViews();
    host.SetBounds(0, 0, hostWidth_, 300);
    hostView = CreateControlView(host, nullptr);
    hostView->show();
  }
  void TearDown() override { delete hostView; }
  // The view of a model placed on the host panel.
  TControlView* Place(TPanelControl& m, int x = 10, int y = 10) {
    m.SetParent(&host);
    m.SetBounds(x, y, m.Width(), m.Height());
    QCoreApplication::processEvents();
    return TControlView::ViewOf(&m);
  }
  static void Wheel(QWidget* v, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(QPointF(5, 5), v->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &e);
  }
  static QColor At(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

  TPanelControl host;
  TControlView* hostView = nullptr;

private:
  int hostWidth_;
};
