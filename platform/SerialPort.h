#pragma once
// A serial line: line settings, modem lines, and a receive thread that collects the bytes.
//
// While a port is open, one receive thread per port blocks in `poll` on the device and on a wake
// pipe (it never spins); every byte it reads goes into the port's receive queue, and after each
// batch it calls the port's notify callback (on that thread: the callback must only hand the news
// on, for example by posting to the GUI thread). Readers take bytes from the queue: `Read`
// never waits, so a caller polling `Pending` in every step is never blocked.
//
// Back ends:
//  - `TermiosSerialPort`: a tty device, line settings through termios, writes through `poll`
//    with a time-out, modem lines through TIOCMGET/TIOCMSET/TIOCSBRK. A device without modem
//    lines (a pseudo-terminal answers ENOTTY) opens and carries data all the same; the line
//    operations then report `ENOTTY` and change nothing.
//  - `FakeSerialPort`: bytes fed by the test arrive as if received; written bytes are kept and
//    may be answered by a script; modem lines are fields.
//
// COM numbers name devices through one table (`ComDevicePath`): an override set by the settings
// (or a test) wins; otherwise COM n is the n-th device found under /dev/serial/by-id, then
// /dev/ttyUSB*, /dev/ttyACM*, /dev/rfcomm* (bound Bluetooth links), /dev/ttyS* (duplicates
// through by-id links dropped). Enumerating opens nothing.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace serial {

enum class Parity : uint8_t { None, Odd, Even, Mark, Space };

struct LineSettings {
  int Baud = 9600;
  Parity ParityMode = Parity::None;
  int DataBits = 8;  // 4..8 (4 is carried as 5 on a tty)
  int StopBits = 1;  // 0: one, 1: one and a half (carried as two), 2: two
  // Lines switched on when the settings are applied (through the modem-line calls; ignored
  // where the device has none).
  bool DtrOn = false;
  bool RtsOn = false;
};

// Modem-line bits of GetModemLines; the modem notify also reports a received break and line
// errors (framing, parity, overrun).
enum ModemBit : int { kCts = 1, kDsr = 2, kRing = 4, kCarrier = 8, kBreak = 16, kLineError = 32 };

class SerialPort {
public:
  SerialPort() = default;
  virtual ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the device and starts the receive thread; 0 or an errno value.
  int Open(const std::string& path);
  // Stops and joins the receive thread, then closes the device. Safe when closed.
  void Close();
  bool IsOpen() const { return open_; }
  // The other side went away while open (a pseudo-terminal whose peer closed, a USB adapter
  // pulled): nothing more arrives. Cleared by the next Open.
  bool HungUp() const { return hungUp_; }
  const std::string& Path() const { return path_; }

  // 0 or an errno value.
  virtual int Apply(const LineSettings& settings) = 0;
  // Writes all bytes within timeoutMs: the count written, -1 when the time ran out first,
  // or -(errno) - 1000 when the device refused (see WriteError).
  virtual int Write(const uint8_t* data, int count, int timeoutMs) = 0;
  static bool IsWriteError(int result) { return result <= -1000; }
  static int WriteError(int result) { return -(result + 1000); }
  // 0 or an errno value (ENOTTY: the device has no such line).
  virtual int SetDtr(bool on) = 0;
  virtual int SetRts(bool on) = 0;
  virtual int SetBreak(bool on) = 0;
  virtual int GetModemLines(int& bits) = 0;
  // Bytes the device still has to send; -1 when unknown.
  virtual int PendingOutput() = 0;
  // Drops what the device has not sent yet.
  virtual void DiscardOutput() = 0;

