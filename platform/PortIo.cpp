/*
 * Reaches I/O ports by whichever route the machine grants, or imitates them with registers in
 * memory. SystemPortIo must be given a port range by Enable, which notes the route of each port in
 * a slot; reads and writes then follow the slot until DisableAll clears it. FakePortIo keeps the
 * same enable-first rule but answers from handlers, attached models and a register map.
 * LoggingPortIo passes accesses on and then reports them, and Current returns the installed back
 * end or a shared SystemPortIo. The PCI functions stand apart and only list port ranges from
 * sysfs.
 */
#include "platform/PortIo.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <dirent.h>
#include <linux/ppdev.h>

#include "platform/PortSim.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QD_HAVE_IOPERM 1
#else
#define QD_HAVE_IOPERM 0
#endif

namespace portio {

std::string Hex4(uint16_t value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", value);
  return buf;
}

uint16_t PortIo::In16(uint16_t port) {
  // The low byte is read first, in a statement of its own, because reading a register can change a
  // device's state. 0x34 at `port` and 0x12 above it give 0x1234. After port 0xFFFF the high byte
  // wraps to port 0.
  uint16_t lo = In8(port);
  return uint16_t(lo | (In8(uint16_t(port + 1)) << 8));
}

void PortIo::Out16(uint16_t port, uint16_t value) {
  // Low byte first, as in In16. If the second write throws, the first has already reached the
  // device.
  Out8(port, uint8_t(value & 0xFF));
  Out8(uint16_t(port + 1), uint8_t(value >> 8));
}

// ---- the machine's back ends ----------------------------------------------------------------

namespace {
constexpr int kParportWindow = 8;  // registers of one parallel port from its base

std::string ErrnoText(int e) { return std::strerror(e); }
}  // namespace

namespace {
int SysIoperm(unsigned long from, unsigned long num, int on) {
#if QD_HAVE_IOPERM
  return ::ioperm(from, num, on);
#else
  (void)from, (void)num, (void)on;
  // Fails the way a system call does, so that Enable moves on to its next route on other
  // processors.
  errno = ENOSYS;
  return -1;
#endif
}
int SysIopl(int level) {
#if QD_HAVE_IOPERM
  return ::iopl(level);
#else
  (void)level;
  errno = ENOSYS;
  return -1;
#endif
}
int SysOpen(const char* path, int flags) { return ::open(path, flags | O_CLOEXEC); }

bool PermissionError(int e) { return e == EPERM || e == EACCES; }
}  // namespace

// One slot for each 16-bit port number, so indexing with a uint16_t stays in range.
SystemPortIo::SystemPortIo() : Sys{&SysIoperm, &SysIopl, &SysOpen}, slots_(65536) {}

SystemPortIo::~SystemPortIo() { DisableAll(); }

std::map<int, uint16_t> SystemPortIo::ParportBases() const {
  std::map<int, uint16_t> bases;
  if (DIR* d = opendir(ProcParportDir.c_str())) {
    while (dirent* e = readdir(d)) {
      int n = -1;
      // Entries without a port number, such as "default", are skipped.
      if (std::sscanf(e->d_name, "parport%d", &n) != 1 || n < 0) continue;
      std::ifstream f(ProcParportDir + "/" + e->d_name + "/base-addr");
      long base = -1;
      // Read as decimal, so the text 888 is base 0x378. A value of 0 or one beyond 16 bits is no
      // usable base.
      if (f >> base && base > 0 && base < 65536) bases[n] = uint16_t(base);
    }
    closedir(d);
  }
  // The customary PC addresses serve only when no base at all was found; they are not mixed with
  // detected ones.
  if (bases.empty()) bases = {{0, 0x378}, {1, 0x278}, {2, 0x3BC}};
  return bases;
}

// Returns the descriptor, or the negated errno on failure. A port stays open and claimed for later
// calls until DisableAll; a failure is not remembered, so the next port in the window tries again.
int SystemPortIo::OpenParport(int number) {
  auto it = parportFds_.find(number);
  if (it != parportFds_.end()) return it->second;
  std::string path = DevDir + "/parport" + std::to_string(number);
  int fd = Sys.Open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -errno;
  // ppdev allows register access only to a descriptor that has claimed the port.
  if (::ioctl(fd, PPCLAIM) != 0) {
    // Saved first, because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return -e;
  }
  parportFds_[number] = fd;
  return fd;
}

// One descriptor serves all ports of this route; failures come back as a negated errno, as in
// OpenParport.
int SystemPortIo::OpenDevPort() {
  if (devPortFd_ >= 0) return devPortFd_;
  std::string path = DevDir + "/port";
  int fd = Sys.Open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -errno;
  devPortFd_ = fd;
  return fd;
}

// Tries ppdev, then ioperm or iopl, then /dev/port, separately for each port, so one range can end
// up with mixed routes. A nonzero result means that at least one port failed; the others stay
// enabled.
int SystemPortIo::Enable(uint16_t first, uint16_t last) {
  if (last < first) return 0;
  std::map<int, uint16_t> bases = ParportBases();
  int result = 0;
  std::string problem;
  bool permission = false;
  // A 32-bit counter, because a 16-bit one would wrap at `last` = 0xFFFF and never end the loop.
  for (uint32_t p = first; p <= last; ++p) {
    Slot& s = slots_[p];
    // A port that already has a route keeps it, so overlapping calls do no harm.
    if (s.kind != Kind::None) continue;
    std::vector<std::string> tried;
    std::vector<int> errors;
    auto failed = [&](const std::string& what, int e) {
      tried.push_back(what + ": " + ErrnoText(e));
      errors.push_back(e);
    };

    // ppdev: the register window of a parallel port the kernel knows.
    for (const auto& [n, base] : bases) {
      // Base 0x378 covers 0x378 to 0x37F. The first window that holds the port settles the ppdev
      // attempt, whether it opens or not.
      if (p < base || p >= uint32_t(base) + kParportWindow) continue;
      int fd = OpenParport(n);
      if (fd >= 0) s = Slot{Kind::Ppdev, fd, base, n};
      else failed("ppdev " + DevDir + "/parport" + std::to_string(n), -fd);
      break;
    }
    if (s.kind != Kind::None) continue;

    // ioperm (ports below $400) / iopl (all ports).
    bool granted = iopl_;
    if (!granted && p < 0x400) {
      if (Sys.Ioperm(p, 1, 1) == 0) {
        granted = true;
        // Noted so that DisableAll withdraws just the ports granted here.
        iopermRanges_.emplace_back(uint16_t(p), uint16_t(p));
      } else {
        failed("ioperm", errno);
      }
    }
    if (!granted) {
      if (Sys.Iopl(3) == 0) {
        // This level covers all ports, so the remaining ones need no further call.
        iopl_ = true;
        granted = true;
      } else {
        failed("iopl", errno);
      }
    }
    if (granted) {
      s.kind = Kind::Ioperm;
      continue;
    }

    // /dev/port.
    int fd = OpenDevPort();
    if (fd >= 0) {
      // Base and number are unused on this route; the port number itself becomes the file offset.
      s = Slot{Kind::DevPort, fd, 0, -1};
      continue;
    }
    failed(DevDir + "/port", -fd);

    result = errors.empty() ? ENODEV : errors.back();
    // A permission error outweighs the others, since it is the one the user can act on: EPERM from
    // ioperm and ENOENT from /dev/port give EPERM, not the later ENOENT.
    for (int e : errors)
      if (PermissionError(e)) {
        permission = true;
        result = e;
      }
    // Only the first failing port is described, with each route tried, while `result` comes from
    // the last failing one.
    if (problem.empty()) {
      problem = Hex4(uint16_t(p)) + "h:";
      for (size_t i = 0; i < tried.size(); ++i) problem += (i ? "; " : " ") + tried[i];
    }
  }
  if (result != 0) {
    problem_ = problem;
    refusal_ = permission ? PortRefusal::NoPermission : PortRefusal::NotAvailable;
  }
  return result;
}

// Can be called repeatedly: after the first time there is nothing left to release. The destructor
// relies on it.
void SystemPortIo::DisableAll() {
  for (auto& [n, fd] : parportFds_) {
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
  }
  parportFds_.clear();
  if (devPortFd_ >= 0) ::close(devPortFd_);
  devPortFd_ = -1;
  for (auto [a, b] : iopermRanges_) Sys.Ioperm(a, unsigned(b - a + 1), 0);
  if (iopl_) Sys.Iopl(0);
  iopermRanges_.clear();
  iopl_ = false;
  // Cleared slots make later accesses throw instead of using descriptors that are closed.
  for (Slot& s : slots_) s = Slot{};
}

bool SystemPortIo::Enabled(uint16_t port) const { return slots_[port].kind != Kind::None; }

std::string SystemPortIo::BackendOf(uint16_t port) const {
  const Slot& s = slots_[port];
  switch (s.kind) {
    case Kind::Ppdev: return "ppdev " + DevDir + "/parport" + std::to_string(s.number);
    // Once iopl is granted, ports that ioperm had opened earlier are reported as "iopl" too.
    case Kind::Ioperm: return iopl_ ? "iopl" : "ioperm";
    case Kind::DevPort: return DevDir + "/port";
    case Kind::None: break;
  }
  return std::string();
}

// Always throws, which is why In8 can end with this call and no return value.
void SystemPortIo::Refuse(uint16_t port) const {
  throw EPortIoError(port, "Port " + Hex4(port) + "h: kein Zugriff");
}

uint8_t SystemPortIo::In8(uint16_t port) {
  const Slot& s = slots_[port];
  switch (s.kind) {
    case Kind::Ppdev: {
      unsigned char b = 0xFF;
      unsigned long request;
      // The first three registers are data, status and control; ppdev has a separate request for
      // each instead of an address.
      switch (port - s.base) {
        case 0: request = PPRDATA; break;
        case 1: request = PPRSTATUS; break;
        case 2: request = PPRCONTROL; break;
        default: return 0xFF;  // not reachable through ppdev
      }
      if (::ioctl(s.fd, request, &b) != 0)
        throw EPortIoError(port, "Port " + Hex4(port) + "h: " + ErrnoText(errno));
      return b;
    }
    case Kind::Ioperm:
#if QD_HAVE_IOPERM
      return ::inb(port);
#else
      break;
#endif
    case Kind::DevPort: {
      unsigned char b = 0xFF;
      // /dev/port takes the file offset as the port number. pread leaves the shared position
      // alone, so no seek is needed.
      if (::pread(s.fd, &b, 1, port) != 1)
        throw EPortIoError(port, "Port " + Hex4(port) + "h: " + ErrnoText(errno));
      return b;
    }
    case Kind::None: break;
  }
  Refuse(port);
}

void SystemPortIo::Out8(uint16_t port, uint8_t value) {
  // Mirrors In8, but only data and control can be written through ppdev; a write to another
  // register of the window is dropped without an error.
  const Slot& s = slots_[port];
  switch (s.kind) {
    case Kind::Ppdev: {
      unsigned char b = value;
      unsigned long request;
      switch (port - s.base) {
        case 0: request = PPWDATA; break;
        case 2: request = PPWCONTROL; break;
        default: return;  // status and the registers beyond are not written
      }
      if (::ioctl(s.fd, request, &b) != 0)
        throw EPortIoError(port, "Port " + Hex4(port) + "h: " + ErrnoText(errno));
      return;
    }
    case Kind::Ioperm:
#if QD_HAVE_IOPERM
      ::outb(value, port);
      return;
#else
      break;
#endif
    case Kind::DevPort:
      if (::pwrite(s.fd, &value, 1, port) != 1)
        throw EPortIoError(port, "Port " + Hex4(port) + "h: " + ErrnoText(errno));
      return;
    case Kind::None: break;
  }
  Refuse(port);
}

uint16_t SystemPortIo::In16(uint16_t port) {
#if QD_HAVE_IOPERM
  // With both halves open to direct access the word goes out as one 16-bit cycle, which a device
  // may treat differently from two byte reads. Other routes fall back to the two reads of the base
  // class.
  if (slots_[port].kind == Kind::Ioperm && slots_[uint16_t(port + 1)].kind == Kind::Ioperm)
    return ::inw(port);
#endif
  return PortIo::In16(port);
}

void SystemPortIo::Out16(uint16_t port, uint16_t value) {
#if QD_HAVE_IOPERM
  // The same choice as in In16: one word write when both bytes allow it, else low byte and then
  // high byte.
  if (slots_[port].kind == Kind::Ioperm && slots_[uint16_t(port + 1)].kind == Kind::Ioperm) {
    ::outw(value, port);
    return;
  }
#endif
  PortIo::Out16(port, value);
}

// ---- PCI devices ----------------------------------------------------------------------------

namespace {
constexpr unsigned long kIoResource = 0x100;  // IORESOURCE_IO

// Accepts text such as "0x1234", since strtoul in base 16 skips the prefix. A file that is missing
// or empty gives 0.
uint16_t ReadHexId(const std::string& file) {
  std::ifstream f(file);
  std::string text;
  if (!(f >> text)) return 0;
  return uint16_t(std::strtoul(text.c_str(), nullptr, 16));
}
}  // namespace

std::vector<PciIoWindow> PciIoWindows(const std::string& sysfsDir) {
  std::vector<PciIoWindow> out;
  DIR* d = opendir(sysfsDir.c_str());
  if (!d) return out;
  std::vector<std::string> names;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  closedir(d);
  // readdir returns names in no fixed order; sorting keeps the list, and so the first match in
  // FindPciIoWindow, the same between runs.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string dir = sysfsDir + "/" + name;
    std::ifstream f(dir + "/resource");
    std::string line;
    // The counter advances for skipped lines too, because the line's position in the file is the
    // region's number.
    for (int bar = 0; std::getline(f, line); ++bar) {
      unsigned long long start = 0, end = 0, flags = 0;
      if (std::sscanf(line.c_str(), "%llx %llx %llx", &start, &end, &flags) != 3) continue;
      // Keeps only I/O regions within the 16-bit port range. `end` is inclusive, so 0xE000 to
      // 0xE01F is a window of 32 ports.
      if (!(flags & kIoResource) || end < start || end > 0xFFFF || (start == 0 && end == 0))
        continue;
      PciIoWindow w;
      w.Device = name;
      w.Vendor = ReadHexId(dir + "/vendor");
      w.DeviceId = ReadHexId(dir + "/device");
      w.First = uint16_t(start);
      w.Last = uint16_t(end);
      w.Bar = bar;
      out.push_back(w);
    }
  }
  return out;
}

