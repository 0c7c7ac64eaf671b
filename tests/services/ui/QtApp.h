#pragma once
// One QApplication for every widget test of this executable (tests run with the offscreen platform).
#include <QApplication>
#include <QAbstractButton>
#include <QString>
#include <QTest>
#include <ostream>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

#include "support/QtApp.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Clicks a check box, radio or push button on its indicator (the centre of a wide check box lies
// beyond its label, where a click does nothing).
inline void Click(QAbstractButton* b) {
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(4, b->height() / 2));
}

inline QApplication* EnsureQApp() { return &TestApp(); }

// Runs `act` on the modal dialog as soon as the event loop of its exec() runs.
template <class Dlg>
void WhenModal(std::function<void(Dlg*)> act) {
  QTimer::singleShot(0, [act] {
    QWidget* w = QApplication::activeModalWidget();
    if (auto* d = qobject_cast<Dlg*>(w)) {
      act(d);
    } else {
      ADD_FAILURE() << "the expected dialog is not showing";
      if (w) w->close();  // never leave a test hanging in exec()
    }
  });
}
