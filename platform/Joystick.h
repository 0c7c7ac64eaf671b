#pragma once
// Game controllers as the joystick choice lists need them: which joystick numbers can be read
// right now. The real back end looks at the kernel's joystick devices (/dev/input/js0..js15);
// tests install their own lister.
#include <functional>
#include <vector>

namespace joystick {

// The most joysticks the system numbers.
inline constexpr int kMaxJoysticks = 16;

// Numbers (0-based, ascending) of the joysticks whose position can be read now.
std::vector<int> ReadableJoysticks();

using TLister = std::function<std::vector<int>()>;
// Replaces the real back end (empty: the real one again); returns the one installed before.
TLister SetLister(TLister lister);

}  // namespace joystick
