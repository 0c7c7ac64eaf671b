#pragma once
// A TCP device inside a hardware block on a board (DriverHarness), stepped until what the test
// waits for has happened: the peer is another thread or process, so each step is followed by a
// short real pause, bounded in all.
#include <chrono>
#include <functional>
#include <thread>

#include "drivers/DriverHarness.h"
#include "drivers/net/IO_TCP_Pure.h"
#include "drivers/net/NetPools.h"
#include "support/LoopbackPeer.h"

// Steps `h` (and `more`, when given) until `done()` holds, at most five seconds of real time;
// every step moves the harness's clock by 1 ms.
inline bool StepUntil(DriverHarness& h, const std::function<bool()>& done,
                      DriverHarness* more = nullptr) {
  return loopback::WaitFor([&] {
    h.Clock.AdvanceMs(1);
    h.Step();
    if (more) more->Step();
    return done();
  });
}

// Busy waits of the device move the clock by 1 ms a turn and give the peer a moment, so a wait
// for an answer sees it as it would on the real line.
struct PatientWaits {
  explicit PatientWaits(DriverHarness& h) : h_(h) {
    h.Desk.OnBusyWaitTurn = [&h] {
      h.Clock.AdvanceMs(1);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
  }
  ~PatientWaits() { h_.Desk.OnBusyWaitTurn = nullptr; }
  DriverHarness& h_;
};

// Clears the pools however a test ends. Each test's clock starts afresh, so the send clock's
// last sample of an earlier test must not hold back the next one.
struct NetRun {
  NetRun() { TPureTCP::ResetSendClock(); }
  ~NetRun() {
    net::NetRunStopped();
    TPureTCP::ResetSendClock();
  }
  void Started() { net::NetRunStarted(); }
};