  // ---- the receive queue (any thread) ----
  int Pending() const;
  // Takes at most count queued bytes; never waits.
  int Read(uint8_t* buffer, int count);
  // Drops every queued byte (and what the device still holds).
  void DiscardInput();
  // Bytes beyond this many wait in the device until the queue has room.
  void SetQueueLimit(size_t bytes);
  // Called on the receive thread after bytes were queued. Set it before Open.
  void SetNotify(std::function<void(const uint8_t* data, size_t count)> notify);
  // Called on a port thread with the ModemBit set of what changed (lines that changed, a break,
  // line errors). Set it before Open. A device that has modem lines gets a watch thread that
  // blocks until a line changes; a device without them (a pseudo-terminal) gets none.
  void SetModemNotify(std::function<void(int changed)> notify);

protected:
  // Back-end open / close of the device; 0 or errno.
  virtual int OpenDevice(const std::string& path) = 0;
  virtual void CloseDevice() = 0;
  // Receive thread body: block until bytes arrive or `Stopping()`; queue them with Deliver.
  virtual void ReceiveLoop() = 0;
  virtual void DiscardDeviceInput() {}
  // Wakes a ReceiveLoop blocked in its wait (called by Close and when the queue gets room).
  virtual void Wake() = 0;
  bool Stopping() const { return stop_; }
  // Receive thread: the device reports that its other side is gone.
  void NoteHangUp() { hungUp_ = true; }
  bool QueueFull() const;
  void Deliver(const uint8_t* data, size_t count);
  void DeliverModemChange(int changed);
  bool WantsModemChanges() const { return (bool)modemNotify_; }
  // Watch thread body: block until a modem line changes or `Stopping()`, report changes with
  // DeliverModemChange; return at once when the device has no modem lines.
  virtual void ModemLoop() {}
  // Ends a ModemLoop blocked in its wait (called by Close until the loop has returned).
  virtual void WakeModemLoop(std::thread& watcher) {}

private:
  mutable std::mutex mutex_;
  std::deque<uint8_t> queue_;
  size_t limit_ = 16000;
  std::function<void(const uint8_t*, size_t)> notify_;
  std::function<void(int)> modemNotify_;
  std::thread thread_;
  std::thread modemThread_;
  std::atomic<bool> modemDone_{true};
  bool open_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> hungUp_{false};
  std::string path_;
};

class TermiosSerialPort : public SerialPort {
public:
  ~TermiosSerialPort() override;
  int Apply(const LineSettings& settings) override;
  int Write(const uint8_t* data, int count, int timeoutMs) override;
  int SetDtr(bool on) override;
  int SetRts(bool on) override;
  int SetBreak(bool on) override;
  int GetModemLines(int& bits) override;
  int PendingOutput() override;
  void DiscardOutput() override;

protected:
  int OpenDevice(const std::string& path) override;
  void CloseDevice() override;
  void ReceiveLoop() override;
  void DiscardDeviceInput() override;
  void Wake() override;
  void ModemLoop() override;
  void WakeModemLoop(std::thread& watcher) override;

private:
  int SetModemBit(int bit, bool on);
  // Breaks and line errors counted by the driver since the last call (ModemBit set).
  int CountedLineEvents();
  int breaks_ = -1, errors_ = -1;
  int fd_ = -1;
  bool pty_ = false;
  int wake_[2] = {-1, -1};
};

class FakeSerialPort : public SerialPort {
public:
  ~FakeSerialPort() override;
  // What the program applied and wrote.
  LineSettings Settings;
  int ApplyCount = 0;
  std::vector<uint8_t> Written;
  bool Dtr = false, Rts = false, Break = false;
  int ModemLines = 0;
  // Answers each write (bytes written so far in this write); what it returns arrives as received.
  std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> Peer;
  // An errno returned by the next Open (0: opens).
  int OpenError = 0;

  // Bytes arriving from the line (queued and notified as the receive thread would).
  void Feed(const std::vector<uint8_t>& bytes);
  // The peer changes its modem lines (ModemBit set of the new state), sends a break or causes
  // a line error: notified as the watch thread would.
  void ChangeModemLines(int bits);
  void SignalBreak() { DeliverModemChange(kBreak); }
  void SignalLineError() { DeliverModemChange(kLineError); }

  int Apply(const LineSettings& settings) override;
  int Write(const uint8_t* data, int count, int timeoutMs) override;
  int SetDtr(bool on) override {
    Dtr = on;
    return 0;
  }
  int SetRts(bool on) override {
    Rts = on;
    return 0;
  }
  int SetBreak(bool on) override {
    Break = on;
    return 0;
  }
  int GetModemLines(int& bits) override {
    bits = ModemLines;
    return 0;
  }
  int PendingOutput() override { return 0; }
  void DiscardOutput() override {}

protected:
  int OpenDevice(const std::string& path) override { return OpenError; }
  void CloseDevice() override {}
  void ReceiveLoop() override;
  void Wake() override;

private:
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool woken_ = false;
};

// ---- which device a COM number opens ----

// The device path of COM n (1..): the override, else the n-th enumerated device; empty when
// there is none.
std::string ComDevicePath(int n);
// Devices found, in COM order.
std::vector<std::string> EnumerateSerialDevices();
// Settings (or a test) map COM n to a path; an empty path removes the override.
void SetComPathOverride(int n, const std::string& path);
void ClearComPathOverrides();

// ---- which back end new ports use ----
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;
std::unique_ptr<SerialPort> CreateSerialPort();
// Installs a factory (tests: fakes); returns the previous one. An empty factory restores termios.
SerialPortFactory SetSerialPortFactory(SerialPortFactory factory);

}  // namespace serial
