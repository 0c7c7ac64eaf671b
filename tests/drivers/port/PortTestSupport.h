#pragma once
// Small helpers of the port driver tests.
#include <cstdio>
#include <memory>
#include <ostream>

#include "drivers/DriverHarness.h"
#include "platform/PortIo.h"
#include "services/ValueStream.h"

namespace portio {
inline void PrintTo(const PortAccess& a, std::ostream* os) { *os << FormatAccess(a); }
}  // namespace portio

inline void SetAddress(DriverHarness& h, Word base) {
  h.Device().BaseAddress = base;
  h.Device().PropagateBaseAddress();
}

// The device written and read back into a new one of its class.
template <class T>
std::unique_ptr<T> RoundTrip(T& d) {
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  s.Seek(0);
  auto e = std::make_unique<T>();
  TReader r(s);
  e->readFromStream(s, r);
  return e;
}

// The device's record bytes.
template <class T>
std::vector<uint8_t> RecordBytes(T& d) {
  TMemoryStream s;
  {
    TWriter w(s);
    d.writeToStream(s, w);
  }
  return s.Bytes();
}
