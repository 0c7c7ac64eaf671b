/*
 * Runs TCate against a pseudo-terminal, through which real bytes travel, and against a fake device
 * from a replaced port factory, whose line settings and modem lines a test can inspect or change.
 * A COM number is mapped to a path first, and SetPort then opens that path. Where events are
 * tested, PostedQueue collects what the port posts, and the handlers run only when the test thread
 * calls RunOne. Path overrides, factory and poster outlive a single port object, so they are put
 * back once a test has used them.
 */
#include "comm/DRV_Com.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "support/Pty.h"

namespace {

// Collects the posted dispatches the way the GUI thread's queue would; the test runs them.
struct PostedQueue {
  // Guards calls, which the poster fills while the test thread may be waiting in RunOne.
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::function<void()>> calls;
  TCommEventPoster old;
  PostedQueue() {
    // The lambda keeps a pointer to this queue. The tests declare the queue before the port, so
    // the port is destroyed first and cannot post into a dead queue.
    old = SetCommEventPoster([this](std::function<void()> f) {
      std::lock_guard l(m);
      calls.push_back(std::move(f));
      cv.notify_all();
    });
  }
  ~PostedQueue() { SetCommEventPoster(std::move(old)); }
  // Waits for one posted dispatch and runs it on this (the "GUI") thread.
  bool RunOne() {
    std::unique_lock l(m);
    // The time limit turns an event that never comes into a failed assertion instead of a test
    // that hangs.
    if (!cv.wait_for(l, std::chrono::seconds(30), [&] { return !calls.empty(); })) return false;
    auto f = std::move(calls.front());
    calls.erase(calls.begin());
    // Unlock before the call: a handler that causes another post would otherwise block on the
    // mutex this thread already holds.
    l.unlock();
    f();
    return true;
  }
};

}  // namespace

TEST(Comm, DeviceNames) {
  EXPECT_EQ(DeviceNameOf(0), "NoPort");
  EXPECT_EQ(DeviceNameOf(9), "COM9");
  // From 10 on, Windows opens a COM port only by its device path, so the prefix appears; COM9
  // still goes without it.
  EXPECT_EQ(DeviceNameOf(10), "\\\\.\\COM10");
}

TEST(Comm, NewObjectDefaultsAndClosedBehaviour) {
  TCate c;
  EXPECT_FALSE(c.IsOpen());
  EXPECT_EQ(c.Port(), NoPort);
  EXPECT_EQ(c.BaudRateValue(), 9600);
  EXPECT_EQ(c.Databits(), TDataBits::_8);
  EXPECT_EQ(c.Parity(), TParity::None);
  EXPECT_EQ(c.Stopbits(), TStopBits::_1);
  EXPECT_TRUE(c.Multimeter);
  EXPECT_EQ(c.FlagWord(), 0x11u);
  EXPECT_EQ(c.XonLim(), 1024);
  // Setting this clears bit 4 and sets bit 12, while bit 0 stays: 0x0011 becomes 0x1001.
  c.DuvorERO = true;
  EXPECT_EQ(c.FlagWord(), 0x1001u);
  uint8_t b[4] = {1, 2, 3, 4};
  EXPECT_EQ(c.SendBytes(b, 4), 0);
  EXPECT_EQ(c.ReceiveBytes(b, 4), 0);
  // Transfers on a closed port report 0 bytes but the pending counts report -1, so callers must
  // not test both the same way.
  EXPECT_EQ(c.PendingInput(), -1);
  EXPECT_EQ(c.PendingOutput(), -1);
  EXPECT_FALSE(c.ModemSignal(1));
  c.SetDTR(true);            // nothing on a closed port
  c.SetReadBufferSize(100);  // closed: allowed
  EXPECT_EQ(c.ReadBufferSize(), 100);
}

TEST(Comm, ErrorTextCarriesTheCode) {
  ECommError e("Write error", 5);
  EXPECT_STREQ(e.what(), "Write error (Error: 5) ");
  EXPECT_EQ(e.Code(), 5);
}

