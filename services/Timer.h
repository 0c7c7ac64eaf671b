#pragma once
// A periodic timer whose ticks arrive on the GUI thread, for models that must stay headless.
//
// The model sets the interval, the handler and the enabled state; a back end installed by the
// program (services/ui/QtTimers) turns that into real ticks. Without a back end nothing ticks on
// its own and tests call `Fire` themselves, so no test waits on real time.
#include <functional>

class TTimer;

class TTimerBackend {
public:
  virtual ~TTimerBackend() = default;
  // Interval or enabled state of `timer` changed (also called once when a timer is enabled).
  virtual void TimerChanged(TTimer& timer) = 0;
  // The timer is being destroyed: drop it.
  virtual void TimerGone(TTimer& timer) = 0;
};

class TTimer {
public:
  explicit TTimer(int intervalMs = 1000) : interval_(intervalMs < 1 ? 1 : intervalMs) {}
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  int Interval() const { return interval_; }
  // At least 1 ms.
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Whether the back end should deliver ticks at the highest timer precision.
  bool Precise = false;

  std::function<void()> OnTimer;
  // One tick: the handler, when the timer is enabled and has one.
  void Fire();

  // The back end in use (null: none); returns the one installed before.
  static TTimerBackend* SetBackend(TTimerBackend* backend);
  static TTimerBackend* Backend();

private:
  void Changed();
  int interval_;
  bool enabled_ = false;
};
