#pragma once
// One QApplication for every test of this binary (widgets need it, timers need an event loop).
#include <QApplication>
#include <QElapsedTimer>
#include <functional>

#include "support/QtApp.h"

// Lets the event loop run until `done` holds; false when it did not within `limitMs` (a limit
// against hanging, not a measurement).
inline bool RunEventsUntil(const std::function<bool()>& done, int limitMs = 20000) {
  TestApp();
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}