TEST(Comm, PtyPortSendsReceivesAndDispatchesOnTheCallingThread) {
  Pty pty;
  serial::SetComPathOverride(3, pty.path);
  PostedQueue posted;
  TCate c;
  int rxCount = 0, flagged = 0;
  std::string got;
  c.OnRxChar = [&](TCustomComm& port, int count) {
    rxCount += count;
    char buf[64];
    int n = port.ReceiveBytes(buf, count);
    // A negative result is cut to 0, because as a size_t it would become a huge length.
    got.append(buf, (size_t)std::max(n, 0));
  };
  c.EventChars.EvtChar = '\n';
  c.OnReceive = [&](TCustomComm&) { ++flagged; };
  // SetPort opens the port at once, so the path, the handlers and the event character have to be
  // in place before it.
  c.SetPort(3);
  ASSERT_TRUE(c.IsOpen()) << c.OpenProblem();
  EXPECT_FALSE(c.ModemLinesAvailable());  // a pty: data only
  c.SetRTS(true);                         // no exception, nothing to drive
  EXPECT_FALSE(c.ModemSignal(2));
  EXPECT_FALSE(c.ModemSignal(5));

  EXPECT_EQ(c.SendBytes("hi", 2), 2);
  char buf[8];
  EXPECT_EQ(read(pty.master, buf, 2), 2);
  EXPECT_EQ(std::string(buf, 2), "hi");

  EXPECT_EQ(c.ReceiveBytes(buf, 8), 0);  // nothing queued: at once
  ASSERT_EQ(write(pty.master, "ok\n", 3), 3);
  ASSERT_TRUE(posted.RunOne());
  // Bytes can arrive in more than one batch; run dispatches until all three are read.
  while (got.size() < 3) ASSERT_TRUE(posted.RunOne());
  EXPECT_EQ(got, "ok\n");
  EXPECT_EQ(rxCount, 3);
  // Only the newline in "ok\n" matches EvtChar, so OnReceive fires once while OnRxChar counts
  // three bytes.
  EXPECT_EQ(flagged, 1);

  // Changing buffer sizes or events while open is refused; the same value is not.
  c.SetReadBufferSize(c.ReadBufferSize());
  try {
    c.SetReadBufferSize(10);
    FAIL();
  } catch (const ECommError& e) {
    EXPECT_EQ(e.Code(), -1);
    EXPECT_STREQ(e.what(), "Port already assigned (open) (Error: -1) ");
  }
  // The same port again closes and reopens it.
  c.SetPort(3);
  EXPECT_TRUE(c.IsOpen());
  c.SetPort(NoPort);
  EXPECT_FALSE(c.IsOpen());
  serial::ClearComPathOverrides();
}

TEST(Comm, EventAfterCloseIsDropped) {
  Pty pty;
  serial::SetComPathOverride(4, pty.path);
  PostedQueue posted;
  int calls = 0;
  {
    TCate c;
    c.OnRxChar = [&](TCustomComm&, int) { ++calls; };
    c.SetPort(4);
    ASSERT_TRUE(c.IsOpen());
    ASSERT_EQ(write(pty.master, "x", 1), 1);
    // Waits until the dispatch is queued but does not run it. The lock is declared after c and so
    // is released before c closes; a post made during closing could otherwise block on the mutex.
    std::unique_lock l(posted.m);
    ASSERT_TRUE(
        posted.cv.wait_for(l, std::chrono::seconds(30), [&] { return !posted.calls.empty(); }));
  }
  // The object is gone: the posted dispatch does nothing.
  ASSERT_TRUE(posted.RunOne());
  EXPECT_EQ(calls, 0);
  serial::ClearComPathOverrides();
}

TEST(Comm, OpenFailureNamesComNumberPathAndRemedy) {
  serial::SetComPathOverride(5, "/nonexistent/ttyUSB9");
  TCate c;
  c.SetPort(5);
  EXPECT_FALSE(c.IsOpen());
  // The port keeps the number it was asked for even though opening failed.
  EXPECT_EQ(c.Port(), 5);
  EXPECT_NE(c.OpenProblem().find("COM5"), std::string::npos);
  EXPECT_NE(c.OpenProblem().find("/nonexistent/ttyUSB9"), std::string::npos);
  serial::ClearComPathOverrides();

  auto old = serial::SetSerialPortFactory([] {
    auto f = std::make_unique<serial::FakeSerialPort>();
    // A permission error gets its own advice: the text names dialout, the group that owns serial
    // devices on many Linux systems.
    f->OpenError = EACCES;
    return f;
  });
  serial::SetComPathOverride(6, "/dev/ttyFAKE");
  c.SetPort(6);
  EXPECT_FALSE(c.IsOpen());
  EXPECT_NE(c.OpenProblem().find("dialout"), std::string::npos) << c.OpenProblem();
  serial::SetSerialPortFactory(std::move(old));
  serial::ClearComPathOverrides();
}

