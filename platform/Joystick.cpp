/*
 * Turns the kernel's joystick events into a complete state of axes, buttons and hat.
 * KernelJoysticks opens a device at its first poll, keeps it open and applies the waiting events
 * to a stored state, which Poll then copies out. The free functions go to the installed back end,
 * or to the kernel's when there is none. An installed lister replaces only the listing, not the
 * polling.
 */
#include "platform/Joystick.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace joystick {
namespace {

TLister& Installed() {
  static TLister lister;
  return lister;
}

TBackend*& InstalledBackend() {
  static TBackend* backend = nullptr;
  return backend;
}

TBackend& Backend() {
  static KernelJoysticks kernel;
  return InstalledBackend() ? *InstalledBackend() : kernel;
}

// AxisOf holds either an index into State.Axes, from 0 up, or one of these negative marks.
constexpr int8_t kHatX = -2, kHatY = -3, kNone = -1;

// The hat's direction as an angle, clockwise from up, in hundredths of degrees.
uint32_t PovOf(int x, int y) {
  if (x == 0 && y == 0) return kPovCentred;
  static const uint32_t angle[3][3] = {
      {31500, 27000, 22500},  // x left: y up, centre, down
      {0, kPovCentred, 18000},
      {4500, 9000, 13500},
  };
  // Both values are -1, 0 or 1, moved up to serve as indices: x = 1, y = -1 reads angle[2][0], up
  // and right, 4500.
  return angle[x + 1][y + 1];
}

}  // namespace

// ---- the fake ----

std::vector<int> FakeJoysticks::Readable() {
  std::vector<int> ids;
  for (const auto& [id, s] : Sticks) ids.push_back(id);
  return ids;
}

bool FakeJoysticks::Poll(int id, TJoyState& state) {
  // Counted before the lookup, so polls of a missing stick show as well.
  ++Polls[id];
  auto it = Sticks.find(id);
  if (it == Sticks.end()) return false;
  state = it->second;
  return true;
}

// ---- the kernel's devices ----

KernelJoysticks::KernelJoysticks(std::string dir) : dir_(std::move(dir)) {}

KernelJoysticks::~KernelJoysticks() {
  for (auto& [id, o] : open_) ::close(o.Fd);
}

void KernelJoysticks::Close(int id) {
  auto it = open_.find(id);
  if (it == open_.end()) return;
  ::close(it->second.Fd);
  // The stored state goes with the entry, and a pointer got from Device must not be used after
  // this.
  open_.erase(it);
}

KernelJoysticks::Open* KernelJoysticks::Device(int id) {
  if (auto it = open_.find(id); it != open_.end()) return &it->second;
  std::string path = dir_ + "/js" + std::to_string(id);
  // O_NONBLOCK lets Poll empty the queue without waiting for a movement; O_CLOEXEC keeps the
  // descriptor out of programs started from this one.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  unsigned char axes = 0;
  // The descriptor is not in open_ yet, so nothing else would close it on this path.
  if (::ioctl(fd, JSIOCGAXES, &axes) != 0) {
    ::close(fd);
    return nullptr;
  }
  Open o;
  o.Fd = fd;
  o.AxisOf.fill(kNone);
  uint8_t map[ABS_CNT] = {};
  if (::ioctl(fd, JSIOCGAXMAP, map) < 0) {
    // No map: the first axes in the usual order.
    for (int i = 0; i < std::min<int>(axes, kAxes); ++i) o.AxisOf[size_t(i)] = int8_t(i);
  } else {
    // The map goes from the device's own axis number to the kernel's axis code. Codes not listed
    // keep kNone, and Poll ignores their events.
    for (int i = 0; i < std::min<int>(axes, 64); ++i) {
      switch (map[i]) {
        case ABS_X: o.AxisOf[size_t(i)] = axX; break;
        case ABS_Y: o.AxisOf[size_t(i)] = axY; break;
        case ABS_Z:
        // Shares its place with ABS_Z; on a device with both, the latest event counts.
        case ABS_THROTTLE: o.AxisOf[size_t(i)] = axZ; break;
        case ABS_RZ:
        case ABS_RUDDER: o.AxisOf[size_t(i)] = axR; break;
        case ABS_RX: o.AxisOf[size_t(i)] = axU; break;
        case ABS_RY: o.AxisOf[size_t(i)] = axV; break;
        case ABS_HAT0X: o.AxisOf[size_t(i)] = kHatX; break;
        case ABS_HAT0Y: o.AxisOf[size_t(i)] = kHatY; break;
        default: break;
      }
    }
  }
  return &open_.emplace(id, o).first->second;
}

std::vector<int> KernelJoysticks::Readable() {
  std::vector<int> found;
  for (int n = 0; n < kMaxJoysticks; ++n) {
    TJoyState s;
    // Polling opens the devices and takes their events, but nothing is lost, as the changes stay
    // in each stored state.
    if (Poll(n, s)) found.push_back(n);
  }
  return found;
}

bool KernelJoysticks::Poll(int id, TJoyState& state) {
  if (id < 0 || id >= kMaxJoysticks) return false;
  Open* o = Device(id);
  if (!o) return false;
  js_event e;
  for (;;) {
    ssize_t n = ::read(o->Fd, &e, sizeof e);
    if (n != (ssize_t)sizeof e) {
      // EAGAIN means the queue is empty, the normal way out of the loop.
      if (n < 0 && errno == EAGAIN) break;
      // Unplugged (ENODEV) or a short read: the device is closed and opened again next time.
      Close(id);
      return false;
    }
    // After opening, the driver reports the present positions as events with this flag. Without it
    // they count like others and fill the first state.
    uint8_t type = e.type & ~JS_EVENT_INIT;
    // Buttons has one bit for each button, number 3 being 0x8; a shift by 32 or more would be
    // undefined.
    if (type == JS_EVENT_BUTTON && e.number < 32) {
      if (e.value) o->State.Buttons |= 1u << e.number;
      else o->State.Buttons &= ~(1u << e.number);
    } else if (type == JS_EVENT_AXIS && e.number < 64) {
      int8_t a = o->AxisOf[e.number];
      int v = e.value;  // -32767 .. 32767
      // Moves the range to start at zero, with the middle at 32767; the clamp catches -32768,
      // which would give -1.
      if (a >= 0) o->State.Axes[size_t(a)] = uint32_t(std::clamp(v + 32767, 0, 65535));
      else if (a == kHatX) o->HatX = (v > 0) - (v < 0);
      else if (a == kHatY) o->HatY = (v > 0) - (v < 0);
      o->State.Pov = PovOf(o->HatX, o->HatY);
    }
  }
  // Reached only when the queue was emptied without an error; on failure the caller's state is
  // untouched.
  state = o->State;
  return true;
}

// ---- the one in use ----

int DeviceCount() { return kMaxJoysticks; }

std::vector<int> ReadableJoysticks() {
  if (Installed()) return Installed()();
  return Backend().Readable();
}

bool Poll(int id, TJoyState& state) { return Backend().Poll(id, state); }

TLister SetLister(TLister lister) {
  // Handed back so that the caller can put it in place again later.
  TLister old = std::move(Installed());
  Installed() = std::move(lister);
  return old;
}

TBackend*& BackendSlot() { return InstalledBackend(); }

TBackend* SetBackend(TBackend* backend) {
  TBackend* old = InstalledBackend();
  // Only the pointer is kept, so the object must live as long as it is installed; nullptr brings
  // back the kernel's devices.
  InstalledBackend() = backend;
  return old;
}

}  // namespace joystick
