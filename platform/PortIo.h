#pragma once
// Access to x86 I/O port registers (parallel ports, ISA and PCI cards at port addresses).
//
// The hardware layer keeps a permission map of the ports the devices asked for and hands every
// allowed run of ports to `PortIo::Enable` when a device starts; the register accesses then go
// to `In8`/`Out8`/`In16`/`Out16`. An access to a port that is not enabled is refused
// (`EPortIoError`), never attempted, so a missing permission cannot crash the program.
//
// Back ends:
//  - `SystemPortIo`: per port, the first of these that works:
//      ppdev (/dev/parportN, no root needed) for the register window base .. base+7 of a parallel
//      port the kernel knows; data, status and control registers (+0, +1, +2) are real, the
//      others read $FF and ignore writes, as the registers of a port without EPP do;
//      ioperm (ports below $400) or iopl (all ports) on x86, when the process may use them;
//      /dev/port, when the process may open it.
//  - `FakePortIo`: registers in memory, for tests and the command-line tool's register
//    simulator; every access is logged. Simulated cards (`PortModel`, platform/PortSim.h) are
//    attached at their base addresses and answer the accesses inside their register window.
//  - `LoggingPortIo`: passes every access on to another back end and reports it.
//
// The one in use is the system one unless another is installed (`SetPortIo`, `ScopedPortIo`).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace portio {

// An access to a port that is not enabled, or a failed transfer of an enabled one.
class EPortIoError : public std::runtime_error {
public:
  EPortIoError(uint16_t port, const std::string& what) : std::runtime_error(what), port_(port) {}
  uint16_t Port() const { return port_; }

private:
  uint16_t port_;
};

class PortModel;

// One register access as the logs show it.
enum class AccessOp : uint8_t { In, Out };
struct PortAccess {
  AccessOp op;
  uint16_t port;
  uint16_t value;
  uint8_t width = 8;  // 8 or 16 bits
  bool operator==(const PortAccess&) const = default;
};
// "R 0301 8 78", "W 0300 16 8001": direction, address, width, value (hex, 2 or 4 digits).
std::string FormatAccess(const PortAccess& a);

// Why the last Enable failed, as one kind.
enum class PortRefusal : uint8_t {
  None,
  NoPermission,  // the process may not use the ports: it needs root or CAP_SYS_RAWIO
  NotAvailable,  // the system offers no way to the ports (no ioperm, no /dev/port)
  NoDevice,      // the ports are not there
};

class PortIo {
public:
  virtual ~PortIo() = default;
  // Makes ports first..last usable; 0 when every one of them is, else an errno value (the
  // ports that could be enabled stay enabled). `Problem` then says why.
  virtual int Enable(uint16_t first, uint16_t last) = 0;
  // Gives every enabled port up (devices stopped).
  virtual void DisableAll() = 0;
  virtual bool Enabled(uint16_t port) const = 0;
  // Which back end serves the port ("ppdev /dev/parport0", "ioperm", "/dev/port", ...); empty
  // when none does.
  virtual std::string BackendOf(uint16_t port) const = 0;
  // The reasons of the last Enable that failed, one text naming each back end tried.
  virtual std::string Problem() const = 0;
  virtual PortRefusal Refusal() const { return PortRefusal::None; }

  // Refused with EPortIoError when the port is not enabled.
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // One 16-bit access: low byte at port, high byte at port + 1. The base splits it into two
  // byte accesses (a back end that cannot do word transfers).
  virtual uint16_t In16(uint16_t port);
  virtual void Out16(uint16_t port, uint16_t value);
};

// The back ends of the machine.
class SystemPortIo : public PortIo {
public:
  SystemPortIo();
  ~SystemPortIo() override;
  int Enable(uint16_t first, uint16_t last) override;
  void DisableAll() override;
  bool Enabled(uint16_t port) const override;
  std::string BackendOf(uint16_t port) const override;
  std::string Problem() const override { return problem_; }
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  // Word transfers through ioperm/iopl; split into bytes where a port is served otherwise
  // (/dev/port transfers bytes only).
  uint16_t In16(uint16_t port) override;
  void Out16(uint16_t port, uint16_t value) override;

  PortRefusal Refusal() const override { return refusal_; }

  // The system calls, replaceable so that tests can play a machine that refuses them. Each
  // returns 0 (open: a file) or -1 with errno set.
  struct Calls {
    int (*Ioperm)(unsigned long from, unsigned long num, int on);
    int (*Iopl)(int level);
    int (*Open)(const char* path, int flags);
  };
  Calls Sys;

  // Base addresses of the parallel ports the kernel knows, by port number (parportN); read
  // from /proc/sys/dev/parport/parportN/base-addr. Where the kernel does not say, the usual
  // addresses of LPT1..LPT3 ($378, $278, $3BC) stand for parport0..2.
  std::map<int, uint16_t> ParportBases() const;
  // For tests: where the device files and the kernel's parport table are looked for.
  std::string DevDir = "/dev";
  std::string ProcParportDir = "/proc/sys/dev/parport";

private:
  enum class Kind : uint8_t { None, Ppdev, Ioperm, DevPort };
  struct Slot {
    Kind kind = Kind::None;
    int fd = -1;        // ppdev: the parport's file; /dev/port: its file
    uint16_t base = 0;  // ppdev: the parport's base address
    int number = -1;    // ppdev: N of /dev/parportN
  };
  int OpenParport(int number);
  int OpenDevPort();
  [[noreturn]] void Refuse(uint16_t port) const;