TEST(Comm, LineSettingsReachTheDevice) {
  auto old =
      serial::SetSerialPortFactory([] { return std::make_unique<serial::FakeSerialPort>(); });
  serial::SetComPathOverride(2, "fake");
  TCate c;
  c.SetBaudRate(TBaudRate::b2400);
  c.SetDatabits(TDataBits::_7);
  c.SetParity(TParity::Even);
  c.SetStopbits(TStopBits::_2);
  c.SetPort(2);
  ASSERT_TRUE(c.IsOpen());
  // The reference is valid only while c holds this device, so it is not used after
  // SetPort(NoPort).
  auto& f = dynamic_cast<serial::FakeSerialPort&>(*c.Device());
  EXPECT_EQ(f.Settings.Baud, 2400);
  EXPECT_EQ(f.Settings.DataBits, 7);
  EXPECT_EQ(f.Settings.ParityMode, serial::Parity::Even);
  EXPECT_EQ(f.Settings.StopBits, 2);
  EXPECT_TRUE(f.Dtr);
  c.SetBreak(true);
  EXPECT_TRUE(f.Break);
  f.ModemLines = serial::kDsr | serial::kCarrier;
  EXPECT_FALSE(c.ModemSignal(1));
  EXPECT_TRUE(c.ModemSignal(2));
  EXPECT_TRUE(c.ModemSignal(4));
  c.SetPort(NoPort);
  serial::SetSerialPortFactory(std::move(old));
  serial::ClearComPathOverrides();
}

TEST(Comm, ModemLineChangesBreaksAndErrorsBecomeEventsOnTheGuiThread) {
  auto old =
      serial::SetSerialPortFactory([] { return std::make_unique<serial::FakeSerialPort>(); });
  serial::SetComPathOverride(2, "fake");
  PostedQueue posted;
  TCate c;
  std::vector<std::string> seen;
  c.OnCts = [&](TCustomComm&) { seen.push_back("cts"); };
  c.OnDsr = [&](TCustomComm&) { seen.push_back("dsr"); };
  c.OnRing = [&](TCustomComm&) { seen.push_back("ring"); };
  c.OnRlsd = [&](TCustomComm&) { seen.push_back("rlsd"); };
  c.OnBreak = [&](TCustomComm&) { seen.push_back("break"); };
  c.OnErr = [&](TCustomComm&, int) { seen.push_back("err"); };
  c.SetPort(2);
  ASSERT_TRUE(c.IsOpen());
  auto& f = dynamic_cast<serial::FakeSerialPort&>(*c.Device());
  f.ChangeModemLines(serial::kCts | serial::kCarrier);
  ASSERT_TRUE(posted.RunOne());
  EXPECT_EQ(seen, (std::vector<std::string>{"cts", "rlsd"}));
  seen.clear();
  f.ChangeModemLines(serial::kCts | serial::kCarrier);  // nothing changed: no event
  // Compared with the state before, CTS drops, DSR and ring rise and the carrier stays, so no
  // "rlsd" is expected.
  f.ChangeModemLines(serial::kDsr | serial::kRing | serial::kCarrier);
  f.SignalBreak();
  f.SignalLineError();
  ASSERT_TRUE(posted.RunOne());  // one dispatch for everything marked meanwhile
  // The handlers run in a fixed order and not in the order of the signals: the break came after
  // the line changes but is reported first.
  EXPECT_EQ(seen, (std::vector<std::string>{"break", "cts", "dsr", "err", "ring"}));
  EXPECT_TRUE(posted.calls.empty());
  c.SetPort(NoPort);

  // Events left out of the mask are not raised.
  seen.clear();
  c.SetEvents(EV_RXCHAR | EV_CTS);
  c.SetPort(2);
  // Fetched anew, since f belongs to the opening that has ended.
  auto& g = dynamic_cast<serial::FakeSerialPort&>(*c.Device());
  // DSR is outside the mask, so only the CTS change in the next call leads to an event.
  g.ChangeModemLines(serial::kDsr);
  g.ChangeModemLines(serial::kDsr | serial::kCts);
  ASSERT_TRUE(posted.RunOne());
  EXPECT_EQ(seen, (std::vector<std::string>{"cts"}));
  c.SetPort(NoPort);
  serial::SetSerialPortFactory(std::move(old));
  serial::ClearComPathOverrides();
}

TEST(Comm, PtyWithoutModemLinesOpensAndClosesWithItsWatchQuickly) {
  Pty pty;
  serial::SetComPathOverride(5, pty.path);
  TCate c;
  c.OnCts = [](TCustomComm&) {};
  // No time is measured here; a watch that does not end on closing shows up as a slow or stuck
  // run.
  for (int i = 0; i < 20; ++i) {
    c.SetPort(5);
    ASSERT_TRUE(c.IsOpen());
    c.SetPort(NoPort);
  }
  serial::ClearComPathOverrides();
}
