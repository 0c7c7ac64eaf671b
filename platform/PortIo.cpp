#include "platform/PortIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <dirent.h>
#include <linux/ppdev.h>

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
  uint16_t lo = In8(port);
  return uint16_t(lo | (In8(uint16_t(port + 1)) << 8));
}

void PortIo::Out16(uint16_t port, uint16_t value) {
  Out8(port, uint8_t(value & 0xFF));
  Out8(uint16_t(port + 1), uint8_t(value >> 8));
}

// ---- the machine's back ends ----------------------------------------------------------------

namespace {
constexpr int kParportWindow = 8;  // registers of one parallel port from its base

std::string ErrnoText(int e) { return std::strerror(e); }
}  // namespace

SystemPortIo::SystemPortIo() : slots_(65536) {}

SystemPortIo::~SystemPortIo() { DisableAll(); }

std::map<int, uint16_t> SystemPortIo::ParportBases() const {
  std::map<int, uint16_t> bases;
  if (DIR* d = opendir(ProcParportDir.c_str())) {
    while (dirent* e = readdir(d)) {
      int n = -1;
      if (std::sscanf(e->d_name, "parport%d", &n) != 1 || n < 0) continue;
      std::ifstream f(ProcParportDir + "/" + e->d_name + "/base-addr");
      long base = -1;
      if (f >> base && base > 0 && base < 65536) bases[n] = uint16_t(base);
    }
    closedir(d);
  }
  if (bases.empty()) bases = {{0, 0x378}, {1, 0x278}, {2, 0x3BC}};
  return bases;
}

int SystemPortIo::OpenParport(int number) {
  auto it = parportFds_.find(number);
  if (it != parportFds_.end()) return it->second;
  std::string path = DevDir + "/parport" + std::to_string(number);
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -errno;
  if (::ioctl(fd, PPCLAIM) != 0) {
    int e = errno;
    ::close(fd);
    return -e;
  }
  parportFds_[number] = fd;
  return fd;
}

int SystemPortIo::OpenDevPort() {
  if (devPortFd_ >= 0) return devPortFd_;
  std::string path = DevDir + "/port";
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -errno;
  devPortFd_ = fd;
  return fd;
}

int SystemPortIo::Enable(uint16_t first, uint16_t last) {
  if (last < first) return 0;
  std::map<int, uint16_t> bases = ParportBases();
  int result = 0;
  std::string problem;
  for (uint32_t p = first; p <= last; ++p) {
    Slot& s = slots_[p];
    if (s.kind != Kind::None) continue;
    std::vector<std::string> tried;
    int err = ENODEV;

    // ppdev: the register window of a parallel port the kernel knows.
    for (const auto& [n, base] : bases) {
      if (p < base || p >= uint32_t(base) + kParportWindow) continue;
      int fd = OpenParport(n);
      if (fd >= 0) {
        s = Slot{Kind::Ppdev, fd, base, n};
      } else {
        err = -fd;
        tried.push_back("ppdev " + DevDir + "/parport" + std::to_string(n) + ": " + ErrnoText(-fd));
      }
      break;
    }
    if (s.kind != Kind::None) continue;

    // ioperm / iopl.
#if QD_HAVE_IOPERM
    bool granted = iopl_;
    if (!granted && p < 0x400) {
      if (::ioperm(p, 1, 1) == 0) {
        granted = true;
        iopermRanges_.emplace_back(uint16_t(p), uint16_t(p));
      }
    }
    if (!granted && !iopl_) {
      int e = p < 0x400 ? errno : 0;
      if (::iopl(3) == 0) {
        iopl_ = true;
        granted = true;
      } else if (e == 0) {
        e = errno;
      }
      if (!granted) {
        err = e;
        tried.push_back(std::string(p < 0x400 ? "ioperm" : "iopl") + ": " + ErrnoText(e));
      }
    }
    if (granted) {
      s.kind = Kind::Ioperm;
      continue;
    }
#else
    tried.push_back("ioperm: " + ErrnoText(ENOSYS));
    err = ENOSYS;
#endif

    // /dev/port.
    int fd = OpenDevPort();
    if (fd >= 0) {
      s = Slot{Kind::DevPort, fd, 0, -1};
      continue;
    }
    err = -fd;
    tried.push_back(DevDir + "/port: " + ErrnoText(-fd));

    result = err;
    if (problem.empty()) {
      problem = Hex4(uint16_t(p)) + "h:";
      for (size_t i = 0; i < tried.size(); ++i) problem += (i ? "; " : " ") + tried[i];
    }
  }
  if (result != 0) problem_ = problem;
  return result;
}

