#include "services/Timer.h"

namespace {
TTimerBackend* gBackend = nullptr;
}

TTimerBackend* TTimer::SetBackend(TTimerBackend* backend) {
  TTimerBackend* old = gBackend;
  gBackend = backend;
  return old;
}

TTimerBackend* TTimer::Backend() { return gBackend; }

TTimer::~TTimer() {
  if (gBackend) gBackend->TimerGone(*this);
}

void TTimer::SetInterval(int ms) {
  if (ms < 1) ms = 1;
  if (ms == interval_) return;
  interval_ = ms;
  Changed();
}

void TTimer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Changed();
}

void TTimer::Fire() {
  if (enabled_ && OnTimer) {
    // The handler may replace itself or switch the timer off; keep it alive for the call.
    std::function<void()> h = OnTimer;
    h();
  }
}

void TTimer::Changed() {
  if (gBackend) gBackend->TimerChanged(*this);
}
