/*
 * Gives the network devices a wait that keeps the program responsive, local clock readings, a port
 * number check and a busy test. WaitWhile marks the port busy and AnyBusy reads that mark, so a
 * device step that tests AnyBusy returns at once when called during the device's own wait.
 */
#include "drivers/net/NetDevice.h"

#include <cctype>
#include <ctime>

#include "hardware/HardwareClock.h"
#include "platform/TimeSource.h"
#include "services/Desktop.h"
#include "services/Translate.h"

namespace net {

bool WaitWhile(TIOPort& port, double ms, const std::function<bool()>& waiting) {
  struct BusyGuard {
    uint8_t& busy;
    uint8_t before;
    explicit BusyGuard(uint8_t& b) : busy(b), before(b) { busy = 1; }
    // Restores the earlier value instead of 0, so an inner wait does not end the busy state of an
    // outer one.
    ~BusyGuard() { busy = before; }
  } guard(port.Busy);
  int64_t freq = hwclock::Frequency();
  int64_t start = hwclock::Counter();
  for (;;) {
    if (!waiting()) return true;
    // Without a counter frequency the time counts as used up, which prevents an endless loop.
    double elapsed = freq ? double(hwclock::Counter() - start) / double(freq) * 1000.0 : ms;
    // Asks once more, so a condition met just at the limit still counts as success.
    if (elapsed >= ms || port.Running == 0) return !waiting();
    if (port.OnIdle) port.OnIdle();
    if (!port.NoMessages) Desktop().ProcessMessages();
    Desktop().BusyWaitTurn();
  }
}

namespace {
std::tm LocalNow() {
  std::time_t t = std::chrono::system_clock::to_time_t(timing::Time().WallClock());
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

int ClockMinute() { return LocalNow().tm_min; }
int ClockSecond() { return LocalNow().tm_sec; }

bool ParsePortText(const std::string& text, uint16_t& port) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace((unsigned char)text[b])) ++b;
  while (e > b && std::isspace((unsigned char)text[e - 1])) --e;
  // Five digits at most keep v below 100000. " 80 " gives 80; "70000" fails further down and
  // leaves port unchanged.
  if (b == e || e - b > 5) return false;
  long v = 0;
  for (size_t i = b; i < e; ++i) {
    if (!std::isdigit((unsigned char)text[i])) return false;
    v = v * 10 + (text[i] - '0');
  }
  if (v > 65535) return false;
  port = (uint16_t)v;
  return true;
}

std::string BadPortText(const std::string& text) {
  return "'" + text + "' " +
         ByLanguage(
             "ist keine g\xFC"
             "ltige TCP-Portnummer (0 bis 65535)",
             "is not a valid TCP port number (0 to 65535)",
             "n'est pas un num\xE9"
             "ro de port TCP valide (0 \xE0 65535)");
}

const std::vector<std::string>& LinkTypeNames() {
  static const std::vector<std::string> names{"Client", "Server"};
  return names;
}

bool AnyBusy(const TIOInterface& d) {
  if (d.Busy) return true;
  for (const auto& p : d.Ports)
    if (p->Busy) return true;
  return false;
}

}  // namespace net
