#pragma once
// The printer devices behind the LPT names: a device that writes whole bytes to a parallel
// port through the kernel's printer driver (a relay card that latches the data lines).
//
// LPT n is /dev/lp(n-1) unless the settings name another device (`SetPathOverride`, from
// "Settings/QUANDREL.INI" section [LPT]: LPT1=/dev/usb/lp0). A write opens the device, writes
// and closes it again; it never waits for the printer: a device that is not ready counts as a
// failed write (the circuit's step must not hang on a card that never answers BUSY).
#include <cstdint>
#include <string>

namespace printer {

inline constexpr int kMaxLpt = 3;

// The device file of LPT n (1..kMaxLpt); empty for other numbers.
std::string DevicePath(int lpt);
// Names the device of LPT n; an empty path gives the default back.
void SetPathOverride(int lpt, const std::string& path);

// Opens `path` (an existing file only), writes the byte and closes it. 0 when written, else the
// errno of the failing call.
int WriteByte(const std::string& path, uint8_t value);

}  // namespace printer
