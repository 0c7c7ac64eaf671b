#pragma once
// Serial lines for driver tests: every port object the program opens gets a fake line; the
// test sees what was written and feeds what the peer answers. COM n maps to "fake<n>".
#include <vector>

#include "platform/SerialPort.h"

class FakeSerialLines {
public:
  std::vector<serial::FakeSerialPort*> Opened;  // every fake made, in order (owned by the ports)
  FakeSerialLines() {
    old_ = serial::SetSerialPortFactory([this] {
      auto p = std::make_unique<serial::FakeSerialPort>();
      Opened.push_back(p.get());
      return p;
    });
    for (int n = 1; n <= 31; ++n) serial::SetComPathOverride(n, "fake" + std::to_string(n));
  }
  ~FakeSerialLines() {
    serial::SetSerialPortFactory(std::move(old_));
    serial::ClearComPathOverrides();
  }
  // The line open on path "fake<n>" most recently.
  serial::FakeSerialPort* Line(int n) {
    for (auto it = Opened.rbegin(); it != Opened.rend(); ++it)
      if ((*it)->IsOpen() && (*it)->Path() == "fake" + std::to_string(n)) return *it;
    return nullptr;
  }

private:
  serial::SerialPortFactory old_;
};