  std::vector<Slot> slots_;        // one per port, 65536
  std::map<int, int> parportFds_;  // N -> file, claimed
  int devPortFd_ = -1;
  bool iopl_ = false;
  std::vector<std::pair<uint16_t, uint16_t>> iopermRanges_;
  std::string problem_;
  PortRefusal refusal_ = PortRefusal::None;
};

// The I/O port windows of the PCI devices the kernel lists (/sys/bus/pci/devices/*/resource:
// one line "start end flags" per region, I/O regions flagged 0x100).
struct PciIoWindow {
  std::string Device;  // "0000:03:00.0"
  uint16_t Vendor = 0, DeviceId = 0;
  uint16_t First = 0, Last = 0;
  int Bar = 0;
};
std::vector<PciIoWindow> PciIoWindows(const std::string& sysfsDir = "/sys/bus/pci/devices");
// The window that holds `port`; null when no PCI device decodes it.
const PciIoWindow* FindPciIoWindow(const std::vector<PciIoWindow>& windows, uint16_t port);

// Port registers in memory. Ports are enabled unless marked missing; reads of a port never
// written give $FF (an empty bus), unless a read handler answers.
class FakePortIo : public PortIo {
public:
  using Op = AccessOp;
  using Access = PortAccess;

  int Enable(uint16_t first, uint16_t last) override;
  void DisableAll() override;
  bool Enabled(uint16_t port) const override;
  std::string BackendOf(uint16_t port) const override;
  std::string Problem() const override { return problem_; }
  PortRefusal Refusal() const override {
    return problem_.empty() ? PortRefusal::None : PortRefusal::NoDevice;
  }
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  // One access of 16 bits, logged as one.
  uint16_t In16(uint16_t port) override;
  void Out16(uint16_t port, uint16_t value) override;

  // A simulated card answering the ports base .. base + Span - 1 (the first attached wins where
  // windows overlap). Read handlers still come first.
  void Attach(uint16_t base, std::shared_ptr<PortModel> model);
  struct Attached {
    uint16_t base;
    std::shared_ptr<PortModel> model;
  };
  const std::vector<Attached>& Models() const { return models_; }

  // The register as last written (or set); $FF when never.
  uint8_t Register(uint16_t port) const;
  // Sets a register without logging (what the device shows on its input lines).
  void SetRegister(uint16_t port, uint8_t value);
  // Answers reads of a port instead of the register (a device whose inputs change).
  std::map<uint16_t, std::function<uint8_t()>> ReadHandlers;
  // Ports whose Enable fails with ENODEV (a device that is not there).
  void MarkMissing(uint16_t first, uint16_t last);

  std::vector<Access> Log;
  bool KeepLog = true;                          // false: Log stays empty (long runs)
  std::function<void(const Access&)> OnAccess;  // told of every access as it happens
  // Number of Enable calls and DisableAll calls seen.
  int EnableCalls = 0, DisableCalls = 0;
  std::string Name = "Testregister";

private:
  PortModel* ModelAt(uint16_t port, uint16_t& offset) const;
  void Record(const Access& a);
  void Check(uint16_t port) const;
  std::vector<Attached> models_;
  std::map<uint16_t, uint8_t> regs_;
  std::vector<bool> enabled_ = std::vector<bool>(65536, false);
  std::vector<bool> missing_ = std::vector<bool>(65536, false);
  std::string problem_;
};

// Passes every access on to `inner` and reports it to OnAccess (the tool's --port-log).
class LoggingPortIo : public PortIo {
public:
  explicit LoggingPortIo(PortIo& inner) : inner_(inner) {}
  int Enable(uint16_t first, uint16_t last) override { return inner_.Enable(first, last); }
  void DisableAll() override { inner_.DisableAll(); }
  bool Enabled(uint16_t port) const override { return inner_.Enabled(port); }
  std::string BackendOf(uint16_t port) const override { return inner_.BackendOf(port); }
  std::string Problem() const override { return inner_.Problem(); }
  PortRefusal Refusal() const override { return inner_.Refusal(); }
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;
  uint16_t In16(uint16_t port) override;
  void Out16(uint16_t port, uint16_t value) override;
  std::function<void(const PortAccess&)> OnAccess;

private:
  PortIo& inner_;
};

// The back end in use.
PortIo& Current();
// Installs `io` (null: back to the system one); returns the previous one.
PortIo* SetPortIo(PortIo* io);

class ScopedPortIo {
public:
  explicit ScopedPortIo(PortIo& io) : previous_(SetPortIo(&io)) {}
  ~ScopedPortIo() { SetPortIo(previous_); }
  ScopedPortIo(const ScopedPortIo&) = delete;
  ScopedPortIo& operator=(const ScopedPortIo&) = delete;

private:
  PortIo* previous_;
};

// Four-digit upper-case hex of a port address ("0378").
std::string Hex4(uint16_t value);

}  // namespace portio
