/*
 * Moves bytes between serial devices and the program, and maps COM numbers to device paths. The
 * base class owns the queue and up to two threads: a receive thread that passes bytes to
 * `Deliver`, and, if a modem callback was set before `Open`, a watch thread that reports line
 * changes. Callers take bytes out with `Read`, which wakes the receive thread when a full queue
 * gets room. `Close` raises the stop flag, wakes and joins both threads, and then releases the
 * device, so neither thread can touch a closed descriptor. A tty back end and an in-memory fake
 * supply the device side, and a replaceable factory decides which one new ports use.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <linux/serial.h>
#include <pthread.h>
#include <signal.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace serial {

// ---- SerialPort: the queue and the thread ----------------------------------------------------

SerialPort::~SerialPort() = default;

// Reopening closes the old device first. If the device cannot be opened, no thread is started and
// the port stays closed.
int SerialPort::Open(const std::string& path) {
  Close();
  int err = OpenDevice(path);
  if (err != 0) return err;
  path_ = path;
  open_ = true;
  // Reset before the threads start: `Close` leaves the stop flag set, and a new loop would return
  // at once.
  stop_ = false;
  hungUp_ = false;
  thread_ = std::thread([this] { ReceiveLoop(); });
  if (modemNotify_) {
    // Must come before the thread is created. A loop that returns immediately sets it to true, and
    // clearing it after that would leave `Close` waiting forever.
    modemDone_ = false;
    modemThread_ = std::thread([this] {
      ModemLoop();
      modemDone_ = true;
    });
  }
  return 0;
}

// Must not run on a port thread, such as inside a notify callback, because the thread would then
// join itself.
void SerialPort::Close() {
  if (!open_) return;
  // Set before the wake, so the woken loop finds it when it checks.
  stop_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
  if (modemThread_.joinable()) {
    // One signal is not enough: it may land after the loop checked the stop flag but before it
    // entered the wait, where it interrupts nothing. It is therefore repeated every millisecond
    // until the loop has returned.
    while (!modemDone_) {
      WakeModemLoop(modemThread_);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    modemThread_.join();
  }
  CloseDevice();
  open_ = false;
  std::lock_guard lock(mutex_);
  // Bytes nobody has read yet are lost on closing.
  queue_.clear();
}

int SerialPort::Pending() const {
  std::lock_guard lock(mutex_);
  return (int)queue_.size();
}

// Returns what is there, up to `count`; a negative count is treated as 0. With a limit of 16000
// and 16000 bytes queued, taking 100 wakes the receive loop, which then finds room and listens to
// the device again.
int SerialPort::Read(uint8_t* buffer, int count) {
  bool wasFull;
  int n;
  {
    std::lock_guard lock(mutex_);
    wasFull = queue_.size() >= limit_;
    n = (int)std::min<size_t>((size_t)std::max(count, 0), queue_.size());
    std::copy_n(queue_.begin(), n, buffer);
    queue_.erase(queue_.begin(), queue_.begin() + n);
  }
  // While the queue is full the loop does not poll for input, so without this wake it would sleep
  // on although there is room.
  if (wasFull && n > 0) Wake();
  return n;
}

void SerialPort::DiscardInput() {
  bool wasFull;
  {
    std::lock_guard lock(mutex_);
    wasFull = queue_.size() >= limit_;
    queue_.clear();
  }
  if (open_) DiscardDeviceInput();
  if (wasFull) Wake();
}

void SerialPort::SetQueueLimit(size_t bytes) {
  std::lock_guard lock(mutex_);
  // A limit of 0 would make an empty queue count as full, and nothing would ever be received.
  limit_ = std::max<size_t>(bytes, 1);
}

void SerialPort::SetNotify(std::function<void(const uint8_t*, size_t)> notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

bool SerialPort::QueueFull() const {
  std::lock_guard lock(mutex_);
  return queue_.size() >= limit_;
}

void SerialPort::SetModemNotify(std::function<void(int)> notify) {
  // Stored without the mutex, and the port threads read it without one too, which is why it has to
  // be set before `Open`.
  modemNotify_ = std::move(notify);
}

void SerialPort::DeliverModemChange(int changed) {
  if (changed && modemNotify_) modemNotify_(changed);
}

// The callback is copied under the lock but called outside it, so it may itself call `Read` or
// `Pending`, which take the same non-recursive mutex. The limit is not checked here: a batch that
// starts below it may push the queue past it.
void SerialPort::Deliver(const uint8_t* data, size_t count) {
  std::function<void(const uint8_t*, size_t)> notify;
  {
    std::lock_guard lock(mutex_);
    queue_.insert(queue_.end(), data, data + count);
    notify = notify_;
  }
  if (notify && count > 0) notify(data, count);
}

// ---- termios ----------------------------------------------------------------------------------

namespace {

// Relies on the table being in ascending order: 14400 stops at 19200. Rates above the table get
// 921600, and zero or negative ones get 50.
speed_t SpeedOf(int baud) {
  // Rates a tty has no constant for take the next higher standard one.
  static const std::pair<int, speed_t> table[] = {
      {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
      {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
      {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
      {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
      {576000, B576000}, {921600, B921600}};
  for (auto& [rate, speed] : table)
    if (baud <= rate) return speed;
  return B921600;
}

}  // namespace

// Has to close here: once this part is destroyed, the base destructor could no longer reach the
// device functions, and destroying a running std::thread ends the program.
TermiosSerialPort::~TermiosSerialPort() { Close(); }

int TermiosSerialPort::OpenDevice(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the line from
  // becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (!isatty(fd)) {
    ::close(fd);
    return ENOTTY;
  }
  if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
    // Exclusive use is a courtesy to other programs; a device that cannot grant it still works.
  }
  // Non-blocking at both ends: the drain loop in `ReceiveLoop` stops when the pipe is empty, and
  // `Wake` cannot block when it is full.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
    // Saved first because close may overwrite errno.
    int err = errno;
    ::close(fd);
    return err;
  }
  fd_ = fd;
  // A pseudo-terminal's slave (majors 136..143) hands written bytes to its far end at once.
  struct stat st {};
  pty_ = fstat(fd_, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
         major(st.st_rdev) <= 143;
  termios t{};
  if (tcgetattr(fd_, &t) == 0) {
    cfmakeraw(&t);
    // CLOCAL ignores the carrier line and CREAD enables the receiver. VMIN and VTIME of 0 make a
    // read return at once with whatever has arrived.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &t);
  }
  return 0;
}

void TermiosSerialPort::CloseDevice() {
  if (fd_ >= 0) ::close(fd_);
  for (int& w : wake_)
    if (w >= 0) {
      ::close(w);
      w = -1;
    }
  fd_ = -1;
}

void TermiosSerialPort::Wake() {
  if (wake_[1] >= 0) {
    uint8_t b = 1;
    // A failed write to a full pipe does no harm, since the pipe is readable already and the loop
    // will wake.
    [[maybe_unused]] auto r = ::write(wake_[1], &b, 1);
  }
}

void TermiosSerialPort::ReceiveLoop() {
  uint8_t buffer[4096];
  while (!Stopping()) {
    // With a full queue no input is asked for, so the bytes wait in the driver; poll reports a
    // hang-up or error even then. The wake pipe is watched in either case.
    pollfd fds[2] = {{fd_, (short)(QueueFull() ? 0 : POLLIN), 0}, {wake_[0], POLLIN, 0}};
    int r = ::poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents & POLLIN) {
      while (::read(wake_[0], buffer, sizeof buffer) > 0) {}
    }
    if (Stopping()) break;
    bool gone = false;
    if (fds[0].revents & POLLIN) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) Deliver(buffer, (size_t)n);
      // EIO, or nothing to read on a hung-up line: the other side is gone.
      gone = (n < 0 && errno == EIO) || (n <= 0 && (fds[0].revents & POLLHUP));
      // The watch thread's wait names just the four modem lines, so breaks and line errors are
      // also looked for after each batch of input.
      if (!gone && WantsModemChanges()) DeliverModemChange(CountedLineEvents());
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      gone = true;
    }
    if (gone) {
      // The other side went away (a pty whose peer closed): said once, then wait for a wake
      // instead of spinning.
      NoteHangUp();
      // The wake byte stays in the pipe; the next round drains it and checks the stop flag.
      pollfd w{wake_[0], POLLIN, 0};
      ::poll(&w, 1, -1);
    }
  }
}

namespace {
// The signal that ends a watch thread blocked in TIOCMIWAIT; its handler does nothing, the
// interrupted wait returns EINTR.
int WatchWakeSignal() {
  // Signal handlers belong to the whole process, so nothing else in it may use this number for
  // another purpose. The static runs the installation once for all ports. It must happen before
  // the first pthread_kill, as the default action of a real-time signal ends the process.
  static const int sig = [] {
    int s = SIGRTMIN + 5;
    struct sigaction sa {};
    sa.sa_handler = [](int) {};
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the wait must return
    sigaction(s, &sa, nullptr);
    return s;
  }();
  return sig;
}
}  // namespace

// The driver's counters only tell something by comparison, and -1 marks that there is no earlier
// value. If the first call reads 2 breaks it stores 2 and reports nothing; a later reading of 3
// gives kBreak. Devices without counters report nothing.
int TermiosSerialPort::CountedLineEvents() {
  serial_icounter_struct c{};
  if (ioctl(fd_, TIOCGICOUNT, &c) != 0) return 0;
  int errors = c.frame + c.overrun + c.parity + c.buf_overrun;
  int changed = 0;
  if (breaks_ >= 0 && c.brk != breaks_) changed |= kBreak;
  if (errors_ >= 0 && errors != errors_) changed |= kLineError;
  breaks_ = c.brk;
  errors_ = errors;
  return changed;
}

void TermiosSerialPort::ModemLoop() {
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return;  // no modem lines: nothing to watch
  WatchWakeSignal();
  // The result is dropped on purpose: this call takes the starting counts, so older breaks and
  // errors are not reported as new.
  CountedLineEvents();
  while (!Stopping()) {
    if (ioctl(fd_, TIOCMIWAIT, TIOCM_CTS | TIOCM_DSR | TIOCM_RNG | TIOCM_CD) != 0) {
      // Interrupted, usually by `WakeModemLoop`: the loop condition then decides whether to stop.
      if (errno == EINTR) continue;
      return;  // the driver cannot wait for line changes
    }
    int now = 0;
    if (ioctl(fd_, TIOCMGET, &now) != 0) return;
    int changed = 0;
    // XOR leaves the bits that differ from the previous reading, so a line that dropped is
    // reported just like one that rose.
    int diff = now ^ lines;
    if (diff & TIOCM_CTS) changed |= kCts;
    if (diff & TIOCM_DSR) changed |= kDsr;
    if (diff & TIOCM_RNG) changed |= kRing;
    if (diff & TIOCM_CD) changed |= kCarrier;
    lines = now;
    DeliverModemChange(changed | CountedLineEvents());
  }
}

void TermiosSerialPort::WakeModemLoop(std::thread& watcher) {
  pthread_kill(watcher.native_handle(), WatchWakeSignal());
}

// Builds the settings from the device's current ones and writes them in one step. Out-of-range
// values are adapted rather than refused: 4 data bits become 5, 9 become 8.
int TermiosSerialPort::Apply(const LineSettings& s) {
  if (fd_ < 0) return EBADF;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return errno;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // Clears the fields set below, so parity, stop bits or hardware flow control from earlier use do
  // not survive.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
#ifdef CMSPAR
  t.c_cflag &= ~CMSPAR;
#endif
  switch (std::clamp(s.DataBits, 5, 8)) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (s.ParityMode) {
    case Parity::None: break;
    case Parity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: t.c_cflag |= PARENB; break;
#ifdef CMSPAR
    // With CMSPAR the parity bit is constant, and PARODD selects its value: set for mark, clear
    // for space.
    case Parity::Mark: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case Parity::Space: t.c_cflag |= PARENB | CMSPAR; break;
#else
    default: t.c_cflag |= PARENB; break;
#endif
  }
  if (s.StopBits != 0) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  speed_t speed = SpeedOf(s.Baud);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return errno;
  // These can only raise a line; false leaves it as it is. Their results are ignored, so a device
  // without modem lines still accepts the settings.
  if (s.DtrOn) SetDtr(true);
  if (s.RtsOn) SetRts(true);
  return 0;
}

// Errors are shifted below -1000 to keep them apart from the time-out's -1: errno 5 returns as
// -1005, which `WriteError` turns back into 5. After a time-out or an error, part of the data may
// already have gone out, and the count is not reported.
int TermiosSerialPort::Write(const uint8_t* data, int count, int timeoutMs) {
  if (fd_ < 0) return -1000 - EBADF;
  auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  int done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, data + done, (size_t)(count - done));
    if (n > 0) {
      done += (int)n;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return -1000 - errno;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Checked only when the device took nothing, so even a time-out of 0 makes one attempt. Less
    // than a millisecond left rounds down to 0 and counts as expired.
    if (left.count() <= 0) return -1;
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, (int)left.count());
  }
  return done;
}

int TermiosSerialPort::SetModemBit(int bit, bool on) {
  if (fd_ < 0) return EBADF;
  int bits = bit;
  // TIOCMBIS and TIOCMBIC change just the bits given, so switching DTR leaves RTS alone.
  return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0 ? 0 : errno;
}

int TermiosSerialPort::SetDtr(bool on) { return SetModemBit(TIOCM_DTR, on); }
int TermiosSerialPort::SetRts(bool on) { return SetModemBit(TIOCM_RTS, on); }

int TermiosSerialPort::SetBreak(bool on) {
  if (fd_ < 0) return EBADF;
  return ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0 ? 0 : errno;
}

int TermiosSerialPort::GetModemLines(int& bits) {
  bits = 0;
  if (fd_ < 0) return EBADF;
  int m = 0;
  if (ioctl(fd_, TIOCMGET, &m) != 0) return errno;
  if (m & TIOCM_CTS) bits |= kCts;
  if (m & TIOCM_DSR) bits |= kDsr;
  if (m & TIOCM_RNG) bits |= kRing;
  if (m & TIOCM_CAR) bits |= kCarrier;
  return 0;
}

int TermiosSerialPort::PendingOutput() {
  if (fd_ < 0) return -1;
  int n = 0;
  return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
}

void TermiosSerialPort::DiscardOutput() {
  // On a pseudo-terminal the flush would take back bytes already sent, from the far end's
  // input: there is nothing unsent to drop.
  if (fd_ >= 0 && !pty_) tcflush(fd_, TCOFLUSH);
}

void TermiosSerialPort::DiscardDeviceInput() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

// ---- fake -------------------------------------------------------------------------------------

FakeSerialPort::~FakeSerialPort() { Close(); }

// Runs the notify callback on the caller's thread, not on the receive thread.
void FakeSerialPort::Feed(const std::vector<uint8_t>& bytes) {
  Deliver(bytes.data(), bytes.size());
}

// The new state is stored before the callback runs, so `GetModemLines` called from it sees that
// state. Going from 1 to 3 reports 2, kDsr; an unchanged state reports nothing.
void FakeSerialPort::ChangeModemLines(int bits) {
  int changed = (bits ^ ModemLines) & (kCts | kDsr | kRing | kCarrier);
  ModemLines = bits;
  DeliverModemChange(changed);
}

int FakeSerialPort::Apply(const LineSettings& settings) {
  Settings = settings;
  ++ApplyCount;
  if (settings.DtrOn) Dtr = true;
  if (settings.RtsOn) Rts = true;
  return 0;
}

int FakeSerialPort::Write(const uint8_t* data, int count, int) {
  std::vector<uint8_t> chunk(data, data + count);
  Written.insert(Written.end(), chunk.begin(), chunk.end());
  if (Peer) {
    // The answer is queued and notified before `Write` returns, so a caller can find the reply at
    // once.
    auto answer = Peer(chunk);
    if (!answer.empty()) Feed(answer);
  }
  return count;
}

void FakeSerialPort::ReceiveLoop() {
  // Nothing arrives by itself; the thread only waits to be stopped, as a real one would.
  std::unique_lock lock(wakeMutex_);
  // Both conditions are needed, as `Read` and `DiscardInput` also call `Wake` on an open port, and
  // that must not end the loop.
  wakeCv_.wait(lock, [this] { return Stopping() && woken_; });
  woken_ = false;
}

void FakeSerialPort::Wake() {
  std::lock_guard lock(wakeMutex_);
  woken_ = true;
  wakeCv_.notify_all();
}

// ---- COM numbers -------------------------------------------------------------------------------

namespace {

// Guards the override table; the factory below is not covered by it.
std::mutex tableMutex;
std::map<int, std::string>& Overrides() {
  static std::map<int, std::string> o;
  return o;
}

std::vector<std::string> Sorted(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  // With the error code, a folder that does not exist gives an empty list instead of an exception.
  for (auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) out.push_back(e.path().string());
  }
  // ttyUSB10 after ttyUSB9: by length, then by text.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return out;
}

SerialPortFactory& Factory() {
  static SerialPortFactory f;
  return f;
}

}  // namespace

// By-id links come first, and the device each one resolves to is remembered. If a link points to
// /dev/ttyUSB0, that device is listed once, under its link, and /dev/ttyUSB1 follows as a separate
// entry.
std::vector<std::string> EnumerateSerialDevices() {
  std::vector<std::string> out;
  std::set<std::string> targets;
  for (auto& link : Sorted("/dev/serial/by-id", "")) {
    std::error_code ec;
    auto target = std::filesystem::canonical(link, ec);
    if (!ec && targets.insert(target.string()).second) out.push_back(link);
  }
  // Bound Bluetooth serial links (rfcomm) come before the machine's own UARTs.
  for (const char* prefix : {"ttyUSB", "ttyACM", "rfcomm", "ttyS"})
    for (auto& dev : Sorted("/dev", prefix))
      if (targets.insert(dev).second) out.push_back(dev);
  return out;
}

// An override replaces the path of its own number and does not shift the others: with COM2
// overridden, COM3 is still the third device found. The lock is released before the folders are
// scanned.
std::string ComDevicePath(int n) {
  if (n < 1) return {};
  {
    std::lock_guard lock(tableMutex);
    auto it = Overrides().find(n);
    if (it != Overrides().end()) return it->second;
  }
  auto devices = EnumerateSerialDevices();
  return (size_t)n <= devices.size() ? devices[(size_t)n - 1] : std::string();
}

void SetComPathOverride(int n, const std::string& path) {
  std::lock_guard lock(tableMutex);
  if (path.empty()) Overrides().erase(n);
  else Overrides()[n] = path;
}

void ClearComPathOverrides() {
  std::lock_guard lock(tableMutex);
  Overrides().clear();
}

std::unique_ptr<SerialPort> CreateSerialPort() {
  if (Factory()) return Factory()();
  return std::make_unique<TermiosSerialPort>();
}

// The factory is swapped without a lock. The returned one may be empty, and passing it back
// restores the earlier state.
SerialPortFactory SetSerialPortFactory(SerialPortFactory factory) {
  auto old = std::move(Factory());
  Factory() = std::move(factory);
  return old;
}

}  // namespace serial
