/*
 * Drives the terminal-based serial port through a pseudo terminal, whose master end plays the
 * device, and checks the in-memory fake and the table of port paths. Received bytes are queued and
 * announced through the notify callback; the pty tests sleep until that signal and then take the
 * bytes with Read. The callback is set before Open, so that early arrivals are announced too.
 */
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "support/Pty.h"

using namespace serial;

namespace {

// Waits (on the condition the receive thread signals, never on a fixed time) until n bytes are
// queued.
bool WaitQueued(SerialPort& port, std::mutex& m, std::condition_variable& cv, int n) {
  // The callbacks take the same mutex before they signal, so a signal cannot slip in between the
  // check of Pending and the sleep. The result is false if fewer than n bytes are there after 30
  // seconds.
  std::unique_lock lock(m);
  return cv.wait_for(lock, std::chrono::seconds(30), [&] { return port.Pending() >= n; });
}

}  // namespace

TEST(SerialPort, PtyCarriesBytesBothWaysAndReportsMissingModemLines) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TermiosSerialPort port;
  std::mutex m;
  std::condition_variable cv;
  int notified = 0;
  port.SetNotify([&](const uint8_t*, size_t) {
    std::lock_guard lock(m);
    ++notified;
    cv.notify_all();
  });
  ASSERT_EQ(port.Open(pty.path), 0);
  EXPECT_TRUE(port.IsOpen());
  LineSettings s;
  s.Baud = 2400;
  s.DataBits = 7;
  s.ParityMode = Parity::Even;
  s.DtrOn = true;  // ignored: a pty has no modem lines
  EXPECT_EQ(port.Apply(s), 0);

  // The zero, 0xFF and carriage return would reveal any translation by the terminal layer. The
  // expected string needs its explicit length of 4, or it would end at the zero byte.
  const uint8_t out[] = {'A', 0, 0xFF, '\r'};
  EXPECT_EQ(port.Write(out, 4, 1000), 4);
  EXPECT_EQ(pty.ReadMaster(4), std::string("A\0\xFF\r", 4));

  // A frame split across two writes arrives whole in the queue.
  ASSERT_EQ(write(pty.master, "12", 2), 2);
  ASSERT_EQ(write(pty.master, "34", 2), 2);
  ASSERT_TRUE(WaitQueued(port, m, cv, 4));
  uint8_t in[8];
  EXPECT_EQ(port.Read(in, 3), 3);
  EXPECT_EQ(port.Read(in + 3, 8), 1);
  EXPECT_EQ(std::string((char*)in, 4), "1234");
  EXPECT_EQ(port.Read(in, 8), 0);  // empty: returns at once
  EXPECT_GE(notified, 1);

  int bits = 0;
  EXPECT_EQ(port.GetModemLines(bits), ENOTTY);
  EXPECT_EQ(port.SetDtr(true), ENOTTY);
  EXPECT_EQ(port.SetRts(false), ENOTTY);
  port.Close();
  EXPECT_FALSE(port.IsOpen());
  port.Close();  // twice is harmless
}

TEST(SerialPort, QueueLimitHoldsBytesInTheDeviceUntilRead) {
  Pty pty;
  TermiosSerialPort port;
  std::mutex m;
  std::condition_variable cv;
  port.SetNotify([&](const uint8_t*, size_t) {
    std::lock_guard l(m);
    cv.notify_all();
  });
  port.SetQueueLimit(4);
  ASSERT_EQ(port.Open(pty.path), 0);
  ASSERT_EQ(write(pty.master, "abcdefgh", 8), 8);
  ASSERT_TRUE(WaitQueued(port, m, cv, 4));
  std::string got;
  uint8_t b[8];
  // With at most 4 bytes queued, the eight need more than one round: each Read makes room for
  // bytes still held in the device. A result of 0 only means that the next ones have not arrived
  // yet.
  while (got.size() < 8) {
    int n = port.Read(b, 8);
    got.append((char*)b, (size_t)n);
    if (n == 0) {
      ASSERT_TRUE(WaitQueued(port, m, cv, 1)) << got;
    }
  }
  EXPECT_EQ(got, "abcdefgh");
}

TEST(SerialPort, OpenFailuresGiveTheErrno) {
  TermiosSerialPort port;
  EXPECT_EQ(port.Open("/nonexistent/ttyX"), ENOENT);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(port.Open("/dev/null"), ENOTTY);  // not a terminal
  uint8_t b = 0;
  EXPECT_TRUE(SerialPort::IsWriteError(port.Write(&b, 1, 10)));
  EXPECT_EQ(port.PendingOutput(), -1);
}

TEST(SerialPort, ComTableOverridesWinAndEnumerationOpensNothing) {
  SetComPathOverride(7, "/tmp/x");
  EXPECT_EQ(ComDevicePath(7), "/tmp/x");
  SetComPathOverride(7, "");
  EXPECT_NE(ComDevicePath(7), "/tmp/x");
  EXPECT_EQ(ComDevicePath(0), "");
  auto devices = EnumerateSerialDevices();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. A
  // machine without serial devices passes with an empty list.
  for (auto& d : devices) EXPECT_EQ(d.rfind("/dev/", 0), 0u) << d;
  // Overrides outlive the test that sets them, so they are cleared for the tests that follow.
  ClearComPathOverrides();
}

TEST(SerialPort, FakeFeedsWritesAndAnswers) {
  FakeSerialPort port;
  std::vector<uint8_t> seen;
  port.SetNotify([&](const uint8_t* d, size_t n) { seen.insert(seen.end(), d, d + n); });
  // The peer answers with the bytes reversed, so 1, 2, 3 comes back as 3, 2, 1 and an answer
  // cannot be mistaken for an echo. It is queued and announced before Write returns, so no waiting
  // is needed.
  port.Peer = [](const std::vector<uint8_t>& w) {
    return std::vector<uint8_t>(w.rbegin(), w.rend());
  };
  ASSERT_EQ(port.Open("fake"), 0);
  const uint8_t out[] = {1, 2, 3};
  EXPECT_EQ(port.Write(out, 3, 0), 3);
  EXPECT_EQ(port.Written, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(seen, (std::vector<uint8_t>{3, 2, 1}));
  EXPECT_EQ(port.Pending(), 3);
  port.DiscardInput();
  EXPECT_EQ(port.Pending(), 0);
  port.Close();
  port.OpenError = EBUSY;
  EXPECT_EQ(port.Open("fake"), EBUSY);
}