void SystemPortIo::DisableAll() {
  for (auto& [n, fd] : parportFds_) {
    ::ioctl(fd, PPRELEASE);
    ::close(fd);
  }
  parportFds_.clear();
  if (devPortFd_ >= 0) ::close(devPortFd_);
  devPortFd_ = -1;
#if QD_HAVE_IOPERM
  for (auto [a, b] : iopermRanges_) ::ioperm(a, unsigned(b - a + 1), 0);
  if (iopl_) ::iopl(0);
#endif
  iopermRanges_.clear();
  iopl_ = false;
  for (Slot& s : slots_) s = Slot{};
}

bool SystemPortIo::Enabled(uint16_t port) const { return slots_[port].kind != Kind::None; }

std::string SystemPortIo::BackendOf(uint16_t port) const {
  const Slot& s = slots_[port];
  switch (s.kind) {
    case Kind::Ppdev: return "ppdev " + DevDir + "/parport" + std::to_string(s.number);
    case Kind::Ioperm: return iopl_ ? "iopl" : "ioperm";
    case Kind::DevPort: return DevDir + "/port";
    case Kind::None: break;
  }
  return std::string();
}

void SystemPortIo::Refuse(uint16_t port) const {
  throw EPortIoError(port, "Port " + Hex4(port) + "h: kein Zugriff");
}

uint8_t SystemPortIo::In8(uint16_t port) {
  const Slot& s = slots_[port];
  switch (s.kind) {
    case Kind::Ppdev: {
      unsigned char b = 0xFF;
      unsigned long request;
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
      if (::pread(s.fd, &b, 1, port) != 1)
        throw EPortIoError(port, "Port " + Hex4(port) + "h: " + ErrnoText(errno));
      return b;
    }
    case Kind::None: break;
  }
  Refuse(port);
}

void SystemPortIo::Out8(uint16_t port, uint8_t value) {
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

// ---- registers in memory --------------------------------------------------------------------

int FakePortIo::Enable(uint16_t first, uint16_t last) {
  ++EnableCalls;
  int result = 0;
  for (uint32_t p = first; p <= last; ++p) {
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
  std::fill(enabled_.begin(), enabled_.end(), false);
}

bool FakePortIo::Enabled(uint16_t port) const { return enabled_[port]; }

std::string FakePortIo::BackendOf(uint16_t port) const {
  return enabled_[port] ? Name : std::string();
}

uint8_t FakePortIo::Register(uint16_t port) const {
  auto it = regs_.find(port);
  return it == regs_.end() ? 0xFF : it->second;
}

void FakePortIo::SetRegister(uint16_t port, uint8_t value) { regs_[port] = value; }

void FakePortIo::MarkMissing(uint16_t first, uint16_t last) {
  for (uint32_t p = first; p <= last; ++p) missing_[p] = true;
}

uint8_t FakePortIo::In8(uint16_t port) {
  if (!enabled_[port]) throw EPortIoError(port, "Port " + Hex4(port) + "h: kein Zugriff");
  auto h = ReadHandlers.find(port);
  uint8_t v = h != ReadHandlers.end() ? h->second() : Register(port);
  Log.push_back({Op::In, port, v});
  return v;
}

void FakePortIo::Out8(uint16_t port, uint8_t value) {
  if (!enabled_[port]) throw EPortIoError(port, "Port " + Hex4(port) + "h: kein Zugriff");
  regs_[port] = value;
  Log.push_back({Op::Out, port, value});
}

// ---- the one in use -------------------------------------------------------------------------

namespace {
PortIo*& Installed() {
  static PortIo* io = nullptr;
  return io;
}
}  // namespace

PortIo& Current() {
  if (PortIo* io = Installed()) return *io;
  static SystemPortIo system;
  return system;
}

PortIo* SetPortIo(PortIo* io) {
  PortIo* previous = Installed();
  Installed() = io;
  return previous;
}

}  // namespace portio
