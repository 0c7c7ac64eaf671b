#include "platform/Joystick.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace joystick {
namespace {

TLister& Installed() {
  static TLister lister;
  return lister;
}

// A joystick counts when its device opens and answers the axis query: its position is readable.
std::vector<int> KernelJoysticks() {
  std::vector<int> found;
  for (int n = 0; n < kMaxJoysticks; ++n) {
    std::string path = "/dev/input/js" + std::to_string(n);
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    unsigned char axes = 0;
    if (::ioctl(fd, JSIOCGAXES, &axes) == 0) found.push_back(n);
    ::close(fd);
  }
  return found;
}

}  // namespace

std::vector<int> ReadableJoysticks() {
  if (Installed()) return Installed()();
  return KernelJoysticks();
}

TLister SetLister(TLister lister) {
  TLister old = std::move(Installed());
  Installed() = std::move(lister);
  return old;
}

}  // namespace joystick
