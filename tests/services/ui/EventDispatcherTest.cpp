// The GUI thread's dispatcher is Qt's own, and choosing it leaves the user's environment as it was.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <optional>
#include <string>

#include "services/ui/EventDispatcher.h"
#include "services/ui/QtApp.h"

namespace {

std::optional<std::string> NoGlib() {
  const char* v = std::getenv(TQtEventDispatcherChoice::kVariable);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

void SetNoGlib(const std::optional<std::string>& v) {
  if (v) setenv(TQtEventDispatcherChoice::kVariable, v->c_str(), 1);
  else unsetenv(TQtEventDispatcherChoice::kVariable);
}

}  // namespace

TEST(EventDispatcher, TheApplicationRunsQtsOwnLoop) {
  EnsureQApp();
  EXPECT_FALSE(UsesGlibEventDispatcher())
      << QCoreApplication::eventDispatcher()->metaObject()->className();
  // Zero-delay timers (fast mode's slices) and queued calls still run on it.
  int slices = 0;
  QEventLoop loop;
  QTimer slice;
  slice.setInterval(0);
  QObject::connect(&slice, &QTimer::timeout, [&] {
    if (++slices == 3) QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  slice.start();
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // never hang the run
  loop.exec();
  EXPECT_EQ(slices, 3);
}

TEST(EventDispatcher, TheUsersValueComesBackAfterTheChoice) {
  const std::optional<std::string> before = NoGlib();
  // unset, set but empty (GLib for Qt), and a value of the user's own
  for (const std::optional<std::string>& user :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("0")}) {
    SCOPED_TRACE(user ? "\"" + *user + "\"" : "unset");
    SetNoGlib(user);
    {
      TQtEventDispatcherChoice own;
      EXPECT_EQ(NoGlib(), std::optional<std::string>("1"));
    }
    EXPECT_EQ(NoGlib(), user);
  }
  SetNoGlib(before);
}
