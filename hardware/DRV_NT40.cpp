/*
 * Keeps a bitmap of permitted I/O ports and applies it through the platform's port layer. Devices
 * edit the map with GrantPortRange, which goes through the byte calls, and ActivateIopm then
 * enables what the map allows. Both need DeviceOpen first, and DeviceClose disables the ports but
 * leaves the map as it is. The service calls only keep state and result codes.
 */
#include "hardware/DRV_NT40.h"

#include <cerrno>

#include "platform/PortIo.h"
#include "services/Globals.h"

namespace {
TNT40 nt40;
}  // namespace

TNT40& NT40() { return nt40; }

TNT40::TNT40() { Reset(); }

void TNT40::Reset() {
  map_.fill(0xFF);
  grants_.clear();
  // The constructor also comes through here with the handle still at -1, so building the global
  // instance does not touch the port layer.
  if (DeviceHandle >= 0) portio::Current().DisableAll();
  DeviceHandle = -1;
  ServiceManager = false;
  MapReads = MapWrites = 0;
}

int TNT40::OpenServiceManager() {
  ProgramDir = ProgramSettings().ProgramDir;
  ServiceManager = true;
  return 0;
}

int TNT40::CloseServiceManager() {
  ServiceManager = false;
  return 0;
}

// Only records names and paths, using the ProgramDir that OpenServiceManager sets; no file is
// touched.
int TNT40::InstallDriver() {
  DriverDir = ProgramDir;
  DriverName = "gwiopm";
  DriverPath = DriverDir + DriverName + ".sys";
  return ServiceManager ? 0 : kNoServiceManager;
}

int TNT40::StartDriver() { return ServiceManager ? 0 : kNoServiceManager; }
int TNT40::StopDriver() { return ServiceManager ? 0 : kNoServiceManager; }

int TNT40::RemoveDriver() {
  StopDriver();
  return ServiceManager ? 0 : kNoServiceManager;
}

int TNT40::DeviceOpen() {
  // Reopening closes first, so ports enabled earlier are disabled until the next ActivateIopm.
  if (DeviceHandle >= 0) DeviceClose();
  DeviceHandle = 1;
  return 0;
}

int TNT40::DeviceClose() {
  if (DeviceHandle >= 0) portio::Current().DisableAll();
  DeviceHandle = -1;
  return 0;
}

int TNT40::DeviceCall(int32_t& out, uint32_t function) {
  out = 0;
  if (DeviceHandle < 0) return kNotOpen;
  if (function != kFnActivateIopm) return EINVAL;
  // Enables every allowed run of ports; the first failure's code is the result.
  portio::PortIo& io = portio::Current();
  int result = 0;
  // p is 32 bits wide because the end value 65536 does not fit in 16. If only 0x378 to 0x37F are
  // clear, the loop makes the single call Enable(0x378, 0x37F).
  uint32_t p = 0;
  while (p < 65536) {
    if (map_[p / 8] & (1u << (p % 8))) {
      ++p;
      continue;
    }
    uint32_t first = p;
    while (p < 65536 && !(map_[p / 8] & (1u << (p % 8)))) ++p;
    int rc = io.Enable(uint16_t(first), uint16_t(p - 1));
    if (rc != 0 && result == 0) result = rc;
  }
  return result;
}

int TNT40::DeviceCallByte(uint16_t index, uint8_t& value, uint32_t function) {
  if (DeviceHandle < 0) return kNotOpen;
  if (index >= map_.size()) return EINVAL;
  switch (function) {
    case kFnSetIopmByte:
      ++MapWrites;
      map_[index] = value;
      return 0;
    case kFnGetIopmByte:
      ++MapReads;
      value = map_[index];
      return 0;
    default: return EINVAL;
  }
}

int TNT40::SetIopmByte(uint16_t index, uint8_t value) {
  return DeviceCallByte(index, value, kFnSetIopmByte);
}

int TNT40::GetIopmByte(uint16_t index, uint8_t& value) {
  return DeviceCallByte(index, value, kFnGetIopmByte);
}

int TNT40::ActivateIopm() {
  int32_t out = 0;
  return DeviceCall(out, kFnActivateIopm);
}

// Reads each map byte once, changes its bits and writes it once. Allowing 0x378 to 0x37A touches
// byte 0x6F only and turns 0xFF into 0xF8. The change takes effect with the next ActivateIopm.
int TNT40::GrantPortRange(uint16_t first, uint16_t last, bool allow) {
  if (last < first) return 0;
  uint8_t mask = 0xFF;
  // The 32-bit counter lets the loop end when last is 65535.
  for (uint32_t p = first; p <= last; ++p) {
    if (p == first || p % 8 == 0) {
      int rc = GetIopmByte(uint16_t(p / 8), mask);
      if (rc != 0) return rc;
    }
    if (allow) mask &= uint8_t(~(1u << (p % 8)));
    else mask |= uint8_t(1u << (p % 8));
    if (p == last || p % 8 == 7) {
      int rc = SetIopmByte(uint16_t(p / 8), mask);
      if (rc != 0) return rc;
    }
  }
  // Recorded only after the whole range is written; a failed call leaves no grant behind.
  if (allow) grants_.emplace_back(first, last);
  return 0;
}

std::vector<std::pair<uint16_t, uint16_t>> TNT40::TakeGrants() {
  std::vector<std::pair<uint16_t, uint16_t>> g;
  g.swap(grants_);
  return g;
}

uint8_t ReadIoPort8(uint16_t port) { return portio::Current().In8(port); }
void WriteIoPort8(uint16_t port, uint8_t value) { portio::Current().Out8(port, value); }
uint16_t ReadIoPort16(uint16_t port) { return portio::Current().In16(port); }
void WriteIoPort16(uint16_t port, uint16_t value) { portio::Current().Out16(port, value); }

void InstallPortDriver() {
  // Must come first: the install and start calls return kNoServiceManager while the manager is
  // closed.
  NT40().OpenServiceManager();
  NT40().InstallDriver();
  NT40().StartDriver();
  NT40().CloseServiceManager();
}

void RemovePortDriver() {
  NT40().OpenServiceManager();
  NT40().StopDriver();
  NT40().RemoveDriver();
  NT40().CloseServiceManager();
}
