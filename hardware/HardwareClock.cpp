/*
 * Passes every clock read on to the time source that timing::Time() returns.
 */
#include "hardware/HardwareClock.h"

#include "platform/TimeSource.h"

namespace hwclock {
int64_t Counter() { return timing::Time().Counter(); }
int64_t Frequency() { return timing::Time().Frequency(); }
uint64_t TickCount() { return timing::Time().TickCount(); }
}  // namespace hwclock
