#include "services/ui/QtTimers.h"

#include <QTimer>
#include <memory>
#include <unordered_map>

#include "services/Timer.h"

namespace {

class QtTimerBackend : public TTimerBackend {
public:
  void TimerChanged(TTimer& t) override {
    auto it = timers_.find(&t);
    if (!t.Enabled()) {
      if (it != timers_.end()) it->second->stop();
      return;
    }
    if (it == timers_.end()) {
      auto q = std::make_unique<QTimer>();
      TTimer* model = &t;
      QObject::connect(q.get(), &QTimer::timeout, [model] { model->Fire(); });
      it = timers_.emplace(&t, std::move(q)).first;
    }
    QTimer& q = *it->second;
    q.setTimerType(t.Precise ? Qt::PreciseTimer : Qt::CoarseTimer);
    q.setInterval(t.Interval());
    if (!q.isActive()) q.start();
  }
  void TimerGone(TTimer& t) override { timers_.erase(&t); }

private:
  std::unordered_map<TTimer*, std::unique_ptr<QTimer>> timers_;
};

}  // namespace

void InstallQtTimers() {
  static QtTimerBackend backend;
  if (TTimer::Backend() != &backend) TTimer::SetBackend(&backend);
}
