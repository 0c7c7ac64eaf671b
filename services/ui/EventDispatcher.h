#pragma once
// The GUI thread runs Qt's own event dispatcher, not GLib's main context. Fast mode goes back to
// the event loop every 17 steps, and one turn of the GLib loop (its context locks, the prepare
// and check calls of every source, its poll) costs as much as many small steps; Qt's own loop
// does the same turn in about half the time. Nothing of the program needs GLib's context: D-Bus,
// the clipboard, the tray and Qt's own dialogs run on Qt's notifiers and timers, and the GTK file
// and font dialogs of the GTK platform theme run their own loop while they are open (exec() makes
// them application-modal).
//
// Qt takes the choice from QT_NO_GLIB only while it makes the thread's dispatcher (in the
// application's constructor, through the platform plugin, which pairs it with the window
// system's event reader), so the variable is set around that alone: a user's own value cannot
// bring GLib back, and the processes the program starts get the user's environment unchanged.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <cstdlib>
#include <optional>
#include <string>

class TQtEventDispatcherChoice {
public:
  TQtEventDispatcherChoice() {
    if (const char* v = std::getenv(kVariable)) saved_ = v;
    setenv(kVariable, "1", 1);
  }
  ~TQtEventDispatcherChoice() {
    if (saved_) setenv(kVariable, saved_->c_str(), 1);
    else unsetenv(kVariable);
  }
  TQtEventDispatcherChoice(const TQtEventDispatcherChoice&) = delete;
  TQtEventDispatcherChoice& operator=(const TQtEventDispatcherChoice&) = delete;

  static constexpr const char* kVariable = "QT_NO_GLIB";

private:
  std::optional<std::string> saved_;  // the user's value; none when it was not set
};

// The application as the program makes it: on Qt's own event dispatcher. `argc` and `argv` must
// outlive it, as for QApplication.
inline QApplication* MakeApplication(int& argc, char** argv) {
  TQtEventDispatcherChoice own;
  return new QApplication(argc, argv);
}

// The running application's GUI thread uses GLib's dispatcher.
inline bool UsesGlibEventDispatcher() {
  QAbstractEventDispatcher* d =
      QCoreApplication::instance() ? QCoreApplication::eventDispatcher() : nullptr;
  return d && d->inherits("QEventDispatcherGlib");
}
