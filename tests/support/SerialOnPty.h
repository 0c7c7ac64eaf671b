#pragma once
// A serial device on a pseudo-terminal: the scripted responder at the far end of COM `com`, the
// device in a hardware block on a board (DriverHarness), steps that let the responder's answers
// arrive before the next one (PtyRun), and the clock moved by the test.
//
//   SerialOnPty<TDMMInterface> m(14);
//   m.UseMeter("Benning MM10");
//   m.Peer.On(...);                       // rules before the start
//   ASSERT_TRUE(m.Start());
//   m.Send(frame);                        // unasked bytes, received before the next step
//   m.Advance(300);
//   m.Step();
//   EXPECT_EQ(m.In(0), 0.1234L);          // the device's input 0
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/serial/SerialDeviceFixture.h"
#include "support/SerialResponder.h"

template <class Device>
class SerialOnPty {
public:
  explicit SerialOnPty(int com) : Peer(com), H(SerialHarness<Device>(com)), Run(Peer, *H) {}

  responder::SerialResponder Peer;
  std::unique_ptr<DriverHarness> H;
  PtyRun Run;

  Device& D() { return H->DeviceAs<Device>(); }
  // A meter of the meter table, by its name.
  void UseMeter(const std::string& name) requires requires(Device& d) {
    d.SetMeterType(d.DeviceTypeOfName(name));
  }
  {
    D().Name = name;
    D().SetMeterType(D().DeviceTypeOfName(name));
  }
  // After the test changed the device's channels: the block's outputs follow them.
  void Repin() {
    H->Block->SetOutputCount(D().InputPinCount());
    H->Block->NameOutputs();
  }
  // Starts the simulation; fails when the line did not open.
  ::testing::AssertionResult Start() {
    if (!Peer.Ok()) return ::testing::AssertionFailure() << "no pseudo-terminal";
    H->Start();
    // A meter opens a port object of its own.
    if constexpr (requires(Device & d) { d.Parser().Port->IsOpen(); }) {
      if (!D().Parser().Port->IsOpen())
        return ::testing::AssertionFailure() << D().Parser().OpenProblem();
    } else {
      if (!D().CommOf().IsOpen())
        return ::testing::AssertionFailure() << D().CommOf().OpenProblem();
    }
    Run.Settle();
    return ::testing::AssertionSuccess();
  }
  // Bytes the device sends on its own, in the program's port before the next step.
  void Send(const responder::Bytes& bytes) {
    Peer.Send(bytes);
    Run.Settle();
  }
  void Send(const std::string& text) { Send(responder::Bytes(text.begin(), text.end())); }
  void Step(int n = 1) { Run.Step(n); }
  void Advance(int ms) { H->Clock.AdvanceMs(ms); }
  long double In(int k) const { return H->DeviceInput(k); }
};