// Both ends belong to the window. The pointer leads into `windows` and is valid only while that
// vector lives unchanged.
const PciIoWindow* FindPciIoWindow(const std::vector<PciIoWindow>& windows, uint16_t port) {
  for (const PciIoWindow& w : windows)
    if (port >= w.First && port <= w.Last) return &w;
  return nullptr;
}

// ---- registers in memory --------------------------------------------------------------------

int FakePortIo::Enable(uint16_t first, uint16_t last) {
  ++EnableCalls;
  int result = 0;
  for (uint32_t p = first; p <= last; ++p) {
    // A missing port fails the call but does not stop it, so the rest of the range is still
    // enabled, as with the real back end. The text names the first missing port.
    if (missing_[p]) {
      if (result == 0) problem_ = Hex4(uint16_t(p)) + "h: " + Name + ": " + ErrnoText(ENODEV);
      result = ENODEV;
      continue;
    }
    enabled_[p] = true;
  }
  return result;
}

void FakePortIo::DisableAll() {
  ++DisableCalls;
  // Only access is withdrawn; register values, models and missing marks stay for the next Enable.
  std::fill(enabled_.begin(), enabled_.end(), false);
}

bool FakePortIo::Enabled(uint16_t port) const { return enabled_[port]; }

std::string FakePortIo::BackendOf(uint16_t port) const {
  return enabled_[port] ? Name : std::string();
}

