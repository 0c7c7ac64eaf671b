#pragma once
// One QApplication for every widget test of a test program (tests run with the offscreen platform),
// made as the program makes its own.
#include <QApplication>

#include "services/ui/EventDispatcher.h"

inline QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "quandrel-tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) MakeApplication(argc, argv);
  return *static_cast<QApplication*>(QCoreApplication::instance());
}
