/*
 * Keeps one QTimer per model timer in a map keyed by the model's address and turns timeouts into
 * Fire calls. TimerChanged creates or restarts the entry and resets its tick count. Deliver,
 * reached from a timeout or from DeliverAll, fires once for a coarse timer and catches up on
 * missed ticks for a precise one. TimerGone must run before a model timer is freed, since map and
 * timeout lambda hold its raw address.
 */
#include "services/ui/QtTimers.h"

#include <QTimer>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/TimeSource.h"
#include "services/Timer.h"

namespace {

constexpr int64_t kMaxBacklogMs = 5000;

class QtTimerBackend : public TTimerBackend {
public:
  struct Entry {
    std::unique_ptr<QTimer> q;
    int64_t start = 0;      // time-source counter when the timer was (re)started
    int64_t delivered = 0;  // ticks delivered since then
  };

  void TimerChanged(TTimer& t) override {
    auto it = timers_.find(&t);
    if (!t.Enabled()) {
      if (it != timers_.end()) it->second.q->stop();
      return;
    }
    if (it == timers_.end()) {
      Entry e;
      e.q = std::make_unique<QTimer>();
      TTimer* model = &t;
      QObject::connect(e.q.get(), &QTimer::timeout, [this, model] { Deliver(model); });
      it = timers_.emplace(&t, std::move(e)).first;
    }
    Entry& e = it->second;
    e.q->setTimerType(t.Precise ? Qt::PreciseTimer : Qt::CoarseTimer);
    e.q->setInterval(t.Interval());
    e.start = timing::Time().Counter();
    e.delivered = 0;
    e.q->start();
  }
  void TimerGone(TTimer& t) override { timers_.erase(&t); }

  void Deliver(TTimer* t) {
    auto it = timers_.find(t);
    if (it == timers_.end() || !t->Enabled()) return;
    if (!t->Precise) {
      t->Fire();
      return;
    }
    Entry& e = it->second;
    long double elapsedMs = timing::CountsToSeconds(timing::Time().Counter() - e.start) * 1000;
    // A hair of tolerance: the counter holds whole counts.
    int64_t due = (int64_t)(elapsedMs / t->Interval() + 1e-3L);
    int64_t backlog = due - e.delivered;
    int64_t cap = std::max<int64_t>(1, kMaxBacklogMs / t->Interval());
    if (backlog > cap) {
      // With an interval of 100 ms the cap is 50; due 80 and delivered 10 give a backlog of 70, so
      // delivered jumps to 30 and 50 ticks follow.
      e.delivered = due - cap;
      backlog = cap;
    }
    const int64_t start = e.start;
    for (int64_t i = 0; i < backlog; ++i) {
      // A tick may switch the timer off, restart it or free it.
      auto again = timers_.find(t);
      if (again == timers_.end() || !t->Enabled() || again->second.start != start) return;
      ++again->second.delivered;
      t->Fire();
    }
  }

  void DeliverAll() {
    std::vector<TTimer*> all;
    for (auto& [t, e] : timers_)
      if (t->Enabled()) all.push_back(t);
    // Works on a copied list because a tick may add or erase map entries; Deliver looks the
    // address up before touching the timer, so one already freed is skipped.
    for (TTimer* t : all) Deliver(t);
  }

private:
  std::unordered_map<TTimer*, Entry> timers_;
};

QtTimerBackend& Backend() {
  static QtTimerBackend backend;
  return backend;
}

}  // namespace

void InstallQtTimers() {
  if (TTimer::Backend() != &Backend()) TTimer::SetBackend(&Backend());
}

void DeliverDueTimerTicks() { Backend().DeliverAll(); }
