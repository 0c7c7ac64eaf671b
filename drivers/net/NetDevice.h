#pragma once
// What the TCP devices share beside the pools: the port text of their dialogs, the clock's
// minute and second for their reconnection times, and a wait that keeps the circuit stepping.
#include <cstdint>
#include <functional>
#include <string>

#include "hardware/Io_ports.h"

namespace net {

// Waits while `waiting()` is true, at most `ms` milliseconds of the time source, the way
// TIOPort::Delay waits: the port is busy, the board steps and window messages run meanwhile.
// False when the wait ended by its time (or the simulation stopping) with `waiting()` still true.
bool WaitWhile(TIOPort& port, double ms, const std::function<bool()>& waiting);

// The wall clock's minute and second (local time).
int ClockMinute();
int ClockSecond();

// A port text of a dialog: a decimal integer 0..65535 (blanks around it allowed).
bool ParsePortText(const std::string& text, uint16_t& port);
// The message for a port text that is not one.
std::string BadPortText(const std::string& text);

// True while the device or one of its ports waits.
bool AnyBusy(const TIOInterface& d);

}  // namespace net
