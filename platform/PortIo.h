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
//  - `FakePortIo`: registers in memory, for tests; every access is logged.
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

  // Refused with EPortIoError when the port is not enabled.
  virtual uint8_t In8(uint16_t port) = 0;
  virtual void Out8(uint16_t port, uint8_t value) = 0;
  // Low byte at port, high byte at port + 1.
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

  std::vector<Slot> slots_;            // one per port, 65536
  std::map<int, int> parportFds_;      // N -> file, claimed
  int devPortFd_ = -1;
  bool iopl_ = false;
  std::vector<std::pair<uint16_t, uint16_t>> iopermRanges_;
  std::string problem_;
};

// Port registers in memory. Ports are enabled unless marked missing; reads of a port never
// written give $FF (an empty bus), unless a read handler answers.
class FakePortIo : public PortIo {
public:
  enum class Op : uint8_t { In, Out };
  struct Access {
    Op op;
    uint16_t port;
    uint8_t value;
    bool operator==(const Access&) const = default;
  };

  int Enable(uint16_t first, uint16_t last) override;
  void DisableAll() override;
  bool Enabled(uint16_t port) const override;
  std::string BackendOf(uint16_t port) const override;
  std::string Problem() const override { return problem_; }
  uint8_t In8(uint16_t port) override;
  void Out8(uint16_t port, uint8_t value) override;

  // The register as last written (or set); $FF when never.
  uint8_t Register(uint16_t port) const;
  // Sets a register without logging (what the device shows on its input lines).
  void SetRegister(uint16_t port, uint8_t value);
  // Answers reads of a port instead of the register (a device whose inputs change).
  std::map<uint16_t, std::function<uint8_t()>> ReadHandlers;
  // Ports whose Enable fails with ENODEV (a device that is not there).
  void MarkMissing(uint16_t first, uint16_t last);

  std::vector<Access> Log;
  // Number of Enable calls and DisableAll calls seen.
  int EnableCalls = 0, DisableCalls = 0;
  std::string Name = "Testregister";

private:
  std::map<uint16_t, uint8_t> regs_;
  std::vector<bool> enabled_ = std::vector<bool>(65536, false);
  std::vector<bool> missing_ = std::vector<bool>(65536, false);
  std::string problem_;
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
