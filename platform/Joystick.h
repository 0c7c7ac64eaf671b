#pragma once
// Game controllers: which joystick numbers can be read right now, and the position of one.
//
// The real back end reads the kernel's joystick devices (/dev/input/js0..js15): each is opened
// on first use and kept open; a poll takes the events that came since the last one and gives
// the position they add up to. Axes are reported 0..65535 (centre 32767), the hat as hundredths
// of degrees clockwise from up (65535: centred), buttons as one bit each (button 1 = bit 0).
// The kernel's axis map says which axis is which; an axis the controller lacks reads centred.
//
// Tests install a back end of their own (`SetBackend`; FakeJoysticks moves axes and buttons),
// or only a lister (`SetLister`) where the numbers alone matter.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ScopedBackend.h"

namespace joystick {

// The most joysticks the system numbers.
inline constexpr int kMaxJoysticks = 16;
inline constexpr uint32_t kAxisCentre = 32767;
inline constexpr uint32_t kPovCentred = 65535;

enum TAxis { axX, axY, axZ, axR, axU, axV, kAxes };

struct TJoyState {
  std::array<uint32_t, kAxes> Axes{kAxisCentre, kAxisCentre, kAxisCentre,
                                   kAxisCentre, kAxisCentre, kAxisCentre};
  uint32_t Buttons = 0;
  uint32_t Pov = kPovCentred;
};

class TBackend {
public:
  virtual ~TBackend() = default;
  // Numbers (0-based, ascending) of the joysticks whose position can be read now.
  virtual std::vector<int> Readable() = 0;
  // Reads joystick `id`; false (state untouched) when it does not answer.
  virtual bool Poll(int id, TJoyState& state) = 0;
};

// The number of joystick numbers the system has (readable or not).
int DeviceCount();
std::vector<int> ReadableJoysticks();
bool Poll(int id, TJoyState& state);

using TLister = std::function<std::vector<int>()>;
// Replaces the list of readable numbers (empty: the back end's again); returns the one
// installed before.
TLister SetLister(TLister lister);
// Replaces the back end (null: the kernel's again); returns the one installed before.
TBackend* SetBackend(TBackend* backend);

// Where the back end in use is kept; a ScopedBackend puts a test's there for its scope.
TBackend*& BackendSlot();
using ScopedBackend = TScopedBackend<TBackend, &BackendSlot>;

// Controllers in memory: a test plugs them in, moves them and counts the polls.
class FakeJoysticks : public TBackend {
public:
  std::map<int, TJoyState> Sticks;  // plugged in, by number
  std::map<int, int> Polls;         // polls seen, by number
  std::vector<int> Readable() override;
  bool Poll(int id, TJoyState& state) override;
};

// The kernel's joystick interface.
class KernelJoysticks : public TBackend {
public:
  explicit KernelJoysticks(std::string dir = "/dev/input");
  ~KernelJoysticks() override;
  std::vector<int> Readable() override;
  bool Poll(int id, TJoyState& state) override;

private:
  struct Open {
    int Fd = -1;
    std::array<int8_t, 64> AxisOf{};  // kernel axis index -> TAxis, or -1; hat axes -2, -3
    TJoyState State;
    int HatX = 0, HatY = 0;
  };
  Open* Device(int id);
  void Close(int id);
  std::string dir_;
  std::map<int, Open> open_;
};

}  // namespace joystick