uint8_t FakePortIo::Register(uint16_t port) const {
  auto it = regs_.find(port);
  // A register never set reads as 0xFF. No access check is made here and nothing is logged.
  return it == regs_.end() ? 0xFF : it->second;
}

void FakePortIo::SetRegister(uint16_t port, uint8_t value) { regs_[port] = value; }

void FakePortIo::MarkMissing(uint16_t first, uint16_t last) {
  for (uint32_t p = first; p <= last; ++p) missing_[p] = true;
}

void FakePortIo::Attach(uint16_t base, std::shared_ptr<PortModel> model) {
  // A null model is dropped here, so ModelAt can use the stored ones without testing.
  if (model) models_.push_back({base, std::move(model)});
}

PortModel* FakePortIo::ModelAt(uint16_t port, uint16_t& offset) const {
  for (const Attached& m : models_) {
    // The end is exclusive and needs 32 bits: base 0xFFF8 with a span of 8 ends at 0x10000. Where
    // models overlap, the first attached wins.
    uint32_t end = uint32_t(m.base) + m.model->Span();
    if (port >= m.base && port < end) {
      offset = uint16_t(port - m.base);
      return m.model.get();
    }
  }
  return nullptr;
}

void FakePortIo::Check(uint16_t port) const {
  if (!enabled_[port]) throw EPortIoError(port, "Port " + Hex4(port) + "h: kein Zugriff");
}

