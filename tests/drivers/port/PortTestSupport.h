#pragma once
// Small helpers of the port driver tests.
#include <cstdio>
#include <memory>
#include <ostream>

#include "drivers/DriverHarness.h"
#include "platform/PortIo.h"
#include "services/ValueStream.h"
#include "support/RecordBytes.h"

namespace portio {
inline void PrintTo(const PortAccess& a, std::ostream* os) { *os << FormatAccess(a); }
}  // namespace portio

inline void SetAddress(DriverHarness& h, Word base) {
  h.Device().BaseAddress = base;
  h.Device().PropagateBaseAddress();
}
