#include "platform/PrinterPort.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace printer {
namespace {
std::array<std::string, kMaxLpt + 1>& Overrides() {
  static std::array<std::string, kMaxLpt + 1> paths;
  return paths;
}
}  // namespace

std::string DevicePath(int lpt) {
  if (lpt < 1 || lpt > kMaxLpt) return {};
  const std::string& o = Overrides()[size_t(lpt)];
  return o.empty() ? "/dev/lp" + std::to_string(lpt - 1) : o;
}

void SetPathOverride(int lpt, const std::string& path) {
  if (lpt >= 1 && lpt <= kMaxLpt) Overrides()[size_t(lpt)] = path;
}

int WriteByte(const std::string& path, uint8_t value) {
  // No O_CREAT: only a device (or a FIFO a test reads) that is there; non-blocking so that a
  // printer that is not ready, or a FIFO nobody reads, fails at once.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  ssize_t n;
  do {
    n = ::write(fd, &value, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) error = n < 0 ? errno : EIO;
  ::close(fd);
  return error;
}

}  // namespace printer