void FakePortIo::Record(const Access& a) {
  // Logged before the callback, so a callback that looks at the log finds its own access there.
  if (KeepLog) Log.push_back(a);
  if (OnAccess) OnAccess(a);
}

uint8_t FakePortIo::In8(uint16_t port) {
  Check(port);
  uint16_t offset = 0;
  uint8_t v;
  // A handler for the port comes before a model, and a model before the stored register.
  if (auto h = ReadHandlers.find(port); h != ReadHandlers.end()) v = h->second();
  else if (PortModel* m = ModelAt(port, offset)) v = m->In8(offset);
  else v = Register(port);
  Record({Op::In, port, v, 8});
  return v;
}

void FakePortIo::Out8(uint16_t port, uint8_t value) {
  Check(port);
  uint16_t offset = 0;
  // Stored even when a model takes the write, so Register shows the last value written.
  regs_[port] = value;
  if (PortModel* m = ModelAt(port, offset)) m->Out8(offset, value);
  Record({Op::Out, port, value, 8});
}

uint16_t FakePortIo::In16(uint16_t port) {
  const uint16_t hi = uint16_t(port + 1);
  // Both halves are checked before a handler or model runs, so a refused word access has no side
  // effects.
  Check(port);
  Check(hi);
  uint16_t offset = 0;
  uint16_t v;
  auto lo = ReadHandlers.find(port), up = ReadHandlers.find(hi);
  // A handler on either half splits the word into bytes and bypasses the model: 0x34 from the low
  // register and 0x12 from a handler above it give 0x1234. It is still recorded as one 16-bit
  // access.
  if (lo == ReadHandlers.end() && up == ReadHandlers.end()) {
    if (PortModel* m = ModelAt(port, offset)) v = m->In16(offset);
    else v = uint16_t(Register(port) | Register(hi) << 8);
  } else {
    uint8_t a = lo != ReadHandlers.end() ? lo->second() : Register(port);
    uint8_t b = up != ReadHandlers.end() ? up->second() : Register(hi);
    v = uint16_t(a | b << 8);
  }
  Record({Op::In, port, v, 16});
  return v;
}

