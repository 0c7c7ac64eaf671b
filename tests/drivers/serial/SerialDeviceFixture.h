#pragma once
// A serial device inside a hardware block on a board (DriverHarness), on a COM number whose
// line is either a fake (bytes written are kept, answers fed at once) or a pseudo-terminal
// with the scripted responder at its far end. Busy waits move the harness's clock by 1 ms a
// turn, so waits end on the manual time source.
#include <memory>

#include "comm/DRV_Com.h"
#include "comm/Io_srial.h"
#include "drivers/DriverHarness.h"
#include "drivers/serial/SerialLine.h"
#include "support/SerialResponder.h"

using Bytes = std::vector<uint8_t>;

template <class T>
std::unique_ptr<DriverHarness> SerialHarness(int com, bool wired = true) {
  auto d = std::make_unique<T>();
  d->SelectCom(com);
  auto h = std::make_unique<DriverHarness>(std::move(d), wired);
  DriverHarness* raw = h.get();
  raw->Desk.OnBusyWaitTurn = [raw] { raw->Clock.AdvanceMs(1); };
  return h;
}

// Steps the harness and lets the responder's answers arrive before the next step: its queued
// answers written, and every byte it wrote received by the program's port.
class PtyRun {
public:
  // Answers come only between steps and in busy waits: busy waits move the clock by 1 ms a
  // turn and, once bytes went out, let the answer come first: a wait for an answer sees it, as
  // on the real line; a step that sends and reads at once never does.
  PtyRun(responder::SerialResponder& peer, DriverHarness& h)
      : peer_(peer),
        h_(h),
        base_(CommTraffic().Received.load()),
        sentBase_(CommTraffic().Sent.load() - peer.Received().size()) {
    peer_.HoldAnswers(true);
    h_.Desk.OnBusyWaitTurn = [this] {
      h_.Clock.AdvanceMs(1);
      if (CommTraffic().Sent.load() != settled_) Settle();
    };
  }
  ~PtyRun() {
    h_.Desk.OnBusyWaitTurn = nullptr;
    peer_.HoldAnswers(false);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      h_.Step();
      Settle();
    }
  }
  void Settle() {
    peer_.WaitUntil(
        [&] { return peer_.Received().size() >= CommTraffic().Sent.load() - sentBase_; });
    peer_.HoldAnswers(false);
    peer_.WaitAnswered();
    peer_.WaitUntil([&] { return CommTraffic().Received.load() - base_ >= peer_.SentCount(); });
    peer_.HoldAnswers(true);
    settled_ = CommTraffic().Sent.load();
  }

private:
  responder::SerialResponder& peer_;
  DriverHarness& h_;
  uint64_t base_, sentBase_, settled_ = 0;
};
