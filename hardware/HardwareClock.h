#pragma once
// The clocks the hardware model reads: the high-resolution counter (channel stamps, busy waits,
// polling intervals) and the millisecond tick count. They come from the program's time source,
// so tests run waits and intervals on a clock they move themselves.
#include <cstdint>

namespace hwclock {
int64_t Counter();
int64_t Frequency();
uint64_t TickCount();
}  // namespace hwclock
