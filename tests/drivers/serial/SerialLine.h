#pragma once
// Serial lines for driver tests: every port object the program opens gets a fake line; the
// test sees what was written and feeds what the peer answers. COM n maps to "fake<n>".
#include <map>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

class FakeSerialLines {
public:
  std::vector<serial::FakeSerialPort*> Opened;  // every fake made, in order (owned by the ports)
  // Everything written on each path, across reopenings of the line.
  std::map<std::string, std::vector<uint8_t>> Log;
  FakeSerialLines() {
    old_ = serial::SetSerialPortFactory([this] {
      auto p = std::make_unique<LoggedPort>(Log);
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
  struct LoggedPort : serial::FakeSerialPort {
    explicit LoggedPort(std::map<std::string, std::vector<uint8_t>>& log) : log_(log) {}
    int Write(const uint8_t* data, int count, int timeoutMs) override {
      auto& l = log_[Path()];
      l.insert(l.end(), data, data + count);
      return FakeSerialPort::Write(data, count, timeoutMs);
    }
    std::map<std::string, std::vector<uint8_t>>& log_;
  };
  serial::SerialPortFactory old_;
};