void FakePortIo::Out16(uint16_t port, uint16_t value) {
  const uint16_t hi = uint16_t(port + 1);
  // Checked before the registers change, so a refused write leaves both as they were.
  Check(port);
  Check(hi);
  regs_[port] = uint8_t(value & 0xFF);
  regs_[hi] = uint8_t(value >> 8);
  uint16_t offset = 0;
  if (PortModel* m = ModelAt(port, offset)) m->Out16(offset, value);
  Record({Op::Out, port, value, 16});
}

// ---- a log around another back end ----------------------------------------------------------

uint8_t LoggingPortIo::In8(uint16_t port) {
  // The access comes first, so one that throws is not reported.
  uint8_t v = inner_.In8(port);
  if (OnAccess) OnAccess({AccessOp::In, port, v, 8});
  return v;
}

void LoggingPortIo::Out8(uint16_t port, uint8_t value) {
  inner_.Out8(port, value);
  if (OnAccess) OnAccess({AccessOp::Out, port, value, 8});
}

uint16_t LoggingPortIo::In16(uint16_t port) {
  // Handed on as a word, so the inner back end chooses how to do it and the log shows one entry,
  // not two.
  uint16_t v = inner_.In16(port);
  if (OnAccess) OnAccess({AccessOp::In, port, v, 16});
  return v;
}

void LoggingPortIo::Out16(uint16_t port, uint16_t value) {
  inner_.Out16(port, value);
  if (OnAccess) OnAccess({AccessOp::Out, port, value, 16});
}

// Gives direction, port, width and value: "R 0378 8 FF" for a byte read, "W 0300 16 1234" for a
// word write.
std::string FormatAccess(const PortAccess& a) {
  char buf[32];
  if (a.width == 16)
    std::snprintf(buf, sizeof buf, "%c %04X 16 %04X", a.op == AccessOp::In ? 'R' : 'W', a.port,
                  a.value);
  else
    std::snprintf(buf, sizeof buf, "%c %04X 8 %02X", a.op == AccessOp::In ? 'R' : 'W', a.port,
                  unsigned(a.value & 0xFF));
  return buf;
}

// ---- the one in use -------------------------------------------------------------------------

namespace {
// Returns a reference to the pointer, so SetPortIo can assign through it.
PortIo*& Installed() {
  static PortIo* io = nullptr;
  return io;
}
}  // namespace

PortIo& Current() {
  if (PortIo* io = Installed()) return *io;
  // Built at the first call that finds nothing installed, and kept until the program ends, when
  // its destructor gives the ports back.
  static SystemPortIo system;
  return system;
}

// The object is not owned and must outlive its use here. The previous pointer is returned so that
// a caller can put it back; null brings back the system's back end.
PortIo* SetPortIo(PortIo* io) {
  PortIo* previous = Installed();
  Installed() = io;
  return previous;
}

}  // namespace portio
